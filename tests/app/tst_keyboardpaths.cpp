// Commands reached the ways a user reaches them, the keyboard among them: the tool bar, the context menu,
// the menu bar with the mouse and the menu bar from the keyboard (Alt with a letter) must all act on the
// same text: the notes' selection, the part of a cell's value selected in its open editor, or the value
// of the grid's current row. And the keys keyboard users need: F2 in the grid, Tab to "Pokaż" in the
// password dialog, Esc in the about window.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <tuple>
#include <utility>

#include "ModalDialogs.h"
#include "NotebookTestSupport.h"
#include "TestEnvironment.h"
#include "core/contracts/OptionFlags.h"
#include "gui/dialogs/AboutWindow.h"
#include "gui/dialogs/PasswordDialog.h"
#include "gui/editor/RecordEditor.h"
#include "gui/editor/RecordGridDelegate.h"
#include "gui/minibox/MiniboxWindow.h"

using namespace NotebookTestSupport;

namespace {

const QString kNotebook = QStringLiteral(
    "<Root Name=\"Moje wpisy\">notatka o koncie"
    "<Key Name=\"Konto\"><Row Name=\"Nazwa\" Height=\"30\">Bank</Row>"
    "<Row Name=\"Login / hasło\" Height=\"30\">jan</Row><Row Name=\"Opis\" Height=\"30\">stare</Row></Key>"
    "</Root>");

// Where the command is taken from.
enum class Path { ToolBar, ContextMenu, MouseMenu, KeyboardMenu };
// What the user worked on before: the notes with a part selected, a value with a part selected in its
// open cell editor, or the grid's current row with no cell being edited.
enum class Source { Notes, Cell, GridRow };

// Answers every modal window a command opens: the Minibox's text is noted and the Minibox closed; any
// other dialog is noted by its object name and closed, so a wrong command cannot hang the test.
class ModalWatch : public QObject {
public:
    ModalWatch() {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) {
                return;
            }
            if (auto* box = qobject_cast<MiniboxWindow*>(modal)) {
                miniboxTexts << box->textView->toPlainText();
                box->reject();
            } else {
                otherDialogs << modal->objectName();
                if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    dialog->reject();
                } else {
                    modal->close();
                }
            }
        });
        m_timer.start();
    }
    QStringList miniboxTexts;
    QStringList otherDialogs;

private:
    QTimer m_timer;
};

QMenu* menuBarMenu(MainWindow& form, const char* name) {
    return MainWindowParts::component<QMenu>(form, QLatin1StringView(name));
}

// Brings the window to the state of `source`: the widget the user left the focus in, which the context
// menu is asked of.
QWidget* prepare(MainWindow& form, Source source) {
    if (source == Source::Notes) {
        if (!select(form, QStringLiteral("Moje wpisy"))) {
            return nullptr;
        }
        QPlainTextEdit* notes = notesEditor(form);
        notes->setFocus();
        if (!QTest::qWaitFor([&] { return notes->hasFocus(); })) {
            return nullptr;
        }
        // "koncie" selected with the keys, from the end backwards.
        QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(notes, Qt::Key_Left, Qt::ShiftModifier);
        }
        return notes->viewport();
    }
    if (!select(form, QStringLiteral("Moje wpisy/Konto"))) {
        return nullptr;
    }
    QTableWidget* grid = recordGrid(form);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 1)).center());
    if (!QTest::qWaitFor([&] { return grid->hasFocus() && grid->currentRow() == 1; })) {
        return nullptr;
    }
    if (source == Source::GridRow) {
        return grid->viewport();
    }
    QTest::keyClick(grid, Qt::Key_Return); // opens the cell editor with the whole value selected
    GridCellEditor* editor = form.Editor().CellEditor();
    if (!editor || !QTest::qWaitFor([&] { return editor->hasFocus(); })) {
        return nullptr;
    }
    // "an" of "jan": the end, then two characters back with Shift.
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
    return editor->viewport();
}

// The menu that shows after `open`, or null when none came up.
QMenu* shownPopup() {
    QMenu* shown = nullptr;
    const bool came = QTest::qWaitFor([&] {
        shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return shown != nullptr;
    });
    return came ? shown : nullptr;
}

