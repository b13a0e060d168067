#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>
#include <unistd.h>

#include "AppIcons.h"
#include "FtpBar.h"
#include "KeyTemplates.h"
#include "Locations.h"
#include "NotebookFiles.h"
#include "NotebookPrinting.h"
#include "NotebookSession.h"
#include "NotebookTree.h"
#include "NotebookTreeView.h"
#include "NotesEditor.h"
#include "RecordContent.h"
#include "RecordEditor.h"
#include "SearchBox.h"
#include "SettingsStore.h"
#include "TemplateStore.h"
#include "Unit_minibox.h"
#include "Unit_opcje.h"
#include "Unit_oprogramie.h"
#include "Unit_szablonykluczy.h"
#include "Unit_zdalnyplik.h"

namespace {

const QString kCategoryPlik = QStringLiteral("Plik");
const QString kCategoryEdycja = QStringLiteral("Edycja");
const QString kCategoryNarzedzia = QStringLiteral("Narzedzia");

} // namespace

std::function<void(TForm_1VLM&, int)>& TForm_1VLM::CreationStepHook() {
    static std::function<void(TForm_1VLM&, int)> hook;
    return hook;
}

std::function<bool()>& TForm_1VLM::TrayAvailableCheck() {
    static std::function<bool()> check = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return check;
}

QString TForm_1VLM::SingleCopyServerName() {
    // Per user: the runtime folder belongs to the user alone; the uid guards a shared fallback folder.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    return dir + QStringLiteral("/TForm_1VLM-%1").arg(static_cast<qulonglong>(::getuid()));
}

TForm_1VLM::TForm_1VLM(Prompts& prompts, QStringList commandLine, QWidget* parent)
    : QMainWindow(parent), m_prompts(prompts), m_commandLine(std::move(commandLine)) {
    setObjectName(QStringLiteral("Form_1VLM"));
    resize(898, 622);
    move(0, 0);
    CreateActions();
    CreateWidgets();
    CreateMenusAndBars();
    CreateTray();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TForm_1VLM::Timer1Timer);

    m_session = std::make_unique<NotebookSession>();
    m_templateStore = std::make_unique<TemplateStore>(
        TemplateStore::FileNameIn(SettingsStore::DefaultSettingsFolder()), RecordContent::DefaultRowHeight);
    m_templates = std::make_unique<KeyTemplates>(*m_templateStore, m_prompts);
    m_files = std::make_unique<NotebookFiles>(m_doc, *m_session, m_prompts, m_state.Options, popmenuOtworz,
                                              ToolBar2);
    m_settings = std::make_unique<SettingsStore>(*this, AdvSplitter1, SG1, aTylkoDoOdczytu, m_state, *m_files,
                                                 m_prompts);
    m_editor = std::make_unique<RecordEditor>(*m_session, m_prompts, EditorArea, SG1, AdvMemo1);
    m_tree = std::make_unique<NotebookTree>(m_doc, *m_session, m_prompts,
                                            static_cast<NotebookTreeView*>(TreeView1), *m_editor,
                                            *m_templates, popmenuDodajWpis);
    m_search = std::make_unique<SearchBox>(AdvEdit1, aSzukajWDol, aSzukajWGore, AdvMemo1, m_tree->Model(),
                                           TreeView1->selectionModel(), m_prompts);
    m_minibox = std::make_unique<TForm_Minibox>();
    m_printing = std::make_unique<NotebookPrinting>(m_doc, *m_session, m_prompts, m_state.Options, this);
    ConnectParts();
    FormCreate();
}

TForm_1VLM::~TForm_1VLM() {
    FormDestroy();
    // The parts hold references to widgets owned by this window: release them first.
    m_minibox.reset();
    m_printing.reset();
    m_search.reset();
    m_tree.reset();
    m_editor.reset();
    m_settings.reset();
    m_files.reset();
}

