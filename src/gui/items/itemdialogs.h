#pragma once
// Where the item commands meet the operator outside the grids: the
// unsaved-changes question, the open and save dialogs, running a modal
// dialog, and the printer. A test replaces this with a script.

#include <QObject>
#include <QPrinterInfo>
#include <QStringList>
#include <functional>

#include "text/operator.h"
#include "text/sharedtexts.h"

class QDialog;
class QFont;
class QPrinter;
class QWidget;

class TItemDialogs : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // The texts of the file filters and printer messages (English when not given).
    const TMessageTexts *Texts = nullptr;
    // The printer Print uses: the system's default one (a test names none).
    std::function<QPrinterInfo()> DefaultPrinter = [] { return QPrinterInfo::defaultPrinter(); };

    // The unsaved-changes question (the caller passes sFileNotSaved): a warning
    // with Yes, No and Cancel.
    virtual TAnswer AskToSave(QWidget *parent, const QString &text);
    // OpenDialog1: an existing ".PLU" file, starting in the working folder.
    // Empty when cancelled.
    virtual QString OpenItemFile(QWidget *parent);
    // SaveDialog1: a ".PLU" name (the extension added when missing), asking
    // before overwriting.
    virtual QString SaveItemFile(QWidget *parent);
    // dlgSave1: a report text file name.
    virtual QString SaveReportFile(QWidget *parent);
    // A CSV file to import (an existing one) or to export to (asking before
    // overwriting, ".csv" added when missing). Empty when cancelled.
    virtual QString OpenCsvFile(QWidget *parent);
    virtual QString SaveCsvFile(QWidget *parent);
    // Runs a modal dialog and returns its result.
    virtual int Exec(QDialog &dialog);
    // Prints plain text lines on the default printer without a printer
    // dialog; false with the reason when there is no printer or it fails.
    virtual bool Print(QWidget *parent, const QStringList &lines, const QFont &font,
                       QString &error);
};

// Prints the lines on a printer, one per line, tabs expanded, page after page.
// False with the reason, worded in `texts`, when the printer cannot print.
bool PrintLines(QPrinter &printer, const QStringList &lines, const QFont &font, QString &error,
                const TMessageTexts &texts = EnglishMessageTexts());
