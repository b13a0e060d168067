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

#include "app/MainWindow.h"
#include "app/TrayIcon.h"
#include "gui/common/Accessibility.h"
#include "gui/common/AppIcons.h"
#include "gui/dialogs/AboutWindow.h"
#include "gui/editor/NotesEditor.h"
#include "gui/editor/RecordEditor.h"
#include "gui/editor/RecordGrid.h"
#include "gui/files/InterchangeCommands.h"
#include "gui/files/NotebookFiles.h"
#include "gui/print/NotebookPrinting.h"
#include "gui/remote/RemoteTransport.h"
#include "gui/search/SearchBox.h"
#include "gui/tree/NotebookTree.h"
#include "gui/tree/NotebookTreeView.h"

// Builds the main window's user interface in four steps that share the MainWindow members.
// CreateActions makes every QAction from one table and stores each in its own field. CreateWidgets
// lays out the tree panel, the stacked editor area and the status bar. CreateMenusAndBars places
// those same actions into the menus, the top command bar and the context menus, and wires the
// context menus to the widgets. It dereferences both the action and the widget fields, so it must
// run after the other two, and CreateTray needs quitAction to exist. One QAction object shows up
// in several menus and bars, so enabling or disabling it once changes every item and button that
// shows it, which is how the refresh code drives them all.
void MainWindow::CreateActions() {
    // One row per action: the member it goes into, its object name, caption, category, shortcut (in
    // portable text), hint, and what it does. The order is the order of the window's action list.
    struct ActionRow {
        // A pointer to member lets the loop below store each new action in its own MainWindow
        // field, so a new command needs only a field and a row here.
        QAction* MainWindow::*member;
        const char* name;
        QString caption;
        // Kept only as the action's "category" property: one of the three menu names below, or
        // empty for actions in no menu (search and the FTP discard). CreateMenusAndBars does not
        // read it; it lists each menu's actions itself.
        QString category;
        // Parsed as QKeySequence::PortableText, so a text such as "Ctrl+Shift+S" reads the same
        // whatever the user's locale; an empty text leaves the action with no shortcut.
        QString shortcut;
        // Used as both the tool tip and the status tip; empty for the row commands and a few
        // others, which then show no tip.
        QString hint;
        std::function<void()> handler; // empty: the command has no handler yet
    };
    const QString fileMenu = QStringLiteral("Plik");
    const QString editMenu = QStringLiteral("Edycja");
    const QString toolsMenu = QStringLiteral("Narzedzia");
    // One empty QString stands for "no category", "no shortcut" and "no hint" in the rows below.
    const QString none;
    // Builds each caption from a UTF-16 literal, so the Polish letters do not depend on how the
    // source file's narrow strings are encoded.
    const auto s = [](const char16_t* text) { return QString::fromUtf16(text); };
    // The row order becomes the order of actionList, which UpdateCommandState walks when the
    // window is locked.
    const ActionRow rows[] = {
        {&MainWindow::newAction, "newAction", s(u"Nowy"), fileMenu, s(u"Ctrl+N"), s(u"Nowy"),
         [this] { m_files->onNewTriggered(); }},
        {&MainWindow::openAction, "openAction", s(u"Otwórz..."), fileMenu, s(u"Ctrl+O"), s(u"Otwórz..."),
         [this] { m_files->onOpenTriggered(); }},
        {&MainWindow::saveAction, "saveAction", s(u"Zapisz"), fileMenu, s(u"Ctrl+S"), s(u"Zapisz"),
         [this] { m_files->onSaveTriggered(); }},
        {&MainWindow::saveAsAction, "saveAsAction", s(u"Zapisz jako..."), fileMenu, s(u"Ctrl+Shift+S"),
         s(u"Zapisz jako..."), [this] { m_files->onSaveAsTriggered(); }},
        {&MainWindow::readOnlyAction, "readOnlyAction", s(u"Tylko do odczytu"), fileMenu, none,
         s(u"Tylko do odczytu"), [this] { onReadOnlyTriggered(); }},
        {&MainWindow::downloadHttpAction, "downloadHttpAction", s(u"Pobierz plik z HTTP"), fileMenu, none,
         s(u"Pobierz plik z HTTP"), [this] { m_files->onDownloadHttpTriggered(); }},
        {&MainWindow::downloadFtpAction, "downloadFtpAction", s(u"Pobierz plik z FTP"), fileMenu, none,
         s(u"Pobierz plik z FTP"), [this] { m_files->onDownloadFtpTriggered(); }},
        {&MainWindow::uploadFtpAction, "uploadFtpAction", s(u"Wyślij plik na FTP"), fileMenu, none,
         s(u"Wyślij plik na FTP"), [this] { m_files->onUploadFtpTriggered(); }},
        {&MainWindow::printAction, "printAction", s(u"Drukuj..."), fileMenu, s(u"Ctrl+P"), s(u"Drukuj..."),
         [this] { m_printing->onPrintTriggered(); }},
        {&MainWindow::printAllAction, "printAllAction", s(u"Drukuj wszystko..."), fileMenu, none,
         s(u"Drukuj wszystko..."), [this] { m_printing->onPrintAllTriggered(); }},
        {&MainWindow::exportAllAction, "exportAllAction", s(u"Eksportuj wszystko..."), fileMenu, none,
         s(u"Eksportuj wszystko..."), [this] { onExportAllTriggered(); }},
        {&MainWindow::importAction, "importAction", s(u"Importuj..."), fileMenu, none, s(u"Importuj..."),
         [this] { m_interchange->onImportTriggered(); }},
        {&MainWindow::exportToAction, "exportToAction", s(u"Eksportuj do..."), fileMenu, none,
         s(u"Eksportuj do..."), [this] { m_interchange->onExportTriggered(); }},
        {&MainWindow::quitAction, "quitAction", s(u"Zakończ"), fileMenu, none, s(u"Zakończ"),
         [this] { onQuitTriggered(); }},

        {&MainWindow::newFolderAction, "newFolderAction", s(u"Nowy katalog"), editMenu, s(u"Ctrl+Ins"),
         s(u"Nowy katalog"), [this] { m_tree->onNewFolderTriggered(); }},
        {&MainWindow::newRecordAction, "newRecordAction", s(u"Dodaj wpis 'Standard'"), editMenu, s(u"Ins"),
         s(u"Dodaj wpis"), [this] { m_tree->onNewRecordTriggered(); }},
        {&MainWindow::deleteAction, "deleteAction", s(u"Usuń"), editMenu, s(u"Ctrl+Del"), s(u"Usuń"),
         [this] { m_tree->onDeleteTriggered(); }},
        {&MainWindow::renameAction, "renameAction", s(u"Zmień nazwę"), editMenu, s(u"F2"), s(u"Zmień nazwę"),
         [this] { m_tree->onRenameTriggered(); }},
        {&MainWindow::undoAction, "undoAction", s(u"Cofnij"), editMenu, s(u"Ctrl+Z"), s(u"Cofnij"),
         [this] { m_editor->onUndoTriggered(); }},
        {&MainWindow::cutAction, "cutAction", s(u"Wytnij"), editMenu, none, s(u"Wytnij"),
         [this] { m_editor->onCutTriggered(); }},
        {&MainWindow::copyAction, "copyAction", s(u"Kopiuj"), editMenu, none, s(u"Kopiuj"),
         [this] { m_editor->onCopyTriggered(); }},
        {&MainWindow::pasteAction, "pasteAction", s(u"Wklej"), editMenu, none, s(u"Wklej"),
         [this] { m_editor->onPasteTriggered(); }},
        {&MainWindow::selectAllAction, "selectAllAction", s(u"Zaznacz wszystko"), editMenu, s(u"Ctrl+A"),
         s(u"Zaznacz wszystko"), [this] { m_editor->onSelectAllTriggered(); }},
        {&MainWindow::addRowAction, "addRowAction", s(u"Dodaj wiersz"), editMenu, none, none,
         [this] { m_editor->onAddRowTriggered(); }},
        {&MainWindow::deleteRowAction, "deleteRowAction", s(u"Usuń wiersz"), editMenu, none, none,
         [this] { m_editor->onDeleteRowTriggered(); }},
        {&MainWindow::renameRowAction, "renameRowAction", s(u"Zmień nazwę wiersza"), editMenu, none, none,
         [this] { m_editor->onRenameRowTriggered(); }},
        {&MainWindow::generatePasswordAction, "generatePasswordAction", s(u"Generuj hasło..."), editMenu,
         none, none, [this] { onGeneratePasswordTriggered(); }},

        {&MainWindow::miniboxAction, "miniboxAction", s(u"Minibox"), toolsMenu, none, s(u"Minibox"),
         [this] { onMiniboxTriggered(); }},
        {&MainWindow::optionsAction, "optionsAction", s(u"Opcje"), toolsMenu, none, s(u"Opcje"),
         [this] { onOptionsTriggered(); }},
        {&MainWindow::keyTemplatesAction, "keyTemplatesAction", s(u"Szablony kluczy"), toolsMenu, none, none,
         [this] { onKeyTemplatesTriggered(); }},
        {&MainWindow::aboutAction, "aboutAction", s(u"O programie..."), toolsMenu, none, s(u"O programie..."),
         [this] { onAboutTriggered(); }},
        {&MainWindow::quorimAction, "quorimAction", s(u"Quorim :: Oprogramowanie na zamówienie"), toolsMenu,
         none, AboutWindow::WebAddress(), [this] { onQuorimTriggered(); }},

        {&MainWindow::searchAction, "searchAction", s(u"aSzukaj"), none, s(u"Ctrl+F"), none,
         [this] { m_search->onSearchTriggered(); }},
        {&MainWindow::findNextAction, "findNextAction", s(u"Szukaj w dół"), none, s(u"F3"),
         s(u"Szukaj w dół"), [this] { m_search->onFindNextTriggered(); }},
        {&MainWindow::findPreviousAction, "findPreviousAction", s(u"Szukaj w górę"), none, s(u"Shift+F3"),
         s(u"Szukaj w górę"), [this] { m_search->onFindPreviousTriggered(); }},
        {&MainWindow::ftpDiscardAction, "ftpDiscardAction", s(u"Odrzuć"), none, none, none,
         [this] { m_remote->DiscardLogin(); }},
    };
    for (const ActionRow& row : rows) {
        // Parented to the window, so Qt deletes every action together with it.
        auto* action = new QAction(row.caption, this);
        // The same name is passed to AppIcons::ForAction below to pick the icon, so renaming a row
        // changes both the object name and the icon lookup.
        action->setObjectName(QLatin1StringView(row.name));
        action->setProperty("category", row.category);
        if (!row.shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(row.shortcut, QKeySequence::PortableText));
            // Qt::WindowShortcut makes the key work while any widget in this window has focus, not
            // only the widget that shows the action.
            action->setShortcutContext(Qt::WindowShortcut);
        }
        action->setToolTip(row.hint);
        action->setStatusTip(row.hint);
        action->setIcon(AppIcons::ForAction(QLatin1StringView(row.name)));
        // Connecting an empty std::function would throw std::bad_function_call on the first
        // trigger, so a row without a handler is left unconnected.
        if (row.handler) {
            // With `this` as the context object, the connection is dropped when the window is
            // destroyed.
            connect(action, &QAction::triggered, this, row.handler);
        }
        actionList.append(action);
        // Adding each action to the window itself keeps its shortcut live even when it sits in no
        // menu or bar, as searchAction (Ctrl+F) does.
        addAction(action);
        // Writes the action into the field the row names; the first row, for example, sets
        // newAction.
        this->*row.member = action;
    }
    // The only checkable action; UpdateCommandState reads its checked state to turn import off.
    readOnlyAction->setCheckable(true);
}

