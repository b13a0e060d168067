#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include <pugixml.hpp>

class GridCellEditor;
class QKeyEvent;
class QTimer;
class QUndoStack;
class RecordGridDelegate;
class NotebookSession;
class Prompts;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;

// The right side of the main window: the record grid `SG1` for a record and the notes editor `AdvMemo1`
// for the root folder or a folder, one of them visible at a time. Pending edits stay in the editor
// until `CommitRecordEditor` writes them into `CurrentNode`.
//
// Needs: the session (its `CurrentNode` is what is edited; edits mark it modified), `Prompts`, the area
// that shows one editor at a time, the grid and the notes editor.
// Announces: `commandStateChanged` (what the edit commands may do has changed) and
// `cellEditorMenuRequested` (the context menu of an open cell editor, at a global position).
class RecordEditor : public QObject {
    Q_OBJECT

public:
    RecordEditor(NotebookSession& session, Prompts& prompts, QStackedWidget* area, QTableWidget* grid,
                 QPlainTextEdit* notes, QObject* parent = nullptr);
    ~RecordEditor() override;

    void CommitRecordEditor();
    void LoadRecordIntoGrid(pugi::xml_node record);
    void SaveGridIntoRecord(pugi::xml_node record);
    void DeleteGridRow(int row);
    // A row dragged by its name cell to another position; it takes its height along.
    void MoveGridRow(int from, int to);

    // The editor side of the tree's selection change.
    void ClearNotes();
    void ShowNotes(pugi::xml_node element);
    void ShowRecord(pugi::xml_node record);
    void SetNotesEnabled(bool enabled);

    bool NotesVisible() const;
    bool GridVisible() const;
    // The grid's own modified flag: edits in the grid not yet written into the record.
    bool GridModified() const { return m_gridModified; }

    // Grid events.
    void SG1Enter();
    void SG1Exit();
    void SG1MouseDown(int row);
    void SG1EndRowSize(int row);
    void SG1GetEditText(GridCellEditor* editor, const QModelIndex& index);
    void timerEditSG1Timer();
    void SG1EditChange();
    void SG1EditCellDone();

    // Notes editor events.
    void AdvMemo1Change();
    void AdvMemo1UndoChange();
    void AdvMemo1Enter();
    void AdvMemo1Exit();
    void AdvMemo1SelectionChange();
    // True when the key was taken (Ctrl+Tab moves on to the next control).
    bool AdvMemo1KeyDown(QKeyEvent* event);

signals:
    void commandStateChanged();
    void cellEditorMenuRequested(const QPoint& globalPos);

public slots:
    // Row commands, and the clipboard and undo commands acting on the visible editor.
    void aSG1DodajWierszExecute();
    void aSG1UsunWierszExecute();
    void aSG1ZmienWierszExecute();
    void aCofnijExecute();
    void aWytnijExecute();
    void aKopiujExecute();
    void aWklejExecute();
    void aZaznaczWszystkoExecute();

public:
    // What the command state reads.
    bool CellEditing() const;
    bool CellEditorHasSelection() const;
    bool GridCanUndo() const;
    GridCellEditor* CellEditor() const;
    // The text the Minibox shows: the notes' selection; else the open cell editor's selection; else the
    // value of the grid's current row; empty when nothing is shown.
    QString MiniboxText() const;

    QTimer* timerEditSG1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class FocusArea { Other, Notes, Grid };
    enum class MouseMode { None, ResizeColumn, ResizeRow, PressedName, MovingRow };

    void focusMoved();
    void setNotesSelectionColour(bool focused);
    void setGridSelectionColours(bool focused);
    void markGridEdited();
    void flushCellEditor();
    void closeCellEditor();
    void pushCellUndo(int row, int column, const QString& before, const QString& after);
    bool gridMouseEvent(QEvent* event);
    int nameColumnEdge() const;
    int rowEdgeAt(int x, int y) const;

    NotebookSession& m_session;
    Prompts& m_prompts;
    QStackedWidget* m_area;
    QTableWidget* m_grid;
    QPlainTextEdit* m_notes;
    RecordGridDelegate* m_delegate = nullptr;
    QUndoStack* m_undo = nullptr;
    QPointer<GridCellEditor> m_cellEditor;
    QPersistentModelIndex m_cellIndex;
    bool m_gridModified = false;
    bool m_loadingGrid = false;
    bool m_loadingNotes = false;
    FocusArea m_focusArea = FocusArea::Other;

    MouseMode m_mouseMode = MouseMode::None;
    int m_mouseRow = -1;
    int m_pressY = 0;
    int m_pressHeight = 0;
};
