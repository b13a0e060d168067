#pragma once

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

// The eight option flags, named by their keys in the settings file; every one defaults to on.
struct OptionFlags {
    bool WczytajOstatniPlik = true;
    bool OtworzPoEksporcie = true;
    bool MinimalizujDoTraya = true;
    bool PrzywrocPoMiniboxie = true;
    bool BlokujKopieProgramu = true;
    bool SzyfrowaniePlikow = true;
    bool ZapamietajPlikiHTTP = true;
    bool ZapamietajPlikiFTP = true;
};

// The main window's shared state. Plain data: the parts read and change it, the window shows it.
// The read-only switch lives in the ticked state of `aTylkoDoOdczytu` and the main recent-files list
// in the ten items of `popmenuOtworz`, as the window's components hold them.
struct MainState {
    bool ReplaceAll = false; // `ReplaceFlags`: replace every occurrence
    bool Modified = false;
    QString SourceKind; // "HDD", "HTTP", "FTP" or empty
    QString Location;   // path or URL of the open notebook; empty for a new one
    QString Password;   // empty: stored as plain XML
    pugi::xml_node RootNode;
    pugi::xml_node CurrentNode;
    QStringList KindNames;
    QString SettingsFolder; // ends with a slash
    OptionFlags Options;
    QStringList RecentHttpFiles;
    QStringList RecentFtpFiles;
};