void TForm_1VLM::ConnectParts() {
    // What the parts announce, into the refresh operations.
    connect(m_session.get(), &NotebookSession::modifiedChanged, this, &TForm_1VLM::UpdateStatusBar);
    connect(m_session.get(), &NotebookSession::sourceKindChanged, this, &TForm_1VLM::UpdateStatusBar);
    connect(m_session.get(), &NotebookSession::locationChanged, this, [this] {
        UpdateCaption();
        UpdateStatusBar();
    });
    connect(m_files.get(), &NotebookFiles::refreshNeeded, this, [this] {
        UpdateCaption();
        UpdateStatusBar();
        UpdateCommandState();
    });
    connect(m_files.get(), &NotebookFiles::aboutToSave, this, [this] {
        m_editor->CommitRecordEditor();
        m_tree->FinishTreeEdit();
    });
    connect(m_files.get(), &NotebookFiles::notebookReplaced, m_tree.get(), &NotebookTree::RebuildTree);
    connect(m_files.get(), &NotebookFiles::locationUsed, ToolBar2, &FtpBar::ShowFtpBar);
    connect(m_tree.get(), &NotebookTree::commandStateChanged, this, &TForm_1VLM::UpdateCommandState);
    connect(m_editor.get(), &RecordEditor::commandStateChanged, this, &TForm_1VLM::UpdateCommandState);
    connect(m_editor.get(), &RecordEditor::cellEditorMenuRequested, this,
            [this](const QPoint& pos) { popmenuMemo->popup(pos); });

    // The commands, into the parts.
    connect(aNowy, &QAction::triggered, m_files.get(), &NotebookFiles::aNowyExecute);
    connect(aOtworz, &QAction::triggered, m_files.get(), &NotebookFiles::aOtworzExecute);
    connect(aZapisz, &QAction::triggered, m_files.get(), &NotebookFiles::aZapiszExecute);
    connect(aZapiszJako, &QAction::triggered, m_files.get(), &NotebookFiles::aZapiszJakoExecute);
    connect(aTylkoDoOdczytu, &QAction::triggered, this, &TForm_1VLM::aTylkoDoOdczytuExecute);
    connect(aPobierzPlikHttp, &QAction::triggered, m_files.get(), &NotebookFiles::aPobierzPlikHttpExecute);
    connect(aPobierzPlikFtp, &QAction::triggered, m_files.get(), &NotebookFiles::aPobierzPlikFtpExecute);
    connect(aWyslijPlikFtp, &QAction::triggered, m_files.get(), &NotebookFiles::aWyslijPlikFtpExecute);
    connect(aFtpOdrzuc, &QAction::triggered, ToolBar2, &FtpBar::aFtpOdrzucExecute);
    connect(aNowyKatalog, &QAction::triggered, m_tree.get(), &NotebookTree::aNowyKatalogExecute);
    connect(aDodajWpis, &QAction::triggered, m_tree.get(), &NotebookTree::aDodajWpisExecute);
    connect(aUsun, &QAction::triggered, m_tree.get(), &NotebookTree::aUsunExecute);
    connect(aZmienNazwe, &QAction::triggered, m_tree.get(), &NotebookTree::aZmienNazweExecute);
    connect(aSG1DodajWiersz, &QAction::triggered, m_editor.get(), &RecordEditor::aSG1DodajWierszExecute);
    connect(aSG1UsunWiersz, &QAction::triggered, m_editor.get(), &RecordEditor::aSG1UsunWierszExecute);
    connect(aSG1ZmienWiersz, &QAction::triggered, m_editor.get(), &RecordEditor::aSG1ZmienWierszExecute);
    connect(aCofnij, &QAction::triggered, m_editor.get(), &RecordEditor::aCofnijExecute);
    connect(aWytnij, &QAction::triggered, m_editor.get(), &RecordEditor::aWytnijExecute);
    connect(aKopiuj, &QAction::triggered, m_editor.get(), &RecordEditor::aKopiujExecute);
    connect(aWklej, &QAction::triggered, m_editor.get(), &RecordEditor::aWklejExecute);
    connect(aZaznaczWszystko, &QAction::triggered, m_editor.get(), &RecordEditor::aZaznaczWszystkoExecute);
    connect(AdvEdit1, &QLineEdit::textChanged, m_search.get(), &SearchBox::AdvEdit1Change);
    connect(aSzukaj, &QAction::triggered, m_search.get(), &SearchBox::aSzukajExecute);
    connect(aSzukajWDol, &QAction::triggered, m_search.get(), &SearchBox::aSzukajWDolExecute);
    connect(aSzukajWGore, &QAction::triggered, m_search.get(), &SearchBox::aSzukajWGoreExecute);
    connect(m_search.get(), &SearchBox::selectItem, m_tree.get(), &NotebookTree::SelectItem);
    connect(aMinibox, &QAction::triggered, this, &TForm_1VLM::aMiniboxExecute);
    connect(aDrukuj, &QAction::triggered, m_printing.get(), &NotebookPrinting::aDrukujExecute);
    connect(aDrukujWszystko, &QAction::triggered, m_printing.get(),
            &NotebookPrinting::aDrukujWszystkoExecute);
    connect(aEksportujWszystko, &QAction::triggered, m_printing.get(),
            &NotebookPrinting::aEksportujWszystkoExecute);
    connect(m_printing.get(), &NotebookPrinting::aboutToPrint, this, [this] {
        m_editor->CommitRecordEditor();
        m_tree->FinishTreeEdit();
    });
}

