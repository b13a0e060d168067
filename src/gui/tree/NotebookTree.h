#pragma once

#include <QModelIndex>
#include <QObject>
#include <QString>

#include <pugixml.hpp>

class KeyTemplates;
class NotebookDocument;
class NotebookSession;
class NotebookTreeModel;
class NotebookTreeView;
class Prompts;
class QMenu;
class QTimer;
class RecordEditor;

// The tree of folders and records in `notebookTree`: built from the document, kept sorted, and the place
// where folders and records are made, renamed, moved and deleted. Every change goes into the document
// at the same moment as into the tree. The selected item is the tree's current item; `CurrentNode`
// always follows it, and the record editor shows it.
//
// Needs: the document, the session (`RootNode`, `CurrentNode`; changes mark it modified), `Prompts`, the
// view it fills, the record editor (commits before the selection moves, shows the new selection), the
// key templates (rows of a new record) and the menu of templates `newRecordMenu`.
// Announces: `commandStateChanged` (the selection or what may be done with it has changed); `busyStarted`
// just before a step that holds the window longer than a frame (opening or deleting a folder of many
// items, opening everything below one with "*"), with a short text saying what it does, and `busyEnded`
// after it.
class NotebookTree : public QObject {
    Q_OBJECT

public:
    NotebookTree(NotebookDocument& doc, NotebookSession& session, Prompts& prompts, NotebookTreeView* view,
                 RecordEditor& editor, KeyTemplates& templates, QMenu* newRecordMenu,
                 QObject* parent = nullptr);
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

    // From how many items laying out on opening, or deleting, holds the window longer than a frame (see
    // bench_tree --long-operations).
    static constexpr qsizetype kBigExpansion = 5000;
    static constexpr qsizetype kBigRemoval = 50000;

signals:
    void commandStateChanged();
    void busyStarted(const QString& text);
    void busyEnded();

public slots:
    void onNewFolderTriggered();
    void onNewRecordTriggered();
    void onDeleteTriggered();
    void onRenameTriggered();

public:
    // Handlers.
    void onTreeSelectionChanging();
    void onTreeSelectionChanged(const QModelIndex& item);
    void onTreeItemEdited(const QModelIndex& item);
    bool onTreeItemCollapsing(const QModelIndex& item) const;
    bool onTreeDragOver(const QModelIndex& target) const;
    void onTreeDragDrop(const QModelIndex& target);
    void onTreeFocusChanged(bool focused);
    void onSortTimeout();
    void onNewRecordMenuAboutToShow();
    void onNewRecordFromTemplate(const QString& templateName);

    QTimer* sortTimer = nullptr;

private:
    void focusMoved();
    // Announces `busyStarted` when `big`; `endBusy` announces `busyEnded` if it did.
    void beginBusy(bool big, const QString& text);
    void endBusy();
    // How many rows opening the closed folders above `item` lays out (bounded by kBigExpansion).
    qsizetype rowsOpenedAbove(const QModelIndex& item) const;

    NotebookDocument& m_doc;
    NotebookSession& m_session;
    Prompts& m_prompts;
    RecordEditor& m_editor;
    KeyTemplates& m_templates;
    QMenu* m_templateMenu;
    NotebookTreeView* m_view = nullptr;
    NotebookTreeModel* m_model = nullptr;
    bool m_readOnly = false;
    bool m_focused = false;
    int m_busy = 0;
};
