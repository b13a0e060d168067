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
#include "RecordContent.h"
#include "RecordEditor.h"
#include "RecordGridDelegate.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "WidgetPrompts.h"

using namespace NotebookTestSupport;

namespace {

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

QStringList rowsOf(pugi::xml_node record) {
    QStringList rows;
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

QStringList gridRows(const QTableWidget* grid) {
    QStringList rows;
    for (int i = 0; i < grid->rowCount(); ++i) {
        const auto text = [&](int c) { return grid->item(i, c) ? grid->item(i, c)->text() : QString(); };
        rows << QStringLiteral("%1|%2|%3").arg(text(0), text(1)).arg(grid->rowHeight(i));
    }
    return rows;
}

// The cell (row, 1) made current by a click, and its editing begun with Enter.
QWidget* editValue(TForm_1VLM& form, int row) {
    QTableWidget* grid = SG1(form);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, 1)).center());
    QTest::keyClick(grid, Qt::Key_Return);
    return form.Editor().CellEditor();
}

// The window shown with the notebook above loaded and the item at `path` selected; false when any of
// the three fails.
bool showAt(LoadedWindow& w, const QString& path) {
    return w.Show() && w.Load(kNotebook) && select(w.form, path);
}

// The grid given the focus, waiting until the command state lets `command` run.
bool focusGridFor(TForm_1VLM& form, const char* command) {
    SG1(form)->setFocus();
    return QTest::qWaitFor([&] { return action(form, command)->isEnabled(); });
}

QPoint rowLine(const QTableWidget* grid, int row) {
    return {40, grid->rowViewportPosition(row) + grid->rowHeight(row) - 1};
}

} // namespace

class TestRecordEditor : public QObject {
    Q_OBJECT

private slots:
    void recordShownAndEditedValueWrittenBack() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        QCOMPARE(EditorArea(w.form)->currentWidget(), SG1(w.form));
        QCOMPARE(gridRows(SG1(w.form)), QStringList({"Nazwa|Bank|30", "Login / hasło|jan|45"}));
        QCOMPARE(SG1(w.form)->currentRow(), 0);
        QCOMPARE(SG1(w.form)->currentColumn(), 1);

        QWidget* editor = editValue(w.form, 1);
        QVERIFY(editor);
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        QVERIFY(w.form.Editor().timerEditSG1->isActive());
        QTest::keyClicks(editor, QStringLiteral("ewa")); // the whole old value was selected
        QVERIFY(w.form.Session().Modified());
        QCOMPARE(statusPanel(w.form, 0)->text(), QStringLiteral("*"));
        // Typed, not yet written.
        const pugi::xml_node record = w.form.Session().CurrentNode;
        QCOMPARE(NotebookDocument::ElementText(record.last_child()), QStringLiteral("jan"));
        // Saving commits what the open cell editor holds, and leaves it open.
        w.form.Editor().CommitRecordEditor();
        QCOMPARE(NotebookDocument::ElementText(record.last_child()), QStringLiteral("ewa"));
        QVERIFY(w.form.Editor().CellEditing());
        QTest::keyClicks(editor, QStringLiteral("!"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!w.form.Editor().CellEditing());
        QVERIFY(!w.form.Editor().timerEditSG1->isActive());
        QCOMPARE(rowsOf(record),
                 QStringList({"Row[Name=Nazwa,Height=30]Bank", "Row[Name=Login / hasło,Height=45]ewa!"}));
        QVERIFY(!w.form.Editor().GridModified());
    }