// Applies the ticked state of `aTylkoDoOdczytu` to the tree and the notes editor. A user's click has
// already flipped the check; at start-up the loaded state is applied as it is.
void TForm_1VLM::aTylkoDoOdczytuExecute() {
    const bool readOnly = aTylkoDoOdczytu->isChecked();
    m_tree->SetReadOnly(readOnly);
    AdvMemo1->setReadOnly(readOnly);
    UpdateCommandState();
}

TForm_Opcje* TForm_1VLM::OptionsDialog() {
    if (auto* existing = findChild<TForm_Opcje*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new TForm_Opcje(this, m_state.Options);
}

TForm_SzablonyKluczy* TForm_1VLM::TemplatesDialog() {
    if (auto* existing = findChild<TForm_SzablonyKluczy*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new TForm_SzablonyKluczy(this, *m_templates, m_prompts, SG1);
}

// Confirming the options writes the whole settings file (options, geometry, read-only switch and recent
// lists as they are now); any other way out changes nothing.
void TForm_1VLM::aOpcjeExecute() {
    if (OptionsDialog()->exec() == QDialog::Accepted) {
        m_settings->SaveSettings();
    }
}

// Nothing follows the templates dialog: the store is read again whenever it is used.
void TForm_1VLM::aSzablonyExecute() {
    TemplatesDialog()->exec();
}

void TForm_1VLM::FormCreate() {
    const auto step = [this](int n) {
        if (auto& hook = CreationStepHook()) {
            hook(*this, n);
        }
    };
    try {
        step(1);
        m_state.ReplaceAll = true;
        step(2);
        setAcceptDrops(true);
        step(3); // every event already passes through this window's event handlers
        step(4);
        m_files->RecentHttpFiles().clear();
        m_files->RecentFtpFiles().clear();
        step(5);
        EditorArea->setCurrentWidget(SG1);
        step(6); // restoring from the minimised state is seen in changeEvent (OnRestore)
        step(7);
        m_state.KindNames.clear();
        step(8);
        m_settings->InitSettingsFolder();
        step(9);
        m_settings->LoadSettings();
        step(10);
        CheckSingleCopy();
        step(11);
        m_state.KindNames = NotebookDocument::StandardKindNames();
        step(12);
        aTylkoDoOdczytuExecute();
        step(13);
        AdvEdit1Change();
        step(14);
        m_editor->SG1Exit();
    } catch (const std::exception& e) {
        m_prompts.notice(QStringLiteral("Błąd FC:\n") + QString::fromUtf8(e.what()));
    } catch (...) {
        m_prompts.notice(QStringLiteral("Błąd FC:\n"));
    }
    m_session->SetModified(false);
    m_files->aNowyExecute();
}

void TForm_1VLM::FormDestroy() {
    try {
        setAcceptDrops(false);
        m_files->RecentHttpFiles().clear();
        m_files->RecentFtpFiles().clear();
        m_state.KindNames.clear();
    } catch (const std::exception& e) {
        m_prompts.notice(QStringLiteral("Błąd FD:\n") + QString::fromUtf8(e.what()));
    }
}

QAction* TForm_1VLM::MakeAction(const char* name, const QString& caption, const QString& category,
                                const QKeySequence& shortcut, const QString& hint) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1StringView(name));
    action->setProperty("category", category);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setIcon(AppIcons::ForAction(QLatin1StringView(name), style()));
    ActionList1.append(action);
    addAction(action);
    return action;
}

