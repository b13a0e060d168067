#include "gui/tree/NotebookTreeViewRows.h"

#include <QTreeView>
#include <QtGlobal>

// What follows works on QTreeView's private list of shown rows (QTreeViewPrivate::viewItems) as Qt 6.4
// keeps it: its fields, and the rules by which QTreeViewPrivate::layout() fills them. Another Qt version
// may keep it otherwise: the build takes this file only for Qt 6.4 (src/notebook/CMakeLists.txt), and
// NotebookTreeViewRowsPublic.cpp otherwise. Check this file against that version's qtreeview.cpp before
// changing the range, here and there.
static_assert(QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0),
              "NotebookTreeViewRows is written against Qt 6.4's QTreeViewPrivate: review it for this Qt");

#include <private/qtreeview_p.h>

#include <QVarLengthArray>

#include <algorithm>

#include "gui/tree/NotebookTreeView.h"

namespace {

constexpr int kUnknown = -3; // the list does not look as expected: leave the change to QTreeView

void setTotal(QTreeViewItem& item, int total) {
    item.total = uint(total);
}

} // namespace

NotebookTreeViewRows::NotebookTreeViewRows(NotebookTreeView* view)
    : m_view(view), d(static_cast<QTreeViewPrivate*>(QObjectPrivate::get(view))),
      // Built against one Qt, run with another (the private parts may differ): never in place.
      m_enabled(qstrcmp(qVersion(), QT_VERSION_STR) == 0) {}

void NotebookTreeViewRows::Drop() {
    d->viewItems.clear();
}

bool NotebookTreeViewRows::ready() const {
    return m_enabled && m_view->model() && !d->delayedPendingLayout && !d->viewItems.isEmpty() &&
           d->hiddenIndexes.isEmpty() && d->spanningIndexes.isEmpty() &&
           d->state != NotebookTreeView::AnimatingState && d->state != NotebookTreeView::ExpandingState;
}

// Whether the children of the item at `at` (-1: the view's root) are shown.
bool NotebookTreeViewRows::open(int at) const {
    return at == -1 || (at >= 0 && d->viewItems.at(at).expanded);
}

int NotebookTreeViewRows::subtreeEnd(int at) const {
    return at < 0 ? int(d->viewItems.size()) : at + 1 + int(d->viewItems.at(at).total);
}

int NotebookTreeViewRows::level(int at) const {
    return at < 0 ? -1 : int(d->viewItems.at(at).level);
}

// The position of the child before the one at `at` (or before the end of the parent's rows).
int NotebookTreeViewRows::previousSibling(int parentAt, int at) const {
    const QTreeViewItem* items = d->viewItems.constData();
    int before = at - 1;
    while (before > parentAt && items[before].parentItem != parentAt) {
        before = items[before].parentItem;
    }
    return before > parentAt ? before : kUnknown;
}

// The position of the child `row` of the open item at `parentAt`, which has `childCount` children
// listed, counting the shown rows below each child on the way: from the first child, or back from the
// end when that is nearer. The end of the parent's rows when `row` is `childCount`.
int NotebookTreeViewRows::childPosition(int parentAt, int row, int childCount) const {
    const int end = subtreeEnd(parentAt);
    if (row > childCount / 2) {
        int at = end;
        for (int k = childCount; k > row && at >= 0; --k) {
            at = previousSibling(parentAt, at);
        }
        return at;
    }
    const QTreeViewItem* items = d->viewItems.constData();
    int at = parentAt + 1;
    for (int k = 0; k < row; ++k) {
        if (at >= end) {
            return kUnknown;
        }
        at += int(items[at].total) + 1;
    }
    return at <= end ? at : kUnknown;
}

// The position of the item of `index`: -1 for the view's root, kNotShown when a folder above it is
// closed. Found from the root down by rows, each item on the way checked against the model.
int NotebookTreeViewRows::positionOf(const QModelIndex& index) const {
    const QModelIndex root = d->root;
    QVarLengthArray<QModelIndex, 16> path;
    for (QModelIndex up = index; up != root; up = up.parent()) {
        if (!up.isValid() || up.column() != 0) {
            return kNotShown;
        }
        path.append(up);
    }
    int at = -1;
    for (qsizetype k = path.size() - 1; k >= 0; --k) {
        if (!open(at)) {
            return kNotShown;
        }
        at = childPosition(at, path[k].row(), d->model->rowCount(path[k].parent()));
        if (at < 0 || at >= d->viewItems.size()) {
            return kUnknown;
        }
        const QModelIndex& shown = d->viewItems.at(at).index;
        if (shown.row() != path[k].row() || shown.internalId() != path[k].internalId()) {
            return kUnknown;
        }
    }
    return at;
}