    // A huge caption, row name or value is shown cut to what a screen can hold, and stays whole in the
    // document and for editing.
    void hugeTextsShownCutKeptWhole() {
        LoadedWindow w;
        QVERIFY(w.Show());
        QString huge;
        while (huge.size() < 3 * RecordContent::ShownTextLimit) {
            huge += QStringLiteral("Zażółć \U0001F600 gęślą ");
        }
        const QString xml =
            QStringLiteral("<Root Name=\"Moje wpisy\"><Key Name=\"%1\"><Row Name=\"%1\">%1</Row>"
                           "</Key></Root>")
                .arg(huge);
        QVERIFY(w.Load(xml));
        NotebookTreeModel* model = w.form.Tree().Model();
        const pugi::xml_node record = w.form.XMLDoc1().RootElement().first_child();
        const QModelIndex item = model->IndexOfElement(record);
        QCOMPARE(item.data(Qt::EditRole).toString(), huge);
        const QString shown = item.data(Qt::DisplayRole).toString();
        QVERIFY(shown.size() <= RecordContent::ShownTextLimit + 1);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(huge.startsWith(shown.chopped(1)));
        QVERIFY(!shown.at(shown.size() - 2).isHighSurrogate()); // no pair cut in two

        w.form.Tree().SelectItem(item);
        QCOMPARE(EditorArea(w.form)->currentWidget(), SG1(w.form));
        auto* delegate = qobject_cast<RecordGridDelegate*>(SG1(w.form)->itemDelegate());
        QVERIFY(delegate);
        for (int column = 0; column < 2; ++column) {
            const QString cell = delegate->displayText(SG1(w.form)->item(0, column)->text(), QLocale());
            QVERIFY(cell.size() <= RecordContent::ShownTextLimit + 1);
            QVERIFY(huge.startsWith(cell.chopped(1)));
        }
        QWidget* editor = editValue(w.form, 0);
        QVERIFY(editor);
        QCOMPARE(qobject_cast<QPlainTextEdit*>(editor)->toPlainText(), huge);
        QCOMPARE(NotebookDocument::AttributeText(record, "Name"), huge);
        QCOMPARE(NotebookDocument::ElementText(record.first_child()), huge);
    }

    void unusualChildrenAndAttributes() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Pusty")));
        QCOMPARE(gridRows(SG1(w.form)), QStringList({"||30"}));
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki/Dziwny")));
        // A text child and a foreign element take empty rows; a bad Height reads 30, a missing Name as empty.
        QCOMPARE(gridRows(SG1(w.form)), QStringList({"||30", "X|v|30", "||30", "|w|30"}));
        QWidget* editor = editValue(w.form, 1);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("nowe"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(rowsOf(w.form.Session().CurrentNode),
                 QStringList({"Row[Name=,Height=30]", "Row[Name=X,Height=30]nowe", "Row[Name=,Height=30]",
                              "Row[Name=,Height=30]w"}));
    }

    void lineBreaksRoundTrip() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Linie")));
        const pugi::xml_node record = w.form.Session().CurrentNode;
        QCOMPARE(NotebookDocument::ElementText(record.first_child()), QStringLiteral("a\nb"));
        QCOMPARE(SG1(w.form)->item(0, 1)->text(), QStringLiteral("a\r\nb"));

