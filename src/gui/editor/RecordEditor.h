#pragma once

#include <QObject>
#include <QString>

#include <pugixml.hpp>

class GridCellEditor;
class NotebookSession;
class NotesEditor;
class PlainTextEditor;
class Prompts;
class QStackedWidget;
class QTimer;
class RecordGrid;

// The right side of the main window: the record grid `recordGrid` for a record and the notes editor
// `notesEditor` for the root folder or a folder, one of them visible at a time. Pending edits stay in the
// editor until `CommitRecordEditor` writes them into `CurrentNode`. The editing itself is the widgets' own
// (`RecordGrid`, `NotesEditor`); this part chooses what is shown, commits, carries the edit commands
// to the visible editor and asks the questions of the row commands.
//
// Needs: the session (its `CurrentNode` is what is edited; edits mark it modified), `Prompts`, the area
// that shows one editor at a time, the grid and the notes editor.
// Announces: `commandStateChanged` (what the edit commands may do has changed) and
// `cellEditorMenuRequested` (the context menu of an open cell editor, at a global position).
class RecordEditor : public QObject {
    Q_OBJECT

public:
    RecordEditor(NotebookSession& session, Prompts& prompts, QStackedWidget* area, RecordGrid* grid,
                 NotesEditor* notes, QObject* parent = nullptr);

    void CommitRecordEditor();
    void LoadRecordIntoGrid(pugi::xml_node record);
    void SaveGridIntoRecord(pugi::xml_node record);

    // The editor side of the tree's selection change.
    void ClearNotes();
    void ShowNotes(pugi::xml_node element);
    void ShowRecord(pugi::xml_node record);
    void SetNotesEnabled(bool enabled);

    bool NotesVisible() const;
    bool GridVisible() const;
    // The grid's own modified flag: edits in the grid not yet written into the record.
    bool GridModified() const;

    // Focus and cell editor events.
    void onGridFocusIn();
    void onGridFocusOut();
    void onCellEditStarted();
    void onCellEditTimeout();
    void onCellEditDone();
    void onNotesFocusIn();
    void onNotesFocusOut();

signals:
    void commandStateChanged();
    void cellEditorMenuRequested(const QPoint& globalPos);
    // Writing the grid back removed a `Dir` or `Key` that a file had nested in the record: items held for
    // the record's children are stale from now on. Emitted after the grid is unmodified again, so a commit
    // caused by dropping them writes nothing.
    void recordChildrenReplaced(pugi::xml_node record);
    // Everything below the record is about to be replaced by rows written back from the grid.
    void recordChildrenReplacing(pugi::xml_node record);
    // The element's own text was written (folder notes committed, a record written back, which drops any
    // own text it had).
    void ownTextChanged(pugi::xml_node element);

public slots:
    // Row commands, and the clipboard and undo commands acting on the visible editor.
    void onAddRowTriggered();
    void onDeleteRowTriggered();
    void onRenameRowTriggered();
    void onUndoTriggered();
    void onCutTriggered();
    void onCopyTriggered();
    void onPasteTriggered();
    void onSelectAllTriggered();

public:
    // What the command state reads. An editor keeps the focus while a menu opened from the keyboard has
    // it, and while a dialog is up over the window.
    bool NotesFocused() const;
    bool GridFocused() const;
    bool CellEditing() const;
    bool CellEditorHasSelection() const;
    bool GridCanUndo() const;
    GridCellEditor* CellEditor() const;
    // The text the Minibox shows: the notes' selection; else the open cell editor's selection; else the
    // value of the grid's current row; empty when nothing is shown.
    QString MiniboxText() const;

    // Where a generated password goes, taken before its dialog opens (the dialog takes the focus, which
    // ends the cell's editing): the open cell editor's selection or cursor, or, with no cell being edited,
    // the whole value of the grid's current row. `row` is -1 when the grid is not shown.
    struct PasswordTarget {
        int row = -1;
        bool inEditor = false;
        int anchor = 0;
        int position = 0;
    };
    PasswordTarget GeneratedPasswordTarget() const;
    // Puts the password there as the user's own edit: the row's value is opened in its cell editor (again,
    // if the dialog closed it), the cursor or selection restored or the whole value selected, and the
    // password typed in, so the editor's undo and then the grid's take it back. False when there is no
    // such row any more.
    bool InsertGeneratedPassword(const PasswordTarget& target, const QString& password);

    QTimer* cellEditTimer = nullptr;

private:
    enum class FocusArea { Other, Notes, Grid };

    void focusMoved();
    // The editor the clipboard commands act on: the notes when they show, else the grid's open cell
    // editor; none otherwise.
    PlainTextEditor* clipboardTarget() const;

    NotebookSession& m_session;
    Prompts& m_prompts;
    QStackedWidget* m_area;
    RecordGrid* m_grid;
    NotesEditor* m_notes;
    FocusArea m_focusArea = FocusArea::Other;
};
