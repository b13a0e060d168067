#include "gui/editor/RecordGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUndoStack>

#include "gui/common/Accessibility.h"
#include "gui/common/FocusColours.h"
#include "gui/common/SecretClipboard.h"
#include "gui/common/WidgetLook.h"
#include "gui/editor/RecordGridDelegate.h"

namespace {

constexpr int kEdgeSlack = 3; // pixels either side of a grid line that grab it

QString cellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

void setCellText(QTableWidget* grid, int row, int column, const QString& text) {
    if (QTableWidgetItem* item = grid->item(row, column)) {
        item->setText(text);
    } else {
        grid->setItem(row, column, new AccessibleCell(text));
    }
}

// One cell's change through its editor; undoing writes the old text back into the same cell.
class CellEdit : public QUndoCommand {
public:
    CellEdit(QTableWidget* grid, int row, int column, QString before, QString after)
        : m_grid(grid), m_row(row), m_column(column), m_before(std::move(before)), m_after(std::move(after)) {
    }
    void undo() override { apply(m_before); }
    void redo() override {
        // Pushed after the cell already took the new text.
        if (m_pushed) {
            apply(m_after);
        }
        m_pushed = true;
    }

private:
    void apply(const QString& text) {
        if (m_row < m_grid->rowCount()) {
            setCellText(m_grid, m_row, m_column, text);
        }
    }
    QTableWidget* m_grid;
    int m_row;
    int m_column;
    QString m_before;
    QString m_after;
    bool m_pushed = false;
};

} // namespace

RecordGrid::RecordGrid(QWidget* parent) : QTableWidget(parent) {
    // The name cells are the rows' headings: the grid shows no header. Hidden before the columns are
    // made, the headers measure no text (a highlighted section's text would be measured in bold).
    horizontalHeader()->setVisible(false);
    verticalHeader()->setVisible(false);
    setColumnCount(2);
    setItemPrototype(new AccessibleCell); // a cell made by typing into an empty place is named too
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(false);
    setWordWrap(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RecordContent::DefaultRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(10);
    horizontalHeader()->setStretchLastSection(true);
    m_undo = new QUndoStack(this);
    m_undo->setUndoLimit(0);
    m_delegate = new RecordGridDelegate(this);
    m_delegate->setObjectName(QStringLiteral("recordGridDelegate"));
    m_delegate->cellFont = WidgetLook::PixelFont(QStringLiteral("Courier New"), 13);
    m_delegate->currentFont = WidgetLook::PixelFont(QStringLiteral("Tahoma"), 11, true);
    m_delegate->nameFont = WidgetLook::PixelFont(QStringLiteral("Tahoma"), 11);
    connect(m_delegate, &RecordGridDelegate::editingStarted, this, &RecordGrid::onCellEditStarted);
    connect(m_delegate, &RecordGridDelegate::editingEnded, this, &RecordGrid::onCellEditDone);
    connect(m_delegate, &RecordGridDelegate::cellEdited, this,
            [this](int row, int column, const QString& before, const QString& after) {
                m_undo->push(new CellEdit(this, row, column, before, after));
            });
    setItemDelegate(m_delegate);
    viewport()->setMouseTracking(true);
    // The name column is fixed: the current cell is always a value cell.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (row >= 0 && column == 0) {
            setCurrentCell(row, 1);
        }
    });
    SetFocusColours(false);
    connect(qApp, &QApplication::focusChanged, this, &RecordGrid::onFocusChanged);
}

RecordGrid::~RecordGrid() {
    // The view's own destruction may still close an open cell editor through the delegate: by then this
    // part of the grid is gone and must not be called.
    disconnect(m_delegate, nullptr, this, nullptr);
    // Likewise the focus moving while the widget underneath is being taken down.
    disconnect(qApp, &QApplication::focusChanged, this, &RecordGrid::onFocusChanged);
}

// ---- rows ----------------------------------------------------------------------------------------------

void RecordGrid::LoadRows(const QList<RecordContent::GridRow>& rows) {
    m_loading = true;
    setRowCount(0); // empties every cell and closes a cell editor left open
    setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const RecordContent::GridRow& row = rows.at(i);
        setItem(i, 0, new AccessibleCell(row.name));
        setItem(i, 1, new AccessibleCell(row.value));
        setRowHeight(i, row.height);
    }
    setCurrentCell(0, 1);
    m_modified = false;
    m_undo->clear();
    m_loading = false;
}

QList<RecordContent::GridRow> RecordGrid::Rows() const {
    QList<RecordContent::GridRow> rows;
    rows.reserve(rowCount());
    for (int i = 0; i < rowCount(); ++i) {
        rows.append({cellText(this, i, 0), cellText(this, i, 1), rowHeight(i)});
    }
    return rows;
}

