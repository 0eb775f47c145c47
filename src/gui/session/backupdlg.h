#pragma once
// The list of the register backups kept in the program folder, newest first,
// to choose one to send back to the register.

#include <QDialog>
#include <QList>

#include "session/registercopy.h"
#include "text/sharedtexts.h"

class QListWidget;
class QPushButton;

class TBackupDlg : public QDialog {
    Q_OBJECT
  public:
    // Each backup with its date, model and items, named as the shared texts
    // name them.
    TBackupDlg(const QList<TBackup> &backups, const TSharedTexts &texts, QWidget *parent = nullptr);
    QListWidget *BackupList;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    // The backup chosen; null when none is.
    const TBackup *Chosen() const;

  private:
    QList<TBackup> Backups;
};
