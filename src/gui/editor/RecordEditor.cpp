/*
 * Ties the stacked area, which shows either the notes editor or the record grid, to the session's
 * current XML node. ShowNotes and ShowRecord load an element's notes or a record's rows into the
 * matching widget. CommitRecordEditor writes the visible one back into the current node when it is
 * modified; it runs on notes focus loss, at the end of a cell edit and after row deletes and
 * renames. focusMoved follows application focus changes to decide which area holds focus and calls
 * the matching out and in handlers. Edits in either widget set the session modified, and their
 * command-state changes are forwarded for the menu rules.
 */
#include "gui/editor/RecordEditor.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

#include "core/contracts/Prompts.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"
#include "core/notebook/RecordContent.h"
#include "core/xml/XmlCheck.h"
#include "gui/common/FocusColours.h"
#include "gui/editor/NotesEditor.h"
#include "gui/editor/RecordGrid.h"
#include "gui/editor/RecordGridDelegate.h"

RecordEditor::RecordEditor(NotebookSession& session, Prompts& prompts, QStackedWidget* area, RecordGrid* grid,
                           NotesEditor* notes, QObject* parent)
    : QObject(parent), m_session(session), m_prompts(prompts), m_area(area), m_grid(grid), m_notes(notes) {
    cellEditTimer = new QTimer(this);
    cellEditTimer->setObjectName(QStringLiteral("cellEditTimer"));
    // While a cell edit runs, the repeating timer re-emits commandStateChanged every 200 ms so the
    // command rules keep up with the cell editor; onCellEditDone stops it.
    cellEditTimer->setInterval(200);
    connect(cellEditTimer, &QTimer::timeout, this, &RecordEditor::onCellEditTimeout);

    // Any edit in the grid or the notes marks the whole session modified at once.
    const auto markModified = [this] { m_session.SetModified(true); };
    connect(m_grid, &RecordGrid::edited, this, markModified);
    connect(m_grid, &RecordGrid::commandStateChanged, this, &RecordEditor::commandStateChanged);
    connect(m_grid, &RecordGrid::cellEditingStarted, this, &RecordEditor::onCellEditStarted);
    connect(m_grid, &RecordGrid::cellEditingEnded, this, &RecordEditor::onCellEditDone);
    connect(m_grid, &RecordGrid::cellEditorMenuRequested, this, &RecordEditor::cellEditorMenuRequested);
    connect(m_notes, &NotesEditor::edited, this, markModified);
    connect(m_notes, &NotesEditor::commandStateChanged, this, &RecordEditor::commandStateChanged);

    // Focus is followed application-wide, since the notes and the cell editor can lose focus to
    // any widget.
    connect(qApp, &QApplication::focusChanged, this, &RecordEditor::focusMoved);
}

bool RecordEditor::NotesVisible() const {
    return m_area->currentWidget() == m_notes;
}

bool RecordEditor::GridVisible() const {
    return m_area->currentWidget() == m_grid;
}

bool RecordEditor::GridModified() const {
    return m_grid->Modified();
}

// ---- commit, load and save -------------------------------------------------------------------------

void RecordEditor::CommitRecordEditor() {
    // CurrentNode may be empty; then nothing is written and the widget's modified state is left as
    // it is.
    pugi::xml_node current = m_session.CurrentNode;
    if (NotesVisible()) {
        if (m_notes->document()->isModified() && current) {
            NotebookDocument::SetElementText(current, RecordContent::NotesFromEditor(m_notes->Lines()));
            // Cleared after writing, so a later commit with no further typing writes nothing
            // again.
            m_notes->document()->setModified(false);
            emit ownTextChanged(current);
        }
    } else if (GridVisible()) {
        // What is typed in a cell belongs to the grid before its editing has ended.
        m_grid->FlushCellEditor();
        if (m_grid->Modified() && current) {
            SaveGridIntoRecord(current);
        }
    }
}

void RecordEditor::LoadRecordIntoGrid(pugi::xml_node record) {
    m_grid->LoadRows(RecordContent::ReadRecord(record));
}

void RecordEditor::SaveGridIntoRecord(pugi::xml_node record) {
    // Listeners are told before the record's children are rewritten; recordChildrenReplaced
    // follows only when WriteRecord reports that tree elements were removed.
    emit recordChildrenReplacing(record);
    const bool treeElementsGone = RecordContent::WriteRecord(record, m_grid->Rows());
    m_grid->SetModified(false);
    emit ownTextChanged(record);
    if (treeElementsGone) {
        emit recordChildrenReplaced(record);
    }
}

void RecordEditor::ClearNotes() {
    m_notes->ClearText();
}

void RecordEditor::ShowNotes(pugi::xml_node element) {
    // ShowText keeps the loaded notes from counting as an edit, and the widget is switched only
    // after loading, as in ShowRecord.
    m_notes->ShowText(RecordContent::NotesForEditor(NotebookDocument::ElementText(element)));
    m_area->setCurrentWidget(m_notes);
}