void TForm_1VLM::CreateActions() {
    const QString none;
    aNowy = MakeAction("aNowy", QStringLiteral("Nowy"), kCategoryPlik, QKeySequence(QStringLiteral("Ctrl+N")),
                       QStringLiteral("Nowy"));
    aOtworz = MakeAction("aOtworz", QStringLiteral("Otwórz..."), kCategoryPlik,
                         QKeySequence(QStringLiteral("Ctrl+O")), QStringLiteral("Otwórz..."));
    aZapisz = MakeAction("aZapisz", QStringLiteral("Zapisz"), kCategoryPlik,
                         QKeySequence(QStringLiteral("Ctrl+S")), QStringLiteral("Zapisz"));
    aZapiszJako = MakeAction("aZapiszJako", QStringLiteral("Zapisz jako..."), kCategoryPlik,
                             QKeySequence(QStringLiteral("Ctrl+Shift+S")), QStringLiteral("Zapisz jako..."));
    aTylkoDoOdczytu = MakeAction("aTylkoDoOdczytu", QStringLiteral("Tylko do odczytu"), kCategoryPlik, {},
                                 QStringLiteral("Tylko do odczytu"));
    aTylkoDoOdczytu->setCheckable(true);
    aPobierzPlikHttp = MakeAction("aPobierzPlikHttp", QStringLiteral("Pobierz plik z HTTP"), kCategoryPlik,
                                  {}, QStringLiteral("Pobierz plik z HTTP"));
    aPobierzPlikFtp = MakeAction("aPobierzPlikFtp", QStringLiteral("Pobierz plik z FTP"), kCategoryPlik, {},
                                 QStringLiteral("Pobierz plik z FTP"));
    aWyslijPlikFtp = MakeAction("aWyslijPlikFtp", QStringLiteral("Wyślij plik na FTP"), kCategoryPlik, {},
                                QStringLiteral("Wyślij plik na FTP"));
    aDrukuj = MakeAction("aDrukuj", QStringLiteral("Drukuj..."), kCategoryPlik,
                         QKeySequence(QStringLiteral("Ctrl+P")), QStringLiteral("Drukuj..."));
    aDrukujWszystko = MakeAction("aDrukujWszystko", QStringLiteral("Drukuj wszystko..."), kCategoryPlik, {},
                                 QStringLiteral("Drukuj wszystko..."));
    aEksportujWszystko = MakeAction("aEksportujWszystko", QStringLiteral("Eksportuj wszystko..."),
                                    kCategoryPlik, {}, QStringLiteral("Eksportuj wszystko..."));
    aZakoncz =
        MakeAction("aZakoncz", QStringLiteral("Zakończ"), kCategoryPlik, {}, QStringLiteral("Zakończ"));

    aNowyKatalog = MakeAction("aNowyKatalog", QStringLiteral("Nowy katalog"), kCategoryEdycja,
                              QKeySequence(Qt::CTRL | Qt::Key_Insert), QStringLiteral("Nowy katalog"));
    aDodajWpis = MakeAction("aDodajWpis", QStringLiteral("Dodaj wpis 'Standard'"), kCategoryEdycja,
                            QKeySequence(Qt::Key_Insert), QStringLiteral("Dodaj wpis"));
    aUsun = MakeAction("aUsun", QStringLiteral("Usuń"), kCategoryEdycja,
                       QKeySequence(Qt::CTRL | Qt::Key_Delete), QStringLiteral("Usuń"));
    aZmienNazwe = MakeAction("aZmienNazwe", QStringLiteral("Zmień nazwę"), kCategoryEdycja,
                             QKeySequence(Qt::Key_F2), QStringLiteral("Zmień nazwę"));
    aCofnij = MakeAction("aCofnij", QStringLiteral("Cofnij"), kCategoryEdycja,
                         QKeySequence(QStringLiteral("Ctrl+Z")), QStringLiteral("Cofnij"));
    aWytnij = MakeAction("aWytnij", QStringLiteral("Wytnij"), kCategoryEdycja, {}, QStringLiteral("Wytnij"));
    aKopiuj = MakeAction("aKopiuj", QStringLiteral("Kopiuj"), kCategoryEdycja, {}, QStringLiteral("Kopiuj"));
    aWklej = MakeAction("aWklej", QStringLiteral("Wklej"), kCategoryEdycja, {}, QStringLiteral("Wklej"));
    aZaznaczWszystko = MakeAction("aZaznaczWszystko", QStringLiteral("Zaznacz wszystko"), kCategoryEdycja,
                                  QKeySequence(QStringLiteral("Ctrl+A")), QStringLiteral("Zaznacz wszystko"));
    aSG1DodajWiersz =
        MakeAction("aSG1DodajWiersz", QStringLiteral("Dodaj wiersz"), kCategoryEdycja, {}, none);
    aSG1UsunWiersz = MakeAction("aSG1UsunWiersz", QStringLiteral("Usuń wiersz"), kCategoryEdycja, {}, none);
    aSG1ZmienWiersz =
        MakeAction("aSG1ZmienWiersz", QStringLiteral("Zmień nazwę wiersza"), kCategoryEdycja, {}, none);

    aMinibox =
        MakeAction("aMinibox", QStringLiteral("Minibox"), kCategoryNarzedzia, {}, QStringLiteral("Minibox"));
    aOpcje = MakeAction("aOpcje", QStringLiteral("Opcje"), kCategoryNarzedzia, {}, QStringLiteral("Opcje"));
    aSzablony = MakeAction("aSzablony", QStringLiteral("Szablony kluczy"), kCategoryNarzedzia, {}, none);
    aOProgramie = MakeAction("aOProgramie", QStringLiteral("O programie..."), kCategoryNarzedzia, {},
                             QStringLiteral("O programie..."));
    aQuorim = MakeAction("aQuorim", QStringLiteral("Quorim :: Oprogramowanie na zamówienie"),
                         kCategoryNarzedzia, {}, TForm_OProgramie::WebAddress());

    aSzukaj =
        MakeAction("aSzukaj", QStringLiteral("aSzukaj"), none, QKeySequence(QStringLiteral("Ctrl+F")), none);
    aSzukajWDol = MakeAction("aSzukajWDol", QStringLiteral("Szukaj w dół"), none, QKeySequence(Qt::Key_F3),
                             QStringLiteral("Szukaj w dół"));
    aSzukajWGore = MakeAction("aSzukajWGore", QStringLiteral("Szukaj w górę"), none,
                              QKeySequence(Qt::SHIFT | Qt::Key_F3), QStringLiteral("Szukaj w górę"));
    aFtpOdrzuc = MakeAction("aFtpOdrzuc", QStringLiteral("Odrzuć"), none, {}, none);

    connect(aZakoncz, &QAction::triggered, this, &TForm_1VLM::aZakonczExecute);
    connect(aQuorim, &QAction::triggered, this, &TForm_1VLM::aQuorimExecute);
    connect(aOProgramie, &QAction::triggered, this, &TForm_1VLM::aOProgramieExecute);
    connect(aOpcje, &QAction::triggered, this, &TForm_1VLM::aOpcjeExecute);
    connect(aSzablony, &QAction::triggered, this, &TForm_1VLM::aSzablonyExecute);
}

