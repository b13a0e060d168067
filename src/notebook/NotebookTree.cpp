#include "NotebookTree.h"

#include "Unit1.h"

// The tree view and its model arrive with the tree; until then the tree stays empty.
void NotebookTree::RebuildTree() {
    m_form.State().CurrentNode = pugi::xml_node();
}

void NotebookTree::FinishTreeEdit() {}

int NotebookTree::SelectedKind() const {
    return -1;
}

void NotebookTree::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
}
