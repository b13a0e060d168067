/*
 * Drives the main window through Qt Test: each test builds its own MainWindow over a
 * ScriptedPrompts object that records the questions and notices the window raises and hands back
 * queued answers in order. The tests then check titles, commands, menus, drag and drop, tray
 * behaviour, the single-copy guard and the about window. Two static hooks on MainWindow,
 * CreationStepHook and TrayAvailableCheck, let a test watch or change construction and fake the
 * notification area, and cleanup resets both after each test. Single-copy tests start the
 * singlecopy_peer helper from the test binary's folder and read lines such as questions=, notices=
 * and terminated= from its standard output.
 */
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QRegion>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <stdexcept>

#include "LocalSockets.h"
#include "MainWindowParts.h"
#include "ModalDialogs.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "UrlCatcher.h"
#include "app/MainWindow.h"
#include "app/SettingsStore.h"
#include "app/SingleCopyGuard.h"
#include "core/notebook/NotebookSession.h"
#include "gui/dialogs/AboutWindow.h"
#include "gui/files/NotebookFiles.h"

namespace {

// Writes a minimal notebook whose root element carries the given Name attribute and returns its
// full path. It returns an empty string when writeFile fails, so callers can test the result with
// isEmpty. For example, folder D, name a.vlm and root name A give D/a.vlm holding a Root element
// named A.
QString writeNotebook(const QString& dir, const QString& name, const QString& rootName) {
    const QString path = dir + u'/' + name;
    // The single %1 placeholder receives rootName through arg, and the finished text is stored as
    // UTF-8.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><Root Name=\"%1\"/>");
    return writeFile(path, xml.arg(rootName).toUtf8()) ? path : QString();
}

// Shows the window, then minimises it as its title bar's button does; false when it never showed.
bool showThenMinimise(QWidget& window) {
    window.show();
    // The exposure wait runs before the state change, so the minimise acts on a window that is
    // already on screen. The value the caller verifies is the result of this wait, not of the
    // minimise.
    const bool exposed = QTest::qWaitForWindowExposed(&window);
    window.setWindowState(Qt::WindowMinimized);
    return exposed;
}

// Flattens a menu into its actions' object names in order, writing "-" for each separator, so a
// whole menu layout can be compared with one QStringList. An action without an object name appears
// as an empty string.
QStringList menuEntries(const QMenu* menu) {
    QStringList entries;
    for (const QAction* a : menu->actions()) {
        entries << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    }
    return entries;
}

} // namespace

// Each private slot is a test, run in declaration order, and a slot ending in _data supplies the
// rows for the test of the same name. m_files is shared by every test, so tests that write into it
// use their own file names, such as a.vlm, d1.vlm or param.vlm.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Temporary folder for the run's notebook files. It lives as long as the fixture and is
    // removed with it, and initTestCase fails the run if it could not be created.
    QTemporaryDir m_files;

