// The tree view changes its list of shown rows in place after rows are inserted, removed or moved. After
// every change of long seeded sequences, the view must show exactly what a view freshly laid out over the
// same model, with the same folders open and scrolled to the same place, shows: the same rows in the same
// order, at the same places, with the same marks, and the same scroll range.
#include <QApplication>
#include <QMap>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#if VELLUMAR_QT_PRIVATE_BUILT
#include <private/qtreeview_p.h>
#endif

#include <random>

#include "TestEnvironment.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookTreeModel.h"
#include "gui/tree/NotebookTreeView.h"

using namespace Qt::StringLiterals;

namespace {

// The view under test and the fresh one, set up alike (as the main window sets up its tree) and shown.
void setUp(QTreeView& view, QAbstractItemModel& model, bool uniformRows) {
    // Both views get the same settings and the same 260×220 size. Row places, indexAt() and scroll
    // ranges are then comparable pixel for pixel.
    view.setModel(&model);
    view.setHeaderHidden(true);
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(uniformRows);
    // Without animation, expand and collapse take effect at once instead of over later frames.
    view.setAnimated(false);
    view.resize(260, 220);
    // Layout and scroll bars are only real once the view is shown.
    view.show();
}

#if VELLUMAR_QT_PRIVATE_BUILT

QTreeViewPrivate* rowsOf(QTreeView& view) {
    // The cast relies on the private headers matching the Qt the test is built with.
    return static_cast<QTreeViewPrivate*>(QObjectPrivate::get(&view));
}

QString describe(const QModelIndex& index) {
    // The format is text and row, as in "Wpis 12@3", or "-" for an invalid index.
    return index.isValid() ? index.data().toString() + u'@' + QString::number(index.row()) : u"-"_s;
}

// The first difference between the view and a view freshly laid out over the same model; empty when none.
QString differenceFromFreshLayout(NotebookTreeView& view, QTreeView& fresh) {
    QTreeViewPrivate* shown = rowsOf(view);
    // This flag means the view has put off a layout of every row, i.e. it did not take the change
    // in place. The test counts that as a failure before comparing anything else.
    if (shown->delayedPendingLayout) {
        return u"the view waits to lay out every row again instead of having changed them in place"_s;
    }
    QTreeViewPrivate* laidOut = rowsOf(fresh);
    // The fresh view is never expanded through its own API. It takes the tested view's open set
    // and lays out every row from scratch.
    laidOut->expandedIndexes = shown->expandedIndexes;
    fresh.doItemsLayout();
    // Scroll bars shown or hidden by the new scroll ranges resize the viewports: both settle first.
    QCoreApplication::processEvents();
    // The value is copied only after the range has settled; set earlier, it could be clamped to a
    // smaller maximum.
    fresh.verticalScrollBar()->setValue(view.verticalScrollBar()->value());

    // The view's own list of rows, field by field.
    if (shown->viewItems.size() != laidOut->viewItems.size()) {
        // Sizes are compared first, so the field-by-field loop below never reads past the end of
        // either list.
        return u"%1 rows listed, a fresh layout lists %2"_s.arg(shown->viewItems.size())
            .arg(laidOut->viewItems.size());
    }
    for (qsizetype i = 0; i < shown->viewItems.size(); ++i) {
        const QTreeViewItem& a = shown->viewItems.at(i);
        const QTreeViewItem& b = laidOut->viewItems.at(i);
        // One message format serves every field; `x` and `y` are whatever type the field has,
        // passed on to arg().
        const auto field = [&](const char* name, auto x, auto y) {
            return u"row %1 (%2): %3 is %4, a fresh layout has %5"_s.arg(i)
                .arg(describe(b.index), QLatin1StringView(name))
                .arg(x)
                .arg(y);
        };
        if (a.index != b.index) {
            return u"row %1 is %2, a fresh layout has %3"_s.arg(i).arg(describe(a.index), describe(b.index));
        }
        // The parent is stored as a position in the list, so a row inserted above shifts every
        // such value below it. A stale one shows up here.
        if (a.parentItem != b.parentItem) {
            return field("the parent's row", a.parentItem, b.parentItem);
        }
        if (a.level != b.level) {
            return field("the level", a.level, b.level);
        }
        if (a.expanded != b.expanded) {
            return field("open", a.expanded, b.expanded);
        }
        if (a.hasChildren != b.hasChildren) {
            return field("the mark of children", a.hasChildren, b.hasChildren);
        }
        if (a.hasMoreSiblings != b.hasMoreSiblings) {
            return field("a sibling below", a.hasMoreSiblings, b.hasMoreSiblings);
        }
        if (a.total != b.total) {
            return field("the rows shown below", a.total, b.total);
        }
    }

    // What anyone using the view sees: rows from the top down, their places, what is under the pointer.
    QModelIndex a = view.model()->index(0, 0, view.rootIndex());
    QModelIndex b = fresh.model()->index(0, 0, fresh.rootIndex());
    for (int row = 0; a.isValid() || b.isValid(); ++row) {
        if (a != b) {
            return u"walking down, row %1 is %2, a fresh layout has %3"_s.arg(row).arg(describe(a),
                                                                                       describe(b));
        }
        if (view.visualRect(a) != fresh.visualRect(b)) {
            return u"row %1 (%2) is drawn at %3,%4 %5x%6, in a fresh layout at %7,%8 %9x%10"_s.arg(row)
                .arg(describe(a))
                .arg(view.visualRect(a).x())
                .arg(view.visualRect(a).y())
                .arg(view.visualRect(a).width())
                .arg(view.visualRect(a).height())
                .arg(fresh.visualRect(b).x())
                .arg(fresh.visualRect(b).y())
                .arg(fresh.visualRect(b).width())
                .arg(fresh.visualRect(b).height());
        }
        if (view.isExpanded(a) != fresh.isExpanded(b)) {
            return u"row %1 (%2) is open in one view only"_s.arg(row).arg(describe(a));
        }
        a = view.indexBelow(a);
        b = fresh.indexBelow(b);
    }
    // Sampling every 4 pixels at x = 20 checks hit-testing as well as drawing: a row placed right
    // but looked up wrong shows here.
    for (int y = 0; y < view.viewport()->height(); y += 4) {
        const QPoint point(20, y);
        if (view.indexAt(point) != fresh.indexAt(point)) {
            return u"at y %1 the view has %2, a fresh layout %3"_s.arg(y).arg(describe(view.indexAt(point)),
                                                                              describe(fresh.indexAt(point)));
        }
    }
    const QScrollBar* s = view.verticalScrollBar();
    const QScrollBar* f = fresh.verticalScrollBar();
    // The value is compared too: it was copied over, so a difference means the tested view's range
    // clamped it.
    if (s->minimum() != f->minimum() || s->maximum() != f->maximum() || s->pageStep() != f->pageStep() ||
        s->value() != f->value()) {
        return u"scrolling %1..%2 by %3 at %4, a fresh layout %5..%6 by %7 at %8"_s.arg(s->minimum())
            .arg(s->maximum())
            .arg(s->pageStep())
            .arg(s->value())
            .arg(f->minimum())
            .arg(f->maximum())
            .arg(f->pageStep())
            .arg(f->value());
    }
    // An empty string means no difference was found.
    return {};
}

// Root, folders and records with captions that sort into various places; some folders nested.
QByteArray notebookXml(std::mt19937& random) {
    // Four folders hold 3 to 10 records each. Each has, half the time, an inner folder with 0 to 4
    // records and a "Głęboko" folder of 2 inside that. Three records follow at the top. Captions
    // "Wpis n" take n from 0 to 899 and may repeat. A given seed always builds the same notebook.
    QByteArray xml = "<Root Name=\"Moje wpisy\">";
    const auto records = [&](int count) {
        for (int i = 0; i < count; ++i) {
            xml += "<Key Name=\"Wpis " + QByteArray::number(int(random() % 900)) + "\"/>";
        }
    };
    for (const char* folder : {"Alfa", "Beta", "Gamma", "Delta"}) {
        xml += "<Dir Name=\"" + QByteArray(folder) + "\">";
        records(3 + int(random() % 8));
        if (random() % 2) {
            xml += "<Dir Name=\"" + QByteArray(folder) + " wewnątrz\">";
            records(int(random() % 5));
            xml += "<Dir Name=\"Głęboko\">";
            records(2);
            xml += "</Dir></Dir>";
        }
        xml += "</Dir>";
    }
    records(3);
    return xml + "</Root>";
}

// The walk is depth first in column 0, with each parent before its children. It includes closed
// folders' contents, since it reads the model and not the view.
void collect(const QAbstractItemModel& model, const QModelIndex& parent, QModelIndexList& out) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex child = model.index(row, 0, parent);
        out << child;
        collect(model, child, out);
    }
}