void NotebookTreeViewRows::addToTotals(int at, int delta) {
    QTreeViewItem* items = d->viewItems.data();
    for (int i = at; i >= 0; i = items[i].parentItem) {
        setTotal(items[i], int(items[i].total) + delta);
    }
}

// Whether the position `at` among the children of the item at `parentAt` is that of the child `row`, as
// the list had it before the change: the child's own item there, or the end after the child before.
bool NotebookTreeViewRows::isPlaceOf(int parentAt, int at, int row) const {
    const int end = subtreeEnd(parentAt);
    if (at < end) {
        const QTreeViewItem& item = d->viewItems.at(at);
        return at > parentAt && item.parentItem == parentAt && item.index.row() == row;
    }
    if (at != end) {
        return false;
    }
    if (row == 0) {
        return end == parentAt + 1;
    }
    const int before = previousSibling(parentAt, at);
    return before >= 0 && d->viewItems.at(before).index.row() == row - 1;
}

// Whether the item has the mark of an item with children, as a fresh layout gives it.
void NotebookTreeViewRows::refreshHasChildren(int at, const QModelIndex& index) {
    if (at < 0) {
        return;
    }
    QTreeViewItem& item = d->viewItems[at];
    item.hasChildren = item.expanded ? item.total > 0 : d->hasVisibleChildren(index);
}

// Walks the children of the open item at `parentAt` from the child `fromRow`, at `fromAt`, up to the child
// `toRow` or the last: gives each the model's index of its row now, its parent and whether a sibling
// follows, and the sibling before it too. Whether the children found are the model's.
bool NotebookTreeViewRows::refreshChildren(int parentAt, const QModelIndex& parent, int fromAt, int fromRow,
                                           int toRow) {
    const int end = subtreeEnd(parentAt);
    QTreeViewItem* items = d->viewItems.data();
    int at = fromAt;
    int row = fromRow;
    int lastVisited = kUnknown;
    while (at < end && row <= toRow) {
        QTreeViewItem& item = items[at];
        item.index = d->model->index(row, 0, parent);
        item.parentItem = parentAt;
        item.hasMoreSiblings = true;
        lastVisited = at;
        at += int(item.total) + 1;
        ++row;
    }
    if (at > end) {
        return false;
    }
    const int before = fromRow > 0 ? previousSibling(parentAt, fromAt) : kUnknown;
    if (fromRow > 0 && before < 0) {
        return false;
    }
    if (before >= 0) {
        items[before].hasMoreSiblings = lastVisited >= 0;
    }
    if (at < end) {
        return true;
    }
    if (lastVisited >= 0) {
        items[lastVisited].hasMoreSiblings = false;
    }
    return row == d->model->rowCount(parent);
}

// New items for the rows `first`..`last` of `parent` (open, at `parentAt`) at position `at`; the open ones
// among them get their shown rows too.
bool NotebookTreeViewRows::insertRows(int parentAt, const QModelIndex& parent, int first, int last, int at) {
    const int count = last - first + 1;
    QTreeViewItem blank;
    blank.parentItem = parentAt;
    blank.level = uint(level(parentAt) + 1);
    d->insertViewItems(at, count, blank);
    addToTotals(parentAt, count);
    // From the last, so laying out an open one leaves the positions of those before it.
    for (int row = last; row >= first; --row) {
        const int i = at + (row - first);
        const QModelIndex index = d->model->index(row, 0, parent);
        d->viewItems[i].index = index;
        if (d->isIndexExpanded(index)) {
            d->viewItems[i].expanded = true;
            d->layout(i);
        }
        refreshHasChildren(i, index);
    }
    refreshHasChildren(parentAt, parent);
    return refreshChildren(parentAt, parent, at, first);
}

bool NotebookTreeViewRows::Inserted(const QModelIndex& parent, int first, int last) {
    if (!ready()) {
        return false;
    }
    // Below a closed or hidden folder QTreeView lays nothing out again anyway.
    const int parentAt = positionOf(parent);
    if (parentAt < -1 || !open(parentAt)) {
        return false;
    }
    const int count = last - first + 1;
    const int at = childPosition(parentAt, first, d->model->rowCount(parent) - count);
    if (at < 0 || !isPlaceOf(parentAt, at, first)) {
        return false;
    }
    const bool consistent = insertRows(parentAt, parent, first, last, at);
    updateFirstRowHeight(parentAt);
    return done(consistent);
}