// Takes `command` by `path`. For the menu bar, `menuName` is the menu holding it and `altKey` the letter
// that opens it from the keyboard. Returns a description of what went wrong, empty when the command was
// taken (or, for a greyed one, could not be).
QString take(MainWindow& form, QWidget* rightClicked, Path path, const char* command, const char* menuName,
             Qt::Key altKey) {
    QAction* target = action(form, command);
    switch (path) {
    case Path::ToolBar: {
        QWidget* button = commandBar(form)->widgetForAction(target);
        if (!button) {
            return QStringLiteral("no tool bar button");
        }
        QTest::mouseClick(button, Qt::LeftButton);
        return {};
    }
    case Path::ContextMenu: {
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, rightClicked->mapToGlobal(at));
        QApplication::sendEvent(rightClicked, &event);
        QMenu* menu = shownPopup();
        if (!menu) {
            return QStringLiteral("no context menu");
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(target).center());
        return {};
    }
    case Path::MouseMenu: {
        QMenuBar* bar = form.menuBar();
        QMenu* menu = menuBarMenu(form, menuName);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        if (shownPopup() != menu) {
            return QStringLiteral("the menu did not open");
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(target).center());
        return {};
    }
    case Path::KeyboardMenu: {
        QTest::keyClick(QApplication::focusWidget(), altKey, Qt::AltModifier);
        QMenu* menu = menuBarMenu(form, menuName);
        if (shownPopup() != menu) {
            return QStringLiteral("the menu did not open");
        }
        // Down to the command, as the user does; a greyed one is never reached.
        for (int i = 0; i < menu->actions().size() && menu->activeAction() != target; ++i) {
            QTest::keyClick(menu, Qt::Key_Down);
        }
        if (menu->activeAction() != target) {
            QTest::keyClick(menu, Qt::Key_Escape);
            QTest::keyClick(form.menuBar(), Qt::Key_Escape);
            return {};
        }
        QTest::keyClick(menu, Qt::Key_Return);
        return {};
    }
    }
    return QStringLiteral("unknown path");
}

const QList<std::pair<Path, const char*>>& allPaths() {
    static const QList<std::pair<Path, const char*>> paths{{Path::ToolBar, "tool bar"},
                                                           {Path::ContextMenu, "context menu"},
                                                           {Path::MouseMenu, "menu bar, mouse"},
                                                           {Path::KeyboardMenu, "menu bar, keyboard"}};
    return paths;
}

} // namespace

Q_DECLARE_METATYPE(Path)
Q_DECLARE_METATYPE(Source)

class TestKeyboardPaths : public QObject {
    Q_OBJECT

private slots:
    // The Minibox shows the same text however it is opened. From the keyboard (Alt+D, Enter) the menu
    // bar takes the focus, which must not end the cell's editing first and show the whole value.
    void miniboxTakesTheSameText_data() {
        QTest::addColumn<Path>("path");
        QTest::addColumn<Source>("source");
        QTest::addColumn<QString>("shown");
        const QList<std::tuple<Source, const char*, QString>> sources{
            {Source::Notes, "notes selection", QStringLiteral("koncie")},
            {Source::Cell, "cell, part selected", QStringLiteral("an")},
            {Source::GridRow, "grid row", QStringLiteral("jan")}};
        for (const auto& [path, pathName] : allPaths()) {
            for (const auto& [source, sourceName, expected] : sources) {
                QTest::addRow("%s, %s", pathName, sourceName) << path << source << expected;
            }
        }
    }
    void miniboxTakesTheSameText() {
        QFETCH(Path, path);
        QFETCH(Source, source);
        QFETCH(QString, shown);
        LoadedWindow w;
        w.form.State().Options.minimizeToTray = false;
        QVERIFY(w.Show());
        QVERIFY(w.Load(kNotebook));
        QWidget* rightClicked = prepare(w.form, source);
        QVERIFY(rightClicked);
        // The command state follows the cell editor's selection on its timer.
        QTRY_VERIFY(action(w.form, "miniboxAction")->isEnabled());

        ModalWatch watch;
        const QString failure = take(w.form, rightClicked, path, "miniboxAction", "toolsMenu", Qt::Key_D);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QTRY_COMPARE(watch.miniboxTexts, QStringList{shown});
        QCOMPARE(watch.otherDialogs, QStringList());
    }