#else

// This is the reason given to QSKIP when the in-place path is not built.
constexpr char kNoRowsInPlace[] =
    "built without Qt's private headers (VELLUMAR_QT_PRIVATE=OFF, or not Qt 6.4): "
    "the view changes no rows in place, QTreeView lays them all out again";

#endif

} // namespace

class TestTreeViewRows : public QObject {
    Q_OBJECT

private slots:
    void notebookChangesKeepAFreshLayout_data();
    void notebookChangesKeepAFreshLayout();
    void rangesOfRowsKeepAFreshLayout_data();
    void rangesOfRowsKeepAFreshLayout();
    void hiddenRowsAreLeftToQt();
};

void TestTreeViewRows::notebookChangesKeepAFreshLayout_data() {
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<bool>("uniformRows");
    // Two seeds are run with uniform row heights and two with heights measured per row.
    QTest::newRow("rows of one height") << 1u << true;
    QTest::newRow("rows of one height, other changes") << 7u << true;
    QTest::newRow("rows measured one by one") << 3u << false;
    QTest::newRow("rows measured one by one, other changes") << 12u << false;
}

// Records and folders added, renamed, moved and deleted, each sorted into place as the notebook does,
// among open and closed folders, while folders are opened and closed and the current item moves.
void TestTreeViewRows::notebookChangesKeepAFreshLayout() {
#if !VELLUMAR_QT_PRIVATE_BUILT
    QSKIP(kNoRowsInPlace);
#else
    QFETCH(unsigned, seed);
    QFETCH(bool, uniformRows);
    // Everything depends on the seed, so a failure reported with its step number can be
    // reproduced.
    std::mt19937 random(seed);
    NotebookDocument doc;
    const QByteArray xml = notebookXml(random);
    QVERIFY(doc.LoadFromBuffer(xml.constData(), std::size_t(xml.size())));
    NotebookTreeModel model;
    model.Reset(doc.RootElement());
    NotebookTreeView view;
    QTreeView fresh;
    setUp(view, model, uniformRows);
    setUp(fresh, model, uniformRows);
    const QModelIndex root = model.RootIndex();
    // The root is opened first. Then each item of kind 1 — the same items the loop collects as
    // folders below — is opened with odds of two in three. An item inside a closed folder can be
    // open without being shown.
    view.expand(root);
    {
        QModelIndexList all;
        collect(model, root, all);
        for (const QModelIndex& index : std::as_const(all)) {
            if (model.Kind(index) == 1 && random() % 3 != 0) {
                view.expand(index);
            }
        }
    }
    // The view and the fresh layout must agree before any change; otherwise later failures would
    // point at the wrong step.
    QString failure = differenceFromFreshLayout(view, fresh);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // The list must not be empty. Folders always holds the root, and the root is kept at three or
    // more rows for the next step.
    const auto pick = [&](const QModelIndexList& list) { return list.at(qsizetype(random() % list.size())); };
    const auto captionAt = [&](int i) {
        // Before everything, among the others, after everything.
        static const char* const prefixes[] = {"0 ", "Wpis ", "ż "};
        return QString::fromUtf8(prefixes[random() % 3]) + QString::number(i);
    };
    // Open and shown: this folder and every one above it open.
    const auto shownOpen = [&](QModelIndex index) {
        for (; index.isValid(); index = index.parent()) {
            if (!view.isExpanded(index)) {
                return false;
            }
        }
        return true;
    };
    const auto openWithChildren = [&](const QModelIndexList& folders) {
        QModelIndexList open;
        for (const QModelIndex& folder : folders) {
            if (shownOpen(folder) && model.rowCount(folder) > 0) {
                open << folder;
            }
        }
        return open;
    };
    // What the sequence went through, checked at the end so that a change of the generator cannot
    // quietly leave a case out.
    QMap<QString, int> covered;
    // Every removal and move, and every insertion under an open folder shown, is taken in place; none
    // is left to a layout of every row, even one that repairs a list that came out wrong.
    qsizetype expectedInPlace = view.RowChangesInPlace();
    // Inserting under a folder that is not shown open changes nothing on screen, so it adds
    // nothing to the count. Every signal the model emits during a step adds its share, since the
    // handlers run as each signal fires.
    connect(&model, &QAbstractItemModel::rowsInserted, &view,
            [&](const QModelIndex& parent) { expectedInPlace += shownOpen(parent) ? 1 : 0; });
    connect(&model, &QAbstractItemModel::rowsRemoved, &view, [&] { ++expectedInPlace; });
    connect(&model, &QAbstractItemModel::rowsMoved, &view, [&] { ++expectedInPlace; });
    // Indexes from the last step may be stale after its change, so items and folders are collected
    // afresh each time.
    for (int step = 0; step < 400; ++step) {
        QModelIndexList items;
        collect(model, root, items);
        QModelIndexList folders{root};
        for (const QModelIndex& index : std::as_const(items)) {
            if (model.Kind(index) == 1) {
                folders << index;
            }
        }
        QString what;
        // Out of ten draws, 0–1 add, 2 renames, 3–4 move, 5–6 remove, 7 opens or closes, and 8–9
        // make an item current.
        switch (random() % 10) {
        case 0:
        case 1: {
            const QModelIndex parent = pick(folders);
            const bool folder = random() % 4 == 0;
            // A persistent index follows the new row through SortTree(), so its row is read in its
            // sorted place. A quarter of the additions are folders.
            const QPersistentModelIndex added =
                model.AppendChild(parent, folder ? "Dir" : "Key", captionAt(step));
            model.SortTree();
            const int row = added.row();
            what = u"added under %1 at row %2"_s.arg(describe(parent)).arg(row);
            if (shownOpen(parent)) {
                // The row is classed by where sorting put it: 0 is first, rowCount − 1 is last. A
                // lone child counts as first.
                covered[row == 0                            ? u"add first"_s
                        : row == model.rowCount(parent) - 1 ? u"add last"_s
                                                            : u"add middle"_s]++;
            } else {
                covered[u"add into a closed folder"_s]++;
            }
            break;
        }
        case 2: {
            const QModelIndex item = pick(items);
            model.setData(item, captionAt(step));
            // Sorting after a rename moves the row, so a rename tests a move within one folder.
            model.SortTree();
            what = u"renamed %1"_s.arg(describe(item));
            covered[u"rename"_s]++;
            break;
        }
        case 3:
        case 4: {
            const QModelIndex item = pick(items);
            QModelIndexList targets;
            for (const QModelIndex& folder : std::as_const(folders)) {
                // The item and everything inside it are left out as targets, so nothing is moved
                // into itself. The root always stays a target, because items never contains it.
                if (!model.IsSelfOrInside(folder, item)) {
                    targets << folder;
                }
            }
            const QModelIndex target = pick(targets);
            // Whether each side is shown open is read before the move, while the indexes still
            // name the old places.
            const bool fromOpen = shownOpen(item.parent());
            const bool toOpen = shownOpen(target);
            bool openInside = false;
            for (const QModelIndex& folder : std::as_const(folders)) {
                openInside = openInside || (folder != item && model.IsSelfOrInside(folder, item) &&
                                            view.isExpanded(folder));
            }
            what = u"moved %1 into %2"_s.arg(describe(item), describe(target));
            // QVERIFY ends the test at once if the move is refused.
            QVERIFY(model.MoveItem(item, target));
            model.SortTree();
            covered[fromOpen && toOpen ? u"move between open folders"_s
                    : fromOpen         ? u"move into a closed folder"_s
                    : toOpen           ? u"move out of a closed folder"_s
                                       : u"move between closed folders"_s]++;
            if (openInside && fromOpen && toOpen) {
                covered[u"move a folder with open folders inside"_s]++;
            }
            break;
        }
        case 5:
        case 6: {
            QModelIndex item;
            // About a third of the time, the current item is removed, as long as it exists and is
            // not the root.
            if (random() % 3 == 0 && view.currentIndex().isValid() && view.currentIndex() != root) {
                item = view.currentIndex();
                covered[u"remove the current item"_s]++;
            } else if (const QModelIndexList open = openWithChildren(folders);
                       !open.isEmpty() && random() % 2) {
                const QModelIndex folder = pick(open);
                // The last child of a shown, open folder is taken. When that is the folder's only
                // child, the folder is left empty.
                item = model.index(model.rowCount(folder) - 1, 0, folder);
                covered[model.rowCount(folder) == 1 ? u"remove the only child of an open folder"_s
                                                    : u"remove the last row of an open folder"_s]++;
            } else {
                item = pick(items);
                covered[u"remove"_s]++;
            }
            // Passed the item alone, this is true only when the item is a shown, open folder with
            // children.
            if (model.Kind(item) == 1 && openWithChildren(QModelIndexList{item}).size() == 1) {
                covered[u"remove an open folder"_s]++;
            }
            // The description is built before removal, because afterwards the index no longer
            // names a row.
            what = u"removed %1"_s.arg(describe(item));
            model.RemoveItem(item);
            break;
        }
        case 7: {
            const QModelIndex folder = pick(folders);
            what = u"opened or closed %1"_s.arg(describe(folder));
            // Toggling a folder inside a closed one changes only the open set, which the fresh
            // view copies.
            view.setExpanded(folder, !view.isExpanded(folder));
            break;
        }
        default: {
            const QModelIndex item = pick(items);
            what = u"made %1 current"_s.arg(describe(item));
            view.setCurrentIndex(item);
            // Scrolling changes the scroll value, which the comparison copies onto the fresh view.
            view.scrollTo(item);
            break;
        }
        }
        failure = differenceFromFreshLayout(view, fresh);
        QVERIFY2(failure.isEmpty(), qPrintable(u"step %1, %2: %3"_s.arg(step).arg(what, failure)));
        // The count must match exactly. A fall back to a full layout makes it fall short; an extra
        // in-place change makes it too large.
        QVERIFY2(view.RowChangesInPlace() == expectedInPlace,
                 qPrintable(u"step %1, %2: not taken in place"_s.arg(step).arg(what)));
        // Some folders are emptied and filled again: keep the notebook from shrinking to nothing.
        if (model.rowCount(root) < 3) {
            // This insertion under the shown root also counts toward `expectedInPlace` and is
            // checked at the next step.
            model.AppendChild(root, "Dir", captionAt(step));
        }
    }
    for (const char* expected : {"add first", "add middle", "add last", "add into a closed folder", "rename",
                                 "move between open folders", "move into a closed folder",
                                 "move out of a closed folder", "move a folder with open folders inside",
                                 "remove the current item", "remove the last row of an open folder",
                                 "remove the only child of an open folder", "remove an open folder"}) {
        // Each case must have happened at least once; the string is the failure message.
        QVERIFY2(covered.value(QString::fromLatin1(expected)) > 0, expected);
    }
#endif
}