void RecordGrid::DeleteGridRow(int row) {
    const int count = rowCount();
    if (row < 0 || row >= count) {
        return;
    }
    // Texts move up; heights stay with their positions.
    for (int i = row; i < count - 1; ++i) {
        setCellText(this, i, 0, cellText(this, i + 1, 0));
        setCellText(this, i, 1, cellText(this, i + 1, 1));
    }
    setCellText(this, count - 1, 0, QString());
    setCellText(this, count - 1, 1, QString());
    if (count > 1) {
        removeRow(count - 1);
    }
    // Undo steps name cells by position, and the positions have just changed.
    m_undo->clear();
}

void RecordGrid::MoveGridRow(int from, int to) {
    const int count = rowCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) {
        return;
    }
    CloseCellEditor();
    QTableWidgetItem* name = takeItem(from, 0);
    QTableWidgetItem* value = takeItem(from, 1);
    const int height = rowHeight(from);
    removeRow(from);
    insertRow(to);
    setItem(to, 0, name ? name : new AccessibleCell);
    setItem(to, 1, value ? value : new AccessibleCell);
    setRowHeight(to, height);
    setCurrentCell(to, 1);
    m_undo->clear();
    // A new row order is an edit like any other: it reaches the record at the next commit.
    markEdited();
    emit commandStateChanged();
}

void RecordGrid::AppendRow(const QString& name) {
    const int row = rowCount();
    setRowCount(row + 1);
    setRowHeight(row, RecordContent::DefaultRowHeight);
    setItem(row, 0, new AccessibleCell(name));
    setItem(row, 1, new AccessibleCell(QString()));
    setCurrentCell(row, 1);
    setFocus(Qt::OtherFocusReason);
    edit(model()->index(row, 1));
    markEdited();
}

QString RecordGrid::RowName(int row) const {
    return cellText(this, row, 0);
}

void RecordGrid::SetRowName(int row, const QString& name) {
    setCellText(this, row, 0, name);
}

// ---- the cell editor and its undo ----------------------------------------------------------------------

bool RecordGrid::CellEditing() const {
    return m_cellEditor != nullptr;
}

GridCellEditor* RecordGrid::CellEditor() const {
    return m_cellEditor;
}

bool RecordGrid::CellEditorHasSelection() const {
    return m_cellEditor && m_cellEditor->textCursor().hasSelection();
}

void RecordGrid::FlushCellEditor() {
    if (m_cellEditor && m_cellIndex.isValid()) {
        m_delegate->FlushEditor(m_cellEditor, m_cellIndex);
    }
}

