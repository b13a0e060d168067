#include "core/settings/Settings.h"

#include "core/ini/IniFile.h"

namespace {

const QString kOptionsSection = QStringLiteral("Opcje");
const QString kWindowSection = QStringLiteral("Okno");
const QString kOtherSection = QStringLiteral("Inne");
const QString kLastFiles = QStringLiteral("LastFiles");
const QString kLastHttpFiles = QStringLiteral("LastHttpFiles");
const QString kLastFtpFiles = QStringLiteral("LastFtpFiles");

constexpr int MaxWrittenRecent = 10;

// The version of the settings file's meaning. Files without it come from copies that wrote the strong
// form's option off on every close, its old default rather than anyone's choice: it is turned on once.
const QString kSettingsVersionKey = QStringLiteral("WersjaUstawien");
constexpr int kSettingsVersion = 2;

QString numberedKey(int n) {
    return QStringLiteral("File") + QString::number(n);
}

// The flags with their keys and defaults, in the order they are read and written.
struct FlagKey {
    const char16_t* key;
    bool OptionFlags::*flag;
    bool byDefault = true;
};
const FlagKey kFlags[] = {
    {u"WczytajOstatniPlik", &OptionFlags::loadLastFileOnStart},
    {u"OtworzPoEksporcie", &OptionFlags::openAfterExport},
    {u"MinimalizujDoTraya", &OptionFlags::minimizeToTray},
    {u"PrzywrocPoMiniboxie", &OptionFlags::restoreAfterMinibox},
    {u"BlokujKopieProgramu", &OptionFlags::blockSecondCopy},
    {u"SzyfrowaniePlikow", &OptionFlags::offerEncryption},
    {u"SilneSzyfrowanie", &OptionFlags::strongEncryption},
    {u"ZapamietajPlikiHTTP", &OptionFlags::rememberHttpFiles},
    {u"ZapamietajPlikiFTP", &OptionFlags::rememberFtpFiles},
};

// Collects the outcome of many writes: the first refusal is the one reported.
class WriteLog {
public:
    explicit WriteLog(IniFile& ini) : m_ini(ini) {}
    void operator()(bool ok) { (*this)(ok, m_ini.errorString()); }
    void operator()(bool ok, const QString& error) {
        if (!ok && m_error.isEmpty()) {
            m_error = error;
        }
    }
    const QString& error() const { return m_error; }

private:
    IniFile& m_ini;
    QString m_error;
};

} // namespace

void Settings::ReadRecentList(const IniFile& ini, QStringList& list, const QString& section) {
    for (const QString& key : ini.ReadSection(section)) {
        list.append(ini.ReadString(section, key, QString()));
    }
}

bool Settings::WriteRecentList(IniFile& ini, const QStringList& list, const QString& section,
                               QString* firstError) {
    bool ok = true;
    for (int i = 1; i <= list.size() && i <= MaxWrittenRecent; ++i) {
        // An entry that cannot be written does not keep the others out of the file.
        if (!ini.WriteString(section, numberedKey(i), list.at(i - 1))) {
            if (ok && firstError) {
                *firstError = ini.errorString();
            }
            ok = false;
        }
    }
    return ok;
}

