/*
 * Works out which commands are enabled from one snapshot of notebook, selection and editor state,
 * and builds the window and status-bar captions. Evaluate reads only its CommandInputs and asks
 * EditorCanUndo and MiniboxAvailable for two of its outputs, so no state is kept between calls.
 */
#include "core/commands/CommandState.h"

#include "core/remote/Locations.h"

namespace CommandState {

bool EditorCanUndo(const CommandInputs& in) {
    // A visible memo decides before the grid does, even when both are visible.
    if (in.memoVisible) {
        return in.memoCanUndo;
    }
    if (in.gridVisible) {
        return in.gridCanUndo && !in.gridUndoListEmpty;
    }
    return false;
}

bool MiniboxAvailable(const CommandInputs& in) {
    if (in.memoVisible) {
        return in.memoHasSelection;
    }
    if (in.gridVisible) {
        // While a cell is edited in place, the cell editor's selection counts instead of grid
        // focus.
        if (in.cellEditing) {
            return in.cellEditorHasSelection;
        }
        return in.gridFocused;
    }
    return false;
}

CommandOutputs Evaluate(const CommandInputs& in) {
    CommandOutputs out;
    out.saveAction = in.modified;
    // With kind -1 (nothing selected) or 0, new items are allowed; delete needs kind 1 or more.
    out.newFolderAction = in.selectedKind < 2;
    out.newRecordAction = in.selectedKind < 2;
    out.deleteAction = in.selectedKind > 0;

    const bool memoFocused = in.memoFocused;
    const bool cellEditing = in.gridVisible && in.cellEditing;
    out.undoAction = EditorCanUndo(in);
    out.cutAction = (memoFocused && in.memoHasSelection && !in.memoReadOnly) ||
                    (cellEditing && in.cellEditorHasSelection);
    out.copyAction = (memoFocused && in.memoHasSelection) || (cellEditing && in.cellEditorHasSelection);
    out.pasteAction = in.clipboardHasText && ((memoFocused && !in.memoReadOnly) || cellEditing);
    out.miniboxAction = MiniboxAvailable(in);

    const bool gridFocused = in.gridVisible && in.gridFocused;
    out.addRowAction = gridFocused;
    out.renameRowAction = gridFocused;
    // A grid keeps at least one row: with 1 row, delete stays off.
    out.deleteRowAction = gridFocused && in.gridRowCount > 1;
    return out;
}

QString Caption(const QString& location, bool documentActive) {
    if (!documentActive) {
        return QStringLiteral("Vellumar");
    }
    // An empty location means an unsaved notebook.
    const QString name = location.isEmpty() ? QStringLiteral("Nowy") : Locations::DisplayNameOf(location);
    return name + QStringLiteral(" - Vellumar");
}

QString ProtectionCaption(bool hasPassword, bool strong) {
    if (!hasPassword) {
        return QString();
    }
    return strong ? QStringLiteral("Silne szyfrowanie") : QStringLiteral("Ochrona zgodna (bez szyfrowania)");
}

} // namespace CommandState
