/*
 * Lists the given backups, one line each, and reports the one the operator picks. The constructor
 * keeps its own copy of the list, so row numbers of the list widget index into it, and Chosen maps
 * the current row back to that copy. With no backups, OK is disabled and the label says there is
 * nothing to restore.
 */
#include "backupdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "lang/languageapplier.h"
#include "text/helpers.h"

TBackupDlg::TBackupDlg(const QList<TBackup> &backups, const TSharedTexts &texts, QWidget *parent)
    : QDialog(parent), Backups(backups) {
    setObjectName("BackupDlg");
    setWindowTitle("Restore a backup");
    BackupList = new QListWidget(this);
    BackupList->setObjectName("BackupList");
    // Item names follow UploadItemTable's order, not the backup's. An item with no shared name
    // falls back to its CLI name.
    for (const TBackup &b : Backups) {
        QStringList items;
        for (const TUploadItemInfo &info : UploadItemTable)
            if (b.Items.contains(info.Item))
                items << texts.UploadItemNames.value(int(info.Item), info.CliName);
        // The columns are separated by four spaces: date taken, model name, items and PLU range. A
        // model number with no name gives an empty column.
        BackupList->addItem(Fill(QString("%1    %2    %3    PLU %4-%5"), b.Taken,
                                 texts.ModelNames.value(b.ModelNo), items.join(", "), b.RangeFirst,
                                 b.RangeLast));
    }
    // The first row is selected, so OK at once chooses the first backup listed.
    if (BackupList->count() > 0) BackupList->setCurrentRow(0);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    OKBtn->setEnabled(BackupList->count() > 0);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click accepts; the clicked row has become current, so Chosen returns it.
    connect(BackupList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *column = new QVBoxLayout(this);
    auto *label = new QLabel(
        BackupList->count() > 0 ? texts.MessageTexts.sChooseBackup : texts.MessageTexts.sNoBackup,
        this);
    label->setObjectName("Label1");
    MarkFilledText(label);
    column->addWidget(label);
    column->addWidget(BackupList, 1);
    column->addLayout(buttons);
    resize(640, 320);
}

const TBackup *TBackupDlg::Chosen() const {
    const int row = BackupList->currentRow();
    // Null when there is no current row (-1) or when the row lies outside the copied list.
    return row >= 0 && row < Backups.size() ? &Backups[row] : nullptr;
}
