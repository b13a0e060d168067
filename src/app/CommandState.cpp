/*
 * Works out from a snapshot of the window's state which commands are enabled, and builds the
 * window's caption texts. Evaluate fills one flag per command from CommandInputs; undo and Minibox
 * go through helpers that check the notes editor first, then the grid. Nothing is kept between
 * calls.
 */
#include "CommandState.h"

#include "Locations.h"

namespace CommandState {

// A visible notes editor decides alone; the grid needs both its undo flag and a non-empty undo
// list; with neither visible, nothing can be undone.
bool EditorCanUndo(const CommandInputs& in) {
    if (in.memoVisible) {
        return in.memoCanUndo;
    }
    if (in.gridVisible) {
        return in.gridCanUndo && !in.gridUndoListEmpty;
    }
    return false;
}

// In the grid, an open cell editor counts only when it has a selection; otherwise the grid's focus
// decides.
bool MiniboxAvailable(const CommandInputs& in) {
    if (in.memoVisible) {
        return in.memoHasSelection;
    }
    if (in.gridVisible) {
        if (in.cellEditing) {
            return in.cellEditorHasSelection;
        }
        return in.gridFocused;
    }
    return false;
}

CommandOutputs Evaluate(const CommandInputs& in) {
    CommandOutputs out;
    out.aZapisz = in.modified;
    // Kinds 0 and 1 take new folders and records, 2 and above do not; deleting needs a kind above
    // 0, so kind 0 cannot be deleted.
    out.aNowyKatalog = in.selectedKind < 2;
    out.aDodajWpis = in.selectedKind < 2;
    out.aUsun = in.selectedKind > 0;

    const bool memoFocused = in.memoFocused;
    const bool cellEditing = in.gridVisible && in.cellEditing;
    out.aCofnij = EditorCanUndo(in);
    out.aWytnij = (memoFocused && in.memoHasSelection && !in.memoReadOnly) ||
                  (cellEditing && in.cellEditorHasSelection);
    out.aKopiuj = (memoFocused && in.memoHasSelection) || (cellEditing && in.cellEditorHasSelection);
    out.aWklej = in.clipboardHasText && ((memoFocused && !in.memoReadOnly) || cellEditing);
    out.aMinibox = MiniboxAvailable(in);

    const bool gridFocused = in.gridVisible && in.gridFocused;
    out.aSG1DodajWiersz = gridFocused;
    out.aSG1ZmienWiersz = gridFocused;
    // Deleting a row needs at least two rows, so the grid always keeps one.
    out.aSG1UsunWiersz = gridFocused && in.gridRowCount > 1;
    return out;
}

QString Caption(const QString& location, bool documentActive) {
    if (!documentActive) {
        return QStringLiteral("Vellumar");
    }
    // A notebook without a location, not saved yet, is captioned "Nowy".
    const QString name = location.isEmpty() ? QStringLiteral("Nowy") : Locations::DisplayNameOf(location);
    return name + QStringLiteral(" - Vellumar");
}

// Empty without a password; otherwise it tells strong encryption from the compatible protection.
QString ProtectionCaption(bool hasPassword, bool strong) {
    if (!hasPassword) {
        return QString();
    }
    return strong ? QStringLiteral("Silne szyfrowanie") : QStringLiteral("Ochrona zgodna (bez szyfrowania)");
}

} // namespace CommandState
