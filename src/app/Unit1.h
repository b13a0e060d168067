#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

#include "CommandState.h"
#include "FtpBar.h" // ToolBar2 is used as a QToolBar by others
#include "MainState.h"
#include "NotebookDocument.h"
#include "Prompts.h"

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
class SettingsStore;
class SingleCopyGuard;
class TForm_Minibox;
class TForm_Opcje;
class TForm_SzablonyKluczy;
class TForm_ZdalnyPlik;
class TemplateStore;
class TrayIcon;

// The main window: owns the notebook, its widgets and the parts that work on them, and wires them
// together. Each part gets its collaborators in its constructor and announces changes by signals; this
// class connects the commands to the parts' slots and the parts' signals to the refresh operations
// (see docs/ARCHITECTURE.md). It keeps the life cycle and the shell around them.
class TForm_1VLM : public QMainWindow {
    Q_OBJECT

public:
    // `prompts` answers every question; the program passes its widget implementation, tests a script.
    // `commandLine` holds the notebook locations given as parameters (not the program's own path).
    explicit TForm_1VLM(Prompts& prompts, QStringList commandLine = {}, QWidget* parent = nullptr);
    ~TForm_1VLM() override;

    // Test seam: called with the number of each creation step before it runs; throwing from it makes
    // that step fail the way a real fault would.
    static std::function<void(TForm_1VLM&, int)>& CreationStepHook();
    // Whether a notification area exists; replaceable so both cases can be exercised anywhere.
    static std::function<bool()>& TrayAvailableCheck();

    MainState& State() { return m_state; }
    NotebookSession& Session() { return *m_session; }
    NotebookDocument& XMLDoc1() { return m_doc; }
    Prompts& prompts() { return m_prompts; }
    NotebookFiles& Files() { return *m_files; }
    NotebookTree& Tree() { return *m_tree; }
    RecordEditor& Editor() { return *m_editor; }
    SettingsStore& Settings() { return *m_settings; }
    KeyTemplates& Templates() { return *m_templates; }
    SearchBox& Search() { return *m_search; }
    NotebookPrinting& Printing() { return *m_printing; }
    // The Minibox: a window of its own, not a child of this one, so hiding this window leaves it shown.
    // Made on first use.
    TForm_Minibox* Form_Minibox();
    // The dialogs, made on first use.
    TForm_Opcje* OptionsDialog();
    TForm_SzablonyKluczy* TemplatesDialog();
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
    void FormShow();
    void Timer1Timer();
    void OpenCommandLineFiles();
    void OpenLastFile();
    void PrzywrocZTraya();
    void OnRestore();
    void DropFiles(const QStringList& paths);
    bool FormCloseQuery();
    void FormClose();
    // Minimises (to the notification area when so chosen), shows the Minibox with the selected text or
    // the record's value, and afterwards brings the window back as the options say.
    void aMiniboxExecute();
    // No menu of check items for the bars: the command bar holds the search box, and the FTP bar shows
    // itself while an FTP location is in use.
    QMenu* createPopupMenu() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Files dragged over any of the window's widgets are the window's to open (see FormCreate).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Components, named as the rest of the program knows them; their object names are the same, which is
    // how tests find them.
    QToolBar* ToolBar1 = nullptr;
    FtpBar* ToolBar2 = nullptr;                  // the FTP connection bar
    TForm_ZdalnyPlik* Form_ZdalnyPlik = nullptr; // the transfer dialog, made on first use
    QLineEdit* AdvEdit1 = nullptr;
    QWidget* AdvPanel1 = nullptr;
    QSplitter* AdvSplitter1 = nullptr;
    NotebookTreeView* TreeView1 = nullptr;
    QStackedWidget* EditorArea = nullptr;
    NotesEditor* AdvMemo1 = nullptr;
    RecordGrid* SG1 = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    QLabel* protectionPanel = nullptr;
    QTimer* Timer1 = nullptr;
    TrayIcon* TrayIcon1 = nullptr;
    QMenu* popmenuOtworz = nullptr;
    QMenu* popmenuDodajWpis = nullptr;
    QMenu* popmenuDrzewko = nullptr;
    QMenu* popmenuMemo = nullptr;
    QMenu* popmenuSG1 = nullptr;
    QToolButton* OtworzButton = nullptr;
    QToolButton* DodajWpisButton = nullptr;

    QAction *aNowy = nullptr, *aOtworz = nullptr, *aZapisz = nullptr, *aZapiszJako = nullptr,
            *aTylkoDoOdczytu = nullptr, *aPobierzPlikHttp = nullptr, *aPobierzPlikFtp = nullptr,
            *aWyslijPlikFtp = nullptr, *aDrukuj = nullptr, *aDrukujWszystko = nullptr,
            *aEksportujWszystko = nullptr, *aZakoncz = nullptr;
    QAction *aNowyKatalog = nullptr, *aDodajWpis = nullptr, *aUsun = nullptr, *aZmienNazwe = nullptr,
            *aCofnij = nullptr, *aWytnij = nullptr, *aKopiuj = nullptr, *aWklej = nullptr,
            *aZaznaczWszystko = nullptr, *aSG1DodajWiersz = nullptr, *aSG1UsunWiersz = nullptr,
            *aSG1ZmienWiersz = nullptr;
    QAction *aMinibox = nullptr, *aOpcje = nullptr, *aSzablony = nullptr, *aOProgramie = nullptr,
            *aQuorim = nullptr;
    QAction *aSzukaj = nullptr, *aSzukajWDol = nullptr, *aSzukajWGore = nullptr, *aFtpOdrzuc = nullptr;

    // Every action of the window, in the order of creation (the window's action list).
    QList<QAction*> ActionList1;

    void FormCreate();
    void FormDestroy();
    void CreateActions();
    void CreateMenusAndBars();
    void CreateWidgets();
    void CreateTray();
    TForm_ZdalnyPlik& TransferDialog();
    void CheckSingleCopy();
    void ConnectParts();
    void aTylkoDoOdczytuExecute();
    void aZakonczExecute();
    void aQuorimExecute();
    void aOProgramieExecute();
    void aOpcjeExecute();
    void aSzablonyExecute();

    Prompts& m_prompts;
    QStringList m_commandLine;
    MainState m_state;
    NotebookDocument m_doc;
    std::unique_ptr<NotebookSession> m_session;
    std::unique_ptr<TemplateStore> m_templateStore;
    std::unique_ptr<KeyTemplates> m_templates;
    std::unique_ptr<NotebookFiles> m_files;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<RecordEditor> m_editor;
    std::unique_ptr<NotebookTree> m_tree;
    std::unique_ptr<SearchBox> m_search;
    std::unique_ptr<NotebookPrinting> m_printing;
    std::unique_ptr<TForm_Minibox> m_minibox;
    SingleCopyGuard* m_guard = nullptr;
    bool m_shownOnce = false;
    bool m_terminatedByGuard = false;
};
