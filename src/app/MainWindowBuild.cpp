// Building the main window: its actions (from one table), widgets, menus, tool bars and tray icon.

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "AppIcons.h"
#include "NotebookFiles.h"
#include "NotebookPrinting.h"
#include "NotebookTree.h"
#include "NotebookTreeView.h"
#include "NotesEditor.h"
#include "RecordEditor.h"
#include "RecordGrid.h"
#include "SearchBox.h"
#include "TrayIcon.h"
#include "Unit1.h"
#include "Unit_oprogramie.h"
#include "Unit_zdalnyplik.h"

void TForm_1VLM::CreateActions() {
    // One row per action: the member it goes into, its object name, caption, category, shortcut (in
    // portable text), hint, and what it does. The order is the order of the window's action list.
    struct ActionRow {
        QAction* TForm_1VLM::*member;
        const char* name;
        QString caption;
        QString category;
        QString shortcut;
        QString hint;
        std::function<void()> handler; // empty: the command has no handler yet
    };
    const QString plik = QStringLiteral("Plik");
    const QString edycja = QStringLiteral("Edycja");
    const QString narzedzia = QStringLiteral("Narzedzia");
    const QString none;
    const auto s = [](const char16_t* text) { return QString::fromUtf16(text); };
    const ActionRow rows[] = {
        {&TForm_1VLM::aNowy, "aNowy", s(u"Nowy"), plik, s(u"Ctrl+N"), s(u"Nowy"),
         [this] { m_files->aNowyExecute(); }},
        {&TForm_1VLM::aOtworz, "aOtworz", s(u"Otwórz..."), plik, s(u"Ctrl+O"), s(u"Otwórz..."),
         [this] { m_files->aOtworzExecute(); }},
        {&TForm_1VLM::aZapisz, "aZapisz", s(u"Zapisz"), plik, s(u"Ctrl+S"), s(u"Zapisz"),
         [this] { m_files->aZapiszExecute(); }},
        {&TForm_1VLM::aZapiszJako, "aZapiszJako", s(u"Zapisz jako..."), plik, s(u"Ctrl+Shift+S"),
         s(u"Zapisz jako..."), [this] { m_files->aZapiszJakoExecute(); }},
        {&TForm_1VLM::aTylkoDoOdczytu, "aTylkoDoOdczytu", s(u"Tylko do odczytu"), plik, none,
         s(u"Tylko do odczytu"), [this] { aTylkoDoOdczytuExecute(); }},
        {&TForm_1VLM::aPobierzPlikHttp, "aPobierzPlikHttp", s(u"Pobierz plik z HTTP"), plik, none,
         s(u"Pobierz plik z HTTP"), [this] { m_files->aPobierzPlikHttpExecute(); }},
        {&TForm_1VLM::aPobierzPlikFtp, "aPobierzPlikFtp", s(u"Pobierz plik z FTP"), plik, none,
         s(u"Pobierz plik z FTP"), [this] { m_files->aPobierzPlikFtpExecute(); }},
        {&TForm_1VLM::aWyslijPlikFtp, "aWyslijPlikFtp", s(u"Wyślij plik na FTP"), plik, none,
         s(u"Wyślij plik na FTP"), [this] { m_files->aWyslijPlikFtpExecute(); }},
        {&TForm_1VLM::aDrukuj, "aDrukuj", s(u"Drukuj..."), plik, s(u"Ctrl+P"), s(u"Drukuj..."),
         [this] { m_printing->aDrukujExecute(); }},
        {&TForm_1VLM::aDrukujWszystko, "aDrukujWszystko", s(u"Drukuj wszystko..."), plik, none,
         s(u"Drukuj wszystko..."), [this] { m_printing->aDrukujWszystkoExecute(); }},
        {&TForm_1VLM::aEksportujWszystko, "aEksportujWszystko", s(u"Eksportuj wszystko..."), plik, none,
         s(u"Eksportuj wszystko..."), [this] { m_printing->aEksportujWszystkoExecute(); }},
        {&TForm_1VLM::aZakoncz, "aZakoncz", s(u"Zakończ"), plik, none, s(u"Zakończ"),
         [this] { aZakonczExecute(); }},

        {&TForm_1VLM::aNowyKatalog, "aNowyKatalog", s(u"Nowy katalog"), edycja, s(u"Ctrl+Ins"),
         s(u"Nowy katalog"), [this] { m_tree->aNowyKatalogExecute(); }},
        {&TForm_1VLM::aDodajWpis, "aDodajWpis", s(u"Dodaj wpis 'Standard'"), edycja, s(u"Ins"),
         s(u"Dodaj wpis"), [this] { m_tree->aDodajWpisExecute(); }},
        {&TForm_1VLM::aUsun, "aUsun", s(u"Usuń"), edycja, s(u"Ctrl+Del"), s(u"Usuń"),
         [this] { m_tree->aUsunExecute(); }},
        {&TForm_1VLM::aZmienNazwe, "aZmienNazwe", s(u"Zmień nazwę"), edycja, s(u"F2"), s(u"Zmień nazwę"),
         [this] { m_tree->aZmienNazweExecute(); }},
        {&TForm_1VLM::aCofnij, "aCofnij", s(u"Cofnij"), edycja, s(u"Ctrl+Z"), s(u"Cofnij"),
         [this] { m_editor->aCofnijExecute(); }},
        {&TForm_1VLM::aWytnij, "aWytnij", s(u"Wytnij"), edycja, none, s(u"Wytnij"),
         [this] { m_editor->aWytnijExecute(); }},
        {&TForm_1VLM::aKopiuj, "aKopiuj", s(u"Kopiuj"), edycja, none, s(u"Kopiuj"),
         [this] { m_editor->aKopiujExecute(); }},
        {&TForm_1VLM::aWklej, "aWklej", s(u"Wklej"), edycja, none, s(u"Wklej"),
         [this] { m_editor->aWklejExecute(); }},
        {&TForm_1VLM::aZaznaczWszystko, "aZaznaczWszystko", s(u"Zaznacz wszystko"), edycja, s(u"Ctrl+A"),
         s(u"Zaznacz wszystko"), [this] { m_editor->aZaznaczWszystkoExecute(); }},
        {&TForm_1VLM::aSG1DodajWiersz, "aSG1DodajWiersz", s(u"Dodaj wiersz"), edycja, none, none,
         [this] { m_editor->aSG1DodajWierszExecute(); }},
        {&TForm_1VLM::aSG1UsunWiersz, "aSG1UsunWiersz", s(u"Usuń wiersz"), edycja, none, none,
         [this] { m_editor->aSG1UsunWierszExecute(); }},
        {&TForm_1VLM::aSG1ZmienWiersz, "aSG1ZmienWiersz", s(u"Zmień nazwę wiersza"), edycja, none, none,
         [this] { m_editor->aSG1ZmienWierszExecute(); }},

        {&TForm_1VLM::aMinibox, "aMinibox", s(u"Minibox"), narzedzia, none, s(u"Minibox"),
         [this] { aMiniboxExecute(); }},
        {&TForm_1VLM::aOpcje, "aOpcje", s(u"Opcje"), narzedzia, none, s(u"Opcje"),
         [this] { aOpcjeExecute(); }},
        {&TForm_1VLM::aSzablony, "aSzablony", s(u"Szablony kluczy"), narzedzia, none, none,
         [this] { aSzablonyExecute(); }},
        {&TForm_1VLM::aOProgramie, "aOProgramie", s(u"O programie..."), narzedzia, none, s(u"O programie..."),
         [this] { aOProgramieExecute(); }},
        {&TForm_1VLM::aQuorim, "aQuorim", s(u"Quorim :: Oprogramowanie na zamówienie"), narzedzia, none,
         TForm_OProgramie::WebAddress(), [this] { aQuorimExecute(); }},

        {&TForm_1VLM::aSzukaj, "aSzukaj", s(u"aSzukaj"), none, s(u"Ctrl+F"), none,
         [this] { m_search->aSzukajExecute(); }},
        {&TForm_1VLM::aSzukajWDol, "aSzukajWDol", s(u"Szukaj w dół"), none, s(u"F3"), s(u"Szukaj w dół"),
         [this] { m_search->aSzukajWDolExecute(); }},
        {&TForm_1VLM::aSzukajWGore, "aSzukajWGore", s(u"Szukaj w górę"), none, s(u"Shift+F3"),
         s(u"Szukaj w górę"), [this] { m_search->aSzukajWGoreExecute(); }},
        {&TForm_1VLM::aFtpOdrzuc, "aFtpOdrzuc", s(u"Odrzuć"), none, none, none,
         [this] { ToolBar2->aFtpOdrzucExecute(); }},
    };
    for (const ActionRow& row : rows) {
        auto* action = new QAction(row.caption, this);
        action->setObjectName(QLatin1StringView(row.name));
        action->setProperty("category", row.category);
        if (!row.shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(row.shortcut, QKeySequence::PortableText));
            action->setShortcutContext(Qt::WindowShortcut);
        }
        action->setToolTip(row.hint);
        action->setStatusTip(row.hint);
        action->setIcon(AppIcons::ForAction(QLatin1StringView(row.name), style()));
        if (row.handler) {
            connect(action, &QAction::triggered, this, row.handler);
        }
        ActionList1.append(action);
        addAction(action);
        this->*row.member = action;
    }
    aTylkoDoOdczytu->setCheckable(true);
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
    SG1 = new RecordGrid(EditorArea);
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
    // The open notebook's protection, shown only for a notebook that has a password.
    protectionPanel = new QLabel(bar);
    protectionPanel->setObjectName(QStringLiteral("protectionPanel"));
    protectionPanel->setAlignment(Qt::AlignCenter);
    protectionPanel->setFrameShape(QFrame::StyledPanel);
    protectionPanel->setVisible(false);
    bar->addPermanentWidget(protectionPanel);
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
    // A button on the bar that runs `action`, with `menu` dropping down from its arrow.
    const auto menuButton = [this](const QString& name, QAction* action, QMenu* menu) {
        auto* button = new QToolButton(ToolBar1);
        button->setObjectName(name);
        button->setDefaultAction(action);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        ToolBar1->addWidget(button);
        return button;
    };
    ToolBar1->addAction(aNowy);
    OtworzButton = menuButton(QStringLiteral("OtworzButton"), aOtworz, popmenuOtworz);
    ToolBar1->addAction(aZapisz);
    ToolBar1->addAction(aTylkoDoOdczytu);
    ToolBar1->addSeparator();
    ToolBar1->addAction(aNowyKatalog);
    DodajWpisButton = menuButton(QStringLiteral("DodajWpisButton"), aDodajWpis, popmenuDodajWpis);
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

    // The transfer dialog holds the FTP login the bar shows; it is made for the first transfer and then
    // lives as long as the window.
    ToolBar2 = new FtpBar([this]() -> TForm_ZdalnyPlik& { return TransferDialog(); }, aFtpOdrzuc, this);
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
    TrayIcon1 = new TrayIcon(aZakoncz, this);
}
