/*
 * Runs the item commands' dialogs with the operator: the Yes/No/Cancel warning, the file dialogs
 * for item, report and CSV files, and printing. Each file dialog starts in the working folder and
 * takes its filter text from Texts, falling back to English when Texts is null. It returns the
 * first selected path, or an empty string when cancelled or when nothing is chosen. Print takes
 * its printer from DefaultPrinter and leaves the layout to PrintLines, which reports a failure
 * through the error string.
 */
#include "itemdialogs.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QTextOption>

#include "text/sharedtexts.h"

namespace {

// Falls back to the English texts when the dialogs were given none, so every filter and printer
// message has a text.
const TMessageTexts &TextsOr(const TMessageTexts *texts) {
    return texts ? *texts : EnglishMessageTexts();
}

}  // namespace

TAnswer TItemDialogs::AskToSave(QWidget *parent, const QString &text) {
    // Yes is the default button; any other result, including closing the box, counts as Cancel.
    switch (QMessageBox::warning(parent, QString(), text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 QMessageBox::Yes)) {
        case QMessageBox::Yes:
            return TAnswer::Yes;
        case QMessageBox::No:
            return TAnswer::No;
        default:
            return TAnswer::Cancel;
    }
}

QString TItemDialogs::OpenItemFile(QWidget *parent) {
    QFileDialog dialog(parent, QString(), QDir::currentPath(), TextsOr(Texts).sFilterPLU);
    dialog.setObjectName("OpenDialog1");
    // The filter shows its name alone: the name already names its pattern.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The suffix is added only when the typed name has none.
    dialog.setDefaultSuffix("PLU");
    // A cancelled dialog and an empty selection both yield an empty string, which the callers take
    // as no file chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

QString TItemDialogs::SaveItemFile(QWidget *parent) {
    QFileDialog dialog(parent, QString(), QDir::currentPath(), TextsOr(Texts).sFilterPLU);
    dialog.setObjectName("SaveDialog1");
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets a new name be typed; in save mode the dialog asks before an existing file is
    // overwritten.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix("PLU");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

QString TItemDialogs::SaveReportFile(QWidget *parent) {
    QFileDialog dialog(parent, QString(), QDir::currentPath(), TextsOr(Texts).sFilterText);
    dialog.setObjectName("dlgSave1");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

QString TItemDialogs::OpenCsvFile(QWidget *parent) {
    QFileDialog dialog(parent, QString(), QDir::currentPath(), TextsOr(Texts).sFilterCsvOpen);
    dialog.setObjectName("CsvOpenDialog");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

QString TItemDialogs::SaveCsvFile(QWidget *parent) {
    QFileDialog dialog(parent, QString(), QDir::currentPath(), TextsOr(Texts).sFilterCsvSave);
    dialog.setObjectName("CsvSaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix("csv");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

// Virtual like every method here, so a subclass can answer without running a modal loop.
int TItemDialogs::Exec(QDialog &dialog) {
    return dialog.exec();
}

// The parent is unused: printing goes straight to the default printer without a printer dialog.
bool TItemDialogs::Print(QWidget *, const QStringList &lines, const QFont &font, QString &error) {
    const QPrinterInfo info = DefaultPrinter();
    // A null printer info means there is no default printer, which is reported apart from a failed
    // print.
    if (info.isNull()) {
        error = TextsOr(Texts).sNoPrinter;
        return false;
    }
    QPrinter printer(info);
    printer.setDocName("PLU");
    return PrintLines(printer, lines, font, error, TextsOr(Texts));
}

bool PrintLines(QPrinter &printer, const QStringList &lines, const QFont &font, QString &error,
                const TMessageTexts &texts) {
    QTextDocument document;
    document.setDefaultFont(font);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    document.setDefaultTextOption(option);
    // All lines become one plain-text document; with wrapping off a long line is not broken, and
    // QTextDocument::print splits the text over pages.
    document.setPlainText(lines.join(u'\n'));
    document.print(&printer);
    // Only the printer's state after printing shows a failure; the message names the printer.
    if (printer.printerState() == QPrinter::Error) {
        error = texts.sPrinterFailed.arg(printer.printerName());
        return false;
    }
    return true;
}
