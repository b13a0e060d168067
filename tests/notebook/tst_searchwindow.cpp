// The search box and the Minibox through the real main window: the box, its commands and their keys,
// the search going from the notes into the tree (committing the previous folder's edits), the beep, and
// the Minibox with its three sources of text and the main window's state around it.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include "NotebookTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "gui/editor/RecordEditor.h"
#include "gui/editor/RecordGridDelegate.h"
#include "gui/minibox/MiniboxWindow.h"
#include "gui/search/SearchBox.h"

using namespace NotebookTestSupport;

namespace {

// The root's notes hold "Bank" at positions 0 and 22, Aa holds no "ban" in any case, and Bb holds
// a lowercase "bank" and an uppercase "ŁÓDŹ". "wierszu" appears only in the Konto record's first
// row. The record's third value has CRLF line breaks, an empty line and a spaces-only line, which
// the Minibox tests expect to be dropped.
const QString kNotebook = QStringLiteral("<Root Name=\"Moje wpisy\">Bank pierwszy i drugi Bank"
                                         "<Dir Name=\"Aa\">nic</Dir>"
                                         "<Dir Name=\"Bb\">mój bank\nMiasto ŁÓDŹ</Dir>"
                                         "<Key Name=\"Konto\"><Row Name=\"Nazwa\">Bank w wierszu</Row>"
                                         "<Row Name=\"Login / hasło\"></Row>"
                                         "<Row Name=\"Opis\">linia 1\r\n\r\n   \r\nlinia 2</Row></Key>"
                                         "</Root>");

// The anchor goes to `start` and the position to `end`, so the selection covers [start, end). It
// is set on the editor itself, because the window's commands and the Minibox read the editor's
// cursor and not the returned copy.
QTextCursor selectIn(QPlainTextEdit* edit, int start, int end) {
    QTextCursor cursor(edit->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    return cursor;
}

// The notebook above loaded, then the window shown and the item at `path` selected; false when any of
// the three fails.
bool loadAndShowAt(LoadedWindow& w, const QString& path) {
    // Short-circuiting stops at the first step that fails, so a failed load never shows the window
    // or selects an item.
    return w.Load(kNotebook) && w.Show() && select(w.form, path);
}

// The fields keep their defaults (false and empty) when the Minibox never became visible. That is
// how a test tells "not shown" apart from "shown with empty text".
struct MiniboxRun {
    bool shown = false;
    QString text;
    bool formHidden = false;
    bool formMinimized = false;
    bool trayShown = false;
    bool parentless = false;
};

// Triggers miniboxAction and looks at everything while the Minibox is up, then closes it with Esc.
MiniboxRun runMinibox(MainWindow& form) {
    // The state has to be read while the box is up, and that happens inside trigger(). So a 10 ms
    // timer polls for the box from within the event processing that trigger() goes through.
    MiniboxRun run;
    MiniboxWindow* box = form.miniboxWindow();
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, box, [&] {
        // The `run.shown` check records only the first sighting, so Esc is sent once and the
        // snapshot is not overwritten.
        if (!box->isVisible() || run.shown) {
            return;
        }
        run.shown = true;
        run.text = box->textView->toPlainText();
        run.formHidden = form.isHidden();
        run.formMinimized = form.isMinimized();
        run.trayShown = trayIcon(form)->isVisible();
        run.parentless = box->parentWidget() == nullptr;
        QTest::keyClick(box->textView, Qt::Key_Escape);
    });
    watcher.start(10);
    // If Esc never closes the box, the box is rejected after 10 s so the test cannot hang. Both
    // timers live on the stack and stop when the function returns. With the box as their context,
    // the handlers are dropped if the box is destroyed.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, box, [box] { box->reject(); });
    guard.start(10000);
    // When the source text is empty, the box never shows. trigger() then returns with `run` still
    // at its defaults.
    action(form, "miniboxAction")->trigger();
    return run;
}

} // namespace

class TestSearchWindow : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // This runs before every test, so a row of miniboxOptions that reports no notification
        // area does not carry over into the next test.
        MainWindow::TrayAvailableCheck() = [] { return true; };
    }
    void searchBoxAndCommands();
    void typingF3AndShiftF3ThroughTheWindow();
    void nothingFoundBeepsOnceAndChangesNothing();
    void statusBarSaysSearchingMeanwhile();
    void enterLeavesTheBox();
    void miniboxOptions_data();
    void miniboxOptions();
    void miniboxSources_data();
    void miniboxSources();
    void miniboxFromTheCellEditor();
};

