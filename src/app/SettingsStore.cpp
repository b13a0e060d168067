#include "SettingsStore.h"

#include <QAction>
#include <QDir>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>

#include <algorithm>

#include "IniFile.h"
#include "Unit1.h"

namespace {

const QString kOpcje = QStringLiteral("Opcje");
const QString kOkno = QStringLiteral("Okno");
const QString kInne = QStringLiteral("Inne");
const QString kLastFiles = QStringLiteral("LastFiles");
const QString kLastHttpFiles = QStringLiteral("LastHttpFiles");
const QString kLastFtpFiles = QStringLiteral("LastFtpFiles");

constexpr int MaxWrittenRecent = 10;

QString numberedKey(int n) {
    return QStringLiteral("File") + QString::number(n);
}

// The eight flags with their keys, in the order they are read and written.
struct FlagKey {
    const char16_t* key;
    bool OptionFlags::*flag;
};
const FlagKey kFlags[] = {
    {u"WczytajOstatniPlik", &OptionFlags::WczytajOstatniPlik},
    {u"OtworzPoEksporcie", &OptionFlags::OtworzPoEksporcie},
    {u"MinimalizujDoTraya", &OptionFlags::MinimalizujDoTraya},
    {u"PrzywrocPoMiniboxie", &OptionFlags::PrzywrocPoMiniboxie},
    {u"BlokujKopieProgramu", &OptionFlags::BlokujKopieProgramu},
    {u"SzyfrowaniePlikow", &OptionFlags::SzyfrowaniePlikow},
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

SettingsStore::SettingsStore(TForm_1VLM& form) : m_form(form) {}

QString SettingsStore::DefaultSettingsFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!base.endsWith(u'/')) {
        base += u'/';
    }
    return base + QStringLiteral("Quorim/vlm/");
}

void SettingsStore::InitSettingsFolder() {
    m_form.State().SettingsFolder = DefaultSettingsFolder();
    // A folder that cannot be made shows up later, as a settings file that cannot be written.
    QDir().mkpath(m_form.State().SettingsFolder);
}

QString SettingsStore::SettingsFilePath() const {
    return m_form.State().SettingsFolder + QStringLiteral("Vellumar.ini");
}

int SettingsStore::PanelWidth() const {
    // The native window exists from the first show on; from then the splitter's sizes are real.
    if (m_form.windowHandle() != nullptr) {
        return m_form.AdvSplitter1->sizes().value(0, m_panelWidth);
    }
    return m_panelWidth;
}

void SettingsStore::SetPanelWidth(int width) {
    m_panelWidth = width;
    QList<int> sizes = m_form.AdvSplitter1->sizes();
    const int total = m_form.windowHandle() != nullptr && sizes.size() == 2 ? sizes.at(0) + sizes.at(1) : 0;
    // Before the first show the rest is only a proportion; the editor side takes whatever is left.
    m_form.AdvSplitter1->setSizes({width, std::max(total - width, m_form.width() - width)});
}

void SettingsStore::ReadRecentList(const IniFile& ini, QStringList& list, const QString& section) {
    for (const QString& key : ini.ReadSection(section)) {
        list.append(ini.ReadString(section, key, QString()));
    }
}

