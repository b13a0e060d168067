#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

#include "app/MainState.h"
#include "core/commands/CommandState.h"
#include "core/contracts/Prompts.h"
#include "core/notebook/NotebookDocument.h"
#include "gui/common/FirstUse.h"
#include "gui/remote/FtpBar.h" // ftpBar is used as a QToolBar by others

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;

class KeyTemplates;
class NotebookFiles;
class NotebookSession;
class NotebookTree;
class NotebookTreeView;
class NotesEditor;
class RecordEditor;
class RecordGrid;
class SearchBox;
class NotebookPrinting;
class InterchangeCommands;
class SettingsStore;
class BusyNotice;
class SingleCopyGuard;
class MiniboxWindow;
class OptionsDialog;
class PasswordGeneratorDialog;
class SecretClipboard;
class WindowLock;
class KeyTemplatesDialog;
class RemoteTransport;
class TemplateStore;
class TrayIcon;

// The main window: owns the notebook, its widgets and the parts that work on them, and wires them
// together. Each part gets its collaborators in its constructor and announces changes by signals; this
// class connects the commands to the parts' slots and the parts' signals to the refresh operations
// (see docs/ARCHITECTURE.md). It keeps the life cycle and the shell around them.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // `prompts` answers every question; the program passes its widget implementation, tests a script.
    // `commandLine` holds the notebook locations given as parameters (not the program's own path).
    explicit MainWindow(Prompts& prompts, QStringList commandLine = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The steps of building the window, in the order they run.
    enum class CreationStep {
        ReplaceAll,       // the tree's paste replaces an item of the same name without asking
        AcceptDrops,      // files dropped on the window, over its widgets too
        ClearRemoteLists, // the HTTP and FTP recent lists start empty
        ShowRecordGrid,   // the editor area shows the record grid
        ClearKindNames,
        SettingsFolder, // the settings folder made when missing
        LoadSettings,   // the settings read and the protection options applied
        CheckSingleCopy,
        KindNames, // the standard names of item kinds
        ReadOnly,  // the read-only switch applied
        Search,    // the search commands follow the empty search box
        GridFocus, // the grid's look without the focus
    };
    // Test seam: called with each creation step before it runs; throwing from it makes that step fail
    // the way a real fault would.
    static std::function<void(MainWindow&, CreationStep)>& CreationStepHook();
    // Whether a notification area exists; replaceable so both cases can be exercised anywhere.
    static std::function<bool()>& TrayAvailableCheck();

    MainState& State() { return m_state; }
    NotebookSession& Session() { return *m_session; }
    NotebookDocument& document() { return m_doc; }
    Prompts& prompts() { return m_prompts; }
    NotebookFiles& Files() { return *m_files; }
    NotebookTree& Tree() { return *m_tree; }
    RecordEditor& Editor() { return *m_editor; }
    SettingsStore& Settings() { return *m_settings; }
    KeyTemplates& Templates() { return *m_templates; }
    SearchBox& Search() { return *m_search; }
    NotebookPrinting& Printing() { return *m_printing; }
    InterchangeCommands& Interchange() { return *m_interchange; }
    // What is copied out of a notebook with a password leaves the clipboard after a while.
    SecretClipboard& ClipboardGuard() { return *m_clipboard; }
    // The lock over a notebook with a password.
    WindowLock& Lock() { return *m_lock; }
    // The Minibox: a window of its own, not a child of this one, so hiding this window leaves it shown.
    // Made on first use.
    MiniboxWindow* miniboxWindow();
    // The dialogs, made on first use.
    OptionsDialog* optionsDialog();
    PasswordGeneratorDialog* passwordGeneratorDialog();
    KeyTemplatesDialog* templatesDialog();
    // True when the single-copy guard ended this copy: it neither shows itself nor writes settings.
    bool TerminatedByGuard() const { return m_terminatedByGuard; }

    // Refresh operations: they read the state and never change it.
    void UpdateCaption();
    void UpdateStatusBar();
    void UpdateCommandState();
    bool EditorCanUndo();
    bool MiniboxAvailable();
    CommandInputs CollectCommandInputs();

    // Life cycle.
    void onShown();
    void onStartupTimeout();
    void OpenCommandLineFiles();
    void OpenLastFile();
    void RestoreFromTray();
    void OnRestore();
    void DropFiles(const QStringList& paths);
    // Notebooks a later copy handed over: opened by the command line's rules once no dialog is open and
    // no notebook is being read or written, each after the question whether to save this one's changes.
    void OpenHandedFiles(const QStringList& locations);
    bool queryClose();
    void onClosed();
    // Minimises (to the notification area when so chosen), shows the Minibox with the selected text or
    // the record's value, and afterwards brings the window back as the options say.
    void onMiniboxTriggered();
    // "Generuj hasło...": the generator's password into the grid's current cell, as the user's edit.
    void onGeneratePasswordTriggered();
    // No menu of check items for the bars: the command bar holds the search box, and the FTP bar shows
    // itself while an FTP location is in use.
    QMenu* createPopupMenu() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Files dragged over any of the window's widgets are the window's to open (see createWindow).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Components, named after their role; their object names are their member names, which is how tests
    // find them.
    QToolBar* commandBar = nullptr;
    FtpBar* ftpBar = nullptr; // the FTP connection bar
    QLineEdit* searchBox = nullptr;
    QWidget* treePanel = nullptr;
    QSplitter* treeSplitter = nullptr;
    NotebookTreeView* notebookTree = nullptr;
    QStackedWidget* editorArea = nullptr;
    NotesEditor* notesEditor = nullptr;
    RecordGrid* recordGrid = nullptr;
    QLabel* statusPanels[3] = {nullptr, nullptr, nullptr};
    QLabel* protectionPanel = nullptr;
    QTimer* startupTimer = nullptr;
    QTimer* handedFilesTimer = nullptr; // looks again while a dialog keeps handed notebooks waiting
    TrayIcon* trayIcon = nullptr;
    QMenu* recentFilesMenu = nullptr;
    QMenu* newRecordMenu = nullptr;
    QMenu* treeMenu = nullptr;
    QMenu* textEditMenu = nullptr;
    QMenu* recordGridMenu = nullptr;
    QToolButton* openButton = nullptr;
    QToolButton* newRecordButton = nullptr;

    QAction* newAction = nullptr;
    QAction* openAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* saveAsAction = nullptr;
    QAction* readOnlyAction = nullptr;
    QAction* downloadHttpAction = nullptr;
    QAction* downloadFtpAction = nullptr;
    QAction* uploadFtpAction = nullptr;
    QAction* printAction = nullptr;
    QAction* printAllAction = nullptr;
    QAction* exportAllAction = nullptr;
    QAction* importAction = nullptr;
    QAction* exportToAction = nullptr;
    QAction* quitAction = nullptr;
    QAction* newFolderAction = nullptr;
    QAction* newRecordAction = nullptr;
    QAction* deleteAction = nullptr;
    QAction* renameAction = nullptr;
    QAction* undoAction = nullptr;
    QAction* cutAction = nullptr;
    QAction* copyAction = nullptr;
    QAction* pasteAction = nullptr;
    QAction* selectAllAction = nullptr;
    QAction* addRowAction = nullptr;
    QAction* deleteRowAction = nullptr;
    QAction* renameRowAction = nullptr;
    QAction* miniboxAction = nullptr;
    QAction* generatePasswordAction = nullptr;
    QAction* optionsAction = nullptr;
    QAction* keyTemplatesAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* quorimAction = nullptr;
    QAction* searchAction = nullptr;
    QAction* findNextAction = nullptr;
    QAction* findPreviousAction = nullptr;
    QAction* ftpDiscardAction = nullptr;

    // Every action of the window, in the order of creation (the window's action list).
    QList<QAction*> actionList;

    void createWindow();
    void destroyWindow();
    void CreateActions();
    void CreateMenusAndBars();
    void CreateWidgets();
    void CreateTray();
    void CheckSingleCopy();
    void openHandedFilesWhenFree();
    // A minimise that a modal dialog keeps out of the notification area: the window comes back and its
    // dialog to the front.
    void keepWindowWithItsDialog();
    void ConnectParts();
    void onReadOnlyTriggered();
    void onQuitTriggered();
    void onQuorimTriggered();
    void onAboutTriggered();
    void onOptionsTriggered();
    void onKeyTemplatesTriggered();
    // "Eksportuj wszystko...": the busy notice over the writing of a big notebook's export.
    void onExportAllTriggered();
    void endExportBusy();
    // The options' times into the clipboard guard and the lock.
    void ApplyProtectionOptions();
    void onProtectionChanged();
    void onLockedChanged(bool locked);

    Prompts& m_prompts;
    QStringList m_commandLine;
    QStringList m_handedFiles; // from a later copy, not opened yet
    MainState m_state;
    NotebookDocument m_doc;
    std::unique_ptr<NotebookSession> m_session;
    std::unique_ptr<TemplateStore> m_templateStore;
    std::unique_ptr<KeyTemplates> m_templates;
    // HTTP and FTP transfers, with the transfer dialog and the FTP login in use.
    std::unique_ptr<RemoteTransport> m_remote;
    std::unique_ptr<NotebookFiles> m_files;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<RecordEditor> m_editor;
    std::unique_ptr<NotebookTree> m_tree;
    std::unique_ptr<SearchBox> m_search;
    std::unique_ptr<NotebookPrinting> m_printing;
    std::unique_ptr<InterchangeCommands> m_interchange;
    // The busy cursor and status message over steps that hold the window (see BusyNotice).
    std::unique_ptr<BusyNotice> m_busy;
    bool m_exporting = false;
    bool m_exportBusy = false;
    // The windows made on first use (see the getters above).
    FirstUse<MiniboxWindow> m_minibox;
    FirstUse<OptionsDialog> m_optionsDialog;
    FirstUse<KeyTemplatesDialog> m_templatesDialog;
    SingleCopyGuard* m_guard = nullptr;
    SecretClipboard* m_clipboard = nullptr;
    WindowLock* m_lock = nullptr;
    // The commands' enabled state when the lock came; every command but quitting is off meanwhile.
    QHash<QAction*, bool> m_enabledBeforeLock;
    bool m_shownOnce = false;
    bool m_terminatedByGuard = false;
};
