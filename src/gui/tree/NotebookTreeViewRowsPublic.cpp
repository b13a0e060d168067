#include "gui/tree/NotebookTreeViewRows.h"

// The build without Qt's private headers (another Qt than 6.4, no private headers installed, or
// VELLUMAR_QT_PRIVATE=OFF): the view's list of shown rows is never touched, and every change of the model
// goes to QTreeView, which lays out the shown rows again.

NotebookTreeViewRows::NotebookTreeViewRows(NotebookTreeView* view)
    : m_view(view), d(nullptr), m_enabled(false) {}

void NotebookTreeViewRows::Drop() {}

bool NotebookTreeViewRows::Inserted(const QModelIndex&, int, int) {
    return false;
}

bool NotebookTreeViewRows::AboutToRemove(const QModelIndex&, int, int) {
    return false;
}

bool NotebookTreeViewRows::Removed(const QModelIndex&, int, int) {
    return false;
}

bool NotebookTreeViewRows::AboutToMove(const QModelIndex&, int, int, const QModelIndex&, int) {
    return false;
}

bool NotebookTreeViewRows::Moved(const QModelIndex&, int, int, const QModelIndex&, int) {
    return false;
}
