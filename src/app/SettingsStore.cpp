/*
 * Saves and restores the window's placement, the panel and name-column widths, the read-only
 * switch, the options and the recent lists in an ini file in a per-user config folder. `Settings`
 * reads and writes the file; this class only moves values between that value and the widgets. A
 * load collects the current values first, lets the file overwrite what it has, then applies the
 * result. A save collects and writes, showing the error through `Prompts` on failure.
 * `InitSettingsFolder` must run before a load or save, because `SettingsFilePath` builds on
 * `m_state.SettingsFolder`.
 */
#include "app/SettingsStore.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>

#include <algorithm>

#include "app/MainState.h"
#include "core/contracts/Prompts.h"
#include "core/ini/IniFile.h"
#include "core/settings/Settings.h"
#include "gui/files/NotebookFiles.h"

SettingsStore::SettingsStore(QWidget& window, QSplitter* splitter, QTableWidget* grid, QAction* readOnly,
                             MainState& state, NotebookFiles& files, Prompts& prompts)
    : m_window(window), m_splitter(splitter), m_grid(grid), m_readOnly(readOnly), m_state(state),
      m_files(files), m_prompts(prompts) {}

QString SettingsStore::DefaultSettingsFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The slash is added only when missing, so the result has one separator, e.g.
    // "/home/u/.config" gives "/home/u/.config/Quorim/vlm/".
    if (!base.endsWith(u'/')) {
        base += u'/';
    }
    return base + QStringLiteral("Quorim/vlm/");
}

void SettingsStore::InitSettingsFolder() {
    m_state.SettingsFolder = DefaultSettingsFolder();
    // A folder that cannot be made shows up later, as a settings file that cannot be written. The folders
    // made here are for their owner only.
    QStringList made;
    // Walks up from the folder and records each missing level until one exists or the root is
    // reached (the root's parent is itself). E.g. with only ".config" present, `made` is
    // ".../Quorim/vlm" then ".../Quorim". Only those new folders get owner-only permissions;
    // existing ones are left alone.
    for (QString path = QDir::cleanPath(m_state.SettingsFolder); !QFileInfo::exists(path);) {
        made << path;
        const QString parent = QFileInfo(path).path();
        if (parent == path) {
            break;
        }
        path = parent;
    }
    QDir().mkpath(m_state.SettingsFolder);
    for (const QString& path : made) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

QString SettingsStore::SettingsFilePath() const {
    return m_state.SettingsFolder + QStringLiteral("Vellumar.ini");
}

int SettingsStore::PanelWidth() const {
    // The native window exists from the first show on; from then the splitter's sizes are real.
    if (m_window.windowHandle() != nullptr) {
        // The fallback covers a splitter that reports no sizes.
        return m_splitter->sizes().value(0, m_panelWidth);
    }
    return m_panelWidth;
}

void SettingsStore::SetPanelWidth(int width) {
    m_panelWidth = width;
    QList<int> sizes = m_splitter->sizes();
    // The real total is used only once shown and with exactly two panes; otherwise it is 0 and
    // `max` takes the window width. E.g. before the show, 898 wide and 224 asked: sizes {224,
    // 674}.
    const int total = m_window.windowHandle() != nullptr && sizes.size() == 2 ? sizes.at(0) + sizes.at(1) : 0;
    // Before the first show the rest is only a proportion; the editor side takes whatever is left.
    m_splitter->setSizes({width, std::max(total - width, m_window.width() - width)});
}

Settings SettingsStore::CollectSettings() const {
    Settings settings;
    settings.Options = m_state.Options;
    settings.Left = m_window.x();
    settings.Top = m_window.y();
    settings.Width = m_window.width();
    settings.Height = m_window.height();
    const Qt::WindowStates windowState = m_window.windowState();
    // Minimised wins when both flags are set; full screen is stored as 0.
    settings.WindowState = windowState.testFlag(Qt::WindowMinimized)   ? 1
                           : windowState.testFlag(Qt::WindowMaximized) ? 2
                                                                       : 0;
    // Geometry taken from a minimised, maximised or full-screen window is not the normal
    // placement, so it is flagged as unknown.
    settings.BoundsKnown =
        !(windowState & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    settings.PanelWidth = PanelWidth();
    settings.NameColumnWidth = m_grid->columnWidth(0);
    settings.ReadOnly = m_readOnly->isChecked();
    // Always `RecentFileCount` entries are written, empty captions included.
    for (int i = 0; i < NotebookFiles::RecentFileCount; ++i) {
        settings.RecentFiles.append(m_files.RecentFileCaption(i));
    }
    settings.RecentHttpFiles = m_files.RecentHttpFiles();
    settings.RecentFtpFiles = m_files.RecentFtpFiles();
    return settings;
}

void SettingsStore::ApplySettings(const Settings& settings) {
    m_state.Options = settings.Options;
    // Geometry first, then the state, so that the geometry is the normal position and size behind a
    // maximised or minimised window.
    m_window.move(settings.Left, settings.Top);
    m_window.resize(settings.Width, settings.Height);
    switch (settings.WindowState) {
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
    SetPanelWidth(settings.PanelWidth);
    m_grid->setColumnWidth(0, settings.NameColumnWidth);
    m_readOnly->setChecked(settings.ReadOnly);
    // Extra entries in the file are ignored; slots it lacks keep their current caption.
    for (int i = 0; i < NotebookFiles::RecentFileCount && i < settings.RecentFiles.size(); ++i) {
        m_files.SetRecentFileCaption(i, settings.RecentFiles.at(i));
    }
    // These lists are appended to, not replaced, so a caller wanting only the file's entries
    // clears them first, as `FormCreate` does.
    m_files.RecentHttpFiles().append(settings.RecentHttpFiles);
    m_files.RecentFtpFiles().append(settings.RecentFtpFiles);
}

void SettingsStore::LoadSettings() {
    IniFile ini(SettingsFilePath());
    // What the file lacks stays as the window has it.
    Settings settings = CollectSettings();
    settings.Load(ini, NotebookFiles::RecentFileCount);
    ApplySettings(settings);
}

bool SettingsStore::SaveSettings() {
    IniFile ini(SettingsFilePath());
    QString error;
    if (CollectSettings().Save(ini, &error)) {
        return true;
    }
    // `error` comes from `Save`.
    m_prompts.notice(QStringLiteral("Błąd zapisu pliku ustawień:\n") + error);
    return false;
}
