#include "SettingsStore.h"

#include <QAction>
#include <QDir>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>

#include <algorithm>

#include "IniFile.h"
#include "MainState.h"
#include "NotebookFiles.h"
#include "Prompts.h"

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
    {u"SilneSzyfrowanie", &OptionFlags::SilneSzyfrowanie, false},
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

SettingsStore::SettingsStore(QWidget& window, QSplitter* splitter, QTableWidget* grid, QAction* readOnly,
                             MainState& state, NotebookFiles& files, Prompts& prompts)
    : m_window(window), m_splitter(splitter), m_grid(grid), m_readOnly(readOnly), m_state(state),
      m_files(files), m_prompts(prompts) {}

QString SettingsStore::DefaultSettingsFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!base.endsWith(u'/')) {
        base += u'/';
    }
    return base + QStringLiteral("Quorim/vlm/");
}

void SettingsStore::InitSettingsFolder() {
    m_state.SettingsFolder = DefaultSettingsFolder();
    // A folder that cannot be made shows up later, as a settings file that cannot be written.
    QDir().mkpath(m_state.SettingsFolder);
}

QString SettingsStore::SettingsFilePath() const {
    return m_state.SettingsFolder + QStringLiteral("Vellumar.ini");
}

int SettingsStore::PanelWidth() const {
    // The native window exists from the first show on; from then the splitter's sizes are real.
    if (m_window.windowHandle() != nullptr) {
        return m_splitter->sizes().value(0, m_panelWidth);
    }
    return m_panelWidth;
}

void SettingsStore::SetPanelWidth(int width) {
    m_panelWidth = width;
    QList<int> sizes = m_splitter->sizes();
    const int total = m_window.windowHandle() != nullptr && sizes.size() == 2 ? sizes.at(0) + sizes.at(1) : 0;
    // Before the first show the rest is only a proportion; the editor side takes whatever is left.
    m_splitter->setSizes({width, std::max(total - width, m_window.width() - width)});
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

    for (const FlagKey& f : kFlags) {
        m_state.Options.*f.flag = ini.ReadBool(kOpcje, QString::fromUtf16(f.key), f.byDefault);
    }

    // Geometry first, then the state, so that the geometry is the normal position and size behind a
    // maximised or minimised window. Values are applied as read.
    m_window.move(ini.ReadInteger(kOkno, QStringLiteral("OdLewej"), m_window.x()), m_window.y());
    m_window.move(m_window.x(), ini.ReadInteger(kOkno, QStringLiteral("OdGory"), m_window.y()));
    m_window.resize(ini.ReadInteger(kOkno, QStringLiteral("Szer"), m_window.width()), m_window.height());
    m_window.resize(m_window.width(), ini.ReadInteger(kOkno, QStringLiteral("Wys"), m_window.height()));
    switch (ini.ReadInteger(kOkno, QStringLiteral("Stan"), 0)) {
    case 1:
        m_window.setWindowState(Qt::WindowMinimized);
        break;
    case 2:
        m_window.setWindowState(Qt::WindowMaximized);
        break;
    default:
        m_window.setWindowState(Qt::WindowNoState);
        break;
    }
    SetPanelWidth(ini.ReadInteger(kOkno, QStringLiteral("PanelLewySzer"), PanelWidth()));
    m_grid->setColumnWidth(0, ini.ReadInteger(kOkno, QStringLiteral("SzerKolNazwa"), m_grid->columnWidth(0)));

    m_readOnly->setChecked(ini.ReadBool(kInne, QStringLiteral("TylkoDoOdczytu"), false));

    for (int i = 0; i < NotebookFiles::RecentFileCount; ++i) {
        m_files.SetRecentFileCaption(i, ini.ReadString(kLastFiles, numberedKey(i + 1), QString()));
    }
    ReadRecentList(ini, m_files.RecentHttpFiles(), kLastHttpFiles);
    ReadRecentList(ini, m_files.RecentFtpFiles(), kLastFtpFiles);
    ini.commit(); // nothing was written: this only ends the batch
}

bool SettingsStore::SaveSettings() {
    IniFile ini(SettingsFilePath());
    WriteLog log(ini);
    ini.beginBatch(); // every value lands in the file in one atomic write

    for (const FlagKey& f : kFlags) {
        log(ini.WriteBool(kOpcje, QString::fromUtf16(f.key), m_state.Options.*f.flag));
    }

    const Qt::WindowStates windowState = m_window.windowState();
    // A minimised window comes back in the normal state; a maximised one keeps its last normal bounds.
    log(ini.WriteInteger(
        kOkno, QStringLiteral("Stan"),
        !windowState.testFlag(Qt::WindowMinimized) && windowState.testFlag(Qt::WindowMaximized) ? 2 : 0));
    if (!(windowState & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        log(ini.WriteInteger(kOkno, QStringLiteral("OdLewej"), m_window.x()));
        log(ini.WriteInteger(kOkno, QStringLiteral("OdGory"), m_window.y()));
        log(ini.WriteInteger(kOkno, QStringLiteral("Szer"), m_window.width()));
        log(ini.WriteInteger(kOkno, QStringLiteral("Wys"), m_window.height()));
    }
    log(ini.WriteInteger(kOkno, QStringLiteral("PanelLewySzer"), PanelWidth()));
    log(ini.WriteInteger(kOkno, QStringLiteral("SzerKolNazwa"), m_grid->columnWidth(0)));

    log(ini.WriteBool(kInne, QStringLiteral("TylkoDoOdczytu"), m_readOnly->isChecked()));

    for (int i = 0; i < NotebookFiles::RecentFileCount; ++i) {
        log(ini.WriteString(kLastFiles, numberedKey(i + 1), m_files.RecentFileCaption(i)));
    }
    QString error;
    log(WriteRecentList(ini, m_files.RecentHttpFiles(), kLastHttpFiles, &error), error);
    log(WriteRecentList(ini, m_files.RecentFtpFiles(), kLastFtpFiles, &error), error);
    log(ini.commit());

    if (log.error().isEmpty()) {
        return true;
    }
    m_prompts.notice(QStringLiteral("Błąd zapisu pliku ustawień:\n") + log.error());
    return false;
}