void Settings::Load(IniFile& ini, int localCount) {
    ini.beginBatch(); // one read of the file for all values

    for (const FlagKey& f : kFlags) {
        Options.*f.flag = ini.ReadBool(kOptionsSection, QString::fromUtf16(f.key), f.byDefault);
    }
    if (ini.ReadInteger(kOptionsSection, kSettingsVersionKey, 0) < kSettingsVersion) {
        Options.strongEncryption = true;
    }
    // A time that is negative or longer than the options dialog offers is not one the user chose.
    const auto readTime = [&ini](const QString& key, int byDefault, int most) {
        const int value = ini.ReadInteger(kOptionsSection, key, byDefault);
        return value < 0 || value > most ? byDefault : value;
    };
    const OptionFlags defaults;
    Options.clearClipboardSeconds =
        readTime(QStringLiteral("WyczyscSchowekPo"), defaults.clearClipboardSeconds,
                 OptionFlags::kMaxClearClipboardSeconds);
    Options.lockAfterMinutes =
        readTime(QStringLiteral("BlokujPo"), defaults.lockAfterMinutes, OptionFlags::kMaxLockAfterMinutes);
    Left = ini.ReadInteger(kWindowSection, QStringLiteral("OdLewej"), Left);
    Top = ini.ReadInteger(kWindowSection, QStringLiteral("OdGory"), Top);
    Width = ini.ReadInteger(kWindowSection, QStringLiteral("Szer"), Width);
    Height = ini.ReadInteger(kWindowSection, QStringLiteral("Wys"), Height);
    WindowState = ini.ReadInteger(kWindowSection, QStringLiteral("Stan"), 0);
    PanelWidth = ini.ReadInteger(kWindowSection, QStringLiteral("PanelLewySzer"), PanelWidth);
    NameColumnWidth = ini.ReadInteger(kWindowSection, QStringLiteral("SzerKolNazwa"), NameColumnWidth);
    ReadOnly = ini.ReadBool(kOtherSection, QStringLiteral("TylkoDoOdczytu"), false);

    RecentFiles.clear();
    for (int i = 0; i < localCount; ++i) {
        RecentFiles.append(ini.ReadString(kLastFiles, numberedKey(i + 1), QString()));
    }
    RecentHttpFiles.clear();
    ReadRecentList(ini, RecentHttpFiles, kLastHttpFiles);
    RecentFtpFiles.clear();
    ReadRecentList(ini, RecentFtpFiles, kLastFtpFiles);
    ini.commit(); // nothing was written: this only ends the batch
}

bool Settings::Save(IniFile& ini, QString* error) const {
    WriteLog log(ini);
    ini.beginBatch(); // every value lands in the file in one atomic write

    for (const FlagKey& f : kFlags) {
        log(ini.WriteBool(kOptionsSection, QString::fromUtf16(f.key), Options.*f.flag));
    }
    log(ini.WriteInteger(kOptionsSection, kSettingsVersionKey, kSettingsVersion));
    log(ini.WriteInteger(kOptionsSection, QStringLiteral("WyczyscSchowekPo"), Options.clearClipboardSeconds));
    log(ini.WriteInteger(kOptionsSection, QStringLiteral("BlokujPo"), Options.lockAfterMinutes));
    log(ini.WriteInteger(kWindowSection, QStringLiteral("Stan"), WindowState == 2 ? 2 : 0));
    if (BoundsKnown) {
        log(ini.WriteInteger(kWindowSection, QStringLiteral("OdLewej"), Left));
        log(ini.WriteInteger(kWindowSection, QStringLiteral("OdGory"), Top));
        log(ini.WriteInteger(kWindowSection, QStringLiteral("Szer"), Width));
        log(ini.WriteInteger(kWindowSection, QStringLiteral("Wys"), Height));
    }
    log(ini.WriteInteger(kWindowSection, QStringLiteral("PanelLewySzer"), PanelWidth));
    log(ini.WriteInteger(kWindowSection, QStringLiteral("SzerKolNazwa"), NameColumnWidth));
    log(ini.WriteBool(kOtherSection, QStringLiteral("TylkoDoOdczytu"), ReadOnly));

    for (int i = 0; i < RecentFiles.size(); ++i) {
        log(ini.WriteString(kLastFiles, numberedKey(i + 1), RecentFiles.at(i)));
    }
    QString listError;
    log(WriteRecentList(ini, RecentHttpFiles, kLastHttpFiles, &listError), listError);
    log(WriteRecentList(ini, RecentFtpFiles, kLastFtpFiles, &listError), listError);
    log(ini.commit());

    if (error) {
        *error = log.error();
    }
    return log.error().isEmpty();
}
