#pragma once
// Where the logo and SD-card commands meet the operator: the picture file
// dialog, the logo preview and the folder chooser. A test replaces this with
// a script.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TLogoPreviewDlg;
struct TMessageTexts;

class TLogoSdDialogs : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // The texts of its dialogs (English when not given), and what gives a
    // dialog the language file's texts as it is made.
    const TMessageTexts *Texts = nullptr;
    std::function<void(QWidget *)> Translate;

    // The open dialog of Head Logo and Tail Logo: "Binary Files", "BMP Files",
    // "Hex Files" and every picture file the program reads (preselected).
    // Empty when cancelled.
    virtual QString OpenLogoFile(QWidget *parent);
    // The preview with Send and Cancel; true for Send.
    virtual bool ConfirmLogo(QWidget *parent, const QByteArray &record, const QString &caption);
    // The preview as ConfirmLogo shows it.
    std::unique_ptr<TLogoPreviewDlg> MakePreview(QWidget *parent, const QByteArray &record,
                                                 const QString &caption);
    // The folder chooser of Load SD Data, titled "File folder", at `start`
    // (the working folder when empty). Empty when cancelled.
    virtual QString ChooseSDFolder(QWidget *parent, const QString &start);
};

// The open dialog's filters, BMP Files second and all pictures fourth
// (English without texts).
QStringList LogoFileFilters(const TMessageTexts *texts = nullptr);