// The window is built but never loaded or shown, so these are the defaults of a bare window.
void TestSearchWindow::searchBoxAndCommands() {
    ScriptedPrompts prompts;
    MainWindow form(prompts);
    QCOMPARE(searchBox(form)->placeholderText(), QStringLiteral("Szukaj..."));
    QCOMPARE(searchBox(form)->width(), 178);
    // The box is kept out of the Tab chain and is reached through Ctrl+F instead.
    QVERIFY(!(searchBox(form)->focusPolicy() & Qt::TabFocus));
    QCOMPARE(action(form, "searchAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QCOMPARE(action(form, "findNextAction")->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(action(form, "findPreviousAction")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    QCOMPARE(action(form, "findNextAction")->text(), QStringLiteral("Szukaj w dół"));
    QCOMPARE(action(form, "findPreviousAction")->text(), QStringLiteral("Szukaj w górę"));
    // Empty at start: both commands off; text turns them on; emptying turns them off again.
    QVERIFY(!action(form, "findNextAction")->isEnabled());
    QVERIFY(!action(form, "findPreviousAction")->isEnabled());
    searchBox(form)->setText(QStringLiteral("x"));
    QVERIFY(action(form, "findNextAction")->isEnabled());
    QVERIFY(action(form, "findPreviousAction")->isEnabled());
    searchBox(form)->clear();
    QVERIFY(!action(form, "findNextAction")->isEnabled());
    QVERIFY(!action(form, "findPreviousAction")->isEnabled());
}

void TestSearchWindow::typingF3AndShiftF3ThroughTheWindow() {
    LoadedWindow w;
    QVERIFY(loadAndShowAt(w, QStringLiteral("Moje wpisy")));
    QCOMPARE(editorArea(w.form)->currentWidget(), notesEditor(w.form));

    // Focus moves only once events are processed, hence QTRY_VERIFY.
    QTest::keyClick(&w.form, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(searchBox(w.form)->hasFocus());
    // Typing searches as it goes and ignores case: "ban" selects "Ban" at position 0 of the root's
    // notes.
    QTest::keyClicks(searchBox(w.form), QStringLiteral("ban"));
    QCOMPARE(notesEditor(w.form)->textCursor().selectedText(), QStringLiteral("Ban"));
    QCOMPARE(notesEditor(w.form)->textCursor().selectionStart(), 0);

    // F3 from the box jumps to the next match, the second "Bank", which starts at 22 ("Bank
    // pierwszy i drugi " is 22 characters long).
    QTest::keyClick(searchBox(w.form), Qt::Key_F3);
    QCOMPARE(notesEditor(w.form)->textCursor().selectionStart(), 22);

    // An edit of the root's notes not yet written into the document, then F3 into the next folder:
    // the selection change writes it.
    QTextCursor end(notesEditor(w.form)->document());
    // The cursor goes to the end of the notes so the typed text is appended and no match lies
    // after it.
    end.movePosition(QTextCursor::End);
    notesEditor(w.form)->setTextCursor(end);
    notesEditor(w.form)->setFocus();
    typeText(notesEditor(w.form), QStringLiteral(" dopisek"));
    // No match lies after the cursor in the root, and Aa holds "nic". The search therefore lands
    // on "bank" in Bb, replacing the editor's text with Bb's notes.
    QTest::keyClick(notesEditor(w.form), Qt::Key_F3);
    QCOMPARE(notebookTree(w.form)->currentIndex(), item(w.form, QStringLiteral("Moje wpisy/Bb")));
    QCOMPARE(notesEditor(w.form)->toPlainText(), QStringLiteral("mój bank\nMiasto ŁÓDŹ"));
    QCOMPARE(notesEditor(w.form)->textCursor().selectedText(), QStringLiteral("ban"));
    QVERIFY(NotebookDocument::ElementText(element(w.form, QStringLiteral("Moje wpisy")))
                .contains(QStringLiteral(" dopisek")));

    // Shift+F3 from here: nothing before in Bb; Aa holds no "ban"; the root does, and is selected with
    // no text selected.
    QTest::keyClick(notesEditor(w.form), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(notebookTree(w.form)->currentIndex(), item(w.form, QStringLiteral("Moje wpisy")));
    QVERIFY(!notesEditor(w.form)->textCursor().hasSelection());
    // Landing on the root by going backwards counts as a find, so there is no beep.
    QCOMPARE(w.prompts.beeps, 0);

    // Beyond basic Latin, typed into the box.
    searchBox(w.form)->clear();
    // The match ignores case beyond ASCII as well: "łódź" finds "ŁÓDŹ". The search starts from the
    // root, which is current after the Shift+F3 above.
    typeText(searchBox(w.form), QStringLiteral("łódź"));
    QCOMPARE(notebookTree(w.form)->currentIndex(), item(w.form, QStringLiteral("Moje wpisy/Bb")));
    QCOMPARE(notesEditor(w.form)->textCursor().selectedText(), QStringLiteral("ŁÓDŹ"));
}

// While a search waits for its scan, the status bar says so; the panels come back when it ends.
void TestSearchWindow::statusBarSaysSearchingMeanwhile() {
    LoadedWindow w;
    QVERIFY(loadAndShowAt(w, QStringLiteral("Moje wpisy/Aa")));
    // With this set to 0, the search below does not finish within the typing. The message is up
    // right after it, and the tree moves to Bb only later, hence QTRY_COMPARE.
    w.form.Search().Runner().SetBackgroundFrom(0);
    typeText(searchBox(w.form), QStringLiteral("łódź"));
    QCOMPARE(w.form.statusBar()->currentMessage(), QStringLiteral("Szukam…"));
    QTRY_COMPARE(notebookTree(w.form)->currentIndex(), item(w.form, QStringLiteral("Moje wpisy/Bb")));
    // The message is cleared once the scan has ended.
    QCOMPARE(w.form.statusBar()->currentMessage(), QString());
    QCOMPARE(notesEditor(w.form)->textCursor().selectedText(), QStringLiteral("ŁÓDŹ"));
    QCOMPARE(w.prompts.beeps, 0);
}

void TestSearchWindow::nothingFoundBeepsOnceAndChangesNothing() {
    LoadedWindow w;
    QVERIFY(loadAndShowAt(w, QStringLiteral("Moje wpisy/Aa")));
    const QModelIndex before = notebookTree(w.form)->currentIndex();
    // The search finds nothing from Aa. The test then requires exactly one beep, the same current
    // item, no change to the session and no notice shown.
    searchBox(w.form)->setText(QStringLiteral("wierszu")); // only in a record's row
    QCOMPARE(w.prompts.beeps, 1);
    QCOMPARE(notebookTree(w.form)->currentIndex(), before);
    QVERIFY(!w.form.Session().Modified());
    QVERIFY(w.prompts.notices.isEmpty());
}

void TestSearchWindow::enterLeavesTheBox() {
    LoadedWindow w;
    QVERIFY(loadAndShowAt(w, QStringLiteral("Moje wpisy/Aa")));
    action(w.form, "searchAction")->trigger();
    QTRY_VERIFY(searchBox(w.form)->hasFocus());
    // Return in the box hands focus to the notes editor, which shows Aa's notes.
    QTest::keyClick(searchBox(w.form), Qt::Key_Return);
    QTRY_VERIFY(notesEditor(w.form)->hasFocus());
}

void TestSearchWindow::miniboxOptions_data() {
    QTest::addColumn<bool>("toTray");
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<bool>("hiddenWhileShown");
    QTest::addColumn<bool>("trayWhileShown");
    QTest::addColumn<bool>("shownAfter"); // visible and not minimised
    QTest::addColumn<bool>("hiddenAfter");
    QTest::addColumn<bool>("trayAfter");

    // "both on": the window goes to the tray while the box is up and comes back afterwards. "only
    // to tray": it stays hidden with the tray icon after. "only restore" and "both off": it stays
    // minimised. With no notification area, "both on" only minimises and still restores.
    QTest::newRow("both on") << true << true << true << true << true << true << false << false;
    QTest::newRow("only restore") << false << true << true << false << false << false << false << false;
    QTest::newRow("only to tray") << true << false << true << true << true << false << true << true;
    QTest::newRow("both off") << false << false << true << false << false << false << false << false;
    QTest::newRow("both on, no notification area")
        << true << true << false << false << false << true << false << false;
}

void TestSearchWindow::miniboxOptions() {
    QFETCH(bool, toTray);
    QFETCH(bool, restore);
    QFETCH(bool, trayAvailable);
    QFETCH(bool, hiddenWhileShown);
    QFETCH(bool, trayWhileShown);
    QFETCH(bool, shownAfter);
    QFETCH(bool, hiddenAfter);
    QFETCH(bool, trayAfter);

    // This replaces the check that init() set, for this row only.
    MainWindow::TrayAvailableCheck() = [trayAvailable] { return trayAvailable; };
    LoadedWindow w;
    w.form.State().Options.minimizeToTray = toTray;
    w.form.State().Options.restoreAfterMinibox = restore;
    QVERIFY(loadAndShowAt(w, QStringLiteral("Moje wpisy/Bb")));
    // Selecting all of Bb's notes makes the selection the Minibox's source. UpdateCommandState()
    // enables the action at once instead of waiting for the window to notice.
    selectIn(notesEditor(w.form), 0, notesEditor(w.form)->toPlainText().size());
    w.form.UpdateCommandState();
    QVERIFY(action(w.form, "miniboxAction")->isEnabled());

    const MiniboxRun run = runMinibox(w.form);
    QVERIFY(run.shown);
    QCOMPARE(run.text, QStringLiteral("mój bank\nMiasto ŁÓDŹ"));
    // The box has no parent, so it stays on screen while the main window is hidden or minimised.
    QVERIFY(run.parentless);
    QVERIFY(run.formMinimized || run.formHidden);
    QCOMPARE(run.formHidden, hiddenWhileShown);
    QCOMPARE(run.trayShown, trayWhileShown);

    // The window's return after Esc happens through events, which are processed here before the
    // checks.
    QCoreApplication::processEvents();
    QCOMPARE(w.form.isVisible() && !w.form.isMinimized(), shownAfter);
    QCOMPARE(w.form.isHidden(), hiddenAfter);
    QCOMPARE(trayIcon(w.form)->isVisible(), trayAfter);
    // When the window is neither shown nor hidden after the box, the only state left is minimised.
    if (!shownAfter && !hiddenAfter) {
        QVERIFY(w.form.isMinimized());
    }
}

void TestSearchWindow::miniboxSources_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("gridRow"); // -1: the notes
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");

    // Row 0 gives its value as is. Row 2's "linia 1\r\n\r\n   \r\nlinia 2" loses its empty and
    // spaces-only lines and becomes "linia 1\nlinia 2". Row 1's empty value shows no box.
    QTest::newRow("record, first row") << "Moje wpisy/Konto" << 0 << true << "Bank w wierszu";
    QTest::newRow("record, blank lines dropped") << "Moje wpisy/Konto" << 2 << true << "linia 1\nlinia 2";
    QTest::newRow("record, empty value: not shown") << "Moje wpisy/Konto" << 1 << false << "";
    QTest::newRow("notes, selection of blank lines only: not shown") << "Moje wpisy" << -1 << false << "";
}

void TestSearchWindow::miniboxSources() {
    QFETCH(QString, item);
    QFETCH(int, gridRow);
    QFETCH(bool, shown);
    QFETCH(QString, text);

    LoadedWindow w;
    w.form.State().Options.minimizeToTray = true;
    w.form.State().Options.restoreAfterMinibox = true;
    QVERIFY(loadAndShowAt(w, item));
    if (gridRow >= 0) {
        // Focus on the grid makes the current cell's value, in column 1, the Minibox's source
        // instead of the notes.
        recordGrid(w.form)->setFocus();
        recordGrid(w.form)->setCurrentCell(gridRow, 1);
    } else {
        // The selection 0..3 covers the first newline and the two spaces. Being blank only, it
        // shows no box.
        notesEditor(w.form)->setPlainText(QStringLiteral("\n  \n"));
        selectIn(notesEditor(w.form), 0, 3);
    }
    const MiniboxRun run = runMinibox(w.form);
    QCOMPARE(run.shown, shown);
    QCOMPARE(run.text, text);
    // Shown or not, the window comes back afterwards (both options on).
    QCoreApplication::processEvents();
    QVERIFY(w.form.isVisible());
    QVERIFY(!w.form.isMinimized());
    QVERIFY(!trayIcon(w.form)->isVisible());
}

void TestSearchWindow::miniboxFromTheCellEditor() {
    LoadedWindow w;
    // With both options off, the window only minimises, so this test checks nothing of the
    // window's state.
    w.form.State().Options.minimizeToTray = false;
    w.form.State().Options.restoreAfterMinibox = false;
    QVERIFY(loadAndShowAt(w, QStringLiteral("Moje wpisy/Konto")));
    QTableWidget* grid = recordGrid(w.form);
    // A click on row 0's value followed by Return opens the cell editor on "Bank w wierszu".
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 1)).center());
    QTest::keyClick(grid, Qt::Key_Return);
    QPlainTextEdit* cellEditor = w.form.Editor().CellEditor();
    QVERIFY(cellEditor);
    // "Bank w " is 7 characters long, so 7..14 covers the 7 letters of "wierszu".
    selectIn(cellEditor, 7, 14); // "wierszu"
    // The command state follows the cell editor's selection on the editing timer.
    QTRY_VERIFY(action(w.form, "miniboxAction")->isEnabled());
    const MiniboxRun run = runMinibox(w.form);
    QVERIFY(run.shown);
    QCOMPARE(run.text, QStringLiteral("wierszu"));
}

VELLUMAR_WINDOW_TEST_MAIN(TestSearchWindow)

#include "tst_searchwindow.moc"