void TForm_1VLM::CreateWidgets() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralArea"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    AdvSplitter1 = new QSplitter(Qt::Horizontal, central);
    AdvSplitter1->setObjectName(QStringLiteral("AdvSplitter1"));
    AdvSplitter1->setChildrenCollapsible(false);
    layout->addWidget(AdvSplitter1);

    AdvPanel1 = new QWidget(AdvSplitter1);
    AdvPanel1->setObjectName(QStringLiteral("AdvPanel1"));
    auto* panelLayout = new QVBoxLayout(AdvPanel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    TreeView1 = new NotebookTreeView(AdvPanel1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setRootIsDecorated(false);
    panelLayout->addWidget(TreeView1);

    EditorArea = new QStackedWidget(AdvSplitter1);
    EditorArea->setObjectName(QStringLiteral("EditorArea"));
    AdvMemo1 = new NotesEditor(EditorArea);
    AdvMemo1->setObjectName(QStringLiteral("AdvMemo1"));
    SG1 = new QTableWidget(EditorArea);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->setColumnCount(2);
    SG1->horizontalHeader()->setVisible(false);
    SG1->verticalHeader()->setVisible(false);
    SG1->horizontalHeader()->setStretchLastSection(true);
    SG1->setColumnWidth(0, 100);
    SG1->verticalHeader()->setDefaultSectionSize(30); // the designed row height, base of the key templates
    EditorArea->addWidget(AdvMemo1);
    EditorArea->addWidget(SG1);

    AdvSplitter1->addWidget(AdvPanel1);
    AdvSplitter1->addWidget(EditorArea);
    AdvSplitter1->setStretchFactor(0, 0);
    AdvSplitter1->setStretchFactor(1, 1);
    AdvSplitter1->setSizes({224, 898 - 224});
    setCentralWidget(central);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    const int widths[3] = {20, 50, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        panel->setAlignment(i < 2 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        panel->setFrameShape(QFrame::StyledPanel);
        if (i < 2) {
            panel->setFixedWidth(widths[i]);
            bar->addWidget(panel);
        } else {
            panel->setMinimumWidth(widths[i]);
            bar->addWidget(panel, 1);
        }
        StatusPanels[i] = panel;
    }
    setStatusBar(bar);
}

void TForm_1VLM::CreateMenusAndBars() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("AdvMainMenu1"));
    // Alt with the underlined letter opens a menu from the keyboard.
    QMenu* plik = bar->addMenu(QStringLiteral("&Plik"));
    plik->setObjectName(QStringLiteral("menuPlik"));
    plik->addActions({aNowy, aOtworz, aZapisz, aZapiszJako, aTylkoDoOdczytu});
    plik->addSeparator();
    plik->addActions({aPobierzPlikHttp, aPobierzPlikFtp, aWyslijPlikFtp});
    plik->addSeparator();
    plik->addActions({aDrukuj, aDrukujWszystko, aEksportujWszystko});
    plik->addSeparator();
    plik->addAction(aZakoncz);

    QMenu* edycja = bar->addMenu(QStringLiteral("&Edycja"));
    edycja->setObjectName(QStringLiteral("menuEdycja"));
    edycja->addActions({aNowyKatalog, aDodajWpis, aUsun, aZmienNazwe});
    edycja->addSeparator();
    edycja->addActions({aCofnij, aWytnij, aKopiuj, aWklej, aZaznaczWszystko});
    edycja->addSeparator();
    edycja->addActions({aSG1DodajWiersz, aSG1UsunWiersz, aSG1ZmienWiersz});

    QMenu* narzedzia = bar->addMenu(QStringLiteral("Narzę&dzia"));
    narzedzia->setObjectName(QStringLiteral("menuNarzedzia"));
    narzedzia->addActions({aMinibox, aOpcje, aSzablony});
    narzedzia->addSeparator();
    narzedzia->addActions({aOProgramie, aQuorim});

    popmenuOtworz = new QMenu(this);
    popmenuOtworz->setObjectName(QStringLiteral("popmenuOtworz"));
    popmenuDodajWpis = new QMenu(this);
    popmenuDodajWpis->setObjectName(QStringLiteral("popmenuDodajWpis"));

    ToolBar1 = new QToolBar(QStringLiteral("Polecenia"), this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    ToolBar1->addAction(aNowy);
    OtworzButton = new QToolButton(ToolBar1);
    OtworzButton->setObjectName(QStringLiteral("OtworzButton"));
    OtworzButton->setDefaultAction(aOtworz);
    OtworzButton->setMenu(popmenuOtworz);
    OtworzButton->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBar1->addWidget(OtworzButton);
    ToolBar1->addAction(aZapisz);
    ToolBar1->addAction(aTylkoDoOdczytu);
    ToolBar1->addSeparator();
    ToolBar1->addAction(aNowyKatalog);
    DodajWpisButton = new QToolButton(ToolBar1);
    DodajWpisButton->setObjectName(QStringLiteral("DodajWpisButton"));
    DodajWpisButton->setDefaultAction(aDodajWpis);
    DodajWpisButton->setMenu(popmenuDodajWpis);
    DodajWpisButton->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBar1->addWidget(DodajWpisButton);
    ToolBar1->addAction(aUsun);
    ToolBar1->addSeparator();
    ToolBar1->addActions({aCofnij, aWytnij, aKopiuj, aWklej});
    ToolBar1->addSeparator();
    ToolBar1->addAction(aMinibox);
    ToolBar1->addSeparator();
    AdvEdit1 = new QLineEdit(ToolBar1);
    AdvEdit1->setObjectName(QStringLiteral("AdvEdit1"));
    AdvEdit1->setPlaceholderText(QStringLiteral("Szukaj..."));
    AdvEdit1->setFixedWidth(178);
    AdvEdit1->setFocusPolicy(Qt::ClickFocus); // not reached by the Tab key
    ToolBar1->addWidget(AdvEdit1);
    ToolBar1->addActions({aSzukajWDol, aSzukajWGore});
    ToolBar1->addSeparator();
    ToolBar1->addAction(aOProgramie);
    auto* quorim = new QToolButton(ToolBar1);
    quorim->setObjectName(QStringLiteral("QuorimButton"));
    quorim->setDefaultAction(aQuorim);
    quorim->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->addWidget(quorim);

    // The transfer dialog holds the FTP login the bar shows; both live as long as the window.
    Form_ZdalnyPlik = new TForm_ZdalnyPlik(m_prompts, this);
    ToolBar2 = new FtpBar(*Form_ZdalnyPlik, aFtpOdrzuc, this);
    addToolBar(Qt::BottomToolBarArea, ToolBar2);

    popmenuDrzewko = new QMenu(this);
    popmenuDrzewko->setObjectName(QStringLiteral("popmenuDrzewko"));
    popmenuDrzewko->addActions({aNowyKatalog, aDodajWpis, aUsun, aZmienNazwe});
    popmenuMemo = new QMenu(this);
    popmenuMemo->setObjectName(QStringLiteral("popmenuMemo"));
    popmenuMemo->addAction(aCofnij);
    popmenuMemo->addSeparator();
    popmenuMemo->addActions({aWytnij, aKopiuj, aWklej});
    popmenuMemo->addSeparator();
    popmenuMemo->addAction(aZaznaczWszystko);
    popmenuMemo->addSeparator();
    popmenuMemo->addAction(aMinibox);
    popmenuSG1 = new QMenu(this);
    popmenuSG1->setObjectName(QStringLiteral("popmenuSG1"));
    popmenuSG1->addActions({aSG1DodajWiersz, aSG1UsunWiersz, aSG1ZmienWiersz});
    popmenuSG1->addSeparator();
    popmenuSG1->addAction(aMinibox);

    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popmenuDrzewko->popup(TreeView1->viewport()->mapToGlobal(pos)); });
    AdvMemo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(AdvMemo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popmenuMemo->popup(AdvMemo1->mapToGlobal(pos)); });
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popmenuSG1->popup(SG1->viewport()->mapToGlobal(pos)); });
}