void RecordGrid::CloseCellEditor() {
    if (GridCellEditor* editor = m_cellEditor) {
        emit m_delegate->commitData(editor);
        emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool RecordGrid::CanUndo() const {
    return m_undo->canUndo();
}

void RecordGrid::UndoCellEdit() {
    CloseCellEditor();
    if (m_undo->canUndo()) {
        m_undo->undo();
        // The reverted value is an edit of its own: it reaches the record at the next commit.
        markEdited();
    }
}

void RecordGrid::SetFocusColours(bool focused) {
    FocusColours::ApplyGradientSelection(this, focused);
}

void RecordGrid::onCellEditStarted(GridCellEditor* editor, const QModelIndex& index) {
    m_cellEditor = editor;
    m_cellIndex = index;
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this,
            [this, editor](const QPoint& pos) { emit cellEditorMenuRequested(editor->mapToGlobal(pos)); });
    connect(editor, &QPlainTextEdit::textChanged, this, &RecordGrid::onCellEditChanged);
    emit cellEditingStarted();
}

void RecordGrid::onCellEditChanged() {
    markEdited();
    emit commandStateChanged();
}

void RecordGrid::onCellEditDone() {
    m_cellEditor = nullptr;
    m_cellIndex = QPersistentModelIndex();
    emit cellEditingEnded();
}

void RecordGrid::onFocusChanged(QWidget* old, QWidget* now) {
    // The cell editor stays open while a menu opened from the keyboard holds the focus in the menu bar
    // (RecordGridDelegate). When the bar hands the focus on to anything but the editor (a click
    // elsewhere, another window), the edit ends as it would have had the editor lost the focus itself.
    GridCellEditor* editor = m_cellEditor;
    if (!editor || !FocusColours::InMenuBar(old) || FocusColours::InMenuBar(now)) {
        return;
    }
    if (now && (now == editor || editor->isAncestorOf(now) || now->window()->windowType() == Qt::Popup)) {
        return;
    }
    CloseCellEditor();
}

void RecordGrid::markEdited() {
    m_modified = true;
    emit edited();
}

// ---- keyboard and mouse --------------------------------------------------------------------------------

bool RecordGrid::event(QEvent* event) {
    // F2 is the window's "Zmień nazwę" everywhere else; here it edits the current cell, as in any grid,
    // so keyboard users can begin an edit without replacing the value by typing.
    if (event->type() == QEvent::ShortcutOverride &&
        GridCellEditor::IsEditKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTableWidget::event(event);
}

void RecordGrid::keyPressEvent(QKeyEvent* event) {
    // Ctrl+C on a cell copies its value, marked secret when the notebook has a password (the view's own
    // copy would put it there as bare text).
    if (event == QKeySequence::Copy && !CellEditing() && currentIndex().isValid()) {
        SecretClipboard::CopyText(currentIndex().data(Qt::DisplayRole).toString());
        event->accept();
        return;
    }
    // Enter or F2 on a value cell begins its editing.
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                       event->modifiers() == Qt::NoModifier;
    if ((enter || GridCellEditor::IsEditKey(event)) && !CellEditing() && currentIndex().isValid()) {
        edit(currentIndex());
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool RecordGrid::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (mouseEvent(event)) {
            return true;
        }
        break;
    default:
        break;
    }
    return QTableWidget::viewportEvent(event);
}

void RecordGrid::onGridMousePressed(int row) {
    if (row >= 0 && row < rowCount() && currentRow() != row) {
        setCurrentCell(row, 1);
    }
}

void RecordGrid::onGridRowResized(int row) {
    if (row >= 0 && row < rowCount() && rowHeight(row) < RecordContent::DefaultRowHeight) {
        setRowHeight(row, RecordContent::DefaultRowHeight);
    }
    markEdited();
    emit commandStateChanged();
}

int RecordGrid::nameColumnEdge() const {
    return columnViewportPosition(0) + columnWidth(0);
}

// The row whose lower grid line lies under the pointer, in the name column; -1 when none.
int RecordGrid::rowEdgeAt(int x, int y) const {
    if (x >= nameColumnEdge() - kEdgeSlack || rowCount() == 0) {
        return -1;
    }
    int row = rowAt(y);
    if (row < 0) {
        row = rowCount() - 1;
    }
    const int top = rowViewportPosition(row);
    const int bottom = top + rowHeight(row);
    if (std::abs(y - bottom) <= kEdgeSlack) {
        return row;
    }
    if (row > 0 && std::abs(y - top) <= kEdgeSlack) {
        return row - 1;
    }
    return -1;
}

// Resizing the name column and the rows by their grid lines, and moving a row by its name cell. True
// when the event was taken.
bool RecordGrid::mouseEvent(QEvent* event) {
    QWidget* area = viewport();
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    const bool onColumnEdge = std::abs(pos.x() - nameColumnEdge()) <= kEdgeSlack;

    switch (event->type()) {
    case QEvent::MouseMove:
        switch (m_mouseMode) {
        case MouseMode::None:
            if (onColumnEdge) {
                area->setCursor(Qt::SplitHCursor);
            } else if (rowEdgeAt(pos.x(), pos.y()) >= 0) {
                area->setCursor(Qt::SplitVCursor);
            } else {
                area->unsetCursor();
            }
            return false;
        case MouseMode::ResizeColumn:
            setColumnWidth(0, std::max(10, pos.x() - columnViewportPosition(0)));
            return true;
        case MouseMode::ResizeRow:
            setRowHeight(m_mouseRow, std::max(1, m_pressHeight + pos.y() - m_pressY));
            return true;
        case MouseMode::PressedName:
            if (std::abs(pos.y() - m_pressY) >= QApplication::startDragDistance()) {
                m_mouseMode = MouseMode::MovingRow;
                area->setCursor(Qt::SizeVerCursor);
            }
            return true;
        case MouseMode::MovingRow:
            return true;
        }
        return false;

    case QEvent::MouseButtonPress: {
        const int row = rowAt(pos.y());
        if (mouse->button() == Qt::LeftButton) {
            if (onColumnEdge) {
                m_mouseMode = MouseMode::ResizeColumn;
                return true;
            }
            const int edgeRow = rowEdgeAt(pos.x(), pos.y());
            if (edgeRow >= 0) {
                m_mouseMode = MouseMode::ResizeRow;
                m_mouseRow = edgeRow;
                m_pressY = pos.y();
                m_pressHeight = rowHeight(edgeRow);
                return true;
            }
            if (row >= 0 && columnAt(pos.x()) == 0) {
                onGridMousePressed(row);
                m_mouseMode = MouseMode::PressedName;
                m_mouseRow = row;
                m_pressY = pos.y();
                return true;
            }
        }
        onGridMousePressed(row);
        return false;
    }

    case QEvent::MouseButtonRelease: {
        if (m_mouseMode == MouseMode::None) {
            return false;
        }
        const MouseMode mode = m_mouseMode;
        m_mouseMode = MouseMode::None;
        area->unsetCursor();
        if (mode == MouseMode::ResizeRow) {
            onGridRowResized(m_mouseRow);
        } else if (mode == MouseMode::MovingRow) {
            int target = rowAt(pos.y());
            if (target < 0) {
                target = pos.y() < 0 ? 0 : rowCount() - 1;
            }
            MoveGridRow(m_mouseRow, target);
        }
        return true;
    }

    case QEvent::MouseButtonDblClick:
        // A double click on a grid line or a name cell edits nothing.
        return onColumnEdge || rowEdgeAt(pos.x(), pos.y()) >= 0 || columnAt(pos.x()) == 0;

    default:
        return false;
    }
}
