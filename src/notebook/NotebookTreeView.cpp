#include "NotebookTreeView.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

NotebookTreeView::NotebookTreeView(QWidget* parent) : QTreeView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setAutoExpandDelay(800);
}

QItemSelectionModel::SelectionFlags NotebookTreeView::selectionCommand(const QModelIndex& index,
                                                                       const QEvent* event) const {
    // A click where no item is (below the last one, or where one was until the click committed an edit
    // that removed it) leaves the selection alone.
    if (!index.isValid()) {
        return QItemSelectionModel::NoUpdate;
    }
    QItemSelectionModel::SelectionFlags command = QTreeView::selectionCommand(index, event);
    // One item is always the selected one: a control-click or a control-arrow never leaves the tree
    // without a selection or with the selection away from the current item.
    if (index.isValid() && (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))) {
        command = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    return command;
}

bool NotebookTreeView::IsEditingCaption() const {
    return state() == QAbstractItemView::EditingState && indexWidget(currentIndex()) != nullptr;
}

void NotebookTreeView::AcceptCaptionEdit() {
    if (state() != QAbstractItemView::EditingState) {
        return;
    }
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void NotebookTreeView::startDrag(Qt::DropActions supportedActions) {
    const QModelIndex dragged = currentIndex();
    if (!dragged.isValid() || !(model()->flags(dragged) & Qt::ItemIsDragEnabled)) {
        return;
    }
    QMimeData* data = model()->mimeData({dragged});
    if (!data) {
        return;
    }
    // The drop handler moves the item itself; nothing is removed here after the drag, whatever the
    // target answered.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(supportedActions & Qt::MoveAction ? Qt::MoveAction : supportedActions, Qt::MoveAction);
}

bool NotebookTreeView::fromThisTree(const QDropEvent* event) const {
    // A drag from another widget of this program is not ours, whatever it carries.
    if (event->source() && event->source() != this) {
        return false;
    }
    bool own = false;
    emit dragAsked(event->mimeData(), &own);
    return own;
}

bool NotebookTreeView::acceptable(const QDropEvent* event) const {
    if (!fromThisTree(event)) {
        return false;
    }
    bool allowed = false;
    emit dropAsked(indexAt(event->position().toPoint()), &allowed);
    return allowed;
}

void NotebookTreeView::dragEnterEvent(QDragEnterEvent* event) {
    // Entered over a refused item, the drag must still be able to go on to an accepted one.
    if (fromThisTree(event)) {
        setState(QAbstractItemView::DraggingState);
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void NotebookTreeView::dragMoveEvent(QDragMoveEvent* event) {
    QTreeView::dragMoveEvent(event); // auto-scrolling and auto-expanding
    if (acceptable(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void NotebookTreeView::dropEvent(QDropEvent* event) {
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
    if (!acceptable(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    emit dropped(indexAt(event->position().toPoint()));
}
