#include "session/programstate.h"

#include <QDir>

#include "fastkeys/fastkeystore.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "settings/registertablestore.h"

QString WithTrailingSeparator(const QString &dir) {
    QString d = QDir::cleanPath(QDir(dir).absolutePath());
    if (!d.endsWith('/')) d += '/';
    return d;
}

QString TProgramState::StagingDir() const {
    const QString dir = ProgramDir + "staging/";
    QDir().mkpath(dir);
    return dir;
}

void TProgramState::LoadStartSettings() {
    TIniFile ini(SettingsPath());
    CompanyName = ini.ReadString(appkeys::Version, appkeys::CompanyName, QString());
    UpdatePage = ini.ReadInteger(appkeys::Address, appkeys::Update, 16);
    const int service = ini.ReadInteger(appkeys::Other, appkeys::Service, 0);
    Model.SelectModel(service >= 0 && service < ModelCount ? service : 0);
    ReadFastKeyTables(ini, FastKeys);
    ReadRegisterTables(ini, RegisterTables);
}

void TProgramState::LoadCommSettings() {
    TIniFile ini(SettingsPath());
    PortNo = ini.ReadInteger(appkeys::Comm, appkeys::Port, 1);
    BaudIndex = ini.ReadInteger(appkeys::Comm, appkeys::BaudRate, 0);
    Model.ModelNo = ini.ReadInteger(appkeys::Other, appkeys::Service, 0);
}

QString TProgramState::ApplyModel() {
    Model.ApplyModel(Texts.ModelNames);
    Tables.ApplyModel(Model);
    return Model.CurrentModel.Title;
}