bool NotebookTreeViewRows::AboutToRemove(const QModelIndex& parent, int first, int last) {
    return note(parent, first, last, QModelIndex(), -1, false);
}

bool NotebookTreeViewRows::AboutToMove(const QModelIndex& source, int first, int last,
                                       const QModelIndex& destination, int row) {
    return note(source, first, last, destination, row, true);
}

// Notes where the rows are shown and where they go (`row` -1: nowhere, they are removed).
bool NotebookTreeViewRows::note(const QModelIndex& source, int first, int last,
                                const QModelIndex& destination, int row, bool move) {
    m_plan = Plan();
    if (!ready()) {
        return false;
    }
    Plan plan;
    plan.move = move;
    plan.source = source;
    plan.destination = destination;
    plan.first = first;
    plan.last = last;
    plan.row = row;
    plan.size = d->viewItems.size();
    plan.sourceAt = positionOf(source);
    if (plan.sourceAt == kUnknown) {
        return false;
    }
    if (open(plan.sourceAt)) {
        const int end = subtreeEnd(plan.sourceAt);
        plan.from = childPosition(plan.sourceAt, first, d->model->rowCount(source));
        if (plan.from < 0 || plan.from >= end || !isPlaceOf(plan.sourceAt, plan.from, first)) {
            return false;
        }
        plan.to = plan.from;
        for (int k = first; k <= last && plan.to >= 0; ++k) {
            plan.to = plan.to < end ? plan.to + int(d->viewItems.at(plan.to).total) + 1 : kUnknown;
        }
        if (plan.to < 0) {
            return false;
        }
        plan.fromId = d->viewItems.at(plan.from).index.internalId();
    }
    if (move) {
        plan.destinationAt = positionOf(destination);
        if (plan.destinationAt == kUnknown) {
            return false;
        }
        if (open(plan.destinationAt)) {
            plan.insertAt = childPosition(plan.destinationAt, row, d->model->rowCount(destination));
            if (plan.insertAt < 0 || !isPlaceOf(plan.destinationAt, plan.insertAt, row) ||
                (plan.from >= 0 && plan.insertAt > plan.from && plan.insertAt < plan.to)) {
                return false;
            }
        }
    }
    plan.valid = true;
    m_plan = plan;
    return true;
}

// Whether the change announced now is the one noted before, on the list as it was then.
bool NotebookTreeViewRows::matches(const QModelIndex& source, int first, int last,
                                   const QModelIndex& destination, int row, bool move) const {
    const Plan& plan = m_plan;
    if (!plan.valid || plan.move != move || plan.source != source || plan.first != first ||
        plan.last != last || d->delayedPendingLayout || d->viewItems.size() != plan.size) {
        return false;
    }
    if (move && (plan.destination != destination || plan.row != row)) {
        return false;
    }
    return plan.from < 0 || d->viewItems.at(plan.from).index.internalId() == plan.fromId;
}

bool NotebookTreeViewRows::Removed(const QModelIndex& parent, int first, int last) {
    if (!matches(parent, first, last, QModelIndex(), -1, false)) {
        Forget();
        return false;
    }
    const Plan plan = m_plan;
    Forget();
    bool consistent = true;
    if (plan.from >= 0) {
        const int count = plan.to - plan.from;
        d->removeViewItems(plan.from, count);
        addToTotals(plan.sourceAt, -count);
        consistent = refreshChildren(plan.sourceAt, parent, plan.from, first);
    }
    refreshHasChildren(plan.sourceAt, parent);
    // The open folders removed with the rows: a fresh layout forgets them too.
    for (auto it = d->expandedIndexes.begin(); it != d->expandedIndexes.end();) {
        it = it->isValid() ? std::next(it) : d->expandedIndexes.erase(it);
    }
    updateFirstRowHeight(plan.sourceAt);
    return done(consistent);
}

