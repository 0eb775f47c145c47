// The main window's logo and SD-card commands: Head Logo, Tail Logo and Load
// SD Data.
#include <QApplication>

#include "items/itemgrid.h"
#include "logo/logo.h"
#include "mainform.h"
#include "progressform.h"
#include "session/logotransfer.h"
#include "session/sdcard.h"
#include "session/sessions.h"
#include "settings/logosddialogs.h"
#include "status.h"

TLogoSdDialogs &TMainForm::LogoDialogs() {
    if (!LogoSdDialogs) {
        LogoSdDialogs = new TLogoSdDialogs(this);
        LogoSdDialogs->Texts = &State.Texts.MessageTexts;
        LogoSdDialogs->Translate = [this](QWidget *window) { Translate(window); };
    }
    return *LogoSdDialogs;
}

bool TMainForm::SendLogo(TLogoKind kind) {
    return RunSession([this, kind] {
        const QString path = LogoDialogs().OpenLogoFile(this);
        if (path.isEmpty()) return false;
        // Nothing is kept or sent of a picture that cannot be read, nor of
        // one the operator does not confirm.
        QByteArray record;
        if (!ConvertLogoFile(State, path, *ItemMessages, record)) return false;
        const QString caption = Sessions->DownloadItemName(TDownloadItem::Logo, kind);
        if (!LogoDialogs().ConfirmLogo(this, record, caption)) return false;
        if (!StageLogo(State, record, *ItemMessages)) return false;
        const bool ok = Download(LogoDownload(kind)).Ok();
        if (ok) {
            const QImage logo = LogoImage(record);
            StatusLine->SetCaption(State.Texts.MessageTexts.sLogoSent.arg(caption)
                                       .arg(logo.width())
                                       .arg(logo.height()));
        }
        return ok;
    });
}

void TMainForm::HeadLogoItemClick() {
    SendLogo(TLogoKind::Head);
}

void TMainForm::TailLogoItemClick() {
    SendLogo(TLogoKind::Tail);
}

void TMainForm::LoadSDDataItemClick() {
    const QString folder = LogoDialogs().ChooseSDFolder(this, SDFolderSetting(State));
    if (folder.isEmpty()) return;
    // The import replaces both tables: unsaved edits are offered a save first.
    if (!AskToSave()) return;
    for (TItemGrid *grid : {PLUGrid, DeptGrid}) grid->CloseEditor();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = LoadSDData(State, folder, *ItemMessages);
    QApplication::restoreOverrideCursor();
    if (ok) StatusLine->SetCaption(State.Texts.MessageTexts.sSDLoaded.arg(folder));
    UpdateCaption();
}
