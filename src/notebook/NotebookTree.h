#pragma once

#include <QModelIndex>
#include <QObject>
#include <QString>

#include <pugixml.hpp>

class NotebookTreeModel;
class NotebookTreeView;
class QTimer;
class TForm_1VLM;

// The tree of folders and records in `TreeView1`: built from the document, kept sorted, and the place
// where folders and records are made, renamed, moved and deleted. Every change goes into the document
// at the same moment as into the tree. The selected item is the tree's current item; `CurrentNode`
// always follows it, and the record editor shows it.
class NotebookTree : public QObject {
    Q_OBJECT

public:
    explicit NotebookTree(TForm_1VLM& form);
    ~NotebookTree() override;

    void RebuildTree();
    void SortTree();
    void AddChildItem(const QString& elementName, const QString& caption, const QString& templateName);
    void FinishTreeEdit();
    // The captions from the top item down to `item`, joined by " >> ".
    QString ItemPath(const QModelIndex& item) const;
    // Image index of the selected item: 0 root, 1 folder, 2 record; -1 when nothing is selected.
    int SelectedKind() const;
    // Read-only notebooks cannot be renamed or rearranged in the tree.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return m_readOnly; }

    // The tree for the other parts (search, printing, export).
    NotebookTreeModel* Model() const { return m_model; }
    // Selects the item; the selection change runs as for a click.
    void SelectItem(const QModelIndex& item);
    // The item after (or before) `item` in the tree's full depth-first order, parents before their
    // children, children in their shown order, collapsed items included; invalid past either end.
    QModelIndex NextItem(const QModelIndex& item, bool forward) const;

    // Handlers.
    void TreeView1Changing();
    void TreeView1Change(const QModelIndex& item);
    void TreeView1Edited(const QModelIndex& item);
    bool TreeView1Collapsing(const QModelIndex& item) const;
    bool TreeView1DragOver(const QModelIndex& target) const;
    void TreeView1DragDrop(const QModelIndex& target);
    void TreeView1AdvancedCustomDrawItem(bool focused);
    void timerSortowanieTimer();
    void popmenuDodajWpisPopup();
    void pmDodajWpisWgSzablonuClick(const QString& templateName);
    void aNowyKatalogExecute();
    void aDodajWpisExecute();
    void aUsunExecute();
    void aZmienNazweExecute();

    QTimer* timerSortowanie = nullptr;

private:
    void focusMoved();

    TForm_1VLM& m_form;
    NotebookTreeView* m_view = nullptr;
    NotebookTreeModel* m_model = nullptr;
    bool m_readOnly = false;
    bool m_focused = false;
};