void RecordEditor::ShowRecord(pugi::xml_node record) {
    // Loaded before it is shown: a focus change caused by the switch may commit, and must find the
    // grid holding this record, unmodified.
    LoadRecordIntoGrid(record);
    m_area->setCurrentWidget(m_grid);
}

void RecordEditor::SetNotesEnabled(bool enabled) {
    m_notes->setEnabled(enabled);
}

// ---- focus and cell editor events ----------------------------------------------------------------------

void RecordEditor::onGridFocusIn() {
    m_grid->SetFocusColours(true);
    emit commandStateChanged();
}

void RecordEditor::onGridFocusOut() {
    m_grid->SetFocusColours(false);
    emit commandStateChanged();
}

void RecordEditor::onCellEditStarted() {
    cellEditTimer->start();
    emit commandStateChanged();
}

void RecordEditor::onCellEditTimeout() {
    emit commandStateChanged();
}

void RecordEditor::onCellEditDone() {
    cellEditTimer->stop();
    // A cell edit ending while the grid is loading rows is not committed, so loading a record does
    // not write it back.
    if (!m_grid->Loading()) {
        CommitRecordEditor();
    }
    emit commandStateChanged();
}

void RecordEditor::onNotesFocusIn() {
    m_notes->SetFocusColours(true);
    emit commandStateChanged();
}

void RecordEditor::onNotesFocusOut() {
    m_notes->SetFocusColours(false);
    CommitRecordEditor();
    emit commandStateChanged();
}

void RecordEditor::focusMoved() {
    // The window's own focus widget decides: a dialog or a menu opening over the window moves nothing.
    const QWidget* focus = m_area->window()->focusWidget();
    if (FocusColours::InMenuBar(focus)) {
        return;
    }
    FocusArea area = FocusArea::Other;
    // Descendants count too, so focus in the grid's cell editor keeps the area at Grid.
    if (focus && (focus == m_notes || m_notes->isAncestorOf(focus))) {
        area = FocusArea::Notes;
    } else if (focus && (focus == m_grid || m_grid->isAncestorOf(focus))) {
        area = FocusArea::Grid;
    }
    // When the area is unchanged, as when moving between grid cells, no in or out handler runs.
    if (area == m_focusArea) {
        return;
    }
    const FocusArea left = m_focusArea;
    m_focusArea = area;
    // The area left is handled first, so leaving the notes commits them before the new area gets
    // its focus-in.
    if (left == FocusArea::Notes) {
        onNotesFocusOut();
    } else if (left == FocusArea::Grid) {
        onGridFocusOut();
    }
    if (area == FocusArea::Notes) {
        onNotesFocusIn();
    } else if (area == FocusArea::Grid) {
        onGridFocusIn();
    }
}

// ---- commands ----------------------------------------------------------------------------------------

void RecordEditor::onAddRowTriggered() {
    if (GridVisible()) {
        m_grid->CloseCellEditor();
        QString answer;
        // The box starts empty; an empty name after cleanup adds no row.
        if (!m_prompts.askText(QStringLiteral("Nowy wiersz"), QStringLiteral("Nazwa:"), answer)) {
            answer.clear(); // a cancelled box answers with its empty default
        }
        // The row shows the name as the record keeps it.
        answer = XmlCheck::WithoutForbidden(answer);
        if (!answer.isEmpty()) {
            m_grid->AppendRow(answer);
        }
    }
    emit commandStateChanged();
}

void RecordEditor::onDeleteRowTriggered() {
    if (GridVisible() && m_grid->currentRow() >= 0) {
        m_grid->CloseCellEditor();
        const int row = m_grid->currentRow();
        const QString text =
            QStringLiteral("Na pewno usunąć wiersz '") + m_grid->RowName(row) + QStringLiteral("'?");
        // Without a cancel button the answer is only Yes or No; No leaves the grid untouched.
        if (m_prompts.question(text, false, QStringLiteral("Usuń wiersz")) == Prompts::Answer::Yes) {
            m_grid->DeleteGridRow(row);
            // The grid is marked modified so that CommitRecordEditor writes the remaining rows
            // into the record at once; the session is marked modified after that.
            m_grid->SetModified(true);
            CommitRecordEditor();
            m_session.SetModified(true);
        }
    }
    emit commandStateChanged();
}

void RecordEditor::onRenameRowTriggered() {
    if (GridVisible() && m_grid->currentRow() >= 0) {
        m_grid->CloseCellEditor();
        const int row = m_grid->currentRow();
        const QString old = m_grid->RowName(row);
        QString answer = old;
        if (!m_prompts.askText(QStringLiteral("Zmiana nazwy wiersza"), QStringLiteral("Nazwa:"), answer)) {
            answer = old; // a cancelled box answers with its default
        }
        answer = XmlCheck::WithoutForbidden(answer);
        // Only a name left empty after cleanup is refused.
        if (!answer.isEmpty()) {
            m_grid->SetRowName(row, answer);
            m_grid->SetModified(true);
            CommitRecordEditor();
            m_session.SetModified(true);
        }
    }
    emit commandStateChanged();
}