void TestTreeViewRows::rangesOfRowsKeepAFreshLayout_data() {
    // Changes of several rows at once, which the notebook does not make but a model may.
    QTest::addColumn<QString>("change");
    // Each change is written as an action, a place, a row or "end" or "all", a count, and
    // optionally "tall".
    QTest::newRow("rows inserted at the top of an open folder") << u"insert open 0 3"_s;
    QTest::newRow("rows inserted in the middle of an open folder") << u"insert open 2 2"_s;
    QTest::newRow("rows inserted at the end of an open folder") << u"insert open end 3"_s;
    QTest::newRow("rows inserted into a closed folder") << u"insert closed 1 2"_s;
    QTest::newRow("rows inserted into an empty open folder") << u"insert empty 0 2"_s;
    QTest::newRow("rows inserted at the top level") << u"insert top 1 2"_s;
    // Rows of one height take the first row's height.
    QTest::newRow("a taller first row inserted") << u"insert top 0 1 tall"_s;
    QTest::newRow("rows removed from the middle of an open folder") << u"remove open 1 3"_s;
    QTest::newRow("every row removed from an open folder") << u"remove open all"_s;
    QTest::newRow("rows removed from a closed folder") << u"remove closed 0 2"_s;
    QTest::newRow("open folders removed at the top level") << u"remove top 0 2"_s;
    QTest::newRow("a row taken out and put into another folder") << u"take open closed"_s;
}