void TForm_1VLM::CreateTray() {
    TrayIcon1 = new QSystemTrayIcon(AppIcons::TrayIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(QStringLiteral("Vellumar"));
    popmenuTrayIcon = new QMenu(this);
    popmenuTrayIcon->setObjectName(QStringLiteral("popmenuTrayIcon"));
    pmPrzywroc = popmenuTrayIcon->addAction(QStringLiteral("Przywróć"));
    pmPrzywroc->setObjectName(QStringLiteral("pmPrzywroc"));
    QFont bold = pmPrzywroc->font();
    bold.setBold(true); // the default item
    pmPrzywroc->setFont(bold);
    popmenuTrayIcon->addAction(aZakoncz);
    TrayIcon1->setContextMenu(popmenuTrayIcon);
    connect(pmPrzywroc, &QAction::triggered, this, &TForm_1VLM::PrzywrocZTraya);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
            PrzywrocZTraya();
        }
    });
}

// ---- single-copy guard ----------------------------------------------------------------------------

void TForm_1VLM::CheckSingleCopy() {
    const QString name = SingleCopyServerName();
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool otherCopy = probe.waitForConnected(1000);
    if (!otherCopy) {
        // Nobody answers: a socket file left behind by a copy that crashed must not block us.
        probe.abort();
        ListenForOtherCopies();
        return;
    }
    if (!m_state.Options.BlokujKopieProgramu) {
        probe.disconnectFromServer();
        return;
    }
    if (m_prompts.question(QStringLiteral("Ten program jest już uruchomiony. Przełączyć?"), false,
                           QStringLiteral("Vellumar")) == Prompts::Answer::Yes) {
        probe.write("restore\n");
        probe.flush();
        probe.waitForBytesWritten(1000);
        probe.disconnectFromServer();
        if (probe.state() != QLocalSocket::UnconnectedState) {
            probe.waitForDisconnected(1000);
        }
        m_terminatedByGuard = true;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    }
    probe.disconnectFromServer();
}

