#pragma once
// The keys of SYSTEM.CFG that the program itself owns: the link's port and
// speed, the model, the last SD-card folder, the About box's company name and
// the program download's first page.

#include <QString>

namespace appkeys {
inline const QString Comm = "Comm";
inline const QString Port = "Port";          // COM number 1..10, 0 = "None"; default 1
inline const QString BaudRate = "BaudRate";  // index 0..4 of 9600..115200; default 0
inline const QString Other = "Other";
inline const QString Service = "Service";    // model number (a row of the model table); default 0
inline const QString DirStr = "DirStr";      // folder of the last SD-card import
inline const QString Language = "Language";  // language file: "en", a code ("pl"), or automatic
inline const QString Version = "Version";
inline const QString CompanyName = "CompanyName";
inline const QString Address = "Address";
inline const QString Update = "Update";  // first page of a program download; default 16
}  // namespace appkeys
