#include "gui/tree/NotebookTreeView.h"

#include <QAccessible>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>

#include "gui/tree/NotebookTreeViewRows.h"

NotebookTreeView::NotebookTreeView(QWidget* parent)
    : QTreeView(parent), m_rows(std::make_unique<NotebookTreeViewRows>(this)) {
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

NotebookTreeView::~NotebookTreeView() = default;

// ---- rows changed in the model -----------------------------------------------------------------------

void NotebookTreeView::setModel(QAbstractItemModel* newModel) {
    if (newModel == model()) {
        return;
    }
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections)) {
        disconnect(connection);
    }
    m_modelConnections.clear();
    m_rows->Forget();
    m_takesRemovals = false;
    QTreeView::setModel(newModel);
    if (!newModel || !m_rows->Enabled()) {
        return;
    }
    // QTreeView takes removals in its rowsRemoved slot and moves in a private slot of QAbstractItemView,
    // both connected by name; they come here first instead. When Qt connects them otherwise (the
    // disconnection fails), QTreeView keeps them and lays out everything again after each.
    m_takesRemovals = disconnect(newModel, SIGNAL(rowsRemoved(QModelIndex, int, int)), this,
                                 SLOT(rowsRemoved(QModelIndex, int, int)));
    if (m_takesRemovals) {
        m_modelConnections.append(
            connect(newModel, &QAbstractItemModel::rowsRemoved, this, &NotebookTreeView::rowsRemovedHere));
    }
    if (disconnect(newModel, SIGNAL(rowsMoved(QModelIndex, int, int, QModelIndex, int)), this,
                   SLOT(_q_rowsMoved(QModelIndex, int, int, QModelIndex, int)))) {
        m_modelConnections.append(connect(newModel, &QAbstractItemModel::rowsAboutToBeMoved, this,
                                          &NotebookTreeView::rowsAboutToMove));
        m_modelConnections.append(
            connect(newModel, &QAbstractItemModel::rowsMoved, this, &NotebookTreeView::rowsMovedHere));
    }
}

qsizetype NotebookTreeView::RowChangesInPlace() const {
    return m_rows->Count();
}

// What QTreeView does after it laid out its rows again.
void NotebookTreeView::changedInPlace() {
    updateGeometries();
    viewport()->update();
    if (isVisible() && state() == QAbstractItemView::EditingState && currentIndex().isValid()) {
        scrollTo(currentIndex());
    }
}

void NotebookTreeView::rowsInserted(const QModelIndex& parent, int start, int end) {
    if (!m_rows->Inserted(parent, start, end)) {
        QTreeView::rowsInserted(parent, start, end);
        return;
    }
    QAbstractItemView::rowsInserted(parent, start, end);
    changedInPlace();
}

void NotebookTreeView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    if (!m_takesRemovals) {
        QTreeView::rowsAboutToBeRemoved(parent, start, end);
        return;
    }
    // The current item and the editors first, on the rows as they are: it may scroll.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    if (!m_rows->AboutToRemove(parent, start, end)) {
        m_rows->Drop(); // as QTreeView: laid out again once the rows are gone
    }
}

void NotebookTreeView::rowsRemovedHere(const QModelIndex& parent, int start, int end) {
    if (!m_rows->Removed(parent, start, end)) {
        QTreeView::rowsRemoved(parent, start, end);
        return;
    }
    setState(QAbstractItemView::NoState);
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::RowsRemoved);
        event.setFirstRow(start);
        event.setLastRow(end);
        QAccessible::updateAccessibility(&event);
    }
#endif
    changedInPlace();
}

void NotebookTreeView::rowsAboutToMove(const QModelIndex& source, int start, int end,
                                       const QModelIndex& destination, int row) {
    m_rows->AboutToMove(source, start, end, destination, row);
}

void NotebookTreeView::rowsMovedHere(const QModelIndex& source, int start, int end,
                                     const QModelIndex& destination, int row) {
    const bool inPlace = m_rows->Moved(source, start, end, destination, row);
    if (!inPlace) {
        scheduleDelayedItemsLayout();
    }
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&event);
    }
#endif
    if (inPlace) {
        changedInPlace();
    }
}

// ---- expanding -------------------------------------------------------------------------------------

bool NotebookTreeView::opens(const QModelIndex& index) const {
    return index.isValid() && itemsExpandable() && !isExpanded(index) && model()->hasChildren(index);
}

// Where QTreeView draws the item's open/closed mark: the last step of its indentation, before its text.
bool NotebookTreeView::onBranchMark(const QModelIndex& index, const QPoint& pos) const {
    const QRect rect = visualRect(index);
    if (!rect.isValid()) {
        return false;
    }
    return isRightToLeft() ? pos.x() >= rect.right() && pos.x() < rect.right() + indentation()
                           : pos.x() < rect.left() && pos.x() >= rect.left() - indentation();
}

void NotebookTreeView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    bool expands = false;
    bool allLevels = false;
    if (current.isValid() && itemsExpandable()) {
        switch (event->key()) {
        case Qt::Key_Asterisk:
            // Lays out everything below again, even when all of it is open already.
            expands = true;
            allLevels = true;
            break;
        case Qt::Key_Plus:
            expands = opens(current);
            break;
        case Qt::Key_Right:
        case Qt::Key_Left:
            expands = (event->key() == Qt::Key_Right) != isRightToLeft() && opens(current);
            break;
        default:
            break;
        }
    }
    if (!expands) {
        QTreeView::keyPressEvent(event);
        return;
    }
    emit expansionStarting(current, allLevels);
    QTreeView::keyPressEvent(event);
    emit expansionEnded();
}

bool NotebookTreeView::opensAt(const QMouseEvent* event) const {
    // The style says whether the press or the release on the mark opens the item.
    const auto opening =
        QEvent::Type(style()->styleHint(QStyle::SH_ListViewExpand_SelectMouseType, nullptr, this));
    const QModelIndex index = indexAt(event->position().toPoint());
    return event->type() == opening && event->button() == Qt::LeftButton && opens(index) &&
           onBranchMark(index, event->position().toPoint());
}

void NotebookTreeView::aroundOpening(const QMouseEvent* event, const std::function<void()>& handle) {
    const bool opening = opensAt(event);
    if (opening) {
        emit expansionStarting(indexAt(event->position().toPoint()), false);
    }
    handle();
    if (opening) {
        emit expansionEnded();
    }
}

void NotebookTreeView::mousePressEvent(QMouseEvent* event) {
    aroundOpening(event, [&] { QTreeView::mousePressEvent(event); });
}

void NotebookTreeView::mouseReleaseEvent(QMouseEvent* event) {
    aroundOpening(event, [&] { QTreeView::mouseReleaseEvent(event); });
}

void NotebookTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !opens(index) ||
        !(expandsOnDoubleClick() || onBranchMark(index, event->position().toPoint()))) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    emit expansionStarting(index, false);
    QTreeView::mouseDoubleClickEvent(event);
    emit expansionEnded();
}

// ---- selection and editing ---------------------------------------------------------------------------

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
