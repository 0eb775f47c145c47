#include "logosddialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QImageReader>

#include "settings/logopreviewdlg.h"

QStringList LogoFileFilters() {
    // The picture formats the reader knows, besides the bitmaps.
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString f = QString::fromLatin1(format).toLower();
        if (f == "bmp" || f == "dib") continue;
        patterns << "*." + f << "*." + f.toUpper();
    }
    return {"Binary Files (*.BIN *.bin)", "BMP Files (*.bmp *.BMP)", "Hex Files (*.hex *.HEX)",
            "Picture Files (" + patterns.join(' ') + ")"};
}

QString TLogoSdDialogs::OpenLogoFile(QWidget *parent) {
    QFileDialog dialog(parent, QString(), QDir::currentPath());
    dialog.setObjectName("OpenLogoDialog");
    dialog.setNameFilters(LogoFileFilters());
    dialog.selectNameFilter(LogoFileFilters().value(1));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

bool TLogoSdDialogs::ConfirmLogo(QWidget *parent, const QByteArray &record,
                                 const QString &caption) {
    TLogoPreviewDlg dialog(record, caption, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString TLogoSdDialogs::ChooseSDFolder(QWidget *parent, const QString &start) {
    QFileDialog dialog(parent, "File folder", start.isEmpty() ? QDir::currentPath() : start);
    dialog.setObjectName("SDFolderDialog");
    dialog.setFileMode(QFileDialog::Directory);
    // The card's files show in the folder, so the operator sees what will be read.
    dialog.setNameFilter("SD card files (*.hex *.HEX)");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}
