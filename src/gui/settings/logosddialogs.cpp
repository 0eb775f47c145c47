/*
 * Builds the file dialogs and the logo preview that the logo and SD-card commands show to the
 * operator. Each dialog takes its texts from Texts, or from a default-constructed TMessageTexts
 * when none are set. OpenLogoFile and ChooseSDFolder return the chosen path, or an empty string
 * when cancelled. ConfirmLogo shows the dialog that MakePreview builds and returns whether Send
 * was chosen. The three entry points are virtual, so another implementation can answer in place of
 * the operator.
 */
#include "logosddialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QImageReader>

#include "settings/logopreviewdlg.h"
#include "text/sharedtexts.h"

QStringList LogoFileFilters(const TMessageTexts *texts) {
    const TMessageTexts english;
    const TMessageTexts &t = texts ? *texts : english;
    // Every picture format the reader knows, the bitmaps among them.
    QStringList patterns;
    // Each format is added in both cases, so "png" gives "*.png *.PNG" and a file system that
    // tells case apart still lists the file.
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString f = QString::fromLatin1(format).toLower();
        patterns << "*." + f << "*." + f.toUpper();
    }
    // QString::arg puts the space-joined patterns into the lowest-numbered placeholder of the
    // picture filter's text.
    return {t.sFilterBinary, t.sFilterBmp, t.sFilterHex, t.sFilterPicture.arg(patterns.join(' '))};
}

QString TLogoSdDialogs::OpenLogoFile(QWidget *parent) {
    QFileDialog dialog(parent, QString(), QDir::currentPath());
    dialog.setObjectName("OpenLogoDialog");
    const QStringList filters = LogoFileFilters(Texts);
    dialog.setNameFilters(filters);
    // Every picture shows at first: a PNG logo is as welcome as a bitmap.
    dialog.selectNameFilter(filters.value(3));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Both checks are needed: the dialog can be accepted and still report no selected file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

bool TLogoSdDialogs::ConfirmLogo(QWidget *parent, const QByteArray &record,
                                 const QString &caption) {
    // The unique_ptr deletes the preview as soon as exec returns, so the dialog lives only for
    // this one call.
    return MakePreview(parent, record, caption)->exec() == QDialog::Accepted;
}

std::unique_ptr<TLogoPreviewDlg> TLogoSdDialogs::MakePreview(QWidget *parent,
                                                             const QByteArray &record,
                                                             const QString &caption) {
    auto dialog = std::make_unique<TLogoPreviewDlg>(record, caption, parent, Texts);
    // The language file's texts are applied before the dialog is returned or shown, so the
    // operator never sees the built-in wording.
    if (Translate) Translate(dialog.get());
    return dialog;
}

QString TLogoSdDialogs::ChooseSDFolder(QWidget *parent, const QString &start) {
    const TMessageTexts english;
    const TMessageTexts &t = Texts ? *Texts : english;
    QFileDialog dialog(parent, t.sSDFolderCaption, start.isEmpty() ? QDir::currentPath() : start);
    dialog.setObjectName("SDFolderDialog");
    dialog.setFileMode(QFileDialog::Directory);
    // The card's files show in the folder, so the operator sees what will be read.
    dialog.setNameFilter(t.sFilterSDCard);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}
