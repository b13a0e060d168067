// The record grid and the notes editor through the real main window: loading and writing records, the
// line-break rules, row heights, the row commands, commits on focus loss and selection change, Ctrl+Tab,
// undo and the clipboard commands.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "ModalDialogs.h"
#include "NotebookTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "core/notebook/RecordContent.h"
#include "gui/dialogs/WidgetPrompts.h"
#include "gui/editor/RecordEditor.h"
#include "gui/editor/RecordGridDelegate.h"

using namespace NotebookTestSupport;

namespace {

// Notebook fixture used by most tests: a root with notes, a folder "Banki" with notes of its own,
// and six records selected by path "Moje wpisy/Banki/<name>". They cover two rows, three rows with
// distinct heights, a single row, a value holding a line feed, a record mixing a text child, a
// non-numeric Height, a foreign element and a nameless Row, and an empty record.
const QString kNotebook = QStringLiteral(
    "<Root Name=\"Moje wpisy\">Notatki"
    "<Dir Name=\"Banki\">Stare notatki"
    "<Key Name=\"Konto\"><Row Name=\"Nazwa\" Height=\"30\">Bank</Row><Row Name=\"Login / hasło\" "
    "Height=\"45\">jan</Row></Key>"
    "<Key Name=\"Trzy\"><Row Name=\"A\" Height=\"30\">a</Row><Row Name=\"B\" Height=\"60\">b</Row>"
    "<Row Name=\"C\" Height=\"90\">c</Row></Key>"
    "<Key Name=\"Jeden\"><Row Name=\"Tylko\">t</Row></Key>"
    "<Key Name=\"Linie\"><Row Name=\"Opis\">a\nb</Row><Row Name=\"Inne\">i</Row></Key>"
    "<Key Name=\"Dziwny\">tekst<Row Name=\"X\" Height=\"abc\">v</Row><Inny/><Row>w</Row></Key>"
    "<Key Name=\"Pusty\"/>"
    "</Dir></Root>");

// Flattens a record's children into comparable strings: a non-element child gives "#text", an
// element gives name[attr=value,...] followed by its text, with attributes in document order. For
// example <Row Name="A" Height="30">a</Row> gives "Row[Name=A,Height=30]a", so comparisons also
// check that Name comes before Height.
QStringList rowsOf(pugi::xml_node record) {
    QStringList rows;
    // All children are walked, not only elements, so stray text nodes left in a record show up in
    // the result.
    for (pugi::xml_node row = record.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element) {
            rows << QStringLiteral("#text");
            continue;
        }
        QStringList attributes;
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            attributes << QString::fromUtf8(a.name()) + u'=' + QString::fromUtf8(a.value());
        }
        rows << QString::fromUtf8(row.name()) + u'[' + attributes.join(u',') + u']' +
                    NotebookDocument::ElementText(row);
    }
    return rows;
}

// One string per grid row as "name|value|height". A missing item reads as empty, so an empty row
// at the default height gives "||30".
QStringList gridRows(const QTableWidget* grid) {
    QStringList rows;
    for (int i = 0; i < grid->rowCount(); ++i) {
        // Guards against a null item, which a row can have when nothing was set in that cell.
        const auto text = [&](int c) { return grid->item(i, c) ? grid->item(i, c)->text() : QString(); };
        // The two strings fill %1 and %2, then the int fills %3, e.g. "Nazwa|Bank|30".
        rows << QStringLiteral("%1|%2|%3").arg(text(0), text(1)).arg(grid->rowHeight(i));
    }
    return rows;
}

// The cell (row, 1) made current by a click, and its editing begun with Enter.
QWidget* editValue(MainWindow& form, int row) {
    // Uses the grid found in the window rather than a stored pointer, so each call sees the
    // current grid.
    QTableWidget* grid = recordGrid(form);
    // Clicking the centre of the value cell makes it current before Return asks the grid to begin
    // editing it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, 1)).center());
    QTest::keyClick(grid, Qt::Key_Return);
    // Can be null when editing did not start, which is why every caller checks the result with
    // QVERIFY.
    return form.Editor().CellEditor();
}

// The window shown with the notebook above loaded and the item at `path` selected; false when any of
// the three fails.
bool showAt(LoadedWindow& w, const QString& path) {
    // Short-circuits: the notebook is not loaded if showing fails, and nothing is selected if
    // loading fails.
    return w.Show() && w.Load(kNotebook) && select(w.form, path);
}

// The grid given the focus, waiting until the command state lets `command` run.
bool focusGridFor(MainWindow& form, const char* command) {
    // The command state follows the focus only after the focus change is processed, so the enabled
    // state is polled rather than read at once.
    recordGrid(form)->setFocus();
    // qWaitFor returns false on timeout, which lets the caller fail with QVERIFY instead of
    // hanging.
    return QTest::qWaitFor([&] { return action(form, command)->isEnabled(); });
}

// A point on the bottom pixel line of a row, at x 40 inside the 100-pixel name column, where a
// drag resizes the row.
QPoint rowLine(const QTableWidget* grid, int row) {
    // For row 0 at height 30 this gives y 29, the last pixel inside the row.
    return {40, grid->rowViewportPosition(row) + grid->rowHeight(row) - 1};
}

} // namespace

