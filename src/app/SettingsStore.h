#pragma once

#include <QString>
#include <QStringList>

class NotebookFiles;
class Prompts;
class QAction;
class QSplitter;
class QTableWidget;
class QWidget;
struct MainState;
struct Settings;

// The settings file: options, window geometry, the read-only switch and the recent lists. The file is
// read and written by `Settings`, a value without widgets; this part collects that value from the window
// before a save and applies it after a load. Between those moments the values live where they are used.
//
// Needs: the window whose geometry it keeps, the splitter beside the tree, the record grid (its name
// column width), the read-only switch, the program state (options, settings folder), the files part
// (recent lists) and `Prompts`.
class SettingsStore {
public:
    SettingsStore(QWidget& window, QSplitter* splitter, QTableWidget* grid, QAction* readOnly,
                  MainState& state, NotebookFiles& files, Prompts& prompts);

    // The folder the program keeps its files in, ending with a slash (created by InitSettingsFolder).
    static QString DefaultSettingsFolder();

    void InitSettingsFolder();
    void LoadSettings();
    // Writes every value at once. On failure the error (file and system reason) is shown and false is
    // returned; the values in memory stay as they are.
    bool SaveSettings();
    QString SettingsFilePath() const;

    // The values as the window and the parts hold them now, and the values put back into them: the
    // placement, the panel and column widths, the read-only switch, the options and the recent lists
    // (the HTTP and FTP lists are appended to).
    Settings CollectSettings() const;
    void ApplySettings(const Settings& settings);

    // Width of the left panel: its real width once the window has been laid out, before that the
    // width last given to it (the splitter only reports real sizes after the first show).
    int PanelWidth() const;
    void SetPanelWidth(int width);

private:
    QWidget& m_window;
    QSplitter* m_splitter;
    QTableWidget* m_grid;
    QAction* m_readOnly;
    MainState& m_state;
    NotebookFiles& m_files;
    Prompts& m_prompts;
    int m_panelWidth = 224; // designed width of the left panel
};
