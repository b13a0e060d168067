/*
 * Configures a wrapping notes editor and turns its text, undo, redo and selection signals into two
 * signals. edited is for changes that count as edits; commandStateChanged is for anything that
 * affects the edit commands. Text loaded by the program is bracketed by m_loading, so it announces
 * nothing. Ctrl+Tab is caught in event() to move the focus, while a plain Tab still types a tab.
 */
#include "gui/editor/NotesEditor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextDocument>

#include "gui/common/FocusColours.h"

NotesEditor::NotesEditor(QWidget* parent) : PlainTextEditor(parent) {
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(13);
    setFont(font);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(false);
    // A tab stop is the width of two spaces in this font.
    setTabStopDistance(2 * QFontMetricsF(font).horizontalAdvance(u' '));
    connect(this, &QPlainTextEdit::textChanged, this, &NotesEditor::onNotesChanged);
    connect(this, &QPlainTextEdit::undoAvailable, this, &NotesEditor::onNotesUndoChanged);
    connect(this, &QPlainTextEdit::redoAvailable, this, &NotesEditor::onNotesUndoChanged);
    connect(this, &QPlainTextEdit::selectionChanged, this, &NotesEditor::onNotesSelectionChanged);
    SetFocusColours(false);
}

void NotesEditor::ShowText(const QString& text) {
    // setPlainText fires textChanged and undo signals; m_loading makes announceChange drop them,
    // and the document is marked unmodified before the flag clears.
    m_loading = true;
    setPlainText(text);
    document()->setModified(false);
    m_loading = false;
}

void NotesEditor::ClearText() {
    m_loading = true;
    clear();
    document()->setModified(false);
    m_loading = false;
}

void NotesEditor::SetFocusColours(bool focused) {
    FocusColours::ApplySelection(this, focused);
}

void NotesEditor::announceChange(bool edit) {
    if (m_loading) {
        return;
    }
    if (edit) {
        emit edited();
    }
    emit commandStateChanged();
}

void NotesEditor::onNotesChanged() {
    // A text change counts as an edit only while the document reports itself modified.
    announceChange(document()->isModified());
}

void NotesEditor::onNotesUndoChanged() {
    // Both undoAvailable and redoAvailable arrive here; an edit is announced whenever undo steps
    // exist, whichever signal fired.
    announceChange(document()->isUndoAvailable());
}

void NotesEditor::onNotesSelectionChanged() {
    emit commandStateChanged();
}

bool NotesEditor::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress && onNotesKeyPressed(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return PlainTextEditor::event(event);
}

bool NotesEditor::onNotesKeyPressed(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Only Ctrl+Tab without Shift is taken; Ctrl+Shift+Tab and every other key go to the base
    // class.
    if (event->key() != Qt::Key_Tab || !ctrl || shift) {
        return false;
    }
    // Let the editor itself pass the focus on, as a plain Tab would if tabs did not belong to the text.
    setTabChangesFocus(true);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &tab);
    // Restored at once, so a plain Tab typed afterwards inserts a tab again.
    setTabChangesFocus(false);
    return true;
}