private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }

    // Runs after every test function and after every data row. It clears the creation hook and
    // puts back the real tray check, so a fake from one test never reaches the next.
    void cleanup() {
        MainWindow::CreationStepHook() = nullptr;
        // The default put back here asks Qt whether the platform has a notification area.
        MainWindow::TrayAvailableCheck() = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    }

    // Records each CreationStep the constructor reports, then checks the fresh window: an unnamed
    // notebook with the default root name, three kind names, empty status panels, drops accepted,
    // tray icon and FTP bar hidden, and a settings folder that exists.
    void startsWithNewNotebookAndRunsCreationStepsInOrder() {
        using Step = MainWindow::CreationStep;
        QList<Step> steps;
        // The lambda captures steps by reference. That works because the window is built and
        // checked inside this function, and cleanup clears the hook before any later test.
        MainWindow::CreationStepHook() = [&steps](MainWindow&, Step step) { steps << step; };
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        // The full order is asserted, so adding, removing or reordering a construction step in the
        // window means updating this list.
        QCOMPARE(steps, QList<Step>({Step::ReplaceAll, Step::AcceptDrops, Step::ClearRemoteLists,
                                     Step::ShowRecordGrid, Step::ClearKindNames, Step::SettingsFolder,
                                     Step::LoadSettings, Step::CheckSingleCopy, Step::KindNames,
                                     Step::ReadOnly, Step::Search, Step::GridFocus}));
        QVERIFY(prompts.notices.isEmpty());
        // A notebook with no file gets the caption for a new file in front of the program name.
        QCOMPARE(form.windowTitle(), QStringLiteral("Nowy - Vellumar"));
        QCOMPARE(NotebookDocument::AttributeText(form.Session().RootNode, "Name"),
                 QStringLiteral("Moje wpisy"));
        QCOMPARE(form.State().KindNames, QStringList({"Root", "Dir", "Key"}));
        for (QLabel* panel : statusPanels(form)) {
            QCOMPARE(panel->text(), QString());
        }
        // Save starts disabled because nothing is modified yet. Delete and both find commands also
        // start disabled; the find pair turns on once the search box has text, as the command test
        // below shows.
        QVERIFY(!action(form, "saveAction")->isEnabled());
        QVERIFY(action(form, "newFolderAction")->isEnabled());
        QVERIFY(action(form, "newRecordAction")->isEnabled());
        QVERIFY(!action(form, "deleteAction")->isEnabled());
        QVERIFY(!action(form, "findNextAction")->isEnabled());
        QVERIFY(!action(form, "findPreviousAction")->isEnabled());
        QVERIFY(form.acceptDrops());
        QVERIFY(!trayIcon(form)->isVisible());
        QVERIFY(!ftpBar(form)->isVisible());
        // Construction creates the settings folder, and its path ends with the vendor and program
        // subfolders followed by a slash.
        QVERIFY(QFileInfo(form.State().SettingsFolder).isDir());
        QVERIFY(form.State().SettingsFolder.endsWith(QStringLiteral("/Quorim/vlm/")));
    }

    // Throws from the hook at LoadSettings, as a bad settings file would. The window reports
    // what() as a single notice, after the fault caption and a newline, instead of letting the
    // exception escape the constructor.
    void faultDuringCreationIsReportedAndWindowStillStarts() {
        MainWindow::CreationStepHook() = [](MainWindow&, MainWindow::CreationStep step) {
            if (step == MainWindow::CreationStep::LoadSettings) {
                throw std::runtime_error("zły plik ustawień");
            }
        };
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QCOMPARE(prompts.notices, QStringList({QStringLiteral("Błąd FC:\nzły plik ustawień")}));
        // Steps after the fault were skipped; what follows them (unmodified, a new notebook) still ran.
        QVERIFY(form.State().KindNames.isEmpty());
        QVERIFY(!form.Session().Modified());
        QCOMPARE(form.windowTitle(), QStringLiteral("Nowy - Vellumar"));
        QVERIFY(!action(form, "saveAction")->isEnabled());
    }

    // Checks the command layout against fixed lists: the three menu titles, each menu's entries,
    // the context menus of the tree, notes editor, record grid and tray, a sample of captions and
    // shortcuts, the total action count and the tool bar.
    void actionsMenusAndToolBar() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        const QMenuBar* bar = form.menuBar();
        QStringList titles;
        for (const QAction* a : bar->actions()) {
            // Ampersands mark mnemonic letters in menu titles, so they are removed before
            // comparing. A title written &Plik compares as Plik.
            titles << QString(a->text()).remove(u'&');
        }
        QCOMPARE(titles, QStringList({"Plik", "Edycja", QStringLiteral("Narzędzia")}));
        QCOMPARE(menuEntries(bar->actions().at(0)->menu()),
                 QStringList({"newAction", "openAction", "saveAction", "saveAsAction", "readOnlyAction", "-",
                              "downloadHttpAction", "downloadFtpAction", "uploadFtpAction", "-",
                              "printAction", "printAllAction", "exportAllAction", "importAction",
                              "exportToAction", "-", "quitAction"}));
        QCOMPARE(menuEntries(bar->actions().at(1)->menu()),
                 QStringList({"newFolderAction", "newRecordAction", "deleteAction", "renameAction", "-",
                              "undoAction", "cutAction", "copyAction", "pasteAction", "selectAllAction", "-",
                              "addRowAction", "deleteRowAction", "renameRowAction"}));
        QCOMPARE(menuEntries(bar->actions().at(2)->menu()),
                 QStringList({"miniboxAction", "optionsAction", "keyTemplatesAction", "-", "aboutAction",
                              "quorimAction"}));
        QCOMPARE(menuEntries(treeMenu(form)),
                 QStringList({"newFolderAction", "newRecordAction", "deleteAction", "renameAction"}));
        QCOMPARE(menuEntries(textEditMenu(form)),
                 QStringList({"undoAction", "-", "cutAction", "copyAction", "pasteAction", "-",
                              "selectAllAction", "-", "generatePasswordAction", "-", "miniboxAction"}));
        QCOMPARE(menuEntries(recordGridMenu(form)),
                 QStringList({"addRowAction", "deleteRowAction", "renameRowAction", "-",
                              "generatePasswordAction", "-", "miniboxAction"}));
        // The tray menu holds only restore and quit. restoreAction appears in no other menu
        // checked here.
        QCOMPARE(menuEntries(trayMenu(form)), QStringList({"restoreAction", "quitAction"}));
        QCOMPARE(action(form, "restoreAction")->text(), QStringLiteral("Przywróć"));

        // Captions, categories, shortcuts and hints of a sample of the action table.
        struct Row {
            QAction* action;
            const char* caption;
            const char* category;
            const char* shortcut;
            // hint is compared with the action's status tip; an empty QString means the action has
            // none. An empty category means the dynamic property is unset.
            QString hint;
        };
        const Row rows[] = {
            {action(form, "saveAsAction"), "Zapisz jako...", "Plik", "Ctrl+Shift+S",
             QStringLiteral("Zapisz jako...")},
            {action(form, "newFolderAction"), "Nowy katalog", "Edycja", "Ctrl+Ins",
             QStringLiteral("Nowy katalog")},
            {action(form, "newRecordAction"), "Dodaj wpis 'Standard'", "Edycja", "Ins",
             QStringLiteral("Dodaj wpis")},
            {action(form, "deleteAction"), "Usuń", "Edycja", "Ctrl+Del", QStringLiteral("Usuń")},
            {action(form, "deleteRowAction"), "Usuń wiersz", "Edycja", "", QString()},
            {action(form, "keyTemplatesAction"), "Szablony kluczy", "Narzedzia", "", QString()},
            {action(form, "quorimAction"), "Quorim :: Oprogramowanie na zamówienie", "Narzedzia", "",
             AboutWindow::WebAddress()},
            {action(form, "searchAction"), "aSzukaj", "", "Ctrl+F", QString()},
            {action(form, "findPreviousAction"), "Szukaj w górę", "", "Shift+F3",
             QStringLiteral("Szukaj w górę")},
            {action(form, "importAction"), "Importuj...", "Plik", "", QStringLiteral("Importuj...")},
            {action(form, "exportToAction"), "Eksportuj do...", "Plik", "",
             QStringLiteral("Eksportuj do...")},
        };
        // Each row checks four properties. Shortcuts are compared in PortableText form so the
        // expected text does not depend on platform key names. category is a dynamic property read
        // back as a string, which is empty when unset.
        for (const Row& row : rows) {
            QCOMPARE(row.action->text(), QString::fromUtf8(row.caption));
            QCOMPARE(row.action->property("category").toString(), QString::fromUtf8(row.category));
            QCOMPARE(row.action->shortcut().toString(QKeySequence::PortableText),
                     QString::fromUtf8(row.shortcut));
            QCOMPARE(row.action->statusTip(), row.hint);
        }
        // Counts only actions added to the window widget itself, so registering a new command
        // there changes this number.
        QCOMPARE(form.actions().size(), 36);
        QVERIFY(action(form, "readOnlyAction")->isCheckable());

        // Rebuilds the command bar as a list of names. Separators become "-", the search field is
        // reported by its widget's object name, and a tool button with a default action reports
        // that action. Anything else falls back to the bar action's own name.
        QStringList toolBar;
        for (QAction* a : commandBar(form)->actions()) {
            if (a->isSeparator()) {
                toolBar << QStringLiteral("-");
            } else if (QWidget* w = commandBar(form)->widgetForAction(a);
                       w && w->objectName() == u"searchBox") {
                toolBar << w->objectName();
            } else if (auto* button = qobject_cast<QToolButton*>(commandBar(form)->widgetForAction(a));
                       button && button->defaultAction()) {
                toolBar << button->defaultAction()->objectName();
            } else {
                toolBar << a->objectName();
            }
        }
        QCOMPARE(toolBar, QStringList({"newAction",
                                       "openAction",
                                       "saveAction",
                                       "readOnlyAction",
                                       "-",
                                       "newFolderAction",
                                       "newRecordAction",
                                       "deleteAction",
                                       "-",
                                       "undoAction",
                                       "cutAction",
                                       "copyAction",
                                       "pasteAction",
                                       "-",
                                       "miniboxAction",
                                       "-",
                                       "searchBox",
                                       "findNextAction",
                                       "findPreviousAction",
                                       "-",
                                       "aboutAction",
                                       "quorimAction"}));
        QCOMPARE(searchBox(form)->placeholderText(), QStringLiteral("Szukaj..."));
        // ClickFocus lets the search box take focus from a mouse click but not from Tab.
        QCOMPARE(searchBox(form)->focusPolicy(), Qt::ClickFocus);
        // The open and new-record buttons carry drop-down menus: the recent-files menu and the
        // new-record menu.
        QCOMPARE(openButton(form)->menu(), recentFilesMenu(form));
        QCOMPARE(newRecordButton(form)->menu(), newRecordMenu(form));

        // setText emits the text-changed signal just as typing does, and text in the search box is
        // what enables the two find commands.
        searchBox(form)->setText(QStringLiteral("bank"));
        QVERIFY(action(form, "findNextAction")->isEnabled());
        QVERIFY(action(form, "findPreviousAction")->isEnabled());
    }

    // Opens each command-line file in turn once the window is shown. The missing middle file is
    // passed over with no notice or question, the last readable file stays open, and the recent
    // list ends up newest first.
    void commandLineFilesOpenInTurn() {
        const QString a = writeNotebook(m_files.path(), QStringLiteral("a.vlm"), QStringLiteral("A"));
        const QString b = writeNotebook(m_files.path(), QStringLiteral("b.vlm"), QStringLiteral("B"));
        ScriptedPrompts prompts;
        MainWindow form(prompts, {a, m_files.path() + QStringLiteral("/brak.vlm"), b});
        form.show();
        // Opening happens after show, so the check polls until the last file becomes the session's
        // location.
        QTRY_COMPARE(form.Session().Location(), b);
        QCOMPARE(NotebookDocument::AttributeText(form.Session().RootNode, "Name"), QStringLiteral("B"));
        // Index 0 of the recent captions is the newest entry. b opened after a and the missing
        // file never entered the list, so index 2 is empty.
        QCOMPARE(form.Files().RecentFileCaption(0), b);
        QCOMPARE(form.Files().RecentFileCaption(1), a);
        QCOMPARE(form.Files().RecentFileCaption(2), QString());
        QCOMPARE(form.windowTitle(), QStringLiteral("b.vlm - Vellumar"));
        // After a local file opens, status panel 1 reads HDD and panel 2 holds the file's full
        // path.
        QCOMPARE(statusPanel(form, 1)->text(), QStringLiteral("HDD"));
        QCOMPARE(statusPanel(form, 2)->text(), b);
        QVERIFY(prompts.notices.isEmpty());
        QVERIFY(prompts.questions.isEmpty());
    }

    // Rows give whether the open-last-file option is on, whether the command-line file exists,
    // whether the recent list is empty, and which file should end up open. The last file opens
    // only when the option is on, no command-line file opened and the list has an entry.
    void lastFileOpensOnlyWhenNothingElseDid_data() {
        QTest::addColumn<bool>("loadLast");
        QTest::addColumn<bool>("validParameter");
        QTest::addColumn<bool>("recentEmpty");
        QTest::addColumn<QString>("expected"); // "param", "recent" or "" (nothing opened)
        QTest::newRow("missing parameter, last file opens") << true << false << false << "recent";
        QTest::newRow("valid parameter wins") << true << true << false << "param";
        QTest::newRow("empty recent list opens nothing") << true << false << true << "";
        QTest::newRow("option off") << false << false << false << "";
    }
    // The option is forced through the hook at CheckSingleCopy. That step runs after LoadSettings,
    // so the loaded settings cannot overwrite the row's value.
    void lastFileOpensOnlyWhenNothingElseDid() {
        QFETCH(bool, loadLast);
        QFETCH(bool, validParameter);
        QFETCH(bool, recentEmpty);
        QFETCH(QString, expected);
        // When the row wants no valid parameter, the path names a file that is never written, so
        // opening it fails without a notice.
        const QString param =
            validParameter ? writeNotebook(m_files.path(), QStringLiteral("param.vlm"), QStringLiteral("P"))
                           : m_files.path() + QStringLiteral("/nie-ma.vlm");
        const QString recent =
            writeNotebook(m_files.path(), QStringLiteral("recent.vlm"), QStringLiteral("R"));
        MainWindow::CreationStepHook() = [loadLast](MainWindow& form, MainWindow::CreationStep step) {
            if (step == MainWindow::CreationStep::CheckSingleCopy) {
                form.State().Options.loadLastFileOnStart = loadLast;
            }
        };
        ScriptedPrompts prompts;
        MainWindow form(prompts, {param});
        // The recent entry is set after construction but before the startup timeout, which is when
        // the last file is considered.
        if (!recentEmpty) {
            form.Files().SetRecentFileCaption(0, recent);
        }
        // Calls the startup handler directly instead of waiting for its timer, so the command-line
        // file, and then the last file if needed, are tried before the next line runs.
        form.onStartupTimeout();
        // Maps the row's tag to a path: "param" to the command-line file, "recent" to recent.vlm,
        // anything else to the empty location of a new notebook.
        const QString want = expected == QLatin1StringView("param")    ? param
                             : expected == QLatin1StringView("recent") ? recent
                                                                       : QString();
        QCOMPARE(form.Session().Location(), want);
        // With nothing opened, the blank notebook keeps its default root name.
        if (want.isEmpty()) {
            QCOMPARE(NotebookDocument::AttributeText(form.Session().RootNode, "Name"),
                     QStringLiteral("Moje wpisy"));
        }
        QVERIFY(prompts.notices.isEmpty());
    }

    // Drops three files on a modified notebook and expects exactly two save questions. Once a file
    // has opened, nothing is modified any more, so the third file opens with no question.
    void droppedFilesAskOnceWhileModified() {
        const QString one = writeNotebook(m_files.path(), QStringLiteral("d1.vlm"), QStringLiteral("1"));
        const QString two = writeNotebook(m_files.path(), QStringLiteral("d2.vlm"), QStringLiteral("2"));
        const QString three = writeNotebook(m_files.path(), QStringLiteral("d3.vlm"), QStringLiteral("3"));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.Session().SetModified(true);
        // Cancel skips the first file; No opens the second, after which nothing is modified any more.
        prompts.answers << Prompts::Answer::Cancel << Prompts::Answer::No;

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two), QUrl::fromLocalFile(three)});
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Straight to the window's event handler: outside a real drag, QApplication filters drop events.
        static_cast<QObject&>(form).event(&drop);
        // Polled because the drop may queue the opening instead of doing it inside the event
        // handler.
        QTRY_COMPARE(form.Session().Location(), three);
        QCOMPARE(prompts.questions,
                 QStringList({QStringLiteral("Czy zapisać zmiany?"), QStringLiteral("Czy zapisać zmiany?")}));
        // The recent list gains d3 first and d2 second. d1 was cancelled, so it never entered the
        // list and index 2 is empty.
        QCOMPARE(form.Files().RecentFileCaptions().mid(0, 3), QStringList({three, two, QString()}));
        QVERIFY(!form.Session().Modified());
    }

    // Files dropped anywhere on the window open, whichever widget lies under the mouse: the notes editor
    // and the search box take no file address as text. Plain text still drops into the notes.
    void droppedFilesOpenWhereverTheyFall_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("alsoText"); // file managers often give the address as plain text too
        // Each of the four targets runs twice, once with URLs only and once with the address also
        // as text, giving eight rows named like "tree, address also as text".
        for (const bool alsoText : {false, true}) {
            const char* with = alsoText ? ", address also as text" : "";
            QTest::addRow("notes editor%s", with) << "notesEditor" << alsoText;
            QTest::addRow("tree%s", with) << "notebookTree" << alsoText;
            QTest::addRow("search box%s", with) << "searchBox" << alsoText;
            QTest::addRow("tool bar%s", with) << "commandBar" << alsoText;
        }
    }
    // Sends the full enter, move and drop sequence to the widget under the cursor. It expects the
    // file to open after one save question, with nothing pasted into the search box or the notes.
    void droppedFilesOpenWhereverTheyFall() {
        QFETCH(QString, target);
        QFETCH(bool, alsoText);
        const QString file =
            writeNotebook(m_files.path(), QStringLiteral("upuszczony.vlm"), QStringLiteral("U"));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(notesEditor(form)->isVisible()); // the root folder's notes
        form.Session().SetModified(true);
        // One No answer: the save question is expected exactly once, and No discards the change so
        // the dropped file opens.
        prompts.answers << Prompts::Answer::No;

        auto* widget = form.findChild<QWidget*>(target);
        QVERIFY(widget);
        // A scroll area receives drag events on its viewport rather than its frame, so the events
        // go there as the window system would send them.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
            widget = area->viewport();
        }
        // Drops at the widget's centre; a 200 by 100 viewport, for example, gives the point
        // 100,50.
        const QPoint at(widget->width() / 2, widget->height() / 2);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        if (alsoText) {
            mime.setText(QUrl::fromLocalFile(file).toString());
        }
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &enter);
        // The enter must be accepted, because in a real drag Qt sends no move or drop to a widget
        // that refused the enter.
        QVERIFY(enter.isAccepted());
        // As the window system does: a move starts accepted when the enter was.
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        move.setAccepted(enter.isAccepted());
        QApplication::sendEvent(widget, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &drop);
        QTRY_COMPARE(form.Session().Location(), file);
        QCOMPARE(prompts.questions, QStringList({QStringLiteral("Czy zapisać zmiany?")}));
        QVERIFY(!form.Session().Modified());
        // Neither receiver took the address as text: the search box stays empty and the notes hold
        // no file: URL, even in rows where the mime data also carried text.
        QVERIFY(searchBox(form)->text().isEmpty());
        QVERIFY(!notesEditor(form)->toPlainText().contains(QStringLiteral("file:")));
    }

    // Plain text without URLs still reaches the notes editor through its viewport and is inserted
    // there, while no file opens.
    void droppedTextGoesIntoTheNotes() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(notesEditor(form)->isVisible());
        QWidget* viewport = notesEditor(form)->viewport();
        const QPoint at(5, 5);
        QMimeData mime;
        mime.setText(QStringLiteral("upuszczony tekst"));
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QTRY_COMPARE(notesEditor(form)->toPlainText(), QStringLiteral("upuszczony tekst"));
        // A short wait gives any deferred file opening time to run before the test checks that the
        // location is still empty.
        QTest::qWait(20);
        QCOMPARE(form.Session().Location(), QString());
    }

    // A menu opened from the keyboard (Alt+E) takes the focus to the menu bar: the commands must still
    // follow the editor that had the focus, as they do for a menu opened with the mouse.
    void keyboardOpenedMenuFollowsTheEditor() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* edycja = form.findChild<QMenu*>(QStringLiteral("editMenu"));
        QVERIFY(edycja);
        // Captures the enabled state of the named actions as name=state pairs joined by spaces, so
        // the states before and after can be compared in one QCOMPARE.
        const auto enabled = [&form](std::initializer_list<const char*> names) {
            QStringList states;
            for (const char* name : names) {
                states << QStringLiteral("%1=%2")
                              .arg(QLatin1StringView(name))
                              .arg(action(form, name)->isEnabled());
            }
            return states.join(u' ');
        };
        // Opens the Edit menu with Alt+E from the given editor and checks the command states did
        // not change while the menu holds focus. It then closes the menu with two Escapes and
        // checks again once the editor has focus back.
        const auto throughKeyboardMenu = [&](QWidget* editor, std::initializer_list<const char*> names) {
            const QString before = enabled(names);
            QTest::keyClick(editor, Qt::Key_E, Qt::AltModifier);
            // activePopupWidget is the open menu; comparing it with editMenu proves that Alt+E
            // opened that menu and not another.
            QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(edycja));
            QCOMPARE(enabled(names), before);
            // Escape closes the menu, a second one leaves the menu bar: the focus is back where it was.
            QTest::keyClick(edycja, Qt::Key_Escape);
            QTRY_VERIFY(!edycja->isVisible());
            QTest::keyClick(form.menuBar(), Qt::Key_Escape);
            QTRY_VERIFY(editor->hasFocus());
            QCOMPARE(enabled(names), before);
        };

        // The notes of the root folder with a selection.
        QPlainTextEdit* memo = notesEditor(form);
        QTRY_VERIFY(memo->isVisible());
        memo->setFocus();
        QTRY_VERIFY(memo->hasFocus());
        QTest::keyClicks(memo, QStringLiteral("notatka"));
        // Selecting the typed text enables cut and copy. That state would change if the commands
        // followed the menu bar's focus instead of the editor's.
        memo->selectAll();
        QVERIFY(action(form, "cutAction")->isEnabled());
        QVERIFY(action(form, "copyAction")->isEnabled());
        throughKeyboardMenu(memo, {"cutAction", "copyAction"});

        // The grid of a new record.
        action(form, "newRecordAction")->trigger();
        QTRY_VERIFY(recordGrid(form)->isVisible());
        recordGrid(form)->setFocus();
        QTRY_VERIFY(recordGrid(form)->hasFocus());
        QVERIFY(action(form, "addRowAction")->isEnabled());
        QVERIFY(action(form, "renameRowAction")->isEnabled());
        throughKeyboardMenu(recordGrid(form), {"addRowAction", "renameRowAction", "deleteRowAction"});
    }

    // A dropped folder is not a notebook, so nothing opens and no notice is shown. A file whose
    // full path is longer than 255 characters still opens.
    void droppedFolderAndLongNames() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.DropFiles({m_files.path()});
        QCOMPARE(form.Session().Location(), QString());
        QVERIFY(prompts.notices.isEmpty());

        // Names longer than 255 characters are real files here: they open.
        QString deep = m_files.path();
        // Appends a 36-character segment until the path reaches 300 characters. A 20-character
        // temporary path, for example, needs 8 segments and ends at 308.
        while (deep.size() < 300) {
            deep += QStringLiteral("/katalog-o-dlugiej-nazwie-0123456789");
        }
        QVERIFY(QDir().mkpath(deep));
        const QString longFile = writeNotebook(deep, QStringLiteral("dlugi.vlm"), QStringLiteral("L"));
        // Checks the premise: with the file name added, the path really is longer than 255
        // characters.
        QVERIFY(longFile.size() > 255);
        form.DropFiles({longFile});
        QCOMPARE(form.Session().Location(), longFile);
    }

    // Rows give whether the platform reports a notification area, the minimise-to-tray option, and
    // whether minimising should hide the window behind the tray icon. Only the row with both gets
    // the tray.
    void minimisingToTheTray_data() {
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("toTray");
        QTest::newRow("tray and option") << true << true << true;
        QTest::newRow("option off") << true << false << false;
        QTest::newRow("no notification area") << false << true << false;
    }
    void minimisingToTheTray() {
        QFETCH(bool, trayAvailable);
        QFETCH(bool, option);
        QFETCH(bool, toTray);
        // Fakes the platform check; cleanup puts the real one back.
        MainWindow::TrayAvailableCheck() = [trayAvailable] { return trayAvailable; };
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        // Set after construction, so it overrides whatever the settings loaded.
        form.State().Options.minimizeToTray = option;
        QVERIFY(showThenMinimise(form));
        QCOMPARE(trayIcon(form)->isVisible(), toTray);
        if (toTray) {
            // Hiding follows the state change rather than happening inside it, so it is polled.
            QTRY_VERIFY(!form.isVisible());
            // "Przywróć" from the icon's menu brings the window back and hides the icon.
            action(form, "restoreAction")->trigger();
            QVERIFY(form.isVisible());
            QVERIFY(!form.isMinimized());
            QVERIFY(!trayIcon(form)->isVisible());
        } else {
            // The short wait gives a hide that must not happen time to happen before the window is
            // checked.
            QTest::qWait(20);
            QVERIFY(form.isVisible());
            QVERIFY(form.isMinimized());
            // The window is restored by hand here, and the icon must still be hidden afterwards.
            form.setWindowState(Qt::WindowNoState);
            QVERIFY(!trayIcon(form)->isVisible());
        }
    }

    // Minimising while a modal dialog waits for the user (a transfer, the options) keeps the window out
    // of the notification area: in there the dialog would go with it, and the icon, blocked by the
    // dialog, could not bring it back. Once the dialog is done, minimising goes to the tray again.
    void minimisingKeepsAModalDialogOnTheScreen_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("transfer dialog") << "downloadHttpAction";
        QTest::newRow("options dialog") << "optionsAction";
    }
    // trigger blocks until the dialog closes, so the minimise is done inside onNextModal's
    // callback while the dialog's loop runs. The results are kept in flags and verified after
    // trigger returns.
    void minimisingKeepsAModalDialogOnTheScreen() {
        QFETCH(QString, command);
        MainWindow::TrayAvailableCheck() = [] { return true; };
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        bool seen = false;
        bool windowStayed = false;
        bool noIcon = false;
        bool dialogStayed = false;
        onNextModal<QDialog>([&](QDialog* dialog) {
            seen = true;
            form.setWindowState(Qt::WindowMinimized);
            // Gives the window 100 ms to react to the minimise before its state is read.
            QTest::qWait(100);
            windowStayed = form.isVisible() && !form.isMinimized();
            noIcon = !trayIcon(form)->isVisible();
            // The dialog must still be shown and still be the application's active modal widget.
            dialogStayed = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
            // Rejecting ends the dialog's loop, so trigger returns.
            dialog->reject();
        });
        action(form, command.toUtf8().constData())->trigger();
        QVERIFY(seen);
        QVERIFY(windowStayed);
        QVERIFY(noIcon);
        QVERIFY(dialogStayed);
        // No modal widget is left, so the next minimise may go to the tray again.
        QVERIFY(!QApplication::activeModalWidget());
        form.setWindowState(Qt::WindowMinimized);
        QCOMPARE(trayIcon(form)->isVisible(), true);
        QTRY_VERIFY(!form.isVisible());
    }

    // A modal dialog that comes up while the window is in the notification area brings the window back
    // under it and the icon goes, so no icon is left that the dialog blocks.
    void modalDialogBringsTheWindowBackFromTheTray() {
        MainWindow::TrayAvailableCheck() = [] { return true; };
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QVERIFY(showThenMinimise(form));
        QTRY_VERIFY(!form.isVisible());
        QVERIFY(trayIcon(form)->isVisible());
        bool windowBack = false;
        bool iconGone = false;
        // The callback runs when the options dialog appears. At that moment the window must
        // already be visible and not minimised, and the icon hidden.
        onNextModal<QDialog>([&](QDialog* dialog) {
            windowBack = form.isVisible() && !form.isMinimized();
            iconGone = !trayIcon(form)->isVisible();
            dialog->reject();
        });
        action(form, "optionsAction")->trigger();
        QVERIFY(windowBack);
        QVERIFY(iconGone);
    }

    // Quit from the tray menu on a modified notebook asks the save question without showing the
    // window. Cancel keeps the window hidden in the tray; No quits and removes the icon.
    void closingFromTheTrayMenuAsksWithoutRestoring() {
        MainWindow::TrayAvailableCheck() = [] { return true; };
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QVERIFY(showThenMinimise(form));
        QTRY_VERIFY(!form.isVisible());
        form.Session().SetModified(true);
        prompts.answers << Prompts::Answer::Cancel << Prompts::Answer::No;
        action(form, "quitAction")->trigger();
        // One question per quit attempt; the first answer, Cancel, leaves the window minimised and
        // hidden with the icon still shown.
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(!form.isVisible());
        QVERIFY(form.isMinimized());
        QVERIFY(trayIcon(form)->isVisible());
        action(form, "quitAction")->trigger();
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY(!trayIcon(form)->isVisible());
    }

    // A window shown minimised from the start is not sent to the tray even though a tray is
    // reported, so it stays visible as a minimised window.
    void startingMinimisedStaysOnTheTaskBar() {
        MainWindow::TrayAvailableCheck() = [] { return true; };
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.showMinimized();
        QTest::qWait(50);
        QVERIFY(form.isVisible());
        QVERIFY(!trayIcon(form)->isVisible());
    }

    // close returns false while the save question gets Cancel and true after No; each attempt asks
    // once.
    void closingAsksAndCancelKeepsTheWindow() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.show();
        form.Session().SetModified(true);
        prompts.answers << Prompts::Answer::Cancel;
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        prompts.answers << Prompts::Answer::No;
        QVERIFY(form.close());
        QCOMPARE(prompts.questions.size(), 2);
    }

    // Puts a socket file with no listener into the guard folder under this test's name, then
    // builds a window and expects no question or notice from the guard.
    void staleSocketDoesNotBlockStart() {
        const QString folder = SingleCopyGuard::DefaultFolder();
        QVERIFY(!folder.isEmpty());
        const QString stale = folder + QStringLiteral("/999999-1");
        // Removes anything left from an earlier run, so makeStaleSocket can create the file
        // afresh.
        QFile::remove(stale);
        QVERIFY(makeStaleSocket(stale));
        ScriptedPrompts prompts; // any question would throw and show up as a creation fault
        MainWindow form(prompts);
        QVERIFY(prompts.questions.isEmpty());
        QVERIFY(prompts.notices.isEmpty());
        // The crashed copy's socket went; the new copy's own answers.
        QCOMPARE(QDir(folder).entryList(QDir::System | QDir::Files | QDir::Hidden).size(), 1);
        // Connecting to the only remaining entry proves it is a live socket served by this window.
        const LocalClient probe(
            folder + u'/' + QDir(folder).entryList(QDir::System | QDir::Files | QDir::Hidden).constFirst());
        QVERIFY(probe.connected());
    }

    // A copy killed outright leaves its socket behind; the next copy starts without a question, takes
    // the place over and answers in its turn.
    void killedCopyIsNotFound() {
        const QString folder = SingleCopyGuard::DefaultFolder();
        QVERIFY(!folder.isEmpty());
        // Lists the guard folder with the same filter as above. The folder is expected empty at
        // the start, so any later entry comes from the helper or this window.
        const auto sockets = [&folder] {
            return QDir(folder).entryList(QDir::System | QDir::Files | QDir::Hidden);
        };
        QVERIFY(sockets().isEmpty());
        QProcess crashing;
        crashing.start(QCoreApplication::applicationDirPath() + QStringLiteral("/singlecopy_peer"),
                       {QStringLiteral("no"), QStringLiteral("stay")});
        QVERIFY(crashing.waitForStarted());
        QByteArray out;
        // out keeps every chunk read so far, because a line can arrive across several reads; the
        // poll allows up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT((out += crashing.readAllStandardOutput()).contains("terminated=0"), 20000);
        QCOMPARE(out.contains("questions=\n"), true);
        const QStringList left = sockets();
        QCOMPARE(left.size(), 1);
        // kill ends the helper without letting it clean up, so its socket file remains and the
        // listing afterwards must equal the one before.
        crashing.kill();
        QVERIFY(crashing.waitForFinished());
        QCOMPARE(sockets(), left);

        ScriptedPrompts prompts; // any question would throw and show up as a creation fault
        MainWindow form(prompts);
        QVERIFY(prompts.questions.isEmpty());
        QVERIFY(prompts.notices.isEmpty());
        const QStringList now = sockets();
        QCOMPARE(now.size(), 1);
        // A different name proves the old socket was replaced rather than reused, and the
        // connection proves the new one is served.
        QVERIFY(now != left);
        QVERIFY(LocalClient(folder + u'/' + now.constFirst()).connected());
    }

    // The folder where copies meet is the user's alone: one that others may enter is not used.
    void folderOpenToOthersIsNotUsed() {
        const QString folder = SingleCopyGuard::DefaultFolder();
        QVERIFY(!folder.isEmpty());
        // Masks the folder's permissions with every group and other bit, and the result must be
        // empty, so only the owner has any access.
        QCOMPARE(QFileInfo(folder).permissions() &
                     (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther |
                      QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup),
                 QFileDevice::Permissions());
        // The real folder is removed, first as a file or link and otherwise as a whole tree, and a
        // link to a foreign folder is put in its place.
        QVERIFY(QFile::remove(folder) || QDir(folder).removeRecursively());
        // Someone else's link in its place.
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), folder));
        // The scope guard removes the link whatever the outcome of the checks below.
        const auto restore = qScopeGuard([&folder] { QFile::remove(folder); });
        // With the link in place, DefaultFolder returns an empty string.
        QCOMPARE(SingleCopyGuard::DefaultFolder(), QString());
        ScriptedPrompts prompts;
        MainWindow form(prompts); // starts all the same, without a guard
        QVERIFY(prompts.notices.isEmpty());
        // Nothing was written into the link's target, so the window did not use the folder at all.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }

    // Rows give the helper's answer to the switch question, whether it runs with the guard off,
    // whether it should be asked, and whether it should end itself after handing over.
    void secondCopyIsAskedAndRestoresTheFirst_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("guardOff");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("terminated");
        QTest::newRow("yes switches") << "yes" << false << true << true;
        QTest::newRow("no runs a second copy") << "no" << false << true << false;
        QTest::newRow("guard off asks nothing") << "yes" << true << false << false;
    }
    // The first copy waits in the tray while a helper starts as a second copy. Its printed
    // questions, notices and termination flag are checked, and a switch must bring the first
    // window back out of the tray.
    void secondCopyIsAskedAndRestoresTheFirst() {
        QFETCH(QString, answer);
        QFETCH(bool, guardOff);
        QFETCH(bool, asked);
        QFETCH(bool, terminated);
        MainWindow::TrayAvailableCheck() = [] { return true; };
        ScriptedPrompts prompts;
        MainWindow first(prompts);
        QVERIFY(showThenMinimise(first));
        QTRY_VERIFY(!first.isVisible()); // in the notification area

        // Settings as another copy left them: a copy ended by the guard must not write over them.
        const QString settings = SettingsStore::DefaultSettingsFolder() + QStringLiteral("Vellumar.ini");
        QVERIFY(QDir().mkpath(SettingsStore::DefaultSettingsFolder()));
        const QByteArray stored("[Opcje]\nBlokujKopieProgramu=1\n");
        // readFile later compares the whole file with stored, so any rewrite by the ending copy
        // fails the test, even one with equal values in another order.
        QVERIFY(writeFile(settings, stored));

        QProcess peer;
        QStringList args{answer};
        if (guardOff) {
            args << QStringLiteral("guard-off");
        }
        peer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/singlecopy_peer"), args);
        QVERIFY(peer.waitForStarted());
        // The peer blocks on our socket while we keep serving events.
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::NotRunning, 20000);
        // The exit code is 0 in every row; the outcome is read from the printed lines instead.
        QCOMPARE(peer.exitCode(), 0);
        const QString out = QString::fromUtf8(peer.readAllStandardOutput());
        QVERIFY2(
            out.contains(asked ? QStringLiteral("questions=Ten program jest już uruchomiony. Przełączyć?\n")
                               : QStringLiteral("questions=\n")),
            qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("notices=\n")), qPrintable(out));
        QVERIFY2(out.contains(terminated ? QStringLiteral("terminated=1") : QStringLiteral("terminated=0")),
                 qPrintable(out));
        // A switch restores the first window from the tray with the icon gone; otherwise the
        // window must still be hidden after 100 ms.
        if (terminated) {
            QCOMPARE(readFile(settings), stored);
            QTRY_VERIFY(first.isVisible());
            QVERIFY(!first.isMinimized());
            QVERIFY(!trayIcon(first)->isVisible());
        } else {
            QTest::qWait(100);
            QVERIFY(!first.isVisible());
        }
    }

    // A second copy started with notebooks and told to switch hands them to the first one, which comes
    // to the front and opens them as its own command line would: the missing one skipped, the save
    // question first (Cancel opens none), nothing while a dialog is open.
    void secondCopysNotebooksOpenInTheFirst_data() {
        QTest::addColumn<Prompts::Answer>("saveAnswer");
        QTest::addColumn<bool>("dialogOpen");
        QTest::newRow("No: both open, the last stays") << Prompts::Answer::No << false;
        QTest::newRow("Cancel: none opens") << Prompts::Answer::Cancel << false;
        QTest::newRow("waits for an open dialog") << Prompts::Answer::No << true;
    }
    // The first file is passed relative to the helper's working folder and its name has a
    // non-ASCII letter, so it opens only if the path is resolved against that folder and arrives
    // intact. The second file is absolute, and brak.vlm does not exist.
    void secondCopysNotebooksOpenInTheFirst() {
        QFETCH(Prompts::Answer, saveAnswer);
        QFETCH(bool, dialogOpen);
        QTemporaryDir workDir;
        const QString one =
            writeNotebook(workDir.path(), QStringLiteral("pierwszy ż.vlm"), QStringLiteral("1"));
        const QString two = writeNotebook(workDir.path(), QStringLiteral("drugi.vlm"), QStringLiteral("2"));
        QVERIFY(!one.isEmpty() && !two.isEmpty());
        MainWindow::TrayAvailableCheck() = [] { return true; };
        ScriptedPrompts prompts;
        MainWindow first(prompts);
        QVERIFY(showThenMinimise(first));
        QTRY_VERIFY(!first.isVisible()); // in the notification area
        first.Session().SetModified(true);
        // The dialog belongs to the first window and exists in every row, but it is shown modally
        // only when dialogOpen is set.
        QDialog dialog(&first);
        if (dialogOpen) {
            dialog.setModal(true);
            dialog.show();
        }

        prompts.answers << saveAnswer;
        QProcess second;
        second.setWorkingDirectory(workDir.path());
        second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/singlecopy_peer"),
                     {QStringLiteral("yes"), QStringLiteral("files"), QStringLiteral("pierwszy ż.vlm"),
                      QStringLiteral("brak.vlm"), two});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        const QString out = QString::fromUtf8(second.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("terminated=1")), qPrintable(out));
        QTRY_VERIFY(first.isVisible());
        QVERIFY(!first.isMinimized());
        if (dialogOpen) {
            // Waits 600 ms with the dialog open to show that the handed-over files wait: no
            // question is asked and no location is set. Closing the dialog lets them proceed.
            QTest::qWait(600);
            QVERIFY(prompts.questions.isEmpty());
            QCOMPARE(first.Session().Location(), QString());
            dialog.close();
        }
        // One save question covers the whole batch, not one per file.
        QTRY_COMPARE(prompts.questions, QStringList{QStringLiteral("Czy zapisać zmiany?")});
        if (saveAnswer == Prompts::Answer::Cancel) {
            QTest::qWait(100);
            QCOMPARE(first.Session().Location(), QString());
            QVERIFY(first.Session().Modified());
            // Cancel leaves the notebook modified and adds nothing to the recent list.
            QCOMPARE(first.Files().RecentFileCaption(0), QString());
        } else {
            QTRY_COMPARE(first.Session().Location(), two);
            // The recent list is newest first: two, then the first file, then an empty entry, so
            // brak.vlm was skipped.
            QCOMPARE(first.Files().RecentFileCaptions().mid(0, 3), QStringList({two, one, QString()}));
            QVERIFY(!first.Session().Modified());
            QCOMPARE(prompts.questions.size(), 1);
        }
        QVERIFY(prompts.notices.isEmpty());
    }

    // A copy that runs, however it came to run, answers the copies started after it: here the first copy
    // is gone and the second must be found.
    void everyRunningCopyAnswersLaterOnes_data() {
        QTest::addColumn<QStringList>("secondArgs");
        QTest::addColumn<bool>("secondAsked");
        QTest::newRow("allowed to start after No") << QStringList{"no", "stay"} << true;
        QTest::newRow("started with the guard off") << QStringList{"yes", "guard-off", "stay"} << false;
    }
    // The first window lives only in the inner block. Once it is destroyed, the third helper must
    // find the second copy and ask it to come to the front.
    void everyRunningCopyAnswersLaterOnes() {
        QFETCH(QStringList, secondArgs);
        QFETCH(bool, secondAsked);
        const QString peerProgram =
            QCoreApplication::applicationDirPath() + QStringLiteral("/singlecopy_peer");
        QProcess second;
        // Kills the second helper on any exit, including a failed check, so no process outlives
        // the test.
        const auto stopSecond = qScopeGuard([&second] {
            if (second.state() != QProcess::NotRunning) {
                second.kill();
                second.waitForFinished();
            }
        });
        QByteArray secondOut;
        {
            ScriptedPrompts prompts;
            MainWindow first(prompts);
            second.start(peerProgram, secondArgs);
            QVERIFY(second.waitForStarted());
            // The second copy blocks on our socket while we keep serving events.
            QTRY_VERIFY_WITH_TIMEOUT((secondOut += second.readAllStandardOutput()).contains("terminated="),
                                     20000);
            QVERIFY2(secondOut.contains("terminated=0"), secondOut.constData());
            // Only the row that answers No was asked; with the guard off, nothing asks.
            QCOMPARE(secondOut.contains("questions=Ten program"), secondAsked);
        }

        QProcess third;
        third.start(peerProgram, {QStringLiteral("yes")});
        QVERIFY(third.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(third.state() == QProcess::NotRunning, 20000);
        const QString out = QString::fromUtf8(third.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("questions=Ten program jest już uruchomiony. Przełączyć?\n")),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("terminated=1")), qPrintable(out));
        // The second copy was the one found: it was asked to come to the front.
        QTRY_VERIFY_WITH_TIMEOUT((secondOut += second.readAllStandardOutput()).contains("restored"), 10000);
    }

    // Right-clicking the menu bar or a tool bar offers nothing: no menu of check items that would hide the
    // command bar with its search box or show the empty FTP bar.
    void barsOfferNoMenuOfBars() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ftpBar(form)->show(); // as while an FTP location is in use
        QStringList offered;
        QTimer closer;
        closer.setInterval(5);
        // The timer fires every 5 ms, records the captions of whatever popup menu is open and
        // closes it. Any menu offered by the bars would therefore show up in offered without
        // blocking the test.
        connect(&closer, &QTimer::timeout, &form, [&offered] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* a : menu->actions()) {
                    offered << a->text();
                }
                menu->close();
            }
        });
        closer.start();
        for (QWidget* bar : {static_cast<QWidget*>(form.menuBar()), static_cast<QWidget*>(commandBar(form)),
                             static_cast<QWidget*>(ftpBar(form))}) {
            // An empty spot at the bar's right end, where no button or field takes the click.
            const QPoint at(bar->width() - 3, bar->height() / 2);
            // Sends a mouse-reason context menu event at that spot, in widget and global
            // coordinates, then waits 30 ms for a menu to appear and be caught.
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
            QApplication::sendEvent(bar, &event);
            QTest::qWait(30);
        }
        QCOMPARE(offered, QStringList());
        QVERIFY(commandBar(form)->isVisible());
    }

    // Opens the about window and checks its size, version text, frameless stay-on-top flags, link
    // colours and hover pictures, and the URLs its links open. It also checks copying the e-mail
    // link, the window shape, closing and reopening, and closing on deactivation.
    void aboutWindow() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        action(form, "aboutAction")->trigger();
        AboutWindow* about = AboutWindow::Instance();
        QVERIFY(about->isVisible());
        QCOMPARE(about->size(), QSize(640, 490));
        QCOMPARE(about->versionLabel->text(), QStringLiteral("v. 1.0.0.06"));
        QVERIFY(about->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(about->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(about->emailLink->toolTip(), QStringLiteral("mailto:") + AboutWindow::EmailAddress());

        // Links: blue under the mouse, navy otherwise; a click opens the target with the desktop's handler.
        const auto linkColour = [](QWidget* link) { return link->palette().color(QPalette::WindowText); };
        QCOMPARE(linkColour(about->webLink), QColor(0, 0, 128));
        // The same enter and leave events are sent first to the web link and then to the close
        // picture.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(about->webLink, &enter);
        QCOMPARE(linkColour(about->webLink), QColor(0, 0, 255));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(about->webLink, &leave);
        QCOMPARE(linkColour(about->webLink), QColor(0, 0, 128));
        // The close picture shows index 1 normally and index 0 under the mouse.
        QCOMPARE(about->closeImage->ImageIndex(), 1);
        QApplication::sendEvent(about->closeImage, &enter);
        QCOMPARE(about->closeImage->ImageIndex(), 0);
        QApplication::sendEvent(about->closeImage, &leave);
        QCOMPARE(about->closeImage->ImageIndex(), 1);

        UrlCatcher catcher;
        // Routes https and mailto to the catcher so nothing really opens. The two clicks and the
        // trigger are recorded in order, and both handlers are removed before the comparison.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
        QTest::mouseClick(about->webLink, Qt::LeftButton);
        QTest::mouseClick(about->emailLink, Qt::LeftButton);
        action(form, "quorimAction")->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QCOMPARE(catcher.urls, QList<QUrl>({QUrl(AboutWindow::WebAddress()),
                                            QUrl(QStringLiteral("mailto:") + AboutWindow::EmailAddress()),
                                            QUrl(AboutWindow::WebAddress())}));

        // A right-click on the e-mail link remembers it; "Kopiuj link" copies the bare address.
        QTest::mousePress(about->emailLink, Qt::RightButton);
        QTest::mouseRelease(about->emailLink, Qt::RightButton);
        about->copyLinkAction->trigger();
        QCOMPARE(QApplication::clipboard()->text(), AboutWindow::EmailAddress());

        // The window's shape holds the whole close picture, so all of it shows and takes clicks; the
        // see-through corner of the picture stays outside.
        const QRegion shape = about->mask();
        const QRect picture = about->closeImage->geometry();
        const QPointF centre = QRectF(picture).center();
        // Visits every pixel of the picture's rectangle and tests those whose centre, at
        // x+0.5,y+0.5, lies within 15 pixels of the picture's centre; each of those must be inside
        // the mask.
        for (int y = picture.top(); y <= picture.bottom(); ++y) {
            for (int x = picture.left(); x <= picture.right(); ++x) {
                if (QLineF(centre, QPointF(x + 0.5, y + 0.5)).length() <= 15.0) {
                    QVERIFY2(shape.contains(QPoint(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                }
            }
        }
        // The window's top-left and bottom-right pixels lie outside the mask.
        QVERIFY(!shape.contains(QPoint(0, 0)));
        QVERIFY(!shape.contains(QPoint(about->width() - 1, about->height() - 1)));

        // The close picture closes the window; showing it again sets the version text again.
        QTest::mouseClick(about->closeImage, Qt::LeftButton);
        QVERIFY(!about->isVisible());
        // The label is cleared before reopening, which proves the text is set on every show and
        // not only once.
        about->versionLabel->clear();
        action(form, "aboutAction")->trigger();
        QVERIFY(about->isVisible());
        QCOMPARE(about->versionLabel->text(), QStringLiteral("v. 1.0.0.06"));
        // Activating another window closes it.
        QTRY_VERIFY(about->isActiveWindow());
        // Activating the main window deactivates the about window, which then closes. Both waits
        // are polled because activation happens asynchronously.
        form.activateWindow();
        QTRY_VERIFY(!about->isVisible());
    }
};

// Supplies main for this fixture. The moc include after it is needed because a Q_OBJECT class is
// defined in this .cpp file.
VELLUMAR_WINDOW_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
