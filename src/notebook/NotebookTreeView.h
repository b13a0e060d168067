#pragma once

#include <QMimeData>
#include <QTreeView>

// `TreeView1`: a tree view whose selection is always exactly its current item, that shows the selection
// in the focus colours, and whose drags stay inside the tree: where an item may go is asked of the
// owner, which also carries the move out. Drops land on the item under the pointer, never between items.
//
// Announces: `dragAsked` (whether a drag carrying `data` started in this tree: the owner answers
// through `*own`), `dropAsked` (whether the dragged item may be dropped on `target`, the item under the
// pointer, maybe invalid: the answer goes into `*allowed`) and `dropped` (the drop itself). The answers
// are written by slots connected directly; with no slot connected, nothing is accepted.
class NotebookTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit NotebookTreeView(QWidget* parent = nullptr);

    // Whether a caption is being edited in place, and ending that edit with the typed text accepted.
    bool IsEditingCaption() const;
    void AcceptCaptionEdit();

signals:
    void dragAsked(const QMimeData* data, bool* own) const;
    void dropAsked(const QModelIndex& target, bool* allowed) const;
    void dropped(const QModelIndex& target);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool fromThisTree(const QDropEvent* event) const;
    bool acceptable(const QDropEvent* event) const;
};
