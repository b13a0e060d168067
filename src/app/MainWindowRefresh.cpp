// The main window's refresh operations: the caption, the status bar and the enabled state of the
// commands, read from the session and the parts whenever they announce a change.
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QStackedWidget>

#include "CommandState.h"
#include "NotebookSession.h"
#include "NotebookTree.h"
#include "NotesEditor.h"
#include "RecordEditor.h"
#include "RecordGrid.h"

void TForm_1VLM::UpdateCaption() {
    setWindowTitle(CommandState::Caption(m_session->Location(), m_doc.Active()));
}

void TForm_1VLM::UpdateStatusBar() {
    StatusPanels[0]->setText(m_session->Modified() ? QStringLiteral("*") : QString());
    StatusPanels[1]->setText(m_session->SourceKind());
    StatusPanels[2]->setText(m_session->Location());
    const QString protection =
        CommandState::ProtectionCaption(!m_session->Password().isEmpty(), m_session->StrongForm());
    protectionPanel->setText(protection);
    protectionPanel->setVisible(!protection.isEmpty());
}

CommandInputs TForm_1VLM::CollectCommandInputs() {
    CommandInputs in;
    in.modified = m_session->Modified();
    in.selectedKind = m_tree->SelectedKind();
    const bool memoShown = EditorArea->currentWidget() == AdvMemo1 && AdvMemo1->isVisibleTo(this);
    const bool gridShown = EditorArea->currentWidget() == SG1 && SG1->isVisibleTo(this);
    in.memoVisible = memoShown;
    in.memoFocused = m_editor->NotesFocused();
    in.memoHasSelection = AdvMemo1->textCursor().hasSelection();
    in.memoReadOnly = AdvMemo1->isReadOnly();
    in.memoCanUndo = AdvMemo1->document()->isUndoAvailable();
    in.gridVisible = gridShown;
    in.gridFocused = m_editor->GridFocused() || m_editor->CellEditing();
    in.gridRowCount = SG1->rowCount();
    in.gridCanUndo = m_editor->GridCanUndo();
    in.gridUndoListEmpty = !m_editor->GridCanUndo();
    in.cellEditing = m_editor->CellEditing();
    in.cellEditorHasSelection = m_editor->CellEditorHasSelection();
    const QClipboard* clipboard = QApplication::clipboard();
    in.clipboardHasText = clipboard && !clipboard->text().isEmpty();
    return in;
}

void TForm_1VLM::UpdateCommandState() {
    const CommandOutputs out = CommandState::Evaluate(CollectCommandInputs());
    aZapisz->setEnabled(out.aZapisz);
    aNowyKatalog->setEnabled(out.aNowyKatalog);
    aDodajWpis->setEnabled(out.aDodajWpis);
    aUsun->setEnabled(out.aUsun);
    aCofnij->setEnabled(out.aCofnij);
    aWytnij->setEnabled(out.aWytnij);
    aKopiuj->setEnabled(out.aKopiuj);
    aWklej->setEnabled(out.aWklej);
    aMinibox->setEnabled(out.aMinibox);
    aSG1DodajWiersz->setEnabled(out.aSG1DodajWiersz);
    aSG1UsunWiersz->setEnabled(out.aSG1UsunWiersz);
    aSG1ZmienWiersz->setEnabled(out.aSG1ZmienWiersz);
}

bool TForm_1VLM::EditorCanUndo() {
    return CommandState::EditorCanUndo(CollectCommandInputs());
}

bool TForm_1VLM::MiniboxAvailable() {
    return CommandState::MiniboxAvailable(CollectCommandInputs());
}
