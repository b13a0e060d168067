#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableWidget>

#include "core/notebook/RecordContent.h"

class GridCellEditor;
class QUndoStack;
class RecordGridDelegate;

// `recordGrid`: the rows of a record, a name and a value each. The name column is fixed; values are edited in
// place by a cell editor of several lines, whose changes can be undone. Rows are resized by their grid
// lines and moved by dragging their name cell; the name column is resized by its line. The grid keeps
// its own modified flag: edits not yet written into the record.
//
// Announces: `edited` (the user changed the rows: the notebook is modified), `commandStateChanged`
// (what the row and edit commands may do), `cellEditingStarted` / `cellEditingEnded` (a cell editor
// opened or went away, however that came about) and `cellEditorMenuRequested` (the context menu of the
// open cell editor, at a global position).
class RecordGrid : public QTableWidget {
    Q_OBJECT

public:
    explicit RecordGrid(QWidget* parent = nullptr);
    ~RecordGrid() override;

    // The rows of a record, shown unmodified with no undo steps; the rows as they stand.
    void LoadRows(const QList<RecordContent::GridRow>& rows);
    QList<RecordContent::GridRow> Rows() const;
    // True while `LoadRows` replaces the rows (a cell editor closed by it is no edit of the user's).
    bool Loading() const { return m_loading; }

    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // Row changes. Deleting moves the texts below up, heights stay with their positions; a dragged row
    // takes its height along. Appending opens the new row's value for editing.
    void DeleteGridRow(int row);
    void MoveGridRow(int from, int to);
    void AppendRow(const QString& name);
    QString RowName(int row) const;
    void SetRowName(int row, const QString& name);

    // The open cell editor, if any; writing its text into its cell (leaving it open); closing it.
    bool CellEditing() const;
    GridCellEditor* CellEditor() const;
    bool CellEditorHasSelection() const;
    void FlushCellEditor();
    void CloseCellEditor();

    // Undo of the cells' edits: the open editor closes first, the reverted value is an edit of its own.
    bool CanUndo() const;
    void UndoCellEdit();

    // The selection gradient in the focus colours or not.
    void SetFocusColours(bool focused);

signals:
    void edited();
    void commandStateChanged();
    void cellEditingStarted();
    void cellEditingEnded();
    void cellEditorMenuRequested(const QPoint& globalPos);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    enum class MouseMode { None, ResizeColumn, ResizeRow, PressedName, MovingRow };

    void onCellEditStarted(GridCellEditor* editor, const QModelIndex& index);
    void onCellEditChanged();
    void onCellEditDone();
    void onFocusChanged(QWidget* old, QWidget* now);
    void onGridMousePressed(int row);
    void onGridRowResized(int row);
    void markEdited();
    bool mouseEvent(QEvent* event);
    int nameColumnEdge() const;
    int rowEdgeAt(int x, int y) const;

    RecordGridDelegate* m_delegate = nullptr;
    QUndoStack* m_undo = nullptr;
    QPointer<GridCellEditor> m_cellEditor;
    QPersistentModelIndex m_cellIndex;
    bool m_modified = false;
    bool m_loading = false;

    MouseMode m_mouseMode = MouseMode::None;
    int m_mouseRow = -1;
    int m_pressY = 0;
    int m_pressHeight = 0;
};
