#pragma once

#include <QString>

// What the refresh operations read: a snapshot of the notebook state, the selection and the editors.
struct CommandInputs {
    bool modified = false;
    int selectedKind = -1; // image index of the selected tree item, -1 when nothing is selected

    bool memoVisible = false;
    bool memoFocused = false;
    bool memoHasSelection = false;
    bool memoReadOnly = false;
    bool memoCanUndo = false;

    bool gridVisible = false;
    bool gridFocused = false;
    int gridRowCount = 0;
    bool gridCanUndo = false;      // the grid's undo has a step to undo
    bool gridUndoListEmpty = true; // ...and its list of steps
    bool cellEditing = false;      // a cell is edited in place (only counts while the grid is visible)
    bool cellEditorHasSelection = false;

    bool clipboardHasText = false;
};

// The enabled state of the commands that follow the state.
struct CommandOutputs {
    bool saveAction = false;
    bool newFolderAction = false;
    bool newRecordAction = false;
    bool deleteAction = false;
    bool undoAction = false;
    bool cutAction = false;
    bool copyAction = false;
    bool pasteAction = false;
    bool miniboxAction = false;
    bool addRowAction = false;
    bool deleteRowAction = false;
    bool renameRowAction = false;
};

namespace CommandState {

bool EditorCanUndo(const CommandInputs& in);
bool MiniboxAvailable(const CommandInputs& in);
CommandOutputs Evaluate(const CommandInputs& in);

// "Nowy" for a notebook without a location, else its file name; " - Vellumar" while the document is
// active, "Vellumar" alone otherwise.
QString Caption(const QString& location, bool documentActive);

// The status bar's name for how the open notebook is stored: "Silne szyfrowanie", "Ochrona zgodna (bez
// szyfrowania)", or nothing for a notebook without a password.
QString ProtectionCaption(bool hasPassword, bool strong);

} // namespace CommandState