void TForm_1VLM::ListenForOtherCopies() {
    const QString name = SingleCopyServerName();
    m_copyServer = new QLocalServer(this);
    m_copyServer->setObjectName(QStringLiteral("SingleCopyServer"));
    m_copyServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_copyServer->listen(name)) {
        QLocalServer::removeServer(name);
        if (!m_copyServer->listen(name)) {
            delete m_copyServer;
            m_copyServer = nullptr;
            return;
        }
    }
    connect(m_copyServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_copyServer->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                while (peer->canReadLine()) {
                    if (peer->readLine().trimmed() == "restore") {
                        PrzywrocZTraya();
                    }
                }
            });
        }
    });
}

// ---- life cycle -----------------------------------------------------------------------------------

void TForm_1VLM::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TForm_1VLM::FormShow() {
    Timer1->start();
}

void TForm_1VLM::Timer1Timer() {
    Timer1->stop();
    OpenCommandLineFiles();
    OpenLastFile();
}

void TForm_1VLM::OpenCommandLineFiles() {
    for (const QString& parameter : std::as_const(m_commandLine)) {
        if (Locations::LocationAvailable(parameter)) {
            m_files->OpenLocation(parameter, QString());
        }
    }
}

void TForm_1VLM::OpenLastFile() {
    if (!m_state.Options.WczytajOstatniPlik || !m_session->Location().isEmpty()) {
        return;
    }
    const QString newest = m_files->RecentFileCaption(0);
    if (Locations::LocationAvailable(newest)) {
        m_files->OpenLocation(newest, QString());
    }
}

void TForm_1VLM::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
    if (isMinimized() && !wasMinimized) {
        // Without a notification area the icon could never bring the window back: stay on the task bar.
        // A window that starts minimised (from the settings) is not the user's minimise command either.
        if (m_shownOnce && m_state.Options.MinimalizujDoTraya && TrayAvailableCheck()()) {
            TrayIcon1->show();
            QTimer::singleShot(0, this, [this] {
                if (isMinimized()) {
                    hide();
                }
            });
        }
    } else if (wasMinimized && !isMinimized()) {
        OnRestore();
    }
}

void TForm_1VLM::PrzywrocZTraya() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    TrayIcon1->hide();
}

void TForm_1VLM::OnRestore() {
    TrayIcon1->hide();
}

void TForm_1VLM::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TForm_1VLM::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    event->acceptProposedAction();
    // Opening may ask questions; let the drag source finish first.
    QTimer::singleShot(0, this, [this, paths] { DropFiles(paths); });
}

void TForm_1VLM::DropFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.exists() && info.isFile() && m_files->QuerySaveChanges()) {
            m_files->OpenLocation(path, QString());
        }
    }
}