bool NotebookTreeViewRows::Moved(const QModelIndex& source, int first, int last,
                                 const QModelIndex& destination, int row) {
    if (!matches(source, first, last, destination, row, true)) {
        Forget();
        return false;
    }
    const Plan plan = m_plan;
    Forget();
    bool consistent = true;
    if (plan.from >= 0 && plan.insertAt >= 0) {
        consistent = moveBlock(plan);
    } else if (plan.from >= 0) {
        // Into a closed or hidden folder: the rows leave the list.
        const int count = plan.to - plan.from;
        d->removeViewItems(plan.from, count);
        addToTotals(plan.sourceAt, -count);
        refreshHasChildren(plan.sourceAt, source);
        consistent = refreshChildren(plan.sourceAt, source, plan.from, first);
        refreshHasChildren(plan.destinationAt >= plan.to ? plan.destinationAt - count : plan.destinationAt,
                           destination);
    } else if (plan.insertAt >= 0) {
        // Out of a closed or hidden folder into an open one.
        const qsizetype before = d->viewItems.size();
        consistent = insertRows(plan.destinationAt, destination, row, row + (last - first), plan.insertAt);
        const int added = int(d->viewItems.size() - before);
        refreshHasChildren(plan.sourceAt >= plan.insertAt ? plan.sourceAt + added : plan.sourceAt, source);
    } else {
        refreshHasChildren(plan.sourceAt, source);
        refreshHasChildren(plan.destinationAt, destination);
    }
    updateFirstRowHeight(plan.sourceAt);
    updateFirstRowHeight(plan.destinationAt);
    return done(consistent);
}

// Rows moving between two open folders (or within one): their items, with everything shown below them,
// go as one block to the new place, and only the items between the old and the new place shift.
bool NotebookTreeViewRows::moveBlock(const Plan& plan) {
    const int from = plan.from;
    const int to = plan.to;
    const int insertAt = plan.insertAt;
    const int count = to - from;
    const int lo = std::min(from, insertAt);
    const int hi = std::max(to, insertAt);
    // Old positions to new ones: the block moves to the place, what lay between shifts over it.
    const auto moved = [&](int at) {
        if (at < lo || at >= hi) {
            return at;
        }
        if (insertAt >= to) {
            return at >= from && at < to ? at + (insertAt - to) : at - count;
        }
        return at >= from && at < to ? at - (from - insertAt) : at + count;
    };
    QTreeViewItem* items = d->viewItems.data();
    const int sourceEnd = subtreeEnd(plan.sourceAt);
    // Items past the shifted range that name a parent inside it: the rest of the subtrees of its items.
    int extent = hi;
    for (int i = lo; i < hi; ++i) {
        extent = std::max(extent, i + 1 + int(items[i].total));
    }
    addToTotals(plan.sourceAt, -count);
    addToTotals(plan.destinationAt, count);
    if (insertAt >= to) {
        std::rotate(items + from, items + to, items + insertAt);
    } else {
        std::rotate(items + insertAt, items + from, items + to);
    }
    for (int i = lo; i < extent; ++i) {
        items[i].parentItem = moved(items[i].parentItem);
    }
    const int sourceAt = moved(plan.sourceAt);
    const int destinationAt = moved(plan.destinationAt);
    const int start = moved(from);
    const int levelShift = level(destinationAt) - level(sourceAt);
    if (levelShift != 0) {
        for (int i = start; i < start + count; ++i) {
            items[i].level = uint(int(items[i].level) + levelShift);
            items[i].height = 0;
        }
    }
    int at = start;
    for (int k = plan.first; k <= plan.last; ++k) {
        if (at >= start + count) {
            return false;
        }
        items[at].parentItem = destinationAt;
        at += int(items[at].total) + 1;
    }
    if (at != start + count) {
        return false;
    }
    refreshHasChildren(sourceAt, plan.source);
    if (plan.source == plan.destination) {
        // Within one folder only the rows between the old and the new place change; the first of them is
        // where the moved range began.
        const int firstChanged = std::min(plan.first, plan.row);
        const int lastChanged = std::max(plan.last, plan.row - 1);
        return refreshChildren(sourceAt, plan.source, lo, firstChanged, lastChanged);
    }
    refreshHasChildren(destinationAt, plan.destination);
    // The source's child after the moved rows (or the end of its rows) is now its child `first`.
    const int sourceFromAt = to < sourceEnd ? moved(to) : subtreeEnd(sourceAt);
    return refreshChildren(sourceAt, plan.source, sourceFromAt, plan.first) &&
           refreshChildren(destinationAt, plan.destination, start, plan.row);
}

// A change at the top level may bring another first row, whose height a fresh layout takes for all rows
// when they are all of one height.
void NotebookTreeViewRows::updateFirstRowHeight(int parentAt) {
    if (parentAt == -1 && m_view->uniformRowHeights()) {
        d->defaultItemHeight = m_view->indexRowSizeHint(d->model->index(0, 0, d->root));
    }
}

bool NotebookTreeViewRows::done(bool consistent) {
    if (consistent) {
        ++m_count;
    } else {
        // The list did not come out as the model has it: QTreeView lays it out again.
        d->viewItems.clear();
        m_view->scheduleDelayedItemsLayout();
    }
    return true;
}