void RecordEditor::onUndoTriggered() {
    if (NotesVisible()) {
        m_notes->undo();
    } else if (GridVisible()) {
        m_grid->UndoCellEdit();
    }
    emit commandStateChanged();
}

PlainTextEditor* RecordEditor::clipboardTarget() const {
    if (NotesVisible()) {
        return m_notes;
    }
    // In the grid, clipboard commands act only while a cell editor is open; with none open they do
    // nothing.
    return GridVisible() ? m_grid->CellEditor() : nullptr;
}

void RecordEditor::onCutTriggered() {
    if (PlainTextEditor* editor = clipboardTarget()) {
        editor->cut();
    }
}

void RecordEditor::onCopyTriggered() {
    if (PlainTextEditor* editor = clipboardTarget()) {
        editor->copy();
    }
    emit commandStateChanged();
}

void RecordEditor::onPasteTriggered() {
    if (PlainTextEditor* editor = clipboardTarget()) {
        editor->paste();
    }
    m_notes->onNotesChanged();
}

void RecordEditor::onSelectAllTriggered() {
    if (PlainTextEditor* editor = clipboardTarget()) {
        editor->selectAll();
    }
    emit commandStateChanged();
}

// ---- generated passwords -------------------------------------------------------------------------------

RecordEditor::PasswordTarget RecordEditor::GeneratedPasswordTarget() const {
    // Records the row and, when a cell editor is open, its selection as anchor and position, so
    // InsertGeneratedPassword can later put the password in the same place. Without a visible grid
    // or a current row, the target is returned as constructed.
    PasswordTarget target;
    if (!GridVisible() || m_grid->currentRow() < 0) {
        return target;
    }
    target.row = m_grid->currentRow();
    if (const GridCellEditor* editor = m_grid->CellEditor()) {
        target.inEditor = true;
        target.anchor = editor->textCursor().anchor();
        target.position = editor->textCursor().position();
    }
    return target;
}

bool RecordEditor::InsertGeneratedPassword(const PasswordTarget& target, const QString& password) {
    // The row is checked again because rows may have been deleted since the target was taken.
    if (!GridVisible() || target.row < 0 || target.row >= m_grid->rowCount()) {
        return false;
    }
    GridCellEditor* editor = m_grid->CellEditor();
    // With no editor open on that row, one is opened on column 1 of the row; if the grid opens
    // none, nothing is inserted.
    if (!editor || m_grid->currentRow() != target.row) {
        m_grid->CloseCellEditor();
        m_grid->setCurrentCell(target.row, 1);
        m_grid->setFocus(Qt::OtherFocusReason);
        m_grid->edit(m_grid->model()->index(target.row, 1));
        editor = m_grid->CellEditor();
        if (!editor) {
            return false;
        }
    }
    editor->setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = editor->textCursor();
    if (target.inEditor) {
        // characterCount includes the document's final paragraph separator, so the last cursor
        // position is count - 1. For a cell holding "abc", count is 4 and end is 3, so a saved
        // position of 10 is clamped to 3.
        const int end = editor->document()->characterCount() - 1;
        cursor.setPosition(std::clamp(target.anchor, 0, end));
        cursor.setPosition(std::clamp(target.position, 0, end), QTextCursor::KeepAnchor);
    } else {
        // With no saved selection, the password replaces the whole cell text.
        cursor.select(QTextCursor::Document);
    }
    // One edit block: the editor's undo takes the password back in one step, selection and all.
    cursor.beginEditBlock();
    cursor.insertText(password);
    cursor.endEditBlock();
    // Setting the cursor back on the editor leaves the caret after the inserted password.
    editor->setTextCursor(cursor);
    return true;
}

// ---- state for the command rules ----------------------------------------------------------------------

bool RecordEditor::NotesFocused() const {
    return m_focusArea == FocusArea::Notes;
}

bool RecordEditor::GridFocused() const {
    return m_focusArea == FocusArea::Grid;
}

bool RecordEditor::CellEditing() const {
    return m_grid->CellEditing();
}

GridCellEditor* RecordEditor::CellEditor() const {
    return m_grid->CellEditor();
}

bool RecordEditor::CellEditorHasSelection() const {
    return m_grid->CellEditorHasSelection();
}

bool RecordEditor::GridCanUndo() const {
    return m_grid->CanUndo();
}

QString RecordEditor::MiniboxText() const {
    // selectedText separates lines with paragraph separators, not LF.
    if (NotesVisible()) {
        return m_notes->textCursor().selectedText();
    }
    if (GridVisible()) {
        if (GridCellEditor* cell = m_grid->CellEditor()) {
            return cell->textCursor().selectedText();
        }
        // With no cell editor open, the value column of the current row is used; item() gives null
        // for row -1 or an empty cell, and the text is then empty.
        const QTableWidgetItem* value = m_grid->item(m_grid->currentRow(), 1);
        return value ? value->text() : QString();
    }
    return {};
}
