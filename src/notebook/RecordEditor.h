#pragma once

class TForm_1VLM;

// The record grid `SG1` and the notes editor `AdvMemo1`.
class RecordEditor {
public:
    explicit RecordEditor(TForm_1VLM& form);

    void CommitRecordEditor();
    void SG1Exit();
    bool CellEditing() const;
    bool CellEditorHasSelection() const;
    bool GridCanUndo() const;

private:
    TForm_1VLM& m_form;
};