void TestTreeViewRows::rangesOfRowsKeepAFreshLayout() {
#if !VELLUMAR_QT_PRIVATE_BUILT
    QSKIP(kNoRowsInPlace);
#else
    QFETCH(QString, change);
    QStandardItemModel model;
    // Each folder is given `records` children named after it, as in "A 0".
    const auto folder = [](const QString& name, int records) {
        auto* item = new QStandardItem(name);
        for (int i = 0; i < records; ++i) {
            item->appendRow(new QStandardItem(name + u' ' + QString::number(i)));
        }
        return item;
    };
    // Each top folder has 6 records, then "X/sub" with 4 and a childless "X/empty", 8 rows in all.
    // So "X/empty" sits at row 7, which `open->child(7)` picks.
    for (const QString& name : {u"A"_s, u"B"_s, u"C"_s, u"D"_s}) {
        QStandardItem* top = folder(name, 6);
        top->appendRow(folder(name + u"/sub"_s, 4));
        top->appendRow(new QStandardItem(name + u"/empty"_s));
        model.appendRow(top);
    }
    NotebookTreeView view;
    QTreeView fresh;
    setUp(view, model, true);
    setUp(fresh, model, true);
    // A and D open with their sub-folders, B closed with an open sub-folder, C closed.
    for (const char* open : {"A", "A/sub", "B/sub", "D", "D/sub", "A/empty"}) {
        // A name that matches nothing gives an invalid index. "A/empty" has no children but is
        // still marked open.
        view.expand(model
                        .match(model.index(0, 0), Qt::DisplayRole, QString::fromLatin1(open), 1,
                               Qt::MatchExactly | Qt::MatchRecursive)
                        .value(0));
    }
    // The current item is A's row 2, "A 2".
    view.setCurrentIndex(model.index(2, 0, model.index(0, 0)));
    QString failure = differenceFromFreshLayout(view, fresh);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const QStringList words = change.split(u' ');
    QStandardItem* open = model.item(0);
    QStandardItem* closed = model.item(2);
    // Word 1 picks A, C or A's empty folder; "top" leaves `target` null for the model's top level.
    QStandardItem* target = words.at(1) == u"open"_s     ? open
                            : words.at(1) == u"closed"_s ? closed
                            : words.at(1) == u"empty"_s  ? open->child(7)
                                                         : nullptr;
    const auto rowCount = [&] { return target ? target->rowCount() : model.rowCount(); };
    const qsizetype inPlaceBefore = view.RowChangesInPlace();
    if (words.at(0) == u"insert"_s) {
        // "end" inserts after the last row, e.g. at 8 in A.
        const int row = words.at(2) == u"end"_s ? rowCount() : words.at(2).toInt();
        QList<QStandardItem*> rows;
        for (int i = 0; i < words.at(3).toInt(); ++i) {
            // New row i is a folder with i children, so "new 0" has none.
            rows << folder(u"new %1"_s.arg(i), i);
            if (words.size() > 4) {
                QFont tall = view.font();
                // A font three times the size makes the new row taller. With uniform heights, a
                // tall row at the top changes every row's height.
                tall.setPointSize(tall.pointSize() * 3);
                rows.last()->setFont(tall);
            }
        }
        if (target) {
            target->insertRows(row, rows);
        } else {
            // At the top level the rows go in one by one, so the view gets one insertion per row.
            for (int i = 0; i < rows.size(); ++i) {
                model.insertRow(row + i, rows.at(i));
            }
        }
    } else if (words.at(0) == u"remove"_s) {
        const int first = words.at(2) == u"all"_s ? 0 : words.at(2).toInt();
        // "all" removes every row of the target; for A that is 8 rows from 0.
        const int count = words.at(2) == u"all"_s ? rowCount() : words.at(3).toInt();
        QVERIFY(model.removeRows(first, count, target ? target->index() : QModelIndex()));
    } else {
        // "A 1" leaves the open A and goes in at the top of the closed C, which is then opened.
        // The check covers a removal, an insertion out of sight and an expansion.
        const QList<QStandardItem*> taken = open->takeRow(1);
        closed->insertRow(0, taken);
        view.expand(closed->index());
    }
    failure = differenceFromFreshLayout(view, fresh);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // A change inside the closed folder alone needs nothing on screen, so only the other cases
    // must raise the count.
    if (words.at(1) != u"closed"_s) {
        QVERIFY(view.RowChangesInPlace() > inPlaceBefore);
    }
#endif
}