void TForm_1VLM::closeEvent(QCloseEvent* event) {
    if (m_terminatedByGuard) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    TrayIcon1->hide();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

bool TForm_1VLM::FormCloseQuery() {
    return m_files->QuerySaveChanges();
}

void TForm_1VLM::FormClose() {
    m_settings->SaveSettings();
}

void TForm_1VLM::aZakonczExecute() {
    // A window hidden in the notification area still takes the close request (and its save question)
    // without being brought back first, so it is written as a minimised window.
    close();
}

void TForm_1VLM::aQuorimExecute() {
    QDesktopServices::openUrl(QUrl(TForm_OProgramie::WebAddress()));
}

void TForm_1VLM::aOProgramieExecute() {
    TForm_OProgramie::Instance(this)->aOProgramieExecute();
}

// ---- refresh operations ----------------------------------------------------------------------------

void TForm_1VLM::UpdateCaption() {
    setWindowTitle(CommandState::Caption(m_session->Location(), m_doc.Active()));
}

void TForm_1VLM::UpdateStatusBar() {
    StatusPanels[0]->setText(m_session->Modified() ? QStringLiteral("*") : QString());
    StatusPanels[1]->setText(m_session->SourceKind());
    StatusPanels[2]->setText(m_session->Location());
}

CommandInputs TForm_1VLM::CollectCommandInputs() {
    CommandInputs in;
    in.modified = m_session->Modified();
    in.selectedKind = m_tree->SelectedKind();
    const bool memoShown = EditorArea->currentWidget() == AdvMemo1 && AdvMemo1->isVisibleTo(this);
    const bool gridShown = EditorArea->currentWidget() == SG1 && SG1->isVisibleTo(this);
    in.memoVisible = memoShown;
    in.memoFocused = AdvMemo1->hasFocus();
    in.memoHasSelection = AdvMemo1->textCursor().hasSelection();
    in.memoReadOnly = AdvMemo1->isReadOnly();
    in.memoCanUndo = AdvMemo1->document()->isUndoAvailable();
    in.gridVisible = gridShown;
    in.gridFocused = SG1->hasFocus() || m_editor->CellEditing();
    in.gridRowCount = SG1->rowCount();
    in.gridCanUndo = m_editor->GridCanUndo();
    in.gridUndoListEmpty = !m_editor->GridCanUndo();
    in.cellEditing = m_editor->CellEditing();
    in.cellEditorHasSelection = m_editor->CellEditorHasSelection();
    const QClipboard* clipboard = QApplication::clipboard();
    in.clipboardHasText = clipboard && !clipboard->text().isEmpty();
    return in;
}

void TForm_1VLM::UpdateCommandState() {
    const CommandOutputs out = CommandState::Evaluate(CollectCommandInputs());
    aZapisz->setEnabled(out.aZapisz);
    aNowyKatalog->setEnabled(out.aNowyKatalog);
    aDodajWpis->setEnabled(out.aDodajWpis);
    aUsun->setEnabled(out.aUsun);
    aCofnij->setEnabled(out.aCofnij);
    aWytnij->setEnabled(out.aWytnij);
    aKopiuj->setEnabled(out.aKopiuj);
    aWklej->setEnabled(out.aWklej);
    aMinibox->setEnabled(out.aMinibox);
    aSG1DodajWiersz->setEnabled(out.aSG1DodajWiersz);
    aSG1UsunWiersz->setEnabled(out.aSG1UsunWiersz);
    aSG1ZmienWiersz->setEnabled(out.aSG1ZmienWiersz);
}

bool TForm_1VLM::EditorCanUndo() {
    return CommandState::EditorCanUndo(CollectCommandInputs());
}

bool TForm_1VLM::MiniboxAvailable() {
    return CommandState::MiniboxAvailable(CollectCommandInputs());
}

// ---- search box ------------------------------------------------------------------------------------

void TForm_1VLM::AdvEdit1Change() {
    m_search->AdvEdit1Change();
}

void TForm_1VLM::aMiniboxExecute() {
    // Taken first: minimising moves the focus away, which would close an open cell editor.
    const QString text = m_editor->MiniboxText();
    const bool toTray = m_state.Options.MinimalizujDoTraya;
    // Without a notification area nothing could bring a hidden window back: it stays on the task bar.
    if (toTray && TrayAvailableCheck()()) {
        // Straight into the notification area. Asking the window manager to minimise a window that is
        // hidden at once races with the hiding: its late answer could minimise the window again after
        // it has been brought back.
        hide();
        TrayIcon1->show();
    } else {
        setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
    }
    m_minibox->ShowText(text);
    if (m_state.Options.PrzywrocPoMiniboxie) {
        TrayIcon1->hide();
        if (toTray) {
            PrzywrocZTraya();
        }
    }
}
