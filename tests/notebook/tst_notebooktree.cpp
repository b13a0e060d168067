// The notebook tree through the real main window: building, sorting, new folders and records, renaming,
// drag and drop, deleting, and the item model checked by QAbstractItemModelTester throughout.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

#include "ModalDialogs.h"
#include "NotebookTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "app/SettingsStore.h"
#include "gui/dialogs/WidgetPrompts.h"
#include "gui/editor/RecordEditor.h"

using namespace NotebookTestSupport;

namespace {

// Notes on the root, a folder A with notes holding the subfolder A1 and the record ak, an empty
// folder B, and the record rk at the root: enough for every drag rule and for deleting a subtree.
const QString kDragNotebook = QStringLiteral(
    "<Root Name=\"Moje wpisy\">Notatki główne"
    "<Dir Name=\"A\">Notatki A<Dir Name=\"A1\"><Key Name=\"a1k\"><Row Name=\"Nazwa\">x</Row></Key></Dir>"
    "<Key Name=\"ak\"><Row Name=\"Nazwa\" Height=\"45\">y</Row></Key></Dir>"
    "<Dir Name=\"B\"/>"
    "<Key Name=\"rk\"/>"
    "</Root>");

// Captions prefixed "D:" make folders, "K:" records.
QString notebookWith(const QStringList& children) {
    // Any entry not starting with 'D:' becomes a record, and the first two characters are always
    // dropped, so 'K:' alone gives an empty caption. Captions are pasted into the attribute as
    // they are, so they must not hold quotes or angle brackets.
    QString xml = QStringLiteral("<Root Name=\"Moje wpisy\">");
    for (const QString& child : children) {
        const QString tag =
            child.startsWith(QStringLiteral("D:")) ? QStringLiteral("Dir") : QStringLiteral("Key");
        xml += QStringLiteral("<%1 Name=\"%2\"/>").arg(tag, child.mid(2));
    }
    return xml + QStringLiteral("</Root>");
}

// The tester checks the model's consistency on each of its signals while the pointer lives. It
// also walks the model, which makes every item, as largeNotebookMakesOnlyTheItemsShown counts.
std::unique_ptr<QAbstractItemModelTester> testModel(MainWindow& form) {
    return std::make_unique<QAbstractItemModelTester>(notebookTree(form)->model(),
                                                      QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// While a caption is being edited, its editor is the current item's index widget; null means no
// edit is open.
QWidget* captionEditor(MainWindow& form) {
    return notebookTree(form)->indexWidget(notebookTree(form)->currentIndex());
}

// Sends the drag of the selected item to `target` the way the platform would, and tells whether the
// tree accepted it; with `drop`, also drops it there.
bool dragSelectedOnto(MainWindow& form, const QModelIndex& target, bool drop,
                      const QMimeData* override = nullptr) {
    QTreeView* view = notebookTree(form);
    // Expanding all gives every target a visible rectangle to aim the events at.
    view->expandAll();
    // The model's own mime data for the current item is what a drag from the tree carries. The
    // override swaps in other data, while the unique_ptr still frees the model's own data.
    std::unique_ptr<QMimeData> own(view->model()->mimeData({view->currentIndex()}));
    const QMimeData* data = override ? override : own.get();
    const QPoint pos = view->visualRect(target).center();
    QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    // The view gives its answer on the move event; without a drop, a leave event closes the drag
    // the enter event opened.
    const bool accepted = move.isAccepted() && move.dropAction() == Qt::MoveAction;
    if (drop) {
        QDropEvent dropEvent(QPointF(pos), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &dropEvent);
    } else {
        QDragLeaveEvent leave;
        QApplication::sendEvent(view->viewport(), &leave);
    }
    return accepted;
}

// The children of `parent` as the model has them, and as the view lays them out (its rows below
// `parent`, read with indexBelow): both must follow every change.
std::vector<pugi::xml_node> modelLevel(NotebookTreeModel* m, const QModelIndex& parent) {
    // Reads the level in model row order through index and Element.
    std::vector<pugi::xml_node> level;
    for (int row = 0; row < m->rowCount(parent); ++row) {
        level.push_back(m->Element(m->index(row, 0, parent)));
    }
    return level;
}

std::vector<pugi::xml_node> viewLevel(QTreeView* view, const QModelIndex& parent) {
    std::vector<pugi::xml_node> level;
    auto* m = static_cast<NotebookTreeModel*>(view->model());
    // indexBelow goes through visible rows in order, so parent must be expanded or the level reads
    // empty. The loop stops at the first row outside parent, and the parent check skips
    // grandchildren of open folders.
    for (QModelIndex at = view->indexBelow(parent); at.isValid() && m->IsSelfOrInside(at, parent);
         at = view->indexBelow(at)) {
        if (at.parent() == parent) {
            level.push_back(m->Element(at));
        }
    }
    return level;
}

// What a full stable sort of the level, as shown now, gives with the tree's one comparison.
std::vector<pugi::xml_node> fullySorted(std::vector<pugi::xml_node> level) {
    const auto kind = [](pugi::xml_node e) { return NotebookDocument::KindIndex(e); };
    const auto caption = [](pugi::xml_node e) { return NotebookDocument::AttributeText(e, "Name"); };
    // stable_sort keeps the shown order of elements that Compare calls equal, the order the tree
    // must also keep for captions equal but for case.
    std::stable_sort(level.begin(), level.end(), [&](pugi::xml_node a, pugi::xml_node b) {
        return NotebookTreeModel::Compare(kind(a), caption(a), kind(b), caption(b)) < 0;
    });
    return level;
}

// Captions give a readable failure message where node vectors would not.
QStringList captionsOf(const std::vector<pugi::xml_node>& level) {
    QStringList captions;
    for (pugi::xml_node e : level) {
        captions << NotebookDocument::AttributeText(e, "Name");
    }
    return captions;
}

} // namespace

class TestNotebookTree : public QObject {
    Q_OBJECT

private slots:
    // A window made with scripted prompts starts with a new notebook. It has one root row,
    // selected and current, the notes editor shown, enabled and empty, and no modified flag set.
    void newNotebookShowsTheRootSelected() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        auto tester = testModel(form);
        NotebookTreeModel* m = model(form);
        QCOMPARE(m->rowCount(), 1);
        const QModelIndex root = m->index(0, 0);
        QCOMPARE(m->Caption(root), QStringLiteral("Moje wpisy"));
        QCOMPARE(notebookTree(form)->currentIndex(), root);
        QVERIFY(notebookTree(form)->selectionModel()->isSelected(root));
        QCOMPARE(form.Session().CurrentNode, form.document().RootElement());
        QCOMPARE(editorArea(form)->currentWidget(), notesEditor(form));
        QVERIFY(notesEditor(form)->isEnabled());
        QCOMPARE(notesEditor(form)->toPlainText(), QString());
        // Kind 0 is the root, as with KindIndex.
        QCOMPARE(form.Tree().SelectedKind(), 0);
        QCOMPARE(form.Tree().ItemPath(root), QStringLiteral("Moje wpisy"));
        QVERIFY(!form.Session().Modified());
    }

    // Rows give the root's children in document order and the captions expected as shown.
    void sortOrder_data() {
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QStringList>("shown");
        // 'ćma' is shown last: ć (U+0107) lies above z (U+007A), with case ignored for 'Alfa'.
        QTest::newRow("Polish letters after z, case ignored")
            << QStringList{"D:beta", "D:Alfa", "D:ćma", "D:zeta"}
            << QStringList{"Alfa", "beta", "zeta", "ćma"};
        // A folder is shown before a record even when the record's caption would come first.
        QTest::newRow("folders before records")
            << QStringList{"K:alfa", "D:Zeta"} << QStringList{"Zeta", "alfa"};
        // A caption that is a prefix of another comes first, and the empty caption from 'K:' comes
        // first of all.
        QTest::newRow("a prefix first, empty caption first")
            << QStringList{"K:abc", "K:ab", "K:", "K:a"} << QStringList{"", "a", "ab", "abc"};
        // 'Ąb' lower-cases to 'ąb' and so follows 'ąa' by its second letter; both follow 'z'.
        QTest::newRow("upper-case Polish letter folds to lower")
            << QStringList{"D:Ąb", "D:z", "D:ąa"} << QStringList{"z", "ąa", "Ąb"};
        // Raw values would put 'Bx' (B is U+0042) before '_x' (U+005F); lower-cased to 'bx'
        // (U+0062) it lands after '_x' and after 'bw'.
        QTest::newRow("lower-cased before comparing: 'B' becomes 'b', after '_'")
            << QStringList{"K:bw", "K:Bx", "K:_x"} << QStringList{"_x", "bw", "Bx"};
        // Captions equal after lower-casing keep the document order, so the sort is stable.
        QTest::newRow("captions equal but for case keep document order")
            << QStringList{"K:bank", "K:BANK", "K:Bank"} << QStringList{"bank", "BANK", "Bank"};
        // Captions too long to lower-case whole are compared piece by piece, to the same order.
        const QString zUpper = QString(5000, u'Ż');
        const QString zLower = QString(5000, u'ż');
        // The 4999 ż's come first as a prefix. Then come ż…a, Ż…b compared as ż…b, and ż…C
        // compared as ż…c.
        QTest::newRow("huge captions: case ignored, a prefix first")
            << QStringList{"D:" + zUpper + "b", "D:" + zLower + "a", "D:" + zLower.chopped(1),
                           "D:" + zLower + "C"}
            << QStringList{zLower.chopped(1), zLower + "a", zUpper + "b", zLower + "C"};
        // U+10400 lower-cases to U+10428, so both pairs compare as equal characters and 'X', read
        // as 'x', beats 'y'. pad+'z' comes first because 'z' is below any surrogate unit.
        const QString pad = QString(255, u'ą');
        QTest::newRow("huge captions: a cased surrogate pair where a piece ends")
            << QStringList{"K:" + pad + "\U00010400y" + zLower, "K:" + pad + "\U00010428X" + zLower,
                           "K:" + pad + "z"}
            << QStringList{pad + "z", pad + "\U00010428X" + zLower, pad + "\U00010400y" + zLower};
        // The 5000 a's come first since a is below ż. Then 'Żab' comes before 'żz' by a < z, and
        // the 5000 Ż's come last since their second character ż lies above z.
        QTest::newRow("huge caption beside short ones")
            << QStringList{"K:" + zUpper, "K:Żab", "K:" + QString(5000, u'a'), "K:żz"}
            << QStringList{QString(5000, u'a'), "Żab", "żz", zUpper};
    }

    void sortOrder() {
        QFETCH(QStringList, children);
        QFETCH(QStringList, shown);
        LoadedWindow w;
        auto tester = testModel(w.form);
        QVERIFY(w.Load(notebookWith(children)));
        QCOMPARE(shownChildren(w.form, item(w.form, QStringLiteral("Moje wpisy"))), shown);
        // The root is open right after loading.
        QVERIFY(notebookTree(w.form)->isExpanded(item(w.form, QStringLiteral("Moje wpisy"))));
    }

    // Each step's changes (separated by ';') are made through the model, then the tree is sorted:
    // every level must then be what a full stable sort of it gives, in the model and in the view, with
    // the selection and the open folders where they were. "T" is the level changed; "Inny" gives and
    // takes the moved items; "T/Pod" is an open folder with a record in it.
    void changesLandWhereAFullSortPutsThem_data() {
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QStringList>("steps");
        // Changes are 'add K:x' or 'add D:x', 'rename old=new', 'in x' from Inny into T, 'out x'
        // from T into Inny, and 'remove x'.
        QTest::newRow("added among Polish letters")
            << QStringList{"D:Pod", "K:alfa", "K:ćma", "K:zeta", "K:Łódź"}
            << QStringList{"add K:ćwierć", "add K:Ąb", "add D:żuraw", "add K:a", "add D:A", "add K:źdźbło"};
        QTest::newRow("added with captions equal but for case")
            << QStringList{"K:bank", "K:BANK", "K:Zeta", "D:Pod"}
            << QStringList{"add K:Bank", "add K:bank", "add K:", "add D:pod", "add D:POD"};
        QTest::newRow("renamed across the level")
            << QStringList{"D:Pod", "D:beta", "K:alfa", "K:ćma", "K:zeta"}
            << QStringList{"rename alfa=Źdźbło", "rename Źdźbło=", "rename zeta=ALFA", "rename beta=aaa",
                           "rename Pod=Żółw",    "rename Żółw=0",  "rename ćma=ćma"};
        // Renamed to a caption equal but for case to a sibling's, the item keeps its current shown
        // place relative to that sibling, as the stable sort of the shown level does.
        QTest::newRow("renamed to a caption equal to a sibling's keeps the shown order")
            << QStringList{"K:z", "K:a", "D:Pod"} << QStringList{"rename a=Z", "rename Z=z", "rename z=Ż"};
        QTest::newRow("several changes sorted at once")
            << QStringList{"K:m", "K:n", "K:o", "K:p", "D:Pod"}
            << QStringList{"rename m=zz;rename p=a;add K:n;add K:N", "rename n=m;rename o=m;rename zz=m",
                           "add K:b;add K:B;add K:b;rename Pod=Ą"};
        // Ąa, c, BB, Dz and Pod come from Inny, so moved items must land among T's captions; Pod
        // leaves with its record w and comes back.
        QTest::newRow("moved in and out")
            << QStringList{"D:Pod", "K:b", "K:d"}
            << QStringList{"in Ąa", "in c", "out b", "in BB;in b", "in Dz", "out Pod", "in Pod"};
        // Removing the current middle row forces the selection elsewhere before the sort.
        QTest::newRow("removed and added")
            << QStringList{"K:a", "K:b", "K:c", "D:Pod", "D:Ł"}
            << QStringList{"remove b", "remove Ł", "add K:b;remove a", "rename c=a;remove b"};
    }

    void changesLandWhereAFullSortPutsThem() {
        QFETCH(QStringList, children);
        QFETCH(QStringList, steps);
        // Builds R with the level T holding the row's children and Inny holding the items that
        // 'in' moves; only D:Pod gets a record w inside it.
        QString xml = QStringLiteral("<Root Name=\"R\"><Dir Name=\"T\">");
        for (const QString& child : children) {
            const bool folder = child.startsWith(QStringLiteral("D:"));
            xml +=
                QStringLiteral("<%1 Name=\"%2\">%3</%1>")
                    .arg(folder ? QStringLiteral("Dir") : QStringLiteral("Key"), child.mid(2),
                         child == QStringLiteral("D:Pod") ? QStringLiteral("<Key Name=\"w\"/>") : QString());
        }
        xml += QStringLiteral("</Dir><Dir Name=\"Inny\"><Key Name=\"Ąa\"/><Key Name=\"c\"/><Key Name=\"BB\"/>"
                              "<Dir Name=\"Dz\"/></Dir></Root>");
        LoadedWindow w;
        // Shown so the view lays out rows; viewLevel reads visible rows with indexBelow.
        QVERIFY(w.Show());
        QVERIFY(w.Load(xml));
        auto tester = testModel(w.form);
        NotebookTreeModel* m = model(w.form);
        QTreeView* view = notebookTree(w.form);
        // Persistent indexes, because sorting and moving reorder rows, and a plain index to T or
        // Inny could point to another item afterwards.
        const QPersistentModelIndex level = item(w.form, QStringLiteral("R/T"));
        const QPersistentModelIndex other = item(w.form, QStringLiteral("R/Inny"));
        view->expand(level);
        view->expand(other);
        view->expand(item(w.form, QStringLiteral("R/T/Pod")));
        // Searches only parent's direct children by caption, taking the first in row order; an
        // invalid result makes QVERIFY2 report the change text.
        const auto find = [&](const QModelIndex& parent, const QString& caption) {
            for (int row = 0; row < m->rowCount(parent); ++row) {
                if (m->Caption(m->index(row, 0, parent)) == caption) {
                    return m->index(row, 0, parent);
                }
            }
            return QModelIndex();
        };

        for (const QString& step : steps) {
            // The current item: the middle row of the level, so that sorting moves rows around it.
            if (m->rowCount(level) > 0) {
                // The middle row, e.g. row 2 of 5, has rows on both sides, so the sort must move
                // the selection with its element.
                w.form.Tree().SelectItem(m->index(m->rowCount(level) / 2, 0, level));
            }
            for (const QString& change : step.split(u';')) {
                const QString verb = change.section(u' ', 0, 0);
                const QString what = change.section(u' ', 1);
                if (verb == QStringLiteral("add")) {
                    const bool folder = what.startsWith(QStringLiteral("D:"));
                    QVERIFY(m->AppendChild(level, folder ? "Dir" : "Key", what.mid(2)).isValid());
                } else if (verb == QStringLiteral("rename")) {
                    const QModelIndex at = find(level, what.section(u'=', 0, 0));
                    QVERIFY2(at.isValid(), qPrintable(change));
                    // setData renames through the model, as an in-place edit would.
                    QVERIFY(m->setData(at, what.section(u'=', 1)));
                } else if (verb == QStringLiteral("in") || verb == QStringLiteral("out")) {
                    const bool in = verb == QStringLiteral("in");
                    const QModelIndex at = find(in ? other : level, what);
                    QVERIFY2(at.isValid(), qPrintable(change));
                    // MoveItem returns false if the model refuses the move, which fails the test.
                    QVERIFY(m->MoveItem(at, in ? level : other));
                } else {
                    const QModelIndex at = find(level, what);
                    QVERIFY2(at.isValid(), qPrintable(change));
                    m->RemoveItem(at);
                }
            }
            // The expected orders come from the rows as they stand after the changes and before
            // SortTree, including items added at the end of a level.
            const auto expected = fullySorted(modelLevel(m, level));
            const auto expectedOther = fullySorted(modelLevel(m, other));
            // The current item and the open folders are recorded by element, since rows shift
            // during the sort.
            const QModelIndex currentBefore = view->currentIndex();
            const pugi::xml_node current = m->Element(currentBefore);
            std::vector<pugi::xml_node> open;
            for (int row = 0; row < m->rowCount(level); ++row) {
                if (view->isExpanded(m->index(row, 0, level))) {
                    open.push_back(m->Element(m->index(row, 0, level)));
                }
            }

            m->SortTree();

            // Captions are compared first for a readable message, then the elements themselves,
            // since equal captions can stand for different elements.
            QCOMPARE(captionsOf(modelLevel(m, level)), captionsOf(expected));
            QVERIFY2(modelLevel(m, level) == expected, qPrintable(step));
            QVERIFY2(viewLevel(view, level) == expected, qPrintable(step));
            QVERIFY2(modelLevel(m, other) == expectedOther, qPrintable(step));
            QVERIFY2(viewLevel(view, other) == expectedOther, qPrintable(step));
            // The same element must stay current in the view and in the session, and the selection
            // must be exactly that row.
            QCOMPARE(m->Element(view->currentIndex()), current);
            QCOMPARE(w.form.Session().CurrentNode, current);
            QCOMPARE(view->selectionModel()->selectedRows(), QModelIndexList{view->currentIndex()});
            std::vector<pugi::xml_node> openAfter;
            for (int row = 0; row < m->rowCount(level); ++row) {
                if (view->isExpanded(m->index(row, 0, level))) {
                    openAfter.push_back(m->Element(m->index(row, 0, level)));
                }
            }
            // Open folders are compared as sets, sorted by node, so their row order does not
            // matter.
            std::sort(open.begin(), open.end());
            std::sort(openAfter.begin(), openAfter.end());
            QVERIFY2(openAfter == open, qPrintable(step));
            QVERIFY(view->isExpanded(level));
        }
        // What the steps left is also what a fresh sort of the saved notebook shows, but for the order of
        // captions equal for the comparison (which a fresh sort takes from the document).
        const QStringList shown = shownChildren(w.form, level);
        // The UTF-8 save is loaded again and T is found by path, not through the persistent index
        // from before. Both sides are lower-cased, because equal captions keep the steps' shown
        // order on one side and document order on the other.
        QVERIFY(w.Load(QString::fromUtf8(w.form.document().SaveToBytes(pugi::encoding_utf8))));
        QStringList fresh = shownChildren(w.form, item(w.form, QStringLiteral("R/T")));
        QStringList lowered = shown;
        for (QString& c : lowered) {
            c = c.toLower();
        }
        for (QString& c : fresh) {
            c = c.toLower();
        }
        QCOMPARE(fresh, lowered);
    }

    // The root holds a record before two folders, and Zz holds an unsorted mix. The test checks
    // the order shown below Zz, the NextItem walk in both directions, and ItemPath.
    void deeperLevelsSortedAndWalkedInTreeOrder() {
        LoadedWindow w;
        auto tester = testModel(w.form);
        QVERIFY(loadXml(w.form,
                        QStringLiteral("<Root Name=\"R\"><Key Name=\"k\"/><Dir Name=\"Zz\"><Key Name=\"b\"/>"
                                       "<Dir Name=\"y\"/><Key Name=\"A\"/></Dir><Dir Name=\"aa\"/></Root>")));
        const QModelIndex root = item(w.form, QStringLiteral("R"));
        // Only the root level is open; the deeper level is sorted when it is first looked at.
        QVERIFY(!notebookTree(w.form)->isExpanded(item(w.form, QStringLiteral("R/Zz"))));
        // Under Zz the folder y comes first, then the records A and b, with case ignored.
        QCOMPARE(shownChildren(w.form, item(w.form, QStringLiteral("R/Zz"))), QStringList({"y", "A", "b"}));
        QStringList forward;
        // NextItem forward follows shown order into folders never opened and gives an invalid
        // index after the last item, k.
        for (QModelIndex at = root; at.isValid(); at = w.form.Tree().NextItem(at, true)) {
            forward << model(w.form)->Caption(at);
        }
        QCOMPARE(forward, QStringList({"R", "aa", "Zz", "y", "A", "b", "k"}));
        QStringList backward;
        // Walking backward from k and prepending must rebuild the forward list, so the two
        // directions are exact reverses.
        for (QModelIndex at = item(w.form, QStringLiteral("R/k")); at.isValid();
             at = w.form.Tree().NextItem(at, false)) {
            backward.prepend(model(w.form)->Caption(at));
        }
        QCOMPARE(backward, forward);
        // ItemPath joins the captions from the root down with ' >> '.
        QCOMPARE(w.form.Tree().ItemPath(item(w.form, QStringLiteral("R/Zz/A"))),
                 QStringLiteral("R >> Zz >> A"));
    }

    void largeNotebookMakesOnlyTheItemsShown() {
        // Twenty folders of 100 records each, 2000 records in all, with only the root open.
        QString xml = QStringLiteral("<Root Name=\"R\">");
        for (int f = 0; f < 20; ++f) {
            xml += QStringLiteral("<Dir Name=\"F%1\">").arg(f);
            for (int k = 0; k < 100; ++k) {
                xml += QStringLiteral("<Key Name=\"K%1\"><Row Name=\"Nazwa\">v</Row></Key>").arg(k);
            }
            xml += QStringLiteral("</Dir>");
        }
        xml += QStringLiteral("</Root>");
        LoadedWindow w;
        QVERIFY(w.Show());
        QVERIFY(w.Load(xml));
        QTest::qWait(50); // let the view lay out and paint the open root
        // At most the root and its twenty folders; no item for any of the 2000 records yet.
        QVERIFY(model(w.form)->ItemCount() <= 21);
        // After the root's children are listed, the count is exactly 21: the root and its 20
        // folders, still no record items.
        QCOMPARE(shownChildren(w.form, item(w.form, QStringLiteral("R"))).size(), 20);
        QCOMPARE(model(w.form)->ItemCount(), 21);
        auto tester = testModel(w.form); // walks, and so makes, every item
        // 21 plus one item per record, 2021; the Row elements get no items.
        QCOMPARE(model(w.form)->ItemCount(), 2021);
    }

    void newFolderIsNamedInPlaceAndResorted() {
        LoadedWindow w;
        auto tester = testModel(w.form);
        QVERIFY(w.Show());
        QVERIFY(w.Load(notebookWith({"D:Alfa", "D:Mapy", "K:rekord"})));
        // With Mapy selected, the new folder becomes Mapy's last child with no text or children.
        // It also becomes current and sets the modified flag, shown as '*' in status panel 0.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Mapy")));
        QVERIFY(action(w.form, "newFolderAction")->isEnabled());
        action(w.form, "newFolderAction")->trigger();

        const pugi::xml_node mapy = element(w.form, QStringLiteral("Moje wpisy/Mapy"));
        const pugi::xml_node made = mapy.last_child();
        QCOMPARE(QString::fromUtf8(made.name()), QStringLiteral("Dir"));
        QCOMPARE(NotebookDocument::AttributeText(made, "Name"), QStringLiteral("Nowy katalog"));
        QVERIFY(!made.first_child());
        QCOMPARE(w.form.Session().CurrentNode, made);
        QCOMPARE(statusPanel(w.form, 0)->text(), QStringLiteral("*"));
        QVERIFY(w.form.Session().Modified());

        // Now a folder under the root, typed over in place.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy")));
        // Cleared so the rename below can be seen to set it again.
        w.form.Session().SetModified(false);
        action(w.form, "newFolderAction")->trigger();
        const QModelIndex root = item(w.form, QStringLiteral("Moje wpisy"));
        // The new folder is shown among the folders, before the record, although in the document
        // it is the root's last child.
        QCOMPARE(shownChildren(w.form, root), QStringList({"Alfa", "Mapy", "Nowy katalog", "rekord"}));
        QWidget* editor = captionEditor(w.form);
        QVERIFY(qobject_cast<QLineEdit*>(editor));
        // The editor gets the focus only once the event loop runs, hence the waiting compare.
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        QTest::keyClicks(editor, QStringLiteral("Banki"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!captionEditor(w.form)); // the view commits a line edit on its next round

        // Renaming leaves the element where it was: still the root's last child.
        const pugi::xml_node banki = w.form.document().RootElement().last_child();
        QCOMPARE(NotebookDocument::AttributeText(banki, "Name"), QStringLiteral("Banki"));
        QVERIFY(w.form.Session().Modified());
        // Re-sorted only when the sort timer fires, about 100 ms later.
        QVERIFY(w.form.Tree().sortTimer->isActive());
        // Until the timer fires, Banki stays where 'Nowy katalog' was, after Mapy; the waiting
        // compare then sees the re-sort put it before Mapy.
        QCOMPARE(shownChildren(w.form, root), QStringList({"Alfa", "Mapy", "Banki", "rekord"}));
        QTRY_COMPARE(shownChildren(w.form, root), QStringList({"Alfa", "Banki", "Mapy", "rekord"}));
        QCOMPARE(w.form.Session().CurrentNode, banki);
        QCOMPARE(model(w.form)->Caption(notebookTree(w.form)->currentIndex()), QStringLiteral("Banki"));
    }

    void renameAcceptsEmptyCancelsOnEscapeAndFinishesBeforeSaving() {
        LoadedWindow w;
        auto tester = testModel(w.form);
        QVERIFY(w.Show());
        QVERIFY(w.Load(notebookWith({"D:Alfa", "K:rekord"})));
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Alfa")));
        const pugi::xml_node alfa = w.form.Session().CurrentNode;

        // Escape discards the typed text: the caption, the modified flag and the idle sort timer
        // stay as they were.
        action(w.form, "renameAction")->trigger();
        QWidget* editor = captionEditor(w.form);
        QVERIFY(editor);
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        QTest::keyClicks(editor, QStringLiteral("Zmienione"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!captionEditor(w.form));
        QCOMPARE(NotebookDocument::AttributeText(alfa, "Name"), QStringLiteral("Alfa"));
        QVERIFY(!w.form.Session().Modified());
        QVERIFY(!w.form.Tree().sortTimer->isActive());

        // An empty caption is a caption like any other.
        action(w.form, "renameAction")->trigger();
        editor = captionEditor(w.form);
        QVERIFY(editor);
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        // One Backspace empties the caption, so the editor opens with its whole text selected.
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!captionEditor(w.form));
        // The Name attribute stays present with an empty value, which AttributeText returns
        // instead of the default 'brak'.
        QVERIFY(alfa.attribute("Name"));
        QCOMPARE(NotebookDocument::AttributeText(alfa, "Name", QStringLiteral("brak")), QString());
        QVERIFY(w.form.Session().Modified());

        // A half-typed caption is accepted by FinishTreeEdit (run before saving).
        w.form.Session().SetModified(false);
        action(w.form, "renameAction")->trigger();
        editor = captionEditor(w.form);
        QVERIFY(editor);
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        typeText(editor, QStringLiteral("Pół"));
        // FinishTreeEdit commits the open editor at once, without the view's next round, and
        // leaves alfa current.
        w.form.Tree().FinishTreeEdit();
        QVERIFY(!captionEditor(w.form));
        QCOMPARE(NotebookDocument::AttributeText(alfa, "Name"), QStringLiteral("Pół"));
        QVERIFY(w.form.Session().Modified());
        QCOMPARE(w.form.Session().CurrentNode, alfa);
    }

    void newRecordTakesItsTemplateRows() {
        LoadedWindow w;
        auto tester = testModel(w.form);
        QVERIFY(w.Show());
        QVERIFY(w.Load(notebookWith({"D:Banki"})));
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki")));
        action(w.form, "newRecordAction")->trigger();
        // Closes any caption editor the new record left open, keeping 'Nowy wpis'.
        w.form.Tree().FinishTreeEdit();

        const pugi::xml_node record = element(w.form, QStringLiteral("Moje wpisy/Banki")).last_child();
        QCOMPARE(QString::fromUtf8(record.name()), QStringLiteral("Key"));
        QCOMPARE(NotebookDocument::AttributeText(record, "Name"), QStringLiteral("Nowy wpis"));
        QStringList rows;
        for (pugi::xml_node row = record.first_child(); row; row = row.next_sibling()) {
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(QString::fromUtf8(row.name()), NotebookDocument::AttributeText(row, "Name"),
                             NotebookDocument::AttributeText(row, "Height"),
                             NotebookDocument::ElementText(row));
        }
        // Each row reads name|Name|Height|text: the default template gives three empty rows of
        // heights 30, 60 and 180.
        QCOMPARE(rows, QStringList({"Row|Nazwa|30|", "Row|Login / hasło|60|", "Row|Opis|180|"}));
        // Selected and shown in the grid.
        QCOMPARE(w.form.Session().CurrentNode, record);
        QCOMPARE(editorArea(w.form)->currentWidget(), recordGrid(w.form));
        QCOMPARE(recordGrid(w.form)->rowCount(), 3);
        QCOMPARE(recordGrid(w.form)->item(1, 0)->text(), QStringLiteral("Login / hasło"));
        // The grid row takes its height from the row's Height attribute, 180 here.
        QCOMPARE(recordGrid(w.form)->rowHeight(2), 180);
        QVERIFY(!w.form.Editor().GridModified());
        // A record takes nothing under it.
        QVERIFY(!action(w.form, "newFolderAction")->isEnabled());
        // AddChildItem called directly, past the disabled action, still adds no folder under the
        // record.
        w.form.Tree().AddChildItem(QStringLiteral("Dir"), QStringLiteral("Nowy katalog"), QString());
        QVERIFY(!record.child("Dir"));

        // From the drop-down of the toolbar button, by template name.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy")));
        // The toolbar button's menu lists templates by name, with 'Standard' in bold; triggering
        // it under the root makes a record with three rows.
        newRecordMenu(w.form)->popup(QPoint(0, 0));
        QAction* standard = nullptr;
        for (QAction* action : newRecordMenu(w.form)->actions()) {
            if (action->text() == QStringLiteral("Standard")) {
                standard = action;
            }
        }
        QVERIFY(standard);
        QVERIFY(standard->font().bold());
        newRecordMenu(w.form)->hide();
        standard->trigger();
        w.form.Tree().FinishTreeEdit();
        QCOMPARE(element(w.form, QStringLiteral("Moje wpisy/Nowy wpis")).select_nodes("Row").size(),
                 std::size_t(3));

        // A template the store does not hold: one empty row of the default height.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/Banki")));
        // The slot takes the template name directly, as a menu entry would pass it.
        w.form.Tree().onNewRecordFromTemplate(QStringLiteral("Karta nieznana"));
        w.form.Tree().FinishTreeEdit();
        const pugi::xml_node odd = element(w.form, QStringLiteral("Moje wpisy/Banki")).last_child();
        QCOMPARE(odd.select_nodes("Row").size(), std::size_t(1));
        QCOMPARE(NotebookDocument::AttributeText(odd.first_child(), "Height"), QStringLiteral("30"));
        QCOMPARE(NotebookDocument::AttributeText(odd.first_child(), "Name"), QString());
    }

    // Folders and the root take drops. A record never takes children, the root never moves, and a
    // folder can't go onto itself or into its own subfolder. Dropping A1 onto its own parent A is
    // allowed.
    void dragRules_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("record onto a folder") << "Moje wpisy/A/ak"
                                              << "Moje wpisy/B" << true;
        QTest::newRow("record onto the root") << "Moje wpisy/A/ak"
                                              << "Moje wpisy" << true;
        QTest::newRow("folder onto a folder") << "Moje wpisy/A"
                                              << "Moje wpisy/B" << true;
        QTest::newRow("folder onto its own parent") << "Moje wpisy/A/A1"
                                                    << "Moje wpisy/A" << true;
        QTest::newRow("record onto a record") << "Moje wpisy/A/ak"
                                              << "Moje wpisy/rk" << false;
        QTest::newRow("folder onto a record") << "Moje wpisy/B"
                                              << "Moje wpisy/rk" << false;
        QTest::newRow("root onto a folder") << "Moje wpisy"
                                            << "Moje wpisy/B" << false;
        QTest::newRow("root onto itself") << "Moje wpisy"
                                          << "Moje wpisy" << false;
        QTest::newRow("folder onto itself") << "Moje wpisy/A"
                                            << "Moje wpisy/A" << false;
        QTest::newRow("folder into its own subfolder") << "Moje wpisy/A"
                                                       << "Moje wpisy/A/A1" << false;
    }

    void dragRules() {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        LoadedWindow w;
        auto tester = testModel(w.form);
        QVERIFY(w.Load(kDragNotebook));
        QVERIFY(select(w.form, dragged));
        const pugi::xml_node draggedElement = w.form.Session().CurrentNode;
        const pugi::xml_node targetElement = element(w.form, target);
        // Saved before the drag so a refused drop can be shown to leave the document byte for byte
        // unchanged.
        const QByteArray before = w.form.document().SaveToBytes();

        // The drop is sent either way; acceptance is what the move event reported.
        QCOMPARE(dragSelectedOnto(w.form, item(w.form, target), true), accepted);
        if (!accepted) {
            QCOMPARE(w.form.document().SaveToBytes(), before);
            QVERIFY(!w.form.Session().Modified());
            QCOMPARE(notebookTree(w.form)->currentIndex(), item(w.form, dragged));
            return;
        }
        // The element is the new parent's last child; the item is under the new parent, still selected.
        QCOMPARE(draggedElement.parent(), targetElement);
        QCOMPARE(targetElement.last_child(), draggedElement);
        const QString caption = NotebookDocument::AttributeText(draggedElement, "Name");
        // The moved item is looked up by its new path under the target.
        const QModelIndex moved = item(w.form, target + u'/' + caption);
        QVERIFY(moved.isValid());
        QCOMPARE(notebookTree(w.form)->currentIndex(), moved);
        QCOMPARE(w.form.Session().CurrentNode, draggedElement);
        // The target is opened so the moved item is visible.
        QVERIFY(notebookTree(w.form)->isExpanded(item(w.form, target)));
        QVERIFY(w.form.Session().Modified());
        QCOMPARE(statusPanel(w.form, 0)->text(), QStringLiteral("*"));
        const QStringList shown = shownChildren(w.form, item(w.form, target));
        QStringList sorted = shown;
        // Re-sorts the shown captions with the tree's own comparison to check that the target
        // level was sorted after the drop; every caption in kDragNotebook differs after
        // lower-casing.
        std::sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) {
            const auto kind = [&](const QString& c) {
                return model(w.form)->Kind(item(w.form, target + u'/' + c));
            };
            // The very comparison the tree's sort calls, on the captions it lower-cases.
            return NotebookTreeModel::SortsBefore(kind(a), a.toLower(), kind(b), b.toLower());
        });
        QCOMPARE(shown, sorted);
    }

    // Dropping A onto its own parent, the root, moves the element to the root's last place in the
    // document, while the sorted shown order stays A, B, rk.
    void dropOntoOwnParentMovesOnlyInTheDocument() {
        LoadedWindow w;
        auto tester = testModel(w.form);
        QVERIFY(w.Load(kDragNotebook));
        const pugi::xml_node root = w.form.document().RootElement();
        QCOMPARE(documentChildren(root), QStringList({"A", "B", "rk"}));
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/A")));
        QVERIFY(dragSelectedOnto(w.form, item(w.form, QStringLiteral("Moje wpisy")), true));
        QCOMPARE(documentChildren(root), QStringList({"B", "rk", "A"}));
        QCOMPARE(shownChildren(w.form, item(w.form, QStringLiteral("Moje wpisy"))),
                 QStringList({"A", "B", "rk"}));
        // The folder went with its whole content, notes included.
        QCOMPARE(NotebookDocument::ElementText(root.last_child()), QStringLiteral("Notatki A"));
        QCOMPARE(documentChildren(root.last_child()), QStringList({"A1", "ak"}));
        QVERIFY(w.form.Session().Modified());
    }

    void dragsFromElsewhereAndReadOnlyAreRefused() {
        LoadedWindow w;
        auto tester = testModel(w.form);
        QVERIFY(w.Load(kDragNotebook));
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/A/ak")));
        const QModelIndex target = item(w.form, QStringLiteral("Moje wpisy/B"));

        QMimeData text;
        // Plain text is not tree data and is refused at the move.
        text.setText(QStringLiteral("ak"));
        QVERIFY(!dragSelectedOnto(w.form, target, false, &text));
        // Tree data from another copy of the program (another process) carries another token.
        QMimeData foreign;
        // Data of the tree's own MIME type is still refused when its token differs from this
        // process's.
        foreign.setData(QLatin1StringView(NotebookTreeModel::MimeType), "1:deadbeef");
        QVERIFY(!dragSelectedOnto(w.form, target, false, &foreign));

        // Read-only turns off dragging and editing. Drops are refused with ak left in A, rename
        // opens no editor, and the notes editor is read-only.
        action(w.form, "readOnlyAction")->trigger();
        QVERIFY(action(w.form, "readOnlyAction")->isChecked());
        QVERIFY(!notebookTree(w.form)->dragEnabled());
        QVERIFY(!(model(w.form)->flags(target) & Qt::ItemIsEditable));
        QVERIFY(!dragSelectedOnto(w.form, target, true));
        QCOMPARE(element(w.form, QStringLiteral("Moje wpisy/A/ak")).parent(),
                 element(w.form, QStringLiteral("Moje wpisy/A")));
        action(w.form, "renameAction")->trigger();
        QVERIFY(!captionEditor(w.form));
        QVERIFY(notesEditor(w.form)->isReadOnly());

        // Turning read-only off again restores dragging and renaming.
        action(w.form, "readOnlyAction")->trigger();
        QVERIFY(dragSelectedOnto(w.form, target, false));
        action(w.form, "renameAction")->trigger();
        QVERIFY(captionEditor(w.form));
    }

    void readOnlyInTheSettingsHoldsFromTheStart() {
        // The switch as the settings file keeps it, read when the window is made.
        const QString settings = SettingsStore::DefaultSettingsFolder() + QStringLiteral("Vellumar.ini");
        QVERIFY(QDir().mkpath(SettingsStore::DefaultSettingsFolder()));
        QVERIFY(writeFile(settings, "[Inne]\nTylkoDoOdczytu=1\n"));
        {
            LoadedWindow w;
            QVERIFY(action(w.form, "readOnlyAction")->isChecked());
            QVERIFY(notesEditor(w.form)->isReadOnly());
            QVERIFY(w.Load(kDragNotebook));
            QVERIFY(select(w.form, QStringLiteral("Moje wpisy/A/ak")));
            const QModelIndex target = item(w.form, QStringLiteral("Moje wpisy/B"));
            QVERIFY(!notebookTree(w.form)->dragEnabled());
            QVERIFY(!(model(w.form)->flags(item(w.form, QStringLiteral("Moje wpisy/A/ak"))) &
                      Qt::ItemIsEditable));
            QVERIFY(!dragSelectedOnto(w.form, target, true));
            QCOMPARE(element(w.form, QStringLiteral("Moje wpisy/A/ak")).parent(),
                     element(w.form, QStringLiteral("Moje wpisy/A")));
            action(w.form, "renameAction")->trigger();
            QVERIFY(!captionEditor(w.form));
            QVERIFY(select(w.form, QStringLiteral("Moje wpisy/A")));
            QVERIFY(notesEditor(w.form)->isReadOnly());
            QVERIFY(!w.form.Session().Modified());
        }
        QVERIFY(QFile::remove(settings));
    }

    void deletingAFolderRemovesItsSubtreeAndSelectsTheParent() {
        LoadedWindow w;
        auto tester = testModel(w.form);
        QVERIFY(w.Load(kDragNotebook));
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/A")));
        QVERIFY(action(w.form, "deleteAction")->isEnabled());
        const QByteArray before = w.form.document().SaveToBytes();

        // The first answer, No, leaves the document and the modified flag untouched; the scripted
        // prompts record the question and its caption.
        w.prompts.answers.enqueue(Prompts::Answer::No);
        action(w.form, "deleteAction")->trigger();
        QCOMPARE(w.prompts.questions, QStringList({"Na pewno usunąć wybrany wpis"}));
        QCOMPARE(w.prompts.questionCaptions, QStringList({"Usuń wpis"}));
        QCOMPARE(w.form.document().SaveToBytes(), before);
        QVERIFY(!w.form.Session().Modified());

        w.prompts.answers.enqueue(Prompts::Answer::Yes);
        action(w.form, "deleteAction")->trigger();
        const pugi::xml_node root = w.form.document().RootElement();
        QCOMPARE(documentChildren(root), QStringList({"B", "rk"}));
        // The record a1k from the removed subfolder A1 is gone from the whole document, not only
        // from the root's level.
        QVERIFY(!root.find_node([](pugi::xml_node n) {
            return NotebookDocument::AttributeText(n, "Name") == QLatin1StringView("a1k");
        }));
        QCOMPARE(shownChildren(w.form, item(w.form, QStringLiteral("Moje wpisy"))), QStringList({"B", "rk"}));
        QCOMPARE(notebookTree(w.form)->currentIndex(), item(w.form, QStringLiteral("Moje wpisy")));
        QCOMPARE(w.form.Session().CurrentNode, root);
        QCOMPARE(notesEditor(w.form)->toPlainText(), QStringLiteral("Notatki główne"));
        QVERIFY(w.form.Session().Modified());
        // With the root selected, delete is disabled.
        QVERIFY(!action(w.form, "deleteAction")->isEnabled());
        // Items remain only for the root, B and rk; those of the removed subtree are gone.
        QCOMPARE(model(w.form)->ItemCount(), 3);
    }

    void deletingAnItemWithUnsavedEditsDoesNotFail() {
        LoadedWindow w;
        auto tester = testModel(w.form);
        QVERIFY(w.Show());
        QVERIFY(w.Load(kDragNotebook));

        // A record with a cell still being edited.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/A/ak")));
        recordGrid(w.form)->setFocus();
        // Return opens a cell editor in the grid, and the typed text stays uncommitted.
        QTest::keyClick(recordGrid(w.form), Qt::Key_Return);
        QVERIFY(w.form.Editor().CellEditing());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("niezapisane"));
        w.prompts.answers.enqueue(Prompts::Answer::Yes);
        action(w.form, "deleteAction")->trigger();
        // Deleting closes the cell editor and selects the parent A, whose notes stay as they were
        // saved.
        QVERIFY(!w.form.Editor().CellEditing());
        const pugi::xml_node a = element(w.form, QStringLiteral("Moje wpisy/A"));
        QCOMPARE(documentChildren(a), QStringList({"A1"}));
        QCOMPARE(w.form.Session().CurrentNode, a);
        QCOMPARE(editorArea(w.form)->currentWidget(), notesEditor(w.form));
        QCOMPARE(NotebookDocument::ElementText(a), QStringLiteral("Notatki A"));

        // A folder whose notes were typed and not yet committed.
        notesEditor(w.form)->setFocus();
        // These notes on A are uncommitted. After A is deleted they must not be written into the
        // root, which becomes current.
        QTest::keyClicks(notesEditor(w.form), QStringLiteral(" i dopisek"));
        QVERIFY(notesEditor(w.form)->document()->isModified());
        w.prompts.answers.enqueue(Prompts::Answer::Yes);
        action(w.form, "deleteAction")->trigger();
        const pugi::xml_node root = w.form.document().RootElement();
        QCOMPARE(documentChildren(root), QStringList({"B", "rk"}));
        QCOMPARE(w.form.Session().CurrentNode, root);
        QCOMPARE(NotebookDocument::ElementText(root), QStringLiteral("Notatki główne"));
        QCOMPARE(notesEditor(w.form)->toPlainText(), QStringLiteral("Notatki główne"));
        // Nothing left pending that could reach the root by mistake.
        w.form.Editor().CommitRecordEditor();
        QCOMPARE(NotebookDocument::ElementText(root), QStringLiteral("Notatki główne"));
    }

    // The root can't be collapsed, by collapse() or by the Left key, while other folders open and
    // close normally; neither sets the modified flag.
    void theRootStaysOpen() {
        LoadedWindow w;
        QVERIFY(w.Show());
        QVERIFY(w.Load(kDragNotebook));
        const QModelIndex root = item(w.form, QStringLiteral("Moje wpisy"));
        notebookTree(w.form)->collapse(root);
        QVERIFY(notebookTree(w.form)->isExpanded(root));
        notebookTree(w.form)->setFocus();
        QTest::keyClick(notebookTree(w.form), Qt::Key_Left);
        QVERIFY(notebookTree(w.form)->isExpanded(root));
        const QModelIndex a = item(w.form, QStringLiteral("Moje wpisy/A"));
        notebookTree(w.form)->expand(a);
        notebookTree(w.form)->collapse(a);
        QVERIFY(!notebookTree(w.form)->isExpanded(a));
        QVERIFY(!w.form.Session().Modified());
    }

    void selectionFollowsTheFocus() {
        LoadedWindow w;
        QVERIFY(w.Show());
        QVERIFY(w.Load(kDragNotebook));
        clickItem(w.form, item(w.form, QStringLiteral("Moje wpisy/B")));
        QCOMPARE(w.form.Session().CurrentNode, element(w.form, QStringLiteral("Moje wpisy/B")));
        QTRY_VERIFY(notebookTree(w.form)->hasFocus());
        // The tree's highlight is sky blue while it has the focus and silver once the notes editor
        // takes it, which then highlights in sky blue.
        QCOMPARE(notebookTree(w.form)->palette().color(QPalette::Active, QPalette::Highlight), kSkyBlue);
        QCOMPARE(notebookTree(w.form)->palette().color(QPalette::Active, QPalette::HighlightedText),
                 QColor(Qt::black));
        notesEditor(w.form)->setFocus();
        QTRY_VERIFY(notesEditor(w.form)->hasFocus());
        QCOMPARE(notebookTree(w.form)->palette().color(QPalette::Active, QPalette::Highlight), kSilver);
        QCOMPARE(notesEditor(w.form)->palette().color(QPalette::Active, QPalette::Highlight), kSkyBlue);
        // The selection stays shown without the focus, and a control-click does not clear it.
        const QModelIndex b = item(w.form, QStringLiteral("Moje wpisy/B"));
        QVERIFY(notebookTree(w.form)->selectionModel()->isSelected(b));
        QTest::mouseClick(notebookTree(w.form)->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          notebookTree(w.form)->visualRect(b).center());
        QVERIFY(notebookTree(w.form)->selectionModel()->isSelected(b));
        QCOMPARE(w.form.Session().CurrentNode, element(w.form, QStringLiteral("Moje wpisy/B")));
        // A right click selects the item under the pointer before the tree's menu opens.
        const QModelIndex rk = item(w.form, QStringLiteral("Moje wpisy/rk"));
        QTest::mouseClick(notebookTree(w.form)->viewport(), Qt::RightButton, {},
                          notebookTree(w.form)->visualRect(rk).center());
        QCOMPARE(notebookTree(w.form)->currentIndex(), rk);
        QCOMPARE(w.form.Session().CurrentNode, element(w.form, QStringLiteral("Moje wpisy/rk")));
        QCOMPARE(editorArea(w.form)->currentWidget(), recordGrid(w.form));
        // Hides the context menu the right click opened.
        treeMenu(w.form)->hide();
    }

    void deleteQuestionInTheRealMessageBox() {
        // Uses the real message-box prompts. onNextModal records the box's title, text and icon,
        // then clicks Yes, so rk is deleted.
        WidgetPrompts prompts;
        LoadedWindow w(prompts);
        prompts.setOwner(&w.form);
        QVERIFY(w.Show());
        QVERIFY(w.Load(kDragNotebook));
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy/rk")));
        QString shownText;
        bool iconIsQuestion = false;
        onNextModal<QMessageBox>([&](QMessageBox* box) {
            shownText = box->windowTitle() + u'|' + box->text();
            iconIsQuestion = box->icon() == QMessageBox::Question;
            box->button(QMessageBox::Yes)->click();
        });
        action(w.form, "deleteAction")->trigger();
        QCOMPARE(shownText, QStringLiteral("Usuń wpis|Na pewno usunąć wybrany wpis"));
        QVERIFY(iconIsQuestion);
        QCOMPARE(documentChildren(w.form.document().RootElement()), QStringList({"A", "B"}));
    }
};

// Runs the tests with a window environment, since they make real widgets.
VELLUMAR_WINDOW_TEST_MAIN(TestNotebookTree)

#include "tst_notebooktree.moc"