bool SettingsStore::WriteRecentList(IniFile& ini, const QStringList& list, const QString& section,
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

void SettingsStore::LoadSettings() {
    IniFile ini(SettingsFilePath());
    ini.beginBatch(); // one read of the file for all values

    MainState& state = m_form.State();
    for (const FlagKey& f : kFlags) {
        state.Options.*f.flag = ini.ReadBool(kOpcje, QString::fromUtf16(f.key), true);
    }

    // Geometry first, then the state, so that the geometry is the normal position and size behind a
    // maximised or minimised window. Values are applied as read.
    m_form.move(ini.ReadInteger(kOkno, QStringLiteral("OdLewej"), m_form.x()), m_form.y());
    m_form.move(m_form.x(), ini.ReadInteger(kOkno, QStringLiteral("OdGory"), m_form.y()));
    m_form.resize(ini.ReadInteger(kOkno, QStringLiteral("Szer"), m_form.width()), m_form.height());
    m_form.resize(m_form.width(), ini.ReadInteger(kOkno, QStringLiteral("Wys"), m_form.height()));
    switch (ini.ReadInteger(kOkno, QStringLiteral("Stan"), 0)) {
    case 1:
        m_form.setWindowState(Qt::WindowMinimized);
        break;
    case 2:
        m_form.setWindowState(Qt::WindowMaximized);
        break;
    default:
        m_form.setWindowState(Qt::WindowNoState);
        break;
    }
    SetPanelWidth(ini.ReadInteger(kOkno, QStringLiteral("PanelLewySzer"), PanelWidth()));
    m_form.SG1->setColumnWidth(
        0, ini.ReadInteger(kOkno, QStringLiteral("SzerKolNazwa"), m_form.SG1->columnWidth(0)));

    m_form.aTylkoDoOdczytu->setChecked(ini.ReadBool(kInne, QStringLiteral("TylkoDoOdczytu"), false));

    for (int i = 0; i < TForm_1VLM::RecentFileCount; ++i) {
        m_form.SetRecentFileCaption(i, ini.ReadString(kLastFiles, numberedKey(i + 1), QString()));
    }
    ReadRecentList(ini, state.RecentHttpFiles, kLastHttpFiles);
    ReadRecentList(ini, state.RecentFtpFiles, kLastFtpFiles);
    ini.commit(); // nothing was written: this only ends the batch
}

bool SettingsStore::SaveSettings() {
    IniFile ini(SettingsFilePath());
    WriteLog log(ini);
    ini.beginBatch(); // every value lands in the file in one atomic write

    const MainState& state = m_form.State();
    for (const FlagKey& f : kFlags) {
        log(ini.WriteBool(kOpcje, QString::fromUtf16(f.key), state.Options.*f.flag));
    }

    const Qt::WindowStates windowState = m_form.windowState();
    // A minimised window comes back in the normal state; a maximised one keeps its last normal bounds.
    log(ini.WriteInteger(
        kOkno, QStringLiteral("Stan"),
        !windowState.testFlag(Qt::WindowMinimized) && windowState.testFlag(Qt::WindowMaximized) ? 2 : 0));
    if (!(windowState & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        log(ini.WriteInteger(kOkno, QStringLiteral("OdLewej"), m_form.x()));
        log(ini.WriteInteger(kOkno, QStringLiteral("OdGory"), m_form.y()));
        log(ini.WriteInteger(kOkno, QStringLiteral("Szer"), m_form.width()));
        log(ini.WriteInteger(kOkno, QStringLiteral("Wys"), m_form.height()));
    }
    log(ini.WriteInteger(kOkno, QStringLiteral("PanelLewySzer"), PanelWidth()));
    log(ini.WriteInteger(kOkno, QStringLiteral("SzerKolNazwa"), m_form.SG1->columnWidth(0)));

    log(ini.WriteBool(kInne, QStringLiteral("TylkoDoOdczytu"), m_form.aTylkoDoOdczytu->isChecked()));

    for (int i = 0; i < TForm_1VLM::RecentFileCount; ++i) {
        log(ini.WriteString(kLastFiles, numberedKey(i + 1), m_form.RecentFileCaption(i)));
    }
    QString error;
    log(WriteRecentList(ini, state.RecentHttpFiles, kLastHttpFiles, &error), error);
    log(WriteRecentList(ini, state.RecentFtpFiles, kLastFtpFiles, &error), error);
    log(ini.commit());

    if (log.error().isEmpty()) {
        return true;
    }
    m_form.prompts().notice(QStringLiteral("Błąd zapisu pliku ustawień:\n") + log.error());
    return false;
}