    // Kopiuj and Wytnij act on the part of the value selected in the open cell editor however they are
    // taken, and leave the editor open for the next key. From the keyboard (Alt+E) the menu bar holds the
    // focus while the menu is open: the commands must not show greyed nor the editor close.
    void clipboardCommandsOnTheCellEditor_data() {
        QTest::addColumn<Path>("path");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("valueAfter");
        for (const auto& [path, name] : allPaths()) {
            QTest::addRow("Kopiuj: %s", name)
                << path << QStringLiteral("copyAction") << QStringLiteral("jan");
            QTest::addRow("Wytnij: %s", name) << path << QStringLiteral("cutAction") << QStringLiteral("j");
        }
    }
    void clipboardCommandsOnTheCellEditor() {
        QFETCH(Path, path);
        QFETCH(QString, command);
        QFETCH(QString, valueAfter);
        QApplication::clipboard()->setText(QStringLiteral("wartownik"));
        LoadedWindow w;
        QVERIFY(w.Show());
        QVERIFY(w.Load(kNotebook));
        QWidget* rightClicked = prepare(w.form, Source::Cell);
        QVERIFY(rightClicked);
        GridCellEditor* editor = w.form.Editor().CellEditor();
        QVERIFY(editor);
        QTRY_VERIFY(action(w.form, qPrintable(command))->isEnabled());

        ModalWatch watch;
        const QByteArray name = command.toLatin1();
        const QString failure = take(w.form, rightClicked, path, name.constData(), "editMenu", Qt::Key_E);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("an"));
        QCOMPARE(watch.otherDialogs, QStringList());
        // The same editor still open, with the focus back in it, holding what the command left.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
        QCOMPARE(w.form.Editor().CellEditor(), editor);
        QCOMPARE(editor->Lines(), valueAfter);
    }

    // While a menu opened from the keyboard holds the focus in the menu bar the cell stays in editing;
    // when the focus leaves the bar for anything but the editor, the edit ends and reaches its cell.
    void cellEditorAfterTheMenuBar_data() {
        QTest::addColumn<bool>("clickSearchBox");
        QTest::addColumn<bool>("stillEditing");
        QTest::newRow("Escape twice: back in the editor") << false << true;
        QTest::newRow("a click in the search box") << true << false;
    }
    void cellEditorAfterTheMenuBar() {
        QFETCH(bool, clickSearchBox);
        QFETCH(bool, stillEditing);
        LoadedWindow w;
        QVERIFY(w.Show());
        QVERIFY(w.Load(kNotebook));
        QVERIFY(prepare(w.form, Source::Cell));
        GridCellEditor* editor = w.form.Editor().CellEditor();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("ewa")); // in place of "an"

        QTest::keyClick(editor, Qt::Key_E, Qt::AltModifier);
        QMenu* menu = menuBarMenu(w.form, "editMenu");
        QCOMPARE(shownPopup(), menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.form.menuBar()));
        QCOMPARE(w.form.Editor().CellEditor(), editor);
        if (clickSearchBox) {
            QTest::mouseClick(searchBox(w.form), Qt::LeftButton);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(searchBox(w.form)));
        } else {
            QTest::keyClick(w.form.menuBar(), Qt::Key_Escape);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
        }
        QCOMPARE(w.form.Editor().CellEditing(), stillEditing);
        if (!stillEditing) {
            QCOMPARE(recordGrid(w.form)->item(1, 1)->text(), QStringLiteral("jewa"));
        } else {
            QCOMPARE(editor->Lines(), QStringLiteral("jewa"));
        }
    }

    // F2 edits the current cell while the grid has the focus, and keeps an open cell editor editing; in
    // the tree and the notes it stays the window's "Zmień nazwę", which edits the tree item's caption.
    void f2InTheGridEditsElsewhereRenames_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("cellEditing");
        QTest::addColumn<bool>("renaming");
        QTest::newRow("grid") << QStringLiteral("grid") << true << false;
        QTest::newRow("open cell editor") << QStringLiteral("cell") << true << false;
        QTest::newRow("tree") << QStringLiteral("tree") << false << true;
        QTest::newRow("notes") << QStringLiteral("notes") << false << true;
    }
    void f2InTheGridEditsElsewhereRenames() {
        QFETCH(QString, where);
        QFETCH(bool, cellEditing);
        QFETCH(bool, renaming);
        LoadedWindow w;
        QVERIFY(w.Show());
        QVERIFY(w.Load(kNotebook));
        QTreeView* tree = notebookTree(w.form);
        GridCellEditor* editorBefore = nullptr;
        if (where == QLatin1StringView("notes")) {
            QVERIFY(prepare(w.form, Source::Notes));
        } else if (where == QLatin1StringView("cell")) {
            QVERIFY(prepare(w.form, Source::Cell));
            editorBefore = w.form.Editor().CellEditor();
        } else {
            QVERIFY(prepare(w.form, Source::GridRow));
            if (where == QLatin1StringView("tree")) {
                tree->setFocus();
                QTRY_VERIFY(tree->hasFocus());
            }
        }
        QTRY_VERIFY(action(w.form, "renameAction")->isEnabled()); // F2 would rename, were it not kept

        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_F2);
        QCOMPARE(w.form.Editor().CellEditing(), cellEditing);
        // The tree's caption editor is the widget with the focus while an item is renamed.
        const auto* captionEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QCOMPARE(captionEditor && tree->isAncestorOf(captionEditor), renaming);
        if (cellEditing) {
            GridCellEditor* editor = w.form.Editor().CellEditor();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
            QCOMPARE(recordGrid(w.form)->currentRow(), 1);
            QCOMPARE(editor->Lines(), QStringLiteral("jan"));
            if (editorBefore) {
                QCOMPARE(editor, editorBefore); // the same edit goes on, its selection kept
                QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("an"));
            }
        }
    }

    // "Pokaż" is reached with Tab right after the password field, in both forms of the dialog, and
    // Space there shows the password.
    void showPasswordReachedByTab_data() {
        QTest::addColumn<bool>("newPassword");
        QTest::addColumn<QStringList>("tabOrder");
        QTest::newRow("asking the password")
            << false
            << QStringList{"passwordEdit", "showPasswordBox", "okButton", "cancelButton", "passwordEdit"};
        QTest::newRow("a new password")
            << true << QStringList{"passwordEdit", "showPasswordBox", "repeatEdit",
                                   "okButton",     "cancelButton",    "passwordEdit"};
    }
    void showPasswordReachedByTab() {
        QFETCH(bool, newPassword);
        QFETCH(QStringList, tabOrder);
        PasswordDialog dialog(nullptr);
        QStringList visited;
        bool shownBySpace = false;
        onNextActiveDialog<PasswordDialog>([&](PasswordDialog* shown) {
            QTest::keyClicks(shown->passwordEdit, QStringLiteral("tajne"));
            for (int i = 0; i < tabOrder.size(); ++i) {
                QWidget* focus = QApplication::focusWidget();
                visited << (focus ? focus->objectName() : QStringLiteral("(none)"));
                if (focus == shown->showPasswordBox) {
                    QTest::keyClick(focus, Qt::Key_Space);
                    shownBySpace = shown->showPasswordBox->isChecked() &&
                                   shown->passwordEdit->echoMode() == QLineEdit::Normal;
                }
                if (focus) {
                    QTest::keyClick(focus, Qt::Key_Tab);
                }
            }
        });
        if (newPassword) {
            dialog.AskNewPassword(QStringLiteral("/tmp/notatnik.vlm"), QString());
        } else {
            dialog.AskPassword(QStringLiteral("/tmp/notatnik.vlm"), QString());
        }
        QCOMPARE(visited, tabOrder);
        QVERIFY(shownBySpace);
    }

    // Esc closes the about window, as a click elsewhere or its close circle does.
    void escapeClosesTheAboutWindow() {
        AboutWindow about(nullptr);
        about.onAboutTriggered();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QTest::keyClick(&about, Qt::Key_A); // other keys leave it
        QVERIFY(about.isVisible());
        QTest::keyClick(&about, Qt::Key_Escape);
        QTRY_VERIFY(!about.isVisible());
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestKeyboardPaths)
#include "tst_keyboardpaths.moc"
