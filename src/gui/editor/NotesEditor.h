#pragma once

#include "gui/editor/PlainTextEditor.h"

// `notesEditor`: the notes of the root folder or of a folder. Text put in by the program (`ShowText`,
// `ClearText`) is not an edit; what the user types is. Ctrl+Tab passes the focus on, since a plain Tab
// belongs to the text.
//
// Announces: `edited` (the user changed the text, or it has undo steps: the notebook is modified) and
// `commandStateChanged` (text, undo or selection changed: what the edit commands may do).
class NotesEditor : public PlainTextEditor {
    Q_OBJECT

public:
    explicit NotesEditor(QWidget* parent = nullptr);

    // The text of an element, shown unmodified with no undo steps; and an empty editor.
    void ShowText(const QString& text);
    void ClearText();
    // The selection in the focus colours (sky blue) or not (silver).
    void SetFocusColours(bool focused);

signals:
    void edited();
    void commandStateChanged();

public slots:
    void onNotesChanged();
    void onNotesUndoChanged();
    void onNotesSelectionChanged();

protected:
    bool event(QEvent* event) override;

private:
    // True when the key was taken (Ctrl+Tab moves on to the next control).
    bool onNotesKeyPressed(QKeyEvent* event);
    // After a change to the text or to its undo history, unless the notes are being loaded: `edited` when
    // the change counts as an edit, `commandStateChanged` in any case.
    void announceChange(bool edit);

    bool m_loading = false;
};
