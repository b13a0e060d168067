#include "Settings.h"

#include "IniFile.h"

namespace {

const QString kOpcje = QStringLiteral("Opcje");
const QString kOkno = QStringLiteral("Okno");
const QString kInne = QStringLiteral("Inne");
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
    {u"WczytajOstatniPlik", &OptionFlags::WczytajOstatniPlik},
    {u"OtworzPoEksporcie", &OptionFlags::OtworzPoEksporcie},
    {u"MinimalizujDoTraya", &OptionFlags::MinimalizujDoTraya},
    {u"PrzywrocPoMiniboxie", &OptionFlags::PrzywrocPoMiniboxie},
    {u"BlokujKopieProgramu", &OptionFlags::BlokujKopieProgramu},
    {u"SzyfrowaniePlikow", &OptionFlags::SzyfrowaniePlikow},
    {u"SilneSzyfrowanie", &OptionFlags::SilneSzyfrowanie},
    {u"ZapamietajPlikiHTTP", &OptionFlags::ZapamietajPlikiHTTP},
    {u"ZapamietajPlikiFTP", &OptionFlags::ZapamietajPlikiFTP},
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
        Options.*f.flag = ini.ReadBool(kOpcje, QString::fromUtf16(f.key), f.byDefault);
    }
    if (ini.ReadInteger(kOpcje, kSettingsVersionKey, 0) < kSettingsVersion) {
        Options.SilneSzyfrowanie = true;
    }
    Left = ini.ReadInteger(kOkno, QStringLiteral("OdLewej"), Left);
    Top = ini.ReadInteger(kOkno, QStringLiteral("OdGory"), Top);
    Width = ini.ReadInteger(kOkno, QStringLiteral("Szer"), Width);
    Height = ini.ReadInteger(kOkno, QStringLiteral("Wys"), Height);
    WindowState = ini.ReadInteger(kOkno, QStringLiteral("Stan"), 0);
    PanelWidth = ini.ReadInteger(kOkno, QStringLiteral("PanelLewySzer"), PanelWidth);
    NameColumnWidth = ini.ReadInteger(kOkno, QStringLiteral("SzerKolNazwa"), NameColumnWidth);
    ReadOnly = ini.ReadBool(kInne, QStringLiteral("TylkoDoOdczytu"), false);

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
        log(ini.WriteBool(kOpcje, QString::fromUtf16(f.key), Options.*f.flag));
    }
    log(ini.WriteInteger(kOpcje, kSettingsVersionKey, kSettingsVersion));
    log(ini.WriteInteger(kOkno, QStringLiteral("Stan"), WindowState == 2 ? 2 : 0));
    if (BoundsKnown) {
        log(ini.WriteInteger(kOkno, QStringLiteral("OdLewej"), Left));
        log(ini.WriteInteger(kOkno, QStringLiteral("OdGory"), Top));
        log(ini.WriteInteger(kOkno, QStringLiteral("Szer"), Width));
        log(ini.WriteInteger(kOkno, QStringLiteral("Wys"), Height));
    }
    log(ini.WriteInteger(kOkno, QStringLiteral("PanelLewySzer"), PanelWidth));
    log(ini.WriteInteger(kOkno, QStringLiteral("SzerKolNazwa"), NameColumnWidth));
    log(ini.WriteBool(kInne, QStringLiteral("TylkoDoOdczytu"), ReadOnly));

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
