#pragma once
// A program state with its item tables sized for a model, and a locale switch.

#include <QLocale>

#include "items/itemtables.h"
#include "tempprogramdir.h"

struct TItemsFixture {
    explicit TItemsFixture(int model = 0) {
        s.Model.SelectModel(model);
        s.ApplyModel();
        // The window half of applying a model gives the names their width.
        s.Texts.PLU.Limits[pcName] = s.Model.NameWidth;
        s.Texts.Dept.Limits[dcName] = s.Model.NameWidth;
    }
    TTempProgramDir dir;
    TProgramState &s = dir.State;
    TItemTables &t = s.Tables;
};

// Runs a test in another locale (decimal separator) and rebuilds the defaults.
class TLocaleGuard {
  public:
    TLocaleGuard(const QLocale &locale, TSharedTexts &texts) : Texts(texts) {
        QLocale::setDefault(locale);
        Texts.BuildDecimalDefaults();
    }
    ~TLocaleGuard() {
        QLocale::setDefault(QLocale::c());
        Texts.BuildDecimalDefaults();
    }

  private:
    TSharedTexts &Texts;
};

inline QLocale CommaLocale() {
    return QLocale(QLocale::Polish, QLocale::Poland);
}