// With a hidden row the list is not the model's row for row: QTreeView lays out again, as it always did.
void TestTreeViewRows::hiddenRowsAreLeftToQt() {
    QStandardItemModel model;
    for (int i = 0; i < 5; ++i) {
        model.appendRow(new QStandardItem(u"Wpis %1"_s.arg(i)));
    }
    NotebookTreeView view;
    setUp(view, model, true);
    // Row 1, "Wpis 1", is hidden, and the layout is applied before the count is taken.
    view.setRowHidden(1, {}, true);
    view.doItemsLayout();
    const qsizetype inPlaceBefore = view.RowChangesInPlace();
    // After inserting at 3 and removing row 0, the model reads Wpis 1, Wpis 2, Nowy, Wpis 3, Wpis
    // 4. "Wpis 1" is still hidden, so the view must show four rows.
    model.insertRow(3, new QStandardItem(u"Nowy"_s));
    model.removeRow(0);
    // An unchanged count means neither change was taken in place.
    QCOMPARE(view.RowChangesInPlace(), inPlaceBefore);
    QStringList shown;
    // The walk starts at the row drawn at the top of the viewport.
    for (QModelIndex index = view.indexAt(QPoint(5, 2)); index.isValid(); index = view.indexBelow(index)) {
        shown << index.data().toString();
    }
    QCOMPARE(shown, (QStringList{u"Wpis 2"_s, u"Nowy"_s, u"Wpis 3"_s, u"Wpis 4"_s}));
}

VELLUMAR_WINDOW_TEST_MAIN(TestTreeViewRows)
#include "tst_treeviewrows.moc"