// Builds the central area, a horizontal splitter with the tree panel on the left and the editor
// stack on the right, and the status bar with three numbered panels plus a protection panel.
void MainWindow::CreateWidgets() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralArea"));
    auto* layout = new QVBoxLayout(central);
    // With zero margins the splitter fills the central area edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    treeSplitter = new QSplitter(Qt::Horizontal, central);
    treeSplitter->setObjectName(QStringLiteral("treeSplitter"));
    // Neither pane can be dragged down to zero width and vanish.
    treeSplitter->setChildrenCollapsible(false);
    layout->addWidget(treeSplitter);

    treePanel = new QWidget(treeSplitter);
    treePanel->setObjectName(QStringLiteral("treePanel"));
    auto* panelLayout = new QVBoxLayout(treePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    notebookTree = new NotebookTreeView(treePanel);
    notebookTree->setObjectName(QStringLiteral("notebookTree"));
    notebookTree->setAccessibleName(QStringLiteral("Katalogi i wpisy"));
    notebookTree->setHeaderHidden(true);
    notebookTree->setIndentation(19);
    notebookTree->setRootIsDecorated(false);
    panelLayout->addWidget(notebookTree);

    // Shows one editor at a time; the refresh code compares currentWidget() with notesEditor or
    // recordGrid to learn which one is up.
    editorArea = new QStackedWidget(treeSplitter);
    editorArea->setObjectName(QStringLiteral("editorArea"));
    notesEditor = new NotesEditor(editorArea);
    notesEditor->setObjectName(QStringLiteral("notesEditor"));
    notesEditor->setAccessibleName(QStringLiteral("Notatki"));
    recordGrid = new RecordGrid(editorArea);
    recordGrid->setObjectName(QStringLiteral("recordGrid"));
    recordGrid->setAccessibleName(QStringLiteral("Wpis"));
    // Two columns: column 0 is set to 100 px below, and the last column stretches to fill the rest
    // of the grid's width.
    recordGrid->setColumnCount(2);
    recordGrid->horizontalHeader()->setVisible(false);
    recordGrid->verticalHeader()->setVisible(false);
    recordGrid->horizontalHeader()->setStretchLastSection(true);
    recordGrid->setColumnWidth(0, 100);
    recordGrid->verticalHeader()->setDefaultSectionSize(
        30); // the designed row height, base of the key templates
    // Added in this order, so notesEditor is page 0 and recordGrid page 1, and the notes editor is
    // the current page at start, being the first one added.
    editorArea->addWidget(notesEditor);
    editorArea->addWidget(recordGrid);

    treeSplitter->addWidget(treePanel);
    treeSplitter->addWidget(editorArea);
    // Stretch 0 for the tree and 1 for the editors: when the window grows, all the extra width
    // goes to the editor side and the tree keeps its width.
    treeSplitter->setStretchFactor(0, 0);
    treeSplitter->setStretchFactor(1, 1);
    // Initial widths of 224 px for the tree and 898 − 224 = 674 px for the editors, which adds up
    // to an 898 px splitter.
    treeSplitter->setSizes({224, 898 - 224});
    setCentralWidget(central);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    // Panels 1 and 2 get fixed widths of 20 and 50 px; panel 3 starts at 50 px and takes all the
    // remaining width through stretch 1.
    const int widths[3] = {20, 50, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        // The two short panels (the "*" mark and the source kind) are centred; the third holds the
        // location, which reads from the left.
        panel->setAlignment(i < 2 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        panel->setFrameShape(QFrame::StyledPanel);
        if (i < 2) {
            panel->setFixedWidth(widths[i]);
            bar->addWidget(panel);
        } else {
            panel->setMinimumWidth(widths[i]);
            bar->addWidget(panel, 1);
        }
        // UpdateStatusBar writes the panels by these indices 0 to 2, so their order here fixes
        // what each one shows.
        statusPanels[i] = panel;
    }
    // The open notebook's protection, shown only for a notebook that has a password.
    protectionPanel = new QLabel(bar);
    protectionPanel->setObjectName(QStringLiteral("protectionPanel"));
    protectionPanel->setAlignment(Qt::AlignCenter);
    protectionPanel->setFrameShape(QFrame::StyledPanel);
    // Stays hidden until UpdateStatusBar gets a non-empty protection caption.
    protectionPanel->setVisible(false);
    // As a permanent widget it sits at the right end and is not hidden by a temporary status
    // message, unlike the three panels.
    bar->addPermanentWidget(protectionPanel);
    setStatusBar(bar);
}

// Fills the menu bar, the command bar, the FTP bar and the three context menus with the actions
// from CreateActions, and hooks the context menus to the widgets from CreateWidgets.
void MainWindow::CreateMenusAndBars() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    // Alt with the underlined letter opens a menu from the keyboard.
    QMenu* fileMenu = bar->addMenu(QStringLiteral("&Plik"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    fileMenu->addActions({newAction, openAction, saveAction, saveAsAction, readOnlyAction});
    fileMenu->addSeparator();
    fileMenu->addActions({downloadHttpAction, downloadFtpAction, uploadFtpAction});
    fileMenu->addSeparator();
    fileMenu->addActions({printAction, printAllAction, exportAllAction, importAction, exportToAction});
    fileMenu->addSeparator();
    fileMenu->addAction(quitAction);

    QMenu* editMenu = bar->addMenu(QStringLiteral("&Edycja"));
    editMenu->setObjectName(QStringLiteral("editMenu"));
    editMenu->addActions({newFolderAction, newRecordAction, deleteAction, renameAction});
    editMenu->addSeparator();
    editMenu->addActions({undoAction, cutAction, copyAction, pasteAction, selectAllAction});
    editMenu->addSeparator();
    editMenu->addActions({addRowAction, deleteRowAction, renameRowAction});

    // The "&" before "d" makes Alt+D open this menu, while the other two menus use their first
    // letter.
    QMenu* toolsMenu = bar->addMenu(QStringLiteral("Narzę&dzia"));
    toolsMenu->setObjectName(QStringLiteral("toolsMenu"));
    toolsMenu->addActions({miniboxAction, optionsAction, keyTemplatesAction});
    toolsMenu->addSeparator();
    toolsMenu->addActions({aboutAction, quorimAction});

    // Created empty here; they appear only as the drop-down menus of openButton and
    // newRecordButton below.
    recentFilesMenu = new QMenu(this);
    recentFilesMenu->setObjectName(QStringLiteral("recentFilesMenu"));
    newRecordMenu = new QMenu(this);
    newRecordMenu->setObjectName(QStringLiteral("newRecordMenu"));

    commandBar = new QToolBar(QStringLiteral("Polecenia"), this);
    commandBar->setObjectName(QStringLiteral("commandBar"));
    commandBar->setMovable(false);
    commandBar->setIconSize(QSize(16, 16));
    // Actions added below show up left to right in the order of the add calls.
    addToolBar(Qt::TopToolBarArea, commandBar);
    // A button on the bar that runs `action`, with `menu` dropping down from its arrow.
    const auto menuButton = [this](const QString& name, QAction* action, QMenu* menu) {
        auto* button = new QToolButton(commandBar);
        button->setObjectName(name);
        button->setDefaultAction(action);
        button->setMenu(menu);
        // MenuButtonPopup: a click on the button's body triggers the action, and only the arrow
        // opens the menu.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        commandBar->addWidget(button);
        return button;
    };
    commandBar->addAction(newAction);
    openButton = menuButton(QStringLiteral("openButton"), openAction, recentFilesMenu);
    commandBar->addAction(saveAction);
    commandBar->addAction(readOnlyAction);
    commandBar->addSeparator();
    commandBar->addAction(newFolderAction);
    newRecordButton = menuButton(QStringLiteral("newRecordButton"), newRecordAction, newRecordMenu);
    commandBar->addAction(deleteAction);
    commandBar->addSeparator();
    commandBar->addActions({undoAction, cutAction, copyAction, pasteAction});
    commandBar->addSeparator();
    commandBar->addAction(miniboxAction);
    commandBar->addSeparator();
    searchBox = new QLineEdit(commandBar);
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchBox->setPlaceholderText(QStringLiteral("Szukaj..."));
    // The box has no label, so its accessible name comes from the placeholder text through
    // Accessibility::NameFromCaption.
    searchBox->setAccessibleName(Accessibility::NameFromCaption(searchBox->placeholderText()));
    searchBox->setFixedWidth(178);
    searchBox->setFocusPolicy(Qt::ClickFocus); // not reached by the Tab key
    commandBar->addWidget(searchBox);
    // Find next and find previous sit right after the box they search from.
    commandBar->addActions({findNextAction, findPreviousAction});
    commandBar->addSeparator();
    commandBar->addAction(aboutAction);
    // A text-only button for the last tools action, placed at the far right end of the bar.
    auto* quorim = new QToolButton(commandBar);
    quorim->setObjectName(QStringLiteral("QuorimButton"));
    quorim->setDefaultAction(quorimAction);
    quorim->setToolButtonStyle(Qt::ToolButtonTextOnly);
    commandBar->addWidget(quorim);

    // It shows the FTP login RemoteTransport keeps in use.
    ftpBar = new FtpBar(ftpDiscardAction, this);
    addToolBar(Qt::BottomToolBarArea, ftpBar);

    // The context menus reuse the same QAction objects, so their items are enabled and disabled
    // together with the main menus and the bar.
    treeMenu = new QMenu(this);
    treeMenu->setObjectName(QStringLiteral("treeMenu"));
    treeMenu->addActions({newFolderAction, newRecordAction, deleteAction, renameAction});
    textEditMenu = new QMenu(this);
    textEditMenu->setObjectName(QStringLiteral("textEditMenu"));
    textEditMenu->addAction(undoAction);
    textEditMenu->addSeparator();
    textEditMenu->addActions({cutAction, copyAction, pasteAction});
    textEditMenu->addSeparator();
    textEditMenu->addAction(selectAllAction);
    textEditMenu->addSeparator();
    textEditMenu->addAction(generatePasswordAction); // for a cell being edited; off over folder notes
    textEditMenu->addSeparator();
    textEditMenu->addAction(miniboxAction);
    recordGridMenu = new QMenu(this);
    recordGridMenu->setObjectName(QStringLiteral("recordGridMenu"));
    recordGridMenu->addActions({addRowAction, deleteRowAction, renameRowAction});
    recordGridMenu->addSeparator();
    recordGridMenu->addAction(generatePasswordAction);
    recordGridMenu->addSeparator();
    recordGridMenu->addAction(miniboxAction);

    // CustomContextMenu makes each widget emit customContextMenuRequested with a local position
    // instead of showing a menu of its own.
    notebookTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(notebookTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { treeMenu->popup(notebookTree->viewport()->mapToGlobal(pos)); });
    notesEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(notesEditor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { textEditMenu->popup(notesEditor->mapToGlobal(pos)); });
    recordGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(recordGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { recordGridMenu->popup(recordGrid->viewport()->mapToGlobal(pos)); });
}

void MainWindow::CreateTray() {
    // The tray icon gets the same quitAction, so quitting from the tray goes through the same
    // handler as the File menu.
    trayIcon = new TrayIcon(quitAction, this);
}
