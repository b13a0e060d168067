#pragma once

#include <QString>

class TForm_1VLM;

// The tree of folders and records in `TreeView1`.
class NotebookTree {
public:
    explicit NotebookTree(TForm_1VLM& form) : m_form(form) {}

    void RebuildTree();
    void FinishTreeEdit();
    // Image index of the selected item: 0 root, 1 folder, 2 record; -1 when nothing is selected.
    int SelectedKind() const;
    // Read-only notebooks cannot be renamed or rearranged in the tree.
    void SetReadOnly(bool readOnly);

private:
    TForm_1VLM& m_form;
    bool m_readOnly = false;
};
