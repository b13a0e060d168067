// A file may nest folders or records inside a record. The tree shows them, and writing the record's grid
// back replaces every child of the record by its rows: the items of those elements must go with them, and
// the selection must never rest on an item whose element is gone.
#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "NotebookTestSupport.h"
#include "TestEnvironment.h"
#include "gui/editor/RecordEditor.h"
#include "gui/editor/RecordGrid.h"
#include "gui/editor/RecordGridDelegate.h"

using namespace NotebookTestSupport;

namespace {

const QByteArray kNotebook =
    QByteArrayLiteral("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<Root Name=\"Moje wpisy\"><Dir Name=\"Inne\"/>"
                      "<Key Name=\"Outer\"><Row Name=\"A\">a</Row>"
                      "<Dir Name=\"Inner\"><Key Name=\"Deep\"><Row Name=\"B\">b</Row></Key></Dir>"
                      "<Key Name=\"Obok\"><Row Name=\"C\">c</Row></Key></Key></Root>");

QString pathOf(MainWindow& form, QModelIndex index) {
    QStringList captions;
    for (; index.isValid(); index = index.parent()) {
        captions.prepend(model(form)->Caption(index));
    }
    return captions.join(u'/');
}

// Element children of the record as name[Name]=text, in document order.
QStringList childrenOf(pugi::xml_node record) {
    QStringList out;
    for (pugi::xml_node child = record.first_child(); child; child = child.next_sibling()) {
        out << QString::fromUtf8(child.name()) + u'[' + NotebookDocument::AttributeText(child, "Name") +
                   QStringLiteral("]=") + NotebookDocument::ElementText(child);
    }
    return out;
}

} // namespace

class TestNestedItems : public QObject {
    Q_OBJECT

private slots:
    void writingARecordBackDropsTheItemsNestedInIt_data() {
        QTest::addColumn<bool>("expandNested");
        // An item clicked (the cell editor loses the focus first), an item selected from code while the
        // cell editor keeps it (the selection change commits), or "save".
        QTest::addColumn<QString>("commitBy");
        QTest::addColumn<QString>("expectedCurrent");

        QTest::newRow("click the nested folder") << true << "Moje wpisy/Outer/Inner"
                                                 << "Moje wpisy/Outer";
        QTest::newRow("click a record inside it") << true << "Moje wpisy/Outer/Inner/Deep"
                                                  << "Moje wpisy/Outer";
        QTest::newRow("click the nested record") << true << "Moje wpisy/Outer/Obok"
                                                 << "Moje wpisy/Outer";
        QTest::newRow("click another folder") << true << "Moje wpisy/Inne"
                                              << "Moje wpisy/Inne";
        QTest::newRow("select the nested folder") << true << "select:Moje wpisy/Outer/Inner"
                                                  << "Moje wpisy/Outer";
        QTest::newRow("select a record inside it") << true << "select:Moje wpisy/Outer/Inner/Deep"
                                                   << "Moje wpisy/Outer";
        QTest::newRow("select another folder") << true << "select:Moje wpisy/Inne"
                                               << "Moje wpisy/Inne";
        QTest::newRow("save") << true << "save"
                              << "Moje wpisy/Outer";
        QTest::newRow("never expanded, click another folder") << false << "Moje wpisy/Inne"
                                                              << "Moje wpisy/Inne";
        QTest::newRow("never expanded, save") << false << "save"
                                              << "Moje wpisy/Outer";
    }
    void writingARecordBackDropsTheItemsNestedInIt() {
        QFETCH(bool, expandNested);
        QFETCH(QString, commitBy);
        QFETCH(QString, expectedCurrent);

        QTemporaryDir dir;
        LoadedWindow w(dir.path(), kNotebook);
        // Every save proposes protection: OK on an empty field saves plain.
        w.prompts.passwords << QStringLiteral("") << QStringLiteral("");
        MainWindow& form = w.form;
        QVERIFY(showActive(form));
        QTreeView* view = notebookTree(form);

        const QModelIndex outer = item(form, QStringLiteral("Moje wpisy/Outer"));
        QVERIFY(outer.isValid());
        if (expandNested) {
            view->expand(outer);
            view->expand(item(form, QStringLiteral("Moje wpisy/Outer/Inner")));
            QCOMPARE(shownChildren(form, outer), (QStringList{"Inner", "Obok"}));
        }
        QVERIFY(model(form)->hasChildren(outer));
        clickItem(form, outer);
        QCOMPARE(pathOf(form, view->currentIndex()), QStringLiteral("Moje wpisy/Outer"));

        // A value typed into the open cell editor, not yet in the document.
        RecordGrid* grid = recordGrid(form);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 1)).center());
        QTest::keyClick(grid, Qt::Key_Return);
        QWidget* editor = form.Editor().CellEditor();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        typeText(editor, QStringLiteral("zmienione"));

        if (commitBy == QLatin1String("save")) {
            action(form, "saveAction")->trigger();
        } else if (commitBy.startsWith(QLatin1String("select:"))) {
            const QModelIndex target = item(form, commitBy.mid(7));
            QVERIFY(target.isValid());
            form.Tree().SelectItem(target);
        } else {
            const QModelIndex target = item(form, commitBy);
            QVERIFY(target.isValid());
            clickItem(form, target);
        }

        // The record holds its rows only (the grid's three rows: A and one per nested element)...
        const pugi::xml_node record = form.document().RootElement().child("Key");
        QCOMPARE(childrenOf(record), (QStringList{"Row[A]=zmienione", "Row[]=", "Row[]="}));
        // ...and the tree shows no item for what went, nor a mark that the record has any.
        const QModelIndex outerNow = item(form, QStringLiteral("Moje wpisy/Outer"));
        QVERIFY(outerNow.isValid());
        QCOMPARE(model(form)->rowCount(outerNow), 0);
        QVERIFY(!model(form)->hasChildren(outerNow));
        QVERIFY(!item(form, QStringLiteral("Moje wpisy/Outer/Inner")).isValid());

        // The selection rests on an item whose element is in the document, and that item is what shows.
        QCOMPARE(pathOf(form, view->currentIndex()), expectedCurrent);
        QVERIFY(view->selectionModel()->isSelected(view->currentIndex()));
        QCOMPARE(form.Session().CurrentNode, model(form)->Element(view->currentIndex()));
        if (expectedCurrent.endsWith(QLatin1String("Outer"))) {
            QCOMPARE(grid->rowCount(), 3);
            QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("zmienione"));
            QVERIFY(!grid->Modified());
        }

        // What is saved is what the tree shows.
        action(form, "saveAction")->trigger();
        const QByteArray saved = readFile(w.path);
        QVERIFY(!saved.contains("Inner"));
        QVERIFY(!saved.contains("Obok"));
        QVERIFY(saved.contains("Inne"));
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestNestedItems)

#include "tst_nesteditems.moc"