// Each slot builds its own LoadedWindow, so no state carries over from one test to the next.
class TestRecordEditor : public QObject {
    Q_OBJECT

private slots:
    // The whole cell-edit cycle: show, edit, commit on save, commit on Return, and the record
    // written back.
    void recordShownAndEditedValueWrittenBack() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        // Selecting a record switches the editor area to the grid.
        QCOMPARE(editorArea(w.form)->currentWidget(), recordGrid(w.form));
        QCOMPARE(gridRows(recordGrid(w.form)), QStringList({"Nazwa|Bank|30", "Login / hasło|jan|45"}));
        // After loading, the current cell is the first row's value, not its name.
        QCOMPARE(recordGrid(w.form)->currentRow(), 0);
        QCOMPARE(recordGrid(w.form)->currentColumn(), 1);

        // Edits the second row, "Login / hasło", whose value is "jan".
        QWidget* editor = editValue(w.form, 1);
        QVERIFY(editor);
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        // The edit timer runs only while a cell is being edited and stops when the edit ends, as
        // checked further down.
        QVERIFY(w.form.Editor().cellEditTimer->isActive());
        QTest::keyClicks(editor, QStringLiteral("ewa")); // the whole old value was selected
        // The notebook is marked as modified as soon as a key is typed, before anything reaches
        // the document.
        QVERIFY(w.form.Session().Modified());
        // Status panel 0 shows "*" for an unsaved notebook.
        QCOMPARE(statusPanel(w.form, 0)->text(), QStringLiteral("*"));
        // Typed, not yet written.
        const pugi::xml_node record = w.form.Session().CurrentNode;
        // The document still holds the old value while the cell editor has the new one.
        QCOMPARE(NotebookDocument::ElementText(record.last_child()), QStringLiteral("jan"));
        // Saving commits what the open cell editor holds, and leaves it open.
        w.form.Editor().CommitRecordEditor();
        QCOMPARE(NotebookDocument::ElementText(record.last_child()), QStringLiteral("ewa"));
        QVERIFY(w.form.Editor().CellEditing());
        // Typing continues in the same editor after the commit, since it stayed open.
        QTest::keyClicks(editor, QStringLiteral("!"));
        // A plain Return ends the edit and writes the record.
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!w.form.Editor().CellEditing());
        QVERIFY(!w.form.Editor().cellEditTimer->isActive());
        // Every row is written back with its Name and Height attributes, not only the edited
        // value.
        QCOMPARE(rowsOf(record),
                 QStringList({"Row[Name=Nazwa,Height=30]Bank", "Row[Name=Login / hasło,Height=45]ewa!"}));
        // Once written, the grid no longer holds changes the record lacks.
        QVERIFY(!w.form.Editor().GridModified());
    }

    // A huge caption, row name or value is shown cut to what a screen can hold, and stays whole in the
    // document and for editing.
    void hugeTextsShownCutKeptWhole() {
        LoadedWindow w;
        QVERIFY(w.Show());
        QString huge;
        // The text is built to at least three times the display limit and mixes accented letters
        // with a surrogate-pair emoji, so the cut point can fall inside a pair.
        while (huge.size() < 3 * RecordContent::ShownTextLimit) {
            huge += QStringLiteral("Zażółć \U0001F600 gęślą ");
        }
        // The same huge text is used for the record's caption, its row name and its value.
        const QString xml =
            QStringLiteral("<Root Name=\"Moje wpisy\"><Key Name=\"%1\"><Row Name=\"%1\">%1</Row>"
                           "</Key></Root>")
                .arg(huge);
        QVERIFY(w.Load(xml));
        NotebookTreeModel* model = w.form.Tree().Model();
        // The record is the root's first child, since this notebook has no folder.
        const pugi::xml_node record = w.form.document().RootElement().first_child();
        const QModelIndex item = model->IndexOfElement(record);
        // The edit role returns the caption whole; only the display role is cut.
        QCOMPARE(item.data(Qt::EditRole).toString(), huge);
        const QString shown = item.data(Qt::DisplayRole).toString();
        // At most the limit plus one character, the ellipsis U+2026 that closes the cut text.
        QVERIFY(shown.size() <= RecordContent::ShownTextLimit + 1);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // The shown text without its ellipsis is an exact prefix of the full caption.
        QVERIFY(huge.startsWith(shown.chopped(1)));
        QVERIFY(!shown.at(shown.size() - 2).isHighSurrogate()); // no pair cut in two

        w.form.Tree().SelectItem(item);
        QCOMPARE(editorArea(w.form)->currentWidget(), recordGrid(w.form));
        // Cells are cut by the delegate's displayText, so the item texts themselves stay whole.
        auto* delegate = qobject_cast<RecordGridDelegate*>(recordGrid(w.form)->itemDelegate());
        QVERIFY(delegate);
        // Column 0 holds the row name and column 1 the value; both are checked the same way.
        for (int column = 0; column < 2; ++column) {
            const QString cell =
                delegate->displayText(recordGrid(w.form)->item(0, column)->text(), QLocale());
            QVERIFY(cell.size() <= RecordContent::ShownTextLimit + 1);
            QVERIFY(huge.startsWith(cell.chopped(1)));
        }
        // Editing the value loads the full text into the cell editor, not the cut display text.
        QWidget* editor = editValue(w.form, 0);
        QVERIFY(editor);
        QCOMPARE(qobject_cast<QPlainTextEdit*>(editor)->toPlainText(), huge);
        // Showing the record cut nothing in the document: caption and value are still whole.
        QCOMPARE(NotebookDocument::AttributeText(record, "Name"), huge);
        QCOMPARE(NotebookDocument::ElementText(record.first_child()), huge);
    }

    void unusualChildrenAndAttributes() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Pusty")));
        // A record with no rows still shows one empty row at the default height 30.
        QCOMPARE(gridRows(recordGrid(w.form)), QStringList({"||30"}));
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki/Dziwny")));
        // A text child and a foreign element take empty rows; a bad Height reads 30, a missing Name as empty.
        QCOMPARE(gridRows(recordGrid(w.form)), QStringList({"||30", "X|v|30", "||30", "|w|30"}));
        // Row 1 is the "X" row; the text child took row 0.
        QWidget* editor = editValue(w.form, 1);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("nowe"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The write-back rewrites every child as a Row element. The text child and the foreign
        // element become empty rows, the missing Name is written as empty, and the bad Height is
        // written as 30.
        QCOMPARE(rowsOf(w.form.Session().CurrentNode),
                 QStringList({"Row[Name=,Height=30]", "Row[Name=X,Height=30]nowe", "Row[Name=,Height=30]",
                              "Row[Name=,Height=30]w"}));
    }

    void lineBreaksRoundTrip() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Linie")));
        const pugi::xml_node record = w.form.Session().CurrentNode;
        // The document holds a bare LF from the fixture, while the grid shows the value with CR
        // LF.
        QCOMPARE(NotebookDocument::ElementText(record.first_child()), QStringLiteral("a\nb"));
        QCOMPARE(recordGrid(w.form)->item(0, 1)->text(), QStringLiteral("a\r\nb"));

        QWidget* editor = editValue(w.form, 0);
        QVERIFY(editor);
        // In the cell editor the two lines are two blocks.
        QCOMPARE(static_cast<QPlainTextEdit*>(editor)->blockCount(), 2);
        // Escape cancels this edit without writing.
        QTest::keyClick(editor, Qt::Key_Escape);
        // Another row's edit writes the whole record back, this value with CR LF.
        editor = editValue(w.form, 1);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("x"));
        // Shift+Return inserts a line break instead of ending the edit.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(editor, QStringLiteral("y"));
        // A plain Return commits the two-line value.
        QTest::keyClick(editor, Qt::Key_Return);
        // The untouched first row is written too, its LF now stored as CR LF.
        QCOMPARE(NotebookDocument::ElementText(record.first_child()), QStringLiteral("a\r\nb"));
        QCOMPARE(NotebookDocument::ElementText(record.last_child()), QStringLiteral("x\r\ny"));

        // Leaving the record and coming back reloads the grid from the document.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki/Konto")));
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki/Linie")));
        QCOMPARE(recordGrid(w.form)->item(0, 1)->text(), QStringLiteral("a\r\nb"));
        QCOMPARE(recordGrid(w.form)->item(1, 1)->text(), QStringLiteral("x\r\ny"));
        editor = editValue(w.form, 0);
        QVERIFY(editor);
        QCOMPARE(static_cast<QPlainTextEdit*>(editor)->blockCount(), 2);
        // The editor holds LF line breaks, while the grid item keeps CR LF.
        QCOMPARE(static_cast<QPlainTextEdit*>(editor)->toPlainText(), QStringLiteral("a\nb"));
    }

    void rowResize_data() {
        QTest::addColumn<int>("dragTo");
        QTest::addColumn<int>("height");
        // dragTo is the row height the drag aims for; height is the height expected after it.
        QTest::newRow("below the default snaps back to 30") << 12 << 30;
        QTest::newRow("60 is kept") << 60 << 60;
    }

    void rowResize() {
        QFETCH(int, dragTo);
        QFETCH(int, height);
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        QTableWidget* grid = recordGrid(w.form);
        const QPoint from = rowLine(grid, 0);
        // Row 0 starts at 30, so the drag moves the edge by dragTo - 30 pixels: up 18 for 12, down
        // 30 for 60.
        mouseDrag(grid->viewport(), from, QPoint(from.x(), from.y() + dragTo - 30));
        QCOMPARE(grid->rowHeight(0), height);
        // A row resize counts as an edit of the notebook.
        QVERIFY(w.form.Session().Modified());
        QCOMPARE(statusPanel(w.form, 0)->text(), QStringLiteral("*"));
        const pugi::xml_node record = w.form.Session().CurrentNode;
        // The new height is not yet in the document while the record stays selected.
        QCOMPARE(NotebookDocument::AttributeText(record.first_child(), "Height"), QStringLiteral("30"));
        // Selecting another item, here the folder, writes the record back.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki")));
        QCOMPARE(NotebookDocument::AttributeText(record.first_child(), "Height"), QString::number(height));
        // The second row keeps its own height of 45.
        QCOMPARE(NotebookDocument::AttributeText(record.last_child(), "Height"), QStringLiteral("45"));
    }

    void nameColumnResizesAndValuesStretch() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        QTableWidget* grid = recordGrid(w.form);
        // The name column starts 100 pixels wide.
        QCOMPARE(grid->columnWidth(0), 100);
        // The value column stretches to fill the rest of the viewport; QTRY waits for the layout
        // to settle.
        QTRY_COMPARE(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
        // x 100 is the boundary between the two columns, so this drag widens the name column by
        // 50.
        mouseDrag(grid->viewport(), QPoint(100, 10), QPoint(150, 10));
        QCOMPARE(grid->columnWidth(0), 150);
        QTRY_COMPARE(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
        // Column widths belong to the view and do not mark the notebook as modified.
        QVERIFY(!w.form.Session().Modified());
    }

    void deletingTheFirstOfThreeRows() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Trzy")));
        // Waits until delete is enabled, which needs the grid focused and, as checked elsewhere,
        // more than one row.
        QVERIFY(focusGridFor(w.form, "deleteRowAction"));
        const pugi::xml_node record = w.form.Session().CurrentNode;

        // The scripted prompts answer the next question with No.
        w.prompts.answers.enqueue(Prompts::Answer::No);
        action(w.form, "deleteRowAction")->trigger();
        // The question names the current row, the first one.
        QCOMPARE(w.prompts.questions, QStringList({"Na pewno usunąć wiersz 'A'?"}));
        QCOMPARE(w.prompts.questionCaptions, QStringList({"Usuń wiersz"}));
        QCOMPARE(gridRows(recordGrid(w.form)), QStringList({"A|a|30", "B|b|60", "C|c|90"}));
        // Answering No leaves the rows and the modified flag untouched.
        QVERIFY(!w.form.Session().Modified());

        // The second trigger is answered with Yes.
        w.prompts.answers.enqueue(Prompts::Answer::Yes);
        action(w.form, "deleteRowAction")->trigger();
        // Texts moved up, heights stayed with their positions: the last height went.
        QCOMPARE(gridRows(recordGrid(w.form)), QStringList({"B|b|30", "C|c|60"}));
        // The record is written at once: B now has height 30 and C height 60, and the height 90 is
        // gone.
        QCOMPARE(rowsOf(record), QStringList({"Row[Name=B,Height=30]b", "Row[Name=C,Height=60]c"}));
        QVERIFY(w.form.Session().Modified());
    }

    void rowCommandsFollowFocusAndRowCount() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Jeden")));
        // With the tree focused, all three row commands are disabled.
        notebookTree(w.form)->setFocus();
        QTRY_VERIFY(notebookTree(w.form)->hasFocus());
        QVERIFY(!action(w.form, "addRowAction")->isEnabled());
        QVERIFY(!action(w.form, "renameRowAction")->isEnabled());
        QVERIFY(!action(w.form, "deleteRowAction")->isEnabled());
        // Focusing the grid enables add and rename; delete stays disabled because this record has
        // one row.
        recordGrid(w.form)->setFocus();
        QTRY_VERIFY(recordGrid(w.form)->hasFocus());
        QVERIFY(action(w.form, "addRowAction")->isEnabled());
        QVERIFY(action(w.form, "renameRowAction")->isEnabled());
        QVERIFY(!action(w.form, "deleteRowAction")->isEnabled());
        // The grid focused and no cell edited: the Minibox may show the value; editing with no
        // selection in the cell editor takes that away (kept in step by the edit timer).
        QVERIFY(action(w.form, "miniboxAction")->isEnabled());
        QWidget* editor = editValue(w.form, 0);
        QVERIFY(editor);
        QTRY_VERIFY(action(w.form, "miniboxAction")->isEnabled()); // the value is selected
        // End drops the selection in the cell editor, and with it the Minibox command.
        QTest::keyClick(editor, Qt::Key_End);
        QTRY_VERIFY(!action(w.form, "miniboxAction")->isEnabled());
        // Escape ends the edit so the next call acts on the grid.
        QTest::keyClick(editor, Qt::Key_Escape);
        // On a single row the delete would only empty it.
        recordGrid(w.form)->DeleteGridRow(0);
        // The only row is emptied and keeps the default height.
        QCOMPARE(gridRows(recordGrid(w.form)), QStringList({"||30"}));
    }

    void addedRowIsWrittenBySelectionChange() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        const pugi::xml_node record = w.form.Session().CurrentNode;
        QVERIFY(focusGridFor(w.form, "addRowAction"));

        // An empty answer is queued for the name prompt.
        w.prompts.texts.enqueue(QString()); // cancelled
        action(w.form, "addRowAction")->trigger();
        // The cancelled prompt adds no row and leaves the notebook unmodified.
        QCOMPARE(recordGrid(w.form)->rowCount(), 2);
        QVERIFY(!w.form.Session().Modified());

        w.prompts.texts.enqueue(QStringLiteral("Konto nr"));
        action(w.form, "addRowAction")->trigger();
        // Both triggers asked for the name with the same caption and label, joined by "|".
        QCOMPARE(w.prompts.textPrompts, QStringList({"Nowy wiersz|Nazwa:", "Nowy wiersz|Nazwa:"}));
        QCOMPARE(recordGrid(w.form)->rowCount(), 3);
        // The new row is appended last, made current, and its value is put into editing with the
        // focus in the cell editor.
        QCOMPARE(recordGrid(w.form)->currentRow(), 2);
        QVERIFY(w.form.Editor().CellEditing());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.form.Editor().CellEditor()));
        // Adding a row already marks the notebook.
        QVERIFY(w.form.Session().Modified());
        // Types the new value into the cell editor that has the focus.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12345"));
        // The document still has two Row elements: the new row is not written yet.
        QCOMPARE(record.select_nodes("Row").size(), std::size_t(2));

        // Clicking another record in the tree commits the open edit and the new row to the old
        // record.
        clickItem(w.form, item(w.form, QStringLiteral("Moje wpisy/Banki/Trzy")));
        QCOMPARE(w.form.Session().CurrentNode, element(w.form, QStringLiteral("Moje wpisy/Banki/Trzy")));
        // The added row is written last with its name, the typed value and the default height 30.
        QCOMPARE(rowsOf(record),
                 QStringList({"Row[Name=Nazwa,Height=30]Bank", "Row[Name=Login / hasło,Height=45]jan",
                              "Row[Name=Konto nr,Height=30]12345"}));
    }

    void renamingARow() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        const pugi::xml_node record = w.form.Session().CurrentNode;
        QVERIFY(focusGridFor(w.form, "renameRowAction"));

        // A right click on a name picks the row the menu's commands act on.
        QTableWidget* grid = recordGrid(w.form);
        // A right click on the name cell of row 1 makes that row current and opens the grid's
        // context menu.
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {},
                          grid->visualRect(grid->model()->index(1, 0)).center());
        QCOMPARE(grid->currentRow(), 1);
        // The menu is closed again before the commands are triggered directly.
        recordGridMenu(w.form)->hide();

        w.prompts.texts.enqueue(QString("")); // an empty answer changes nothing
        action(w.form, "renameRowAction")->trigger();
        // The empty answer leaves the name and the modified flag as they were.
        QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("Login / hasło"));
        QVERIFY(!w.form.Session().Modified());

        w.prompts.texts.enqueue(QStringLiteral("Użytkownik"));
        action(w.form, "renameRowAction")->trigger();
        // The rename prompt shows its own caption with the same label.
        QCOMPARE(w.prompts.textPrompts.last(), QStringLiteral("Zmiana nazwy wiersza|Nazwa:"));
        // The rename is written to the record at once; the row keeps its height of 45.
        QCOMPARE(rowsOf(record),
                 QStringList({"Row[Name=Nazwa,Height=30]Bank", "Row[Name=Użytkownik,Height=45]jan"}));
        QVERIFY(w.form.Session().Modified());

        // Cancel answers with the default: the old name is written back and the notebook marked.
        w.form.Session().SetModified(false);
        // A null string stands for Cancel here, unlike the empty string queued above.
        w.prompts.texts.enqueue(QString());
        action(w.form, "renameRowAction")->trigger();
        // The name is unchanged after the cancel.
        QCOMPARE(NotebookDocument::AttributeText(record.last_child(), "Name"), QStringLiteral("Użytkownik"));
        QVERIFY(w.form.Session().Modified());
    }

    void notesCommittedWhenTheEditorLosesTheFocus() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki")));
        const pugi::xml_node folder = w.form.Session().CurrentNode;
        // A folder shows the notes editor instead of the grid.
        QCOMPARE(editorArea(w.form)->currentWidget(), notesEditor(w.form));
        QCOMPARE(notesEditor(w.form)->toPlainText(), QStringLiteral("Stare notatki"));
        // Loading notes does not count as a change to the editor or the notebook.
        QVERIFY(!notesEditor(w.form)->document()->isModified());
        QVERIFY(!w.form.Session().Modified());

        notesEditor(w.form)->setFocus();
        QTRY_VERIFY(notesEditor(w.form)->hasFocus());
        // While the notes editor has the focus its highlight colour is sky blue.
        QCOMPARE(notesEditor(w.form)->palette().color(QPalette::Active, QPalette::Highlight), kSkyBlue);
        // Ctrl+End moves to the end of the whole text before a new line is started.
        QTest::keyClick(notesEditor(w.form), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(notesEditor(w.form), Qt::Key_Return);
        // The non-breaking space is kept as typed, as the stored text below shows.
        typeText(notesEditor(w.form), QStringLiteral("nowa linia\u00a0z twardą spacją"));
        QVERIFY(w.form.Session().Modified());
        QCOMPARE(statusPanel(w.form, 0)->text(), QStringLiteral("*"));
        // Typing marks the notebook but leaves the folder's text unchanged until the editor loses
        // the focus.
        QCOMPARE(NotebookDocument::ElementText(folder), QStringLiteral("Stare notatki"));

        // Moving the focus to the tree commits the notes.
        notebookTree(w.form)->setFocus();
        QTRY_VERIFY(notebookTree(w.form)->hasFocus());
        // Every line is stored with CR LF, the last one included.
        QCOMPARE(NotebookDocument::ElementText(folder),
                 QStringLiteral("Stare notatki\r\nnowa linia\u00a0z twardą spacją\r\n"));
        // Without the focus the highlight turns silver.
        QCOMPARE(notesEditor(w.form)->palette().color(QPalette::Active, QPalette::Highlight), kSilver);
        // The commit keeps the same folder selected.
        QCOMPARE(w.form.Session().CurrentNode, folder);
        // Undo in the notes, with the focus elsewhere, marks the notebook and reaches the folder later.
        w.form.Session().SetModified(false);
        // Undo is still enabled after the focus moved to the tree.
        QVERIFY(action(w.form, "undoAction")->isEnabled());
        action(w.form, "undoAction")->trigger();
        QVERIFY(w.form.Session().Modified());
        // The typed line goes; the line break typed before it stays.
        QCOMPARE(notesEditor(w.form)->toPlainText(), QStringLiteral("Stare notatki\n"));
        // Selecting another item writes the undone notes to the folder.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy")));
        // Each of the two lines, the empty one too, ends in CR LF.
        QCOMPARE(NotebookDocument::ElementText(folder), QStringLiteral("Stare notatki\r\n\r\n"));
        // Sets the folder's text directly, ending with a line break, to check how it loads.
        NotebookDocument::SetElementText(folder, QStringLiteral("Stare notatki\r\nnowa linia\r\n"));
        // Loaded again, the notes show the same lines: the final line break adds no empty line.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki")));
        // Two lines give two blocks, not three.
        QCOMPARE(notesEditor(w.form)->blockCount(), 2);
        // Loading the text does not leave the editor marked as modified.
        QVERIFY(!notesEditor(w.form)->document()->isModified());
    }

    void ctrlTabLeavesTheNotes_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("leaves");
        // Only Ctrl+Tab moves the focus out; plain Tab and Ctrl+Shift+Tab keep it in the notes.
        QTest::newRow("Ctrl+Tab") << int(Qt::ControlModifier) << true;
        QTest::newRow("Tab") << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    }

    void ctrlTabLeavesTheNotes() {
        QFETCH(int, modifiers);
        QFETCH(bool, leaves);
        LoadedWindow w;
        // Only loaded, with nothing selected by path: the notes editor is focused as it is shown
        // after loading.
        QVERIFY(w.Show());
        QVERIFY(w.Load(kNotebook));
        notesEditor(w.form)->setFocus();
        QTRY_VERIFY(notesEditor(w.form)->hasFocus());
        QTest::keyClick(notesEditor(w.form), Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
        // The notes keep the focus exactly when the key is not meant to leave.
        QCOMPARE(notesEditor(w.form)->hasFocus(), !leaves);
        if (leaves) {
            QVERIFY(QApplication::focusWidget() != nullptr);
            // Leaving types no tab into the notes.
            QVERIFY(!notesEditor(w.form)->toPlainText().contains(u'\t'));
        }
        if (modifiers == Qt::NoModifier) {
            // A plain Tab is typed into the notes as a tab character.
            QVERIFY(notesEditor(w.form)->toPlainText().contains(u'\t'));
        }
    }

    void rowMoveAndGridUndoAreEdits() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Trzy")));
        const pugi::xml_node record = w.form.Session().CurrentNode;
        QTableWidget* grid = recordGrid(w.form);

        // The last row dragged by its name to the top takes its height along.
        const QPoint from(40, grid->rowViewportPosition(2) + 40);
        mouseDrag(grid->viewport(), from, QPoint(40, 10));
        // The moved row keeps its name, value and height of 90; the others shift down with theirs.
        QCOMPARE(gridRows(grid), QStringList({"C|c|90", "A|a|30", "B|b|60"}));
        // The moved row becomes current.
        QCOMPARE(grid->currentRow(), 0);
        QVERIFY(w.form.Session().Modified());
        // Leaving the record writes the new order to the document.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki")));
        QCOMPARE(rowsOf(record),
                 QStringList({"Row[Name=C,Height=90]c", "Row[Name=A,Height=30]a", "Row[Name=B,Height=60]b"}));

        // An undone value reaches the record too.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki/Trzy")));
        // Undo is disabled after the record is loaded again.
        QVERIFY(!action(w.form, "undoAction")->isEnabled());
        QWidget* editor = editValue(w.form, 1);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("zmiana"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The second Row is "A" after the move; its value is now the committed edit.
        QCOMPARE(NotebookDocument::ElementText(record.child("Row").next_sibling()), QStringLiteral("zmiana"));
        QVERIFY(action(w.form, "undoAction")->isEnabled());
        // The flag is cleared so that the check below shows whether the undo marks the notebook.
        w.form.Session().SetModified(false);
        notebookTree(w.form)->setFocus(); // undo serves the visible editor wherever the focus is
        QTRY_VERIFY(notebookTree(w.form)->hasFocus());
        action(w.form, "undoAction")->trigger();
        // Undo restores the cell's old value in the grid.
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("a"));
        QVERIFY(w.form.Session().Modified());
        // Only one step was recorded, so undo is disabled again.
        QVERIFY(!action(w.form, "undoAction")->isEnabled());
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki")));
        // The undone value reaches the document when the record is left.
        QCOMPARE(NotebookDocument::ElementText(record.child("Row").next_sibling()), QStringLiteral("a"));
    }

    void clipboardCommandsServeTheVisibleEditor() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki")));
        notesEditor(w.form)->setFocus();
        QTRY_VERIFY(notesEditor(w.form)->hasFocus());
        // Select all and copy act on the notes editor, which has the focus.
        action(w.form, "selectAllAction")->trigger();
        QVERIFY(action(w.form, "copyAction")->isEnabled());
        action(w.form, "copyAction")->trigger();
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        QVERIFY(copied);
        // The copy offers plain text only.
        QCOMPARE(copied->formats(), QStringList({"text/plain"}));
        QCOMPARE(copied->text(), QStringLiteral("Stare notatki"));

        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki/Konto")));
        QWidget* editor = editValue(w.form, 0);
        QVERIFY(editor);
        auto* cell = static_cast<QPlainTextEdit*>(editor);
        // End drops the cell editor's initial selection, so the next select all is seen to select
        // again.
        QTest::keyClick(editor, Qt::Key_End);
        action(w.form, "selectAllAction")->trigger();
        // Select all acts on the open cell editor, not on the grid.
        QCOMPARE(cell->textCursor().selectedText(), QStringLiteral("Bank"));
        // Cut becomes enabled once the command state catches up with the new selection.
        QTRY_VERIFY(action(w.form, "cutAction")->isEnabled());
        action(w.form, "cutAction")->trigger();
        // Cut empties the cell and puts its text on the clipboard.
        QCOMPARE(cell->toPlainText(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Bank"));
        QVERIFY(action(w.form, "pasteAction")->isEnabled());
        action(w.form, "pasteAction")->trigger();
        // Two pastes at the cursor give the text twice.
        action(w.form, "pasteAction")->trigger();
        // Return commits the pasted value to the record.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(NotebookDocument::ElementText(w.form.Session().CurrentNode.first_child()),
                 QStringLiteral("BankBank"));
    }

    // Characters a notebook cannot hold never stay in an editor: what is pasted, dropped or composed into
    // the notes, a cell, a row name or a caption shows exactly as it is saved.
    void controlCharactersNeverShow() {
        // The dirty text holds a form feed, an escape and the non-character U+FFFE between the
        // letters; the clean text is what remains when they are dropped.
        const QString dirty = QStringLiteral("a\u000cb\u001bc") + QChar(0xFFFE) + QStringLiteral("d");
        const QString clean = QStringLiteral("abcd");
        LoadedWindow w;
        QVERIFY(w.Show());
        QVERIFY(w.Load(kNotebook));

        // The notes: pasted over the whole text, then dropped and composed at its end.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki")));
        const pugi::xml_node folder = w.form.Session().CurrentNode;
        QPlainTextEdit* memo = notesEditor(w.form);
        memo->setFocus();
        QTRY_VERIFY(memo->hasFocus());
        // The clipboard holds the dirty text for every paste below.
        QApplication::clipboard()->setText(dirty);
        action(w.form, "selectAllAction")->trigger();
        // Paste needs the notes to have the focus and the clipboard to hold text.
        QVERIFY(action(w.form, "pasteAction")->isEnabled());
        // The paste replaces the whole selected text.
        action(w.form, "pasteAction")->trigger();
        QCOMPARE(memo->toPlainText(), clean);
        QMimeData dropped;
        dropped.setText(dirty);
        // The cursor moves to the end so the drop point lies after the existing text.
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        const QPoint end = memo->cursorRect().center();
        // The drag-enter event must be accepted, otherwise the drop that follows would be ignored.
        QDragEnterEvent enter(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        // The drop at the end of the text adds a second clean copy.
        QDropEvent drop(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo->viewport(), &drop);
        QCOMPARE(memo->toPlainText(), clean + clean);
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        // Text committed by an input method is filtered the same way.
        QInputMethodEvent composed;
        composed.setCommitString(dirty);
        QApplication::sendEvent(memo, &composed);
        QCOMPARE(memo->toPlainText(), clean + clean + clean);
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy")));
        // Leaving the folder stores the notes with a closing CR LF.
        QCOMPARE(NotebookDocument::ElementText(folder), clean + clean + clean + QStringLiteral("\r\n"));

        // A value pasted into a cell, and a row renamed.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki/Konto")));
        const pugi::xml_node record = w.form.Session().CurrentNode;
        // Edits the first row, whose value is "Bank".
        auto* cell = static_cast<QPlainTextEdit*>(editValue(w.form, 0));
        QVERIFY(cell);
        // Select all and paste replace the whole value with the dirty clipboard text.
        action(w.form, "selectAllAction")->trigger();
        action(w.form, "pasteAction")->trigger();
        QCOMPARE(cell->toPlainText(), clean);
        // Return commits; the grid item and the document then hold the same clean text.
        QTest::keyClick(cell, Qt::Key_Return);
        QCOMPARE(recordGrid(w.form)->item(0, 1)->text(), clean);
        QCOMPARE(NotebookDocument::ElementText(record.first_child()), clean);
        // After the edit, the grid needs the focus again for rename to be enabled.
        QVERIFY(focusGridFor(w.form, "renameRowAction"));
        // The new row name is given with the control characters in it.
        w.prompts.texts.enqueue(dirty);
        action(w.form, "renameRowAction")->trigger();
        // The rename keeps the first row current.
        QCOMPARE(recordGrid(w.form)->currentRow(), 0);
        QCOMPARE(recordGrid(w.form)->item(0, 0)->text(), clean);
        QCOMPARE(NotebookDocument::AttributeText(record.child("Row"), "Name"), clean);

        // A caption typed over with a paste.
        QTreeView* tree = notebookTree(w.form);
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        // Rename on the tree opens an inline line editor for the selected record's caption.
        action(w.form, "renameAction")->trigger();
        QLineEdit* captionEditor = nullptr;
        // Waits until the line editor exists and is visible; the assignment inside the condition
        // keeps the pointer for use below.
        QTRY_VERIFY((captionEditor = tree->findChild<QLineEdit*>()) && captionEditor->isVisible());
        captionEditor->selectAll();
        // Pastes the dirty clipboard text over the selected caption.
        captionEditor->paste();
        QTest::keyClick(captionEditor, Qt::Key_Return);
        // QTRY waits for the caption edit to reach the document.
        QTRY_COMPARE(NotebookDocument::AttributeText(record, "Name"), clean);
        // The tree item shows the same clean caption.
        QCOMPARE(tree->currentIndex().data().toString(), clean);
    }

    // A file copied in a file manager pastes into the notes as its path, not as a file:// address.
    void copiedFilePastesAsItsPath() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki")));
        notesEditor(w.form)->setFocus();
        QTRY_VERIFY(notesEditor(w.form)->hasFocus());
        // QClipboard::setMimeData takes ownership of this object, which is why it is created with
        // new and not deleted here.
        auto* copied = new QMimeData;
        // Only a URL list is set, with no plain text, so any text can come only from converting
        // the URL.
        copied->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/konta ąę.vlm"))});
        QApplication::clipboard()->setMimeData(copied);
        action(w.form, "selectAllAction")->trigger();
        QVERIFY(action(w.form, "pasteAction")->isEnabled());
        action(w.form, "pasteAction")->trigger();
        // The paste gives the local path, with its spaces and accented letters as they are.
        QCOMPARE(notesEditor(w.form)->toPlainText(), QStringLiteral("/tmp/konta ąę.vlm"));
    }

    void gridSelectionColours() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        // First and last stops of the highlight brush's gradient; an empty list when the brush has
        // no gradient.
        const auto stops = [&] {
            const QGradient* g =
                recordGrid(w.form)->palette().brush(QPalette::Active, QPalette::Highlight).gradient();
            return g ? QList<QColor>{g->stops().first().second, g->stops().last().second} : QList<QColor>{};
        };
        // Without the focus the grid highlight runs from light grey to silver.
        QCOMPARE(stops(), QList<QColor>({QColor(234, 234, 234), kSilver}));
        recordGrid(w.form)->setFocus();
        QTRY_VERIFY(recordGrid(w.form)->hasFocus());
        // With the focus it runs from pale blue to sky blue.
        QCOMPARE(stops(), QList<QColor>({QColor(220, 234, 250), kSkyBlue}));
        // The cell editor is part of the grid.
        QVERIFY(editValue(w.form, 0));
        // Editing a cell keeps the focused colours, even though the focus is now in the cell
        // editor.
        QCOMPARE(stops(), QList<QColor>({QColor(220, 234, 250), kSkyBlue}));
        notebookTree(w.form)->setFocus();
        QTRY_VERIFY(notebookTree(w.form)->hasFocus());
        // The focus on the tree brings back the unfocused colours.
        QCOMPARE(stops(), QList<QColor>({QColor(234, 234, 234), kSilver}));
    }

    void newRowNameInTheRealInputBox() {
        // Real dialogs take the place of the scripted prompts used elsewhere.
        WidgetPrompts prompts;
        LoadedWindow w(prompts);
        // The window is set as the owner of the dialogs.
        prompts.setOwner(&w.form);
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        QVERIFY(focusGridFor(w.form, "addRowAction"));
        QString caption;
        // The handler is registered before the trigger, since the trigger blocks in the modal
        // dialog. It records the title and label, enters "PIN" and accepts.
        onNextModal<QInputDialog>([&caption](QInputDialog* box) {
            caption = box->windowTitle() + u'|' + box->labelText();
            box->setTextValue(QStringLiteral("PIN"));
            box->accept();
        });
        action(w.form, "addRowAction")->trigger();
        // The real input box uses the same caption and label as the scripted prompt.
        QCOMPARE(caption, QStringLiteral("Nowy wiersz|Nazwa:"));
        QCOMPARE(recordGrid(w.form)->rowCount(), 3);
        QCOMPARE(recordGrid(w.form)->item(2, 0)->text(), QStringLiteral("PIN"));
        // As with scripted prompts, the new row's value goes into editing right away.
        QVERIFY(w.form.Editor().CellEditing());
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestRecordEditor)

#include "tst_recordeditor.moc"
