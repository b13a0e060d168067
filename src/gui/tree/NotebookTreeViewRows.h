#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>

#include <climits>

class NotebookTreeView;
class QTreeViewPrivate;

// Keeps the list of rows a `NotebookTreeView` shows in step with rows inserted, removed or moved in its
// model, in place. Left alone, QTreeView lays out every shown row again after any such change, however
// small: with big folders open that is most of the cost of adding or deleting one record.
//
// The list is QTreeView's own (it has no public interface for this), so only the plain cases are taken:
// the view laid out and not about to lay out again, no hidden rows and no spanned rows. Each step answers
// whether it took the change; when it did not, the view hands the change to QTreeView's own handling,
// which lays out everything again. Removals and moves are looked at twice: before the model changes
// (where the rows are shown) and after (the list changed to match).
class NotebookTreeViewRows {
public:
    explicit NotebookTreeViewRows(NotebookTreeView* view);

    // False when the program runs with another Qt than it was built against, or was built without Qt's
    // private headers (NotebookTreeViewRowsPublic.cpp): then nothing here touches the view, and the view
    // leaves every change to QTreeView.
    bool Enabled() const { return m_enabled; }

    bool Inserted(const QModelIndex& parent, int first, int last);
    bool AboutToRemove(const QModelIndex& parent, int first, int last);
    bool Removed(const QModelIndex& parent, int first, int last);
    bool AboutToMove(const QModelIndex& source, int first, int last, const QModelIndex& destination, int row);
    bool Moved(const QModelIndex& source, int first, int last, const QModelIndex& destination, int row);
    // Forgets a removal or move noted before the model changed.
    void Forget() { m_plan = Plan(); }
    // Drops the list, as QTreeView does before a removal it lays out again afterwards.
    void Drop();

    // How many changes were taken in place.
    qsizetype Count() const { return m_count; }

private:
    static constexpr int kNotShown = -2; // a position of an item that is not shown; -1 is the view's root

    // What a removal or move found before the model changed: the positions of its parents' items, of the
    // rows going (with everything shown below them) and of the place they go to.
    struct Plan {
        bool valid = false;
        bool move = false;
        QPersistentModelIndex source;
        QPersistentModelIndex destination;
        int first = 0;
        int last = 0;
        int row = 0;
        int sourceAt = kNotShown; // the source parent's item
        int destinationAt = kNotShown;
        int from = -1; // the rows' items: [from, to)
        int to = -1;
        int insertAt = -1; // where they go among the destination's shown rows
        qsizetype size = 0;
        quintptr fromId = 0; // the first row's item, checked again after the change
    };

    bool ready() const;
    bool open(int at) const;
    int positionOf(const QModelIndex& index) const;
    int previousSibling(int parentAt, int at) const;
    int childPosition(int parentAt, int row, int childCount) const;
    bool isPlaceOf(int parentAt, int at, int row) const;
    int subtreeEnd(int at) const;
    int level(int at) const;
    void addToTotals(int at, int delta);
    bool insertRows(int parentAt, const QModelIndex& parent, int first, int last, int at);
    bool refreshChildren(int parentAt, const QModelIndex& parent, int fromAt, int fromRow,
                         int toRow = INT_MAX);
    void refreshHasChildren(int at, const QModelIndex& index);
    bool note(const QModelIndex& source, int first, int last, const QModelIndex& destination, int row,
              bool move);
    bool moveBlock(const Plan& plan);
    bool matches(const QModelIndex& source, int first, int last, const QModelIndex& destination, int row,
                 bool move) const;
    bool done(bool taken);
    void updateFirstRowHeight(int parentAt);

    NotebookTreeView* m_view;
    QTreeViewPrivate* d;
    bool m_enabled;
    Plan m_plan;
    qsizetype m_count = 0;
};