        QWidget* editor = editValue(w.form, 0);
        QVERIFY(editor);
        QCOMPARE(static_cast<QPlainTextEdit*>(editor)->blockCount(), 2);
        QTest::keyClick(editor, Qt::Key_Escape);
        // Another row's edit writes the whole record back, this value with CR LF.
        editor = editValue(w.form, 1);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("x"));
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(editor, QStringLiteral("y"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(NotebookDocument::ElementText(record.first_child()), QStringLiteral("a\r\nb"));
        QCOMPARE(NotebookDocument::ElementText(record.last_child()), QStringLiteral("x\r\ny"));

        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki/Konto")));
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki/Linie")));
        QCOMPARE(SG1(w.form)->item(0, 1)->text(), QStringLiteral("a\r\nb"));
        QCOMPARE(SG1(w.form)->item(1, 1)->text(), QStringLiteral("x\r\ny"));
        editor = editValue(w.form, 0);
        QVERIFY(editor);
        QCOMPARE(static_cast<QPlainTextEdit*>(editor)->blockCount(), 2);
        QCOMPARE(static_cast<QPlainTextEdit*>(editor)->toPlainText(), QStringLiteral("a\nb"));
    }

    void rowResize_data() {
        QTest::addColumn<int>("dragTo");
        QTest::addColumn<int>("height");
        QTest::newRow("below the default snaps back to 30") << 12 << 30;
        QTest::newRow("60 is kept") << 60 << 60;
    }

    void rowResize() {
        QFETCH(int, dragTo);
        QFETCH(int, height);
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        QTableWidget* grid = SG1(w.form);
        const QPoint from = rowLine(grid, 0);
        mouseDrag(grid->viewport(), from, QPoint(from.x(), from.y() + dragTo - 30));
        QCOMPARE(grid->rowHeight(0), height);
        QVERIFY(w.form.Session().Modified());
        QCOMPARE(statusPanel(w.form, 0)->text(), QStringLiteral("*"));
        const pugi::xml_node record = w.form.Session().CurrentNode;
        QCOMPARE(NotebookDocument::AttributeText(record.first_child(), "Height"), QStringLiteral("30"));
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki")));
        QCOMPARE(NotebookDocument::AttributeText(record.first_child(), "Height"), QString::number(height));
        QCOMPARE(NotebookDocument::AttributeText(record.last_child(), "Height"), QStringLiteral("45"));
    }

    void nameColumnResizesAndValuesStretch() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        QTableWidget* grid = SG1(w.form);
        QCOMPARE(grid->columnWidth(0), 100);
        QTRY_COMPARE(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
        mouseDrag(grid->viewport(), QPoint(100, 10), QPoint(150, 10));
        QCOMPARE(grid->columnWidth(0), 150);
        QTRY_COMPARE(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
        QVERIFY(!w.form.Session().Modified());
    }

    void deletingTheFirstOfThreeRows() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Trzy")));
        QVERIFY(focusGridFor(w.form, "aSG1UsunWiersz"));
        const pugi::xml_node record = w.form.Session().CurrentNode;

        w.prompts.answers.enqueue(Prompts::Answer::No);
        action(w.form, "aSG1UsunWiersz")->trigger();
        QCOMPARE(w.prompts.questions, QStringList({"Na pewno usunąć wiersz 'A'?"}));
        QCOMPARE(w.prompts.questionCaptions, QStringList({"Usuń wiersz"}));
        QCOMPARE(gridRows(SG1(w.form)), QStringList({"A|a|30", "B|b|60", "C|c|90"}));
        QVERIFY(!w.form.Session().Modified());

        w.prompts.answers.enqueue(Prompts::Answer::Yes);
        action(w.form, "aSG1UsunWiersz")->trigger();
        // Texts moved up, heights stayed with their positions: the last height went.
        QCOMPARE(gridRows(SG1(w.form)), QStringList({"B|b|30", "C|c|60"}));
        QCOMPARE(rowsOf(record), QStringList({"Row[Name=B,Height=30]b", "Row[Name=C,Height=60]c"}));
        QVERIFY(w.form.Session().Modified());
    }

    void rowCommandsFollowFocusAndRowCount() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Jeden")));
        TreeView1(w.form)->setFocus();
        QTRY_VERIFY(TreeView1(w.form)->hasFocus());
        QVERIFY(!action(w.form, "aSG1DodajWiersz")->isEnabled());
        QVERIFY(!action(w.form, "aSG1ZmienWiersz")->isEnabled());
        QVERIFY(!action(w.form, "aSG1UsunWiersz")->isEnabled());
        SG1(w.form)->setFocus();
        QTRY_VERIFY(SG1(w.form)->hasFocus());
        QVERIFY(action(w.form, "aSG1DodajWiersz")->isEnabled());
        QVERIFY(action(w.form, "aSG1ZmienWiersz")->isEnabled());
        QVERIFY(!action(w.form, "aSG1UsunWiersz")->isEnabled());
        // The grid focused and no cell edited: the Minibox may show the value; editing with no
        // selection in the cell editor takes that away (kept in step by the edit timer).
        QVERIFY(action(w.form, "aMinibox")->isEnabled());
        QWidget* editor = editValue(w.form, 0);
        QVERIFY(editor);
        QTRY_VERIFY(action(w.form, "aMinibox")->isEnabled()); // the value is selected
        QTest::keyClick(editor, Qt::Key_End);
        QTRY_VERIFY(!action(w.form, "aMinibox")->isEnabled());
        QTest::keyClick(editor, Qt::Key_Escape);
        // On a single row the delete would only empty it.
        SG1(w.form)->DeleteGridRow(0);
        QCOMPARE(gridRows(SG1(w.form)), QStringList({"||30"}));
    }

    void addedRowIsWrittenBySelectionChange() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        const pugi::xml_node record = w.form.Session().CurrentNode;
        QVERIFY(focusGridFor(w.form, "aSG1DodajWiersz"));

        w.prompts.texts.enqueue(QString()); // cancelled
        action(w.form, "aSG1DodajWiersz")->trigger();
        QCOMPARE(SG1(w.form)->rowCount(), 2);
        QVERIFY(!w.form.Session().Modified());

        w.prompts.texts.enqueue(QStringLiteral("Konto nr"));
        action(w.form, "aSG1DodajWiersz")->trigger();
        QCOMPARE(w.prompts.textPrompts, QStringList({"Nowy wiersz|Nazwa:", "Nowy wiersz|Nazwa:"}));
        QCOMPARE(SG1(w.form)->rowCount(), 3);
        QCOMPARE(SG1(w.form)->currentRow(), 2);
        QVERIFY(w.form.Editor().CellEditing());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.form.Editor().CellEditor()));
        QVERIFY(w.form.Session().Modified());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12345"));
        QCOMPARE(record.select_nodes("Row").size(), std::size_t(2));

        clickItem(w.form, item(w.form, QStringLiteral("Moje wpisy/Banki/Trzy")));
        QCOMPARE(w.form.Session().CurrentNode, element(w.form, QStringLiteral("Moje wpisy/Banki/Trzy")));
        QCOMPARE(rowsOf(record),
                 QStringList({"Row[Name=Nazwa,Height=30]Bank", "Row[Name=Login / hasło,Height=45]jan",
                              "Row[Name=Konto nr,Height=30]12345"}));
    }

    void renamingARow() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        const pugi::xml_node record = w.form.Session().CurrentNode;
        QVERIFY(focusGridFor(w.form, "aSG1ZmienWiersz"));

        // A right click on a name picks the row the menu's commands act on.
        QTableWidget* grid = SG1(w.form);
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {},
                          grid->visualRect(grid->model()->index(1, 0)).center());
        QCOMPARE(grid->currentRow(), 1);
        popmenuSG1(w.form)->hide();

        w.prompts.texts.enqueue(QString("")); // an empty answer changes nothing
        action(w.form, "aSG1ZmienWiersz")->trigger();
        QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("Login / hasło"));
        QVERIFY(!w.form.Session().Modified());

        w.prompts.texts.enqueue(QStringLiteral("Użytkownik"));
        action(w.form, "aSG1ZmienWiersz")->trigger();
        QCOMPARE(w.prompts.textPrompts.last(), QStringLiteral("Zmiana nazwy wiersza|Nazwa:"));
        QCOMPARE(rowsOf(record),
                 QStringList({"Row[Name=Nazwa,Height=30]Bank", "Row[Name=Użytkownik,Height=45]jan"}));
        QVERIFY(w.form.Session().Modified());

        // Cancel answers with the default: the old name is written back and the notebook marked.
        w.form.Session().SetModified(false);
        w.prompts.texts.enqueue(QString());
        action(w.form, "aSG1ZmienWiersz")->trigger();
        QCOMPARE(NotebookDocument::AttributeText(record.last_child(), "Name"), QStringLiteral("Użytkownik"));
        QVERIFY(w.form.Session().Modified());
    }

    void notesCommittedWhenTheEditorLosesTheFocus() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki")));
        const pugi::xml_node folder = w.form.Session().CurrentNode;
        QCOMPARE(EditorArea(w.form)->currentWidget(), AdvMemo1(w.form));
        QCOMPARE(AdvMemo1(w.form)->toPlainText(), QStringLiteral("Stare notatki"));
        QVERIFY(!AdvMemo1(w.form)->document()->isModified());
        QVERIFY(!w.form.Session().Modified());

        AdvMemo1(w.form)->setFocus();
        QTRY_VERIFY(AdvMemo1(w.form)->hasFocus());
        QCOMPARE(AdvMemo1(w.form)->palette().color(QPalette::Active, QPalette::Highlight), kSkyBlue);
        QTest::keyClick(AdvMemo1(w.form), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(AdvMemo1(w.form), Qt::Key_Return);
        typeText(AdvMemo1(w.form), QStringLiteral("nowa linia\u00a0z twardą spacją"));
        QVERIFY(w.form.Session().Modified());
        QCOMPARE(statusPanel(w.form, 0)->text(), QStringLiteral("*"));
        QCOMPARE(NotebookDocument::ElementText(folder), QStringLiteral("Stare notatki"));

        TreeView1(w.form)->setFocus();
        QTRY_VERIFY(TreeView1(w.form)->hasFocus());
        QCOMPARE(NotebookDocument::ElementText(folder),
                 QStringLiteral("Stare notatki\r\nnowa linia\u00a0z twardą spacją\r\n"));
        QCOMPARE(AdvMemo1(w.form)->palette().color(QPalette::Active, QPalette::Highlight), kSilver);
        QCOMPARE(w.form.Session().CurrentNode, folder);
        // Undo in the notes, with the focus elsewhere, marks the notebook and reaches the folder later.
        w.form.Session().SetModified(false);
        QVERIFY(action(w.form, "aCofnij")->isEnabled());
        action(w.form, "aCofnij")->trigger();
        QVERIFY(w.form.Session().Modified());
        // The typed line goes; the line break typed before it stays.
        QCOMPARE(AdvMemo1(w.form)->toPlainText(), QStringLiteral("Stare notatki\n"));
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy")));
        // Each of the two lines, the empty one too, ends in CR LF.
        QCOMPARE(NotebookDocument::ElementText(folder), QStringLiteral("Stare notatki\r\n\r\n"));
        NotebookDocument::SetElementText(folder, QStringLiteral("Stare notatki\r\nnowa linia\r\n"));
        // Loaded again, the notes show the same lines: the final line break adds no empty line.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki")));
        QCOMPARE(AdvMemo1(w.form)->blockCount(), 2);
        QVERIFY(!AdvMemo1(w.form)->document()->isModified());
    }

    void ctrlTabLeavesTheNotes_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("Ctrl+Tab") << int(Qt::ControlModifier) << true;
        QTest::newRow("Tab") << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    }

    void ctrlTabLeavesTheNotes() {
        QFETCH(int, modifiers);
        QFETCH(bool, leaves);
        LoadedWindow w;
        QVERIFY(w.Show());
        QVERIFY(w.Load(kNotebook));
        AdvMemo1(w.form)->setFocus();
        QTRY_VERIFY(AdvMemo1(w.form)->hasFocus());
        QTest::keyClick(AdvMemo1(w.form), Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(AdvMemo1(w.form)->hasFocus(), !leaves);
        if (leaves) {
            QVERIFY(QApplication::focusWidget() != nullptr);
            QVERIFY(!AdvMemo1(w.form)->toPlainText().contains(u'\t'));
        }
        if (modifiers == Qt::NoModifier) {
            QVERIFY(AdvMemo1(w.form)->toPlainText().contains(u'\t'));
        }
    }

    void rowMoveAndGridUndoAreEdits() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Trzy")));
        const pugi::xml_node record = w.form.Session().CurrentNode;
        QTableWidget* grid = SG1(w.form);

        // The last row dragged by its name to the top takes its height along.
        const QPoint from(40, grid->rowViewportPosition(2) + 40);
        mouseDrag(grid->viewport(), from, QPoint(40, 10));
        QCOMPARE(gridRows(grid), QStringList({"C|c|90", "A|a|30", "B|b|60"}));
        QCOMPARE(grid->currentRow(), 0);
        QVERIFY(w.form.Session().Modified());
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki")));
        QCOMPARE(rowsOf(record),
                 QStringList({"Row[Name=C,Height=90]c", "Row[Name=A,Height=30]a", "Row[Name=B,Height=60]b"}));

        // An undone value reaches the record too.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki/Trzy")));
        QVERIFY(!action(w.form, "aCofnij")->isEnabled());
        QWidget* editor = editValue(w.form, 1);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("zmiana"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(NotebookDocument::ElementText(record.child("Row").next_sibling()), QStringLiteral("zmiana"));
        QVERIFY(action(w.form, "aCofnij")->isEnabled());
        w.form.Session().SetModified(false);
        TreeView1(w.form)->setFocus(); // undo serves the visible editor wherever the focus is
        QTRY_VERIFY(TreeView1(w.form)->hasFocus());
        action(w.form, "aCofnij")->trigger();
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("a"));
        QVERIFY(w.form.Session().Modified());
        QVERIFY(!action(w.form, "aCofnij")->isEnabled());
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki")));
        QCOMPARE(NotebookDocument::ElementText(record.child("Row").next_sibling()), QStringLiteral("a"));
    }

    void clipboardCommandsServeTheVisibleEditor() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki")));
        AdvMemo1(w.form)->setFocus();
        QTRY_VERIFY(AdvMemo1(w.form)->hasFocus());
        action(w.form, "aZaznaczWszystko")->trigger();
        QVERIFY(action(w.form, "aKopiuj")->isEnabled());
        action(w.form, "aKopiuj")->trigger();
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        QVERIFY(copied);
        QCOMPARE(copied->formats(), QStringList({"text/plain"}));
        QCOMPARE(copied->text(), QStringLiteral("Stare notatki"));

        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki/Konto")));
        QWidget* editor = editValue(w.form, 0);
        QVERIFY(editor);
        auto* cell = static_cast<QPlainTextEdit*>(editor);
        QTest::keyClick(editor, Qt::Key_End);
        action(w.form, "aZaznaczWszystko")->trigger();
        QCOMPARE(cell->textCursor().selectedText(), QStringLiteral("Bank"));
        QTRY_VERIFY(action(w.form, "aWytnij")->isEnabled());
        action(w.form, "aWytnij")->trigger();
        QCOMPARE(cell->toPlainText(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Bank"));
        QVERIFY(action(w.form, "aWklej")->isEnabled());
        action(w.form, "aWklej")->trigger();
        action(w.form, "aWklej")->trigger();
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(NotebookDocument::ElementText(w.form.Session().CurrentNode.first_child()),
                 QStringLiteral("BankBank"));
    }

    // Characters a notebook cannot hold never stay in an editor: what is pasted, dropped or composed into
    // the notes, a cell, a row name or a caption shows exactly as it is saved.
    void controlCharactersNeverShow() {
        const QString dirty = QStringLiteral("a\u000cb\u001bc") + QChar(0xFFFE) + QStringLiteral("d");
        const QString clean = QStringLiteral("abcd");
        LoadedWindow w;
        QVERIFY(w.Show());
        QVERIFY(w.Load(kNotebook));

        // The notes: pasted over the whole text, then dropped and composed at its end.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki")));
        const pugi::xml_node folder = w.form.Session().CurrentNode;
        QPlainTextEdit* memo = AdvMemo1(w.form);
        memo->setFocus();
        QTRY_VERIFY(memo->hasFocus());
        QApplication::clipboard()->setText(dirty);
        action(w.form, "aZaznaczWszystko")->trigger();
        QVERIFY(action(w.form, "aWklej")->isEnabled());
        action(w.form, "aWklej")->trigger();
        QCOMPARE(memo->toPlainText(), clean);
        QMimeData dropped;
        dropped.setText(dirty);
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        const QPoint end = memo->cursorRect().center();
        QDragEnterEvent enter(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo->viewport(), &drop);
        QCOMPARE(memo->toPlainText(), clean + clean);
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QInputMethodEvent composed;
        composed.setCommitString(dirty);
        QApplication::sendEvent(memo, &composed);
        QCOMPARE(memo->toPlainText(), clean + clean + clean);
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy")));
        QCOMPARE(NotebookDocument::ElementText(folder), clean + clean + clean + QStringLiteral("\r\n"));

        // A value pasted into a cell, and a row renamed.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki/Konto")));
        const pugi::xml_node record = w.form.Session().CurrentNode;
        auto* cell = static_cast<QPlainTextEdit*>(editValue(w.form, 0));
        QVERIFY(cell);
        action(w.form, "aZaznaczWszystko")->trigger();
        action(w.form, "aWklej")->trigger();
        QCOMPARE(cell->toPlainText(), clean);
        QTest::keyClick(cell, Qt::Key_Return);
        QCOMPARE(SG1(w.form)->item(0, 1)->text(), clean);
        QCOMPARE(NotebookDocument::ElementText(record.first_child()), clean);
        QVERIFY(focusGridFor(w.form, "aSG1ZmienWiersz"));
        w.prompts.texts.enqueue(dirty);
        action(w.form, "aSG1ZmienWiersz")->trigger();
        QCOMPARE(SG1(w.form)->currentRow(), 0);
        QCOMPARE(SG1(w.form)->item(0, 0)->text(), clean);
        QCOMPARE(NotebookDocument::AttributeText(record.child("Row"), "Name"), clean);

        // A caption typed over with a paste.
        QTreeView* tree = TreeView1(w.form);
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        action(w.form, "aZmienNazwe")->trigger();
        QLineEdit* captionEditor = nullptr;
        QTRY_VERIFY((captionEditor = tree->findChild<QLineEdit*>()) && captionEditor->isVisible());
        captionEditor->selectAll();
        captionEditor->paste();
        QTest::keyClick(captionEditor, Qt::Key_Return);
        QTRY_COMPARE(NotebookDocument::AttributeText(record, "Name"), clean);
        QCOMPARE(tree->currentIndex().data().toString(), clean);
    }

    // A file copied in a file manager pastes into the notes as its path, not as a file:// address.
    void copiedFilePastesAsItsPath() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki")));
        AdvMemo1(w.form)->setFocus();
        QTRY_VERIFY(AdvMemo1(w.form)->hasFocus());
        auto* copied = new QMimeData;
        copied->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/konta ąę.vlm"))});
        QApplication::clipboard()->setMimeData(copied);
        action(w.form, "aZaznaczWszystko")->trigger();
        QVERIFY(action(w.form, "aWklej")->isEnabled());
        action(w.form, "aWklej")->trigger();
        QCOMPARE(AdvMemo1(w.form)->toPlainText(), QStringLiteral("/tmp/konta ąę.vlm"));
    }

    void gridSelectionColours() {
        LoadedWindow w;
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        const auto stops = [&] {
            const QGradient* g =
                SG1(w.form)->palette().brush(QPalette::Active, QPalette::Highlight).gradient();
            return g ? QList<QColor>{g->stops().first().second, g->stops().last().second} : QList<QColor>{};
        };
        QCOMPARE(stops(), QList<QColor>({QColor(234, 234, 234), kSilver}));
        SG1(w.form)->setFocus();
        QTRY_VERIFY(SG1(w.form)->hasFocus());
        QCOMPARE(stops(), QList<QColor>({QColor(220, 234, 250), kSkyBlue}));
        // The cell editor is part of the grid.
        QVERIFY(editValue(w.form, 0));
        QCOMPARE(stops(), QList<QColor>({QColor(220, 234, 250), kSkyBlue}));
        TreeView1(w.form)->setFocus();
        QTRY_VERIFY(TreeView1(w.form)->hasFocus());
        QCOMPARE(stops(), QList<QColor>({QColor(234, 234, 234), kSilver}));
    }

    void newRowNameInTheRealInputBox() {
        WidgetPrompts prompts;
        LoadedWindow w(prompts);
        prompts.setOwner(&w.form);
        QVERIFY(showAt(w, QStringLiteral("Moje wpisy/Banki/Konto")));
        QVERIFY(focusGridFor(w.form, "aSG1DodajWiersz"));
        QString caption;
        onNextModal<QInputDialog>([&caption](QInputDialog* box) {
            caption = box->windowTitle() + u'|' + box->labelText();
            box->setTextValue(QStringLiteral("PIN"));
            box->accept();
        });
        action(w.form, "aSG1DodajWiersz")->trigger();
        QCOMPARE(caption, QStringLiteral("Nowy wiersz|Nazwa:"));
        QCOMPARE(SG1(w.form)->rowCount(), 3);
        QCOMPARE(SG1(w.form)->item(2, 0)->text(), QStringLiteral("PIN"));
        QVERIFY(w.form.Editor().CellEditing());
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestRecordEditor)

#include "tst_recordeditor.moc"
