#pragma once

#include <QTreeView>

#include <functional>

// `TreeView1`: a tree view whose selection is always exactly its current item, that shows the selection
// in the focus colours, and whose drags stay inside the tree: where an item may go is asked of the
// owner, which also carries the move out. Drops land on the item under the pointer, never between items.
class NotebookTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit NotebookTreeView(QWidget* parent = nullptr);

    // Whether a drag carrying `data` started in this tree; whether the dragged item may be dropped on
    // `target` (the item under the pointer, maybe invalid); and the drop itself.
    std::function<bool(const QMimeData* data)> ownsDrag;
    std::function<bool(const QModelIndex& target)> canDropHere;
    std::function<void(const QModelIndex& target)> dropHere;

    // Whether a caption is being edited in place, and ending that edit with the typed text accepted.
    bool IsEditingCaption() const;
    void AcceptCaptionEdit();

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
