#include "RecordEditor.h"

#include <QTableWidget>

#include "Unit1.h"

RecordEditor::RecordEditor(TForm_1VLM& form) : m_form(form) {}

// Editing arrives with the record editor; until then there is nothing pending to write.
void RecordEditor::CommitRecordEditor() {}

void RecordEditor::SG1Exit() {
    m_form.UpdateCommandState();
}

bool RecordEditor::CellEditing() const {
    return false;
}

bool RecordEditor::CellEditorHasSelection() const {
    return false;
}

bool RecordEditor::GridCanUndo() const {
    return false;
}
