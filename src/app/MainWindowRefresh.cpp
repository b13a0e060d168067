// The main window's refresh operations: the caption, the status bar and the enabled state of the
// commands, read from the session and the parts whenever they announce a change.
#include "app/MainWindow.h"
#include "app/WindowLock.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QStackedWidget>

#include "core/commands/CommandState.h"
#include "core/notebook/NotebookSession.h"
#include "core/remote/Locations.h"
#include "gui/editor/NotesEditor.h"
#include "gui/editor/RecordEditor.h"
#include "gui/editor/RecordGrid.h"
#include "gui/tree/NotebookTree.h"

void MainWindow::UpdateCaption() {
    // The title is rebuilt from the session's location and the active document each time; nothing
    // is kept between calls.
    setWindowTitle(CommandState::Caption(m_session->Location(), m_doc.Active()));
}

void MainWindow::UpdateStatusBar() {
    // A "*" in the first panel marks unsaved changes; an empty panel means none.
    statusPanels[0]->setText(m_session->Modified() ? QStringLiteral("*") : QString());
    statusPanels[1]->setText(Locations::SourceKindName(m_session->SourceKind()));
    statusPanels[2]->setText(m_session->Location());
    const QString protection =
        CommandState::ProtectionCaption(m_session->HasPassword(), m_session->StrongForm());
    protectionPanel->setText(protection);
    protectionPanel->setVisible(!protection.isEmpty());
    // What the panels mean, for a screen reader that cannot see where they stand.
    statusPanels[0]->setAccessibleName(m_session->Modified() ? QStringLiteral("Zmiany niezapisane")
                                                             : QStringLiteral("Brak niezapisanych zmian"));
    // A new notebook (Kind::None) gets its own spoken phrase instead of the kind's name.
    statusPanels[1]->setAccessibleName(QStringLiteral("Źródło: ") +
                                       (m_session->SourceKind() == Locations::Kind::None
                                            ? QStringLiteral("nowy notatnik")
                                            : Locations::SourceKindName(m_session->SourceKind())));
    // An empty location is spoken as "niezapisany" rather than as an empty file name.
    statusPanels[2]->setAccessibleName(QStringLiteral("Plik: ") + (m_session->Location().isEmpty()
                                                                       ? QStringLiteral("niezapisany")
                                                                       : m_session->Location()));
    protectionPanel->setAccessibleName(QStringLiteral("Ochrona: ") + protection);
}

// Takes a new snapshot on every call, so each query reflects the focus, the selection and the
// clipboard at that moment.
CommandInputs MainWindow::CollectCommandInputs() {
    CommandInputs in;
    in.modified = m_session->Modified();
    in.selectedKind = m_tree->SelectedKind();
    // Being the current page is not enough: isVisibleTo(this) also requires that neither the
    // widget nor any ancestor up to the window is hidden.
    const bool memoShown = editorArea->currentWidget() == notesEditor && notesEditor->isVisibleTo(this);
    const bool gridShown = editorArea->currentWidget() == recordGrid && recordGrid->isVisibleTo(this);
    in.memoVisible = memoShown;
    in.memoFocused = m_editor->NotesFocused();
    in.memoHasSelection = notesEditor->textCursor().hasSelection();
    in.memoReadOnly = notesEditor->isReadOnly();
    in.memoCanUndo = notesEditor->document()->isUndoAvailable();
    in.gridVisible = gridShown;
    // The grid counts as focused while a cell is being edited, because focus is then in the cell
    // editor rather than in the grid.
    in.gridFocused = m_editor->GridFocused() || m_editor->CellEditing();
    in.gridRowCount = recordGrid->rowCount();
    in.gridCanUndo = m_editor->GridCanUndo();
    in.gridUndoListEmpty = !m_editor->GridCanUndo();
    in.cellEditing = m_editor->CellEditing();
    in.cellEditorHasSelection = m_editor->CellEditorHasSelection();
    const QClipboard* clipboard = QApplication::clipboard();
    // A clipboard holding only non-text data gives an empty text() and counts as no text.
    in.clipboardHasText = clipboard && !clipboard->text().isEmpty();
    return in;
}

void MainWindow::UpdateCommandState() {
    // CommandState::Evaluate decides most flags; the two rules and the lock below are applied
    // after it, so they override it.
    const CommandOutputs out = CommandState::Evaluate(CollectCommandInputs());
    saveAction->setEnabled(out.saveAction);
    newFolderAction->setEnabled(out.newFolderAction);
    newRecordAction->setEnabled(out.newRecordAction);
    deleteAction->setEnabled(out.deleteAction);
    undoAction->setEnabled(out.undoAction);
    cutAction->setEnabled(out.cutAction);
    copyAction->setEnabled(out.copyAction);
    pasteAction->setEnabled(out.pasteAction);
    miniboxAction->setEnabled(out.miniboxAction);
    addRowAction->setEnabled(out.addRowAction);
    deleteRowAction->setEnabled(out.deleteRowAction);
    renameRowAction->setEnabled(out.renameRowAction);
    // A generated password goes into a value of the record shown.
    generatePasswordAction->setEnabled(editorArea->currentWidget() == recordGrid &&
                                       recordGrid->isVisibleTo(this) && recordGrid->currentRow() >= 0);
    // An import changes the notebook, which the read-only switch forbids.
    importAction->setEnabled(!readOnlyAction->isChecked());
    // Locked, nothing reaches the notebook: every command is off but quitting.
    if (m_lock && m_lock->IsLocked()) {
        // Covers every action from the table, including those Evaluate does not touch, so only
        // quit stays enabled while locked.
        for (QAction* command : std::as_const(actionList)) {
            command->setEnabled(command == quitAction);
        }
    }
}

bool MainWindow::EditorCanUndo() {
    // Uses the same inputs as UpdateCommandState, so the answer agrees with the enabled state of
    // the undo command.
    return CommandState::EditorCanUndo(CollectCommandInputs());
}

bool MainWindow::MiniboxAvailable() {
    // Same snapshot as UpdateCommandState, so this agrees with the enabled state of miniboxAction.
    return CommandState::MiniboxAvailable(CollectCommandInputs());
}
