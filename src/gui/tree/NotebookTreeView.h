#pragma once

#include <QList>
#include <QMimeData>
#include <QTreeView>

#include <functional>
#include <memory>

class NotebookTreeViewRows;

// `notebookTree`: a tree view whose selection is always exactly its current item, that shows the selection
// in the focus colours, and whose drags stay inside the tree: where an item may go is asked of the
// owner, which also carries the move out. Drops land on the item under the pointer, never between items.
//
// Announces: `dragAsked` (whether a drag carrying `data` started in this tree: the owner answers
// through `*own`), `dropAsked` (whether the dragged item may be dropped on `target`, the item under the
// pointer, maybe invalid: the answer goes into `*allowed`) and `dropped` (the drop itself). The answers
// are written by slots connected directly; with no slot connected, nothing is accepted.
//
// Announces also `expansionStarting` before it hands QTreeView a key or a click that expands `index` (with
// `allLevels`, everything below it: the "*" key), and `expansionEnded` once QTreeView has handled it, so
// that the owner can show that a huge folder is being laid out.
//
// Rows inserted, removed or moved in the model change the view's list of shown rows in place where they
// can (NotebookTreeViewRows), instead of QTreeView laying out every shown row again.
class NotebookTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit NotebookTreeView(QWidget* parent = nullptr);
    ~NotebookTreeView() override;

    void setModel(QAbstractItemModel* model) override;
    // How many row changes of the model the view took in place (for the tests and the benchmark).
    qsizetype RowChangesInPlace() const;

    // Lays out now the rows QTreeView meant to lay out at its next paint (a step announced as busy
    // finishes its work before the notice goes).
    void LayOutPendingRows() { executeDelayedItemsLayout(); }

    // Whether a caption is being edited in place, and ending that edit with the typed text accepted.
    bool IsEditingCaption() const;
    void AcceptCaptionEdit();

signals:
    void dragAsked(const QMimeData* data, bool* own) const;
    void dropAsked(const QModelIndex& target, bool* allowed) const;
    void dropped(const QModelIndex& target);
    void expansionStarting(const QModelIndex& index, bool allLevels);
    void expansionEnded();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    friend class NotebookTreeViewRows;

    void rowsRemovedHere(const QModelIndex& parent, int start, int end);
    void rowsAboutToMove(const QModelIndex& source, int start, int end, const QModelIndex& destination,
                         int row);
    void rowsMovedHere(const QModelIndex& source, int start, int end, const QModelIndex& destination,
                       int row);
    void changedInPlace();

    // Whether the item is shown closed and has items to show when it opens.
    bool opens(const QModelIndex& index) const;
    bool onBranchMark(const QModelIndex& index, const QPoint& pos) const;
    // Whether this press or release opens the item under it (on its mark).
    bool opensAt(const QMouseEvent* event) const;
    // Runs `handle` (QTreeView's own handling of `event`) between expansionStarting and expansionEnded
    // when the event opens an item.
    void aroundOpening(const QMouseEvent* event, const std::function<void()>& handle);

    bool fromThisTree(const QDropEvent* event) const;
    bool acceptable(const QDropEvent* event) const;

    std::unique_ptr<NotebookTreeViewRows> m_rows;
    QList<QMetaObject::Connection> m_modelConnections;
    bool m_takesRemovals = false; // the model's rowsRemoved comes to rowsRemovedHere, not to QTreeView
};
