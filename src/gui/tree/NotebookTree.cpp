/*
 * Ties the tree view, its model, the record editor and the session together. The constructor wires
 * the view's drag questions, current-item changes, collapses and expansions to the handlers here,
 * and wires the editor's write signals to the model's search index and child items. On every move
 * of the current item, the editor commits first; only then is `CurrentNode` set and the record or
 * its notes shown. `beginBusy`/`endBusy` calls nest through `m_busy`, so only the outermost large
 * step announces `busyStarted` and `busyEnded`. Each rename restarts `sortTimer`, so sorting waits
 * until the renames stop.
 */
#include "gui/tree/NotebookTree.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include <cstring>

#include "core/contracts/Prompts.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"
#include "core/notebook/NotebookTreeModel.h"
#include "core/notebook/RecordContent.h"
#include "core/notebook/SearchIndex.h"
#include "gui/common/AppIcons.h"
#include "gui/common/FocusColours.h"
#include "gui/editor/RecordEditor.h"
#include "gui/templates/KeyTemplates.h"
#include "gui/tree/NotebookTreeView.h"

namespace {

// A click on the already selected item, or the edit key, opens the caption editor; a double-click
// is left free for expanding.
constexpr auto kEditTriggers = QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed;

// `ImageList16TV`: root folder, folder, record.
QList<QVariant> kindImages(const QStyle* style) {
    // Each icon is deferred: the theme is asked only when the icon is first needed, and the
    // style's standard pixmap is used when the theme has none.
    const auto themed = [style](const char* name, QStyle::StandardPixmap fallback) {
        return QVariant::fromValue(AppIcons::Deferred([style, name, fallback] {
            const QIcon fromTheme = QIcon::fromTheme(QLatin1StringView(name));
            return fromTheme.isNull() ? AppIcons::Standard(style, fallback) : fromTheme;
        }));
    };
    return {themed("user-home", QStyle::SP_DirHomeIcon), themed("folder", QStyle::SP_DirIcon),
            themed("text-x-generic", QStyle::SP_FileIcon)};
}

} // namespace

NotebookTree::NotebookTree(NotebookDocument& doc, NotebookSession& session, Prompts& prompts,
                           NotebookTreeView* view, RecordEditor& editor, KeyTemplates& templates,
                           QMenu* newRecordMenu, QObject* parent)
    : QObject(parent), m_doc(doc), m_session(session), m_prompts(prompts), m_editor(editor),
      m_templates(templates), m_templateMenu(newRecordMenu), m_view(view) {
    // The model is parented to the view, so it lives as long as the view does, not as long as this
    // object.
    m_model = new NotebookTreeModel(m_view);
    m_model->setObjectName(QStringLiteral("notebookTreeModel"));
    m_model->SetKindDecorations(kindImages(m_view->style()));
    m_view->setModel(m_model);
    m_view->setUniformRowHeights(true);
    m_view->setEditTriggers(kEditTriggers);
    m_view->setExpandsOnDoubleClick(true);
    // The view reads the answer right after its emit, so these lambdas must run at once. Both
    // objects live in the GUI thread, so the default connection calls them directly.
    connect(m_view, &NotebookTreeView::dragAsked, this,
            [this](const QMimeData* data, bool* own) { *own = m_model->IsOwnDrag(data); });
    connect(m_view, &NotebookTreeView::dropAsked, this,
            [this](const QModelIndex& target, bool* allowed) { *allowed = onTreeDragOver(target); });
    connect(m_view, &NotebookTreeView::dropped, this, &NotebookTree::onTreeDragDrop);

    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& newCurrent) {
                // A persistent index follows the item if the commit below removes or moves rows.
                const QPersistentModelIndex current(newCurrent);
                // The editor writes its pending edits into the record being left before anything
                // else is shown.
                onTreeSelectionChanging();
                // Committing may have dropped the new current item (an item nested in the record written
                // back); the tree has then made another item current and shown it already.
                if (newCurrent.isValid() && !current.isValid()) {
                    return;
                }
                // The selection is the current item, however the current item was moved.
                if (current.isValid() && !m_view->selectionModel()->isSelected(current)) {
                    m_view->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
                }
                onTreeSelectionChanged(current);
            });
    connect(m_view, &QTreeView::collapsed, this, [this](const QModelIndex& item) {
        if (!onTreeItemCollapsing(item)) {
            m_view->expand(item);
        }
    });
    connect(m_view, &NotebookTreeView::expansionStarting, this,
            [this](const QModelIndex& item, bool allLevels) {
                // Busy is announced only when the rows laid out would reach `kBigExpansion`, which
                // is passed to `CountBelow` as its bound.
                beginBusy(m_model->CountBelow(item, allLevels, kBigExpansion) >= kBigExpansion,
                          QStringLiteral("Rozwijanie…"));
            });
    // Pairs with the `beginBusy` above; `expansionEnded` is emitted after the view has expanded.
    connect(m_view, &NotebookTreeView::expansionEnded, this, &NotebookTree::endBusy);
    connect(m_model, &NotebookTreeModel::captionEdited, this, &NotebookTree::onTreeItemEdited);
    // The search's index follows every text the editors write.
    connect(&m_editor, &RecordEditor::recordChildrenReplacing, this,
            [this](pugi::xml_node record) { m_model->Index().ChildrenReplacing(record); });
    connect(&m_editor, &RecordEditor::ownTextChanged, this,
            [this](pugi::xml_node element) { m_model->Index().TextChanged(element); });
    connect(&m_editor, &RecordEditor::recordChildrenReplaced, this, [this](pugi::xml_node record) {
        const QModelIndex item = m_model->IndexOfElement(record);
        // The selection may be moving onto one of the items that go (the commit comes first): it stays
        // on the record instead.
        const QModelIndex current = m_view->currentIndex();
        // Only a current item strictly inside the record is moved; a current item on the record
        // itself stays where it is.
        if (item.isValid() && current.isValid() && current != item &&
            m_model->IsSelfOrInside(current, item)) {
            m_view->setCurrentIndex(item);
        }
        // Runs after the current item has moved, so the selection never points at an item being
        // dropped.
        m_model->DropChildItems(item);
    });

    sortTimer = new QTimer(this);
    sortTimer->setObjectName(QStringLiteral("sortTimer"));
    // Not single-shot: `onSortTimeout` stops the timer itself, so each start gives one sort.
    sortTimer->setInterval(100);
    connect(sortTimer, &QTimer::timeout, this, &NotebookTree::onSortTimeout);

    connect(m_templateMenu, &QMenu::aboutToShow, this, &NotebookTree::onNewRecordMenuAboutToShow);
    // `focusChanged` reports focus moves anywhere in the application; `focusMoved` keeps only the
    // changes into or out of the tree.
    connect(qApp, &QApplication::focusChanged, this, &NotebookTree::focusMoved);
    // Starts with unfocused selection colours, matching `m_focused` being false.
    onTreeFocusChanged(false);
}

NotebookTree::~NotebookTree() = default;

// ---- building and sorting ----------------------------------------------------------------------------

void NotebookTree::RebuildTree() {
    // The old items' elements may already be gone with the old document.
    m_session.CurrentNode = pugi::xml_node();
    // A sort still pending from a rename of the old tree must not run on the new one.
    sortTimer->stop();
    m_session.RootNode = m_doc.RootElement();
    // FillTree happens lazily: the model makes a folder's items, sorted, when they are first needed.
    m_model->Reset(m_session.RootNode);
    const QModelIndex root = m_model->RootIndex();
    // Without a root item, `onTreeSelectionChanged` clears the editor and leaves `CurrentNode`
    // null.
    if (root.isValid()) {
        m_view->setCurrentIndex(root);
        beginBusy(m_model->CountBelow(root, false, kBigExpansion) >= kBigExpansion,
                  QStringLiteral("Rozwijanie…"));
        m_view->expand(root);
        // Lays out the rows left pending and announces `busyEnded`, but only if `beginBusy`
        // announced a start.
        endBusy();
    } else {
        onTreeSelectionChanged(QModelIndex());
    }
}

void NotebookTree::SortTree() {
    m_model->SortTree();
}

void NotebookTree::onSortTimeout() {
    // Stopped so the timeout sorts once per start.
    sortTimer->stop();
    SortTree();
}

// ---- selection ----------------------------------------------------------------------------------------

void NotebookTree::SelectItem(const QModelIndex& item) {
    // The commit that comes first may drop the item (one nested in the record written back).
    const QPersistentModelIndex target(item);
    // Showing it (the view scrolls to a new current item at once) opens the folders above it.
    beginBusy(rowsOpenedAbove(item) >= kBigExpansion, QStringLiteral("Rozwijanie…"));
    // This fires `currentChanged`, which commits, updates the selection and shows the item, as a
    // click would.
    m_view->setCurrentIndex(item);
    // Scrolling is skipped when the commit has dropped the target.
    if (target.isValid()) {
        m_view->scrollTo(target);
    }
    endBusy();
}

qsizetype NotebookTree::rowsOpenedAbove(const QModelIndex& item) const {
    qsizetype rows = 0;
    // Walks up through the ancestors, counting only the closed ones, because an open folder's rows
    // are already laid out. Each count is bounded by what is left of `kBigExpansion`. For example,
    // if 3000 rows are counted for the parent, the grandparent is counted with a bound of 2000.
    for (QModelIndex at = item.parent(); at.isValid() && rows < kBigExpansion; at = at.parent()) {
        if (!m_view->isExpanded(at)) {
            rows += m_model->CountBelow(at, false, kBigExpansion - rows);
        }
    }
    return rows;
}

void NotebookTree::beginBusy(bool big, const QString& text) {
    // A big step starts the count at 1. Steps inside it only add to the count, so just one
    // `busyStarted` goes out. A small step outside any announced one leaves `m_busy` at 0, so its
    // `endBusy` does nothing.
    if (m_busy > 0) {
        ++m_busy; // inside a step already announced
    } else if (big) {
        m_busy = 1;
        emit busyStarted(text);
    }
}

void NotebookTree::endBusy() {
    // Only the call that brings the count back to 0 lays out the rows and announces the end.
    if (m_busy > 0 && --m_busy == 0) {
        m_view->LayOutPendingRows();
        emit busyEnded();
    }
}

int NotebookTree::SelectedKind() const {
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? m_model->Kind(current) : -1;
}

void NotebookTree::onTreeSelectionChanging() {
    m_editor.CommitRecordEditor();
}

void NotebookTree::onTreeSelectionChanged(const QModelIndex& item) {
    RecordEditor& editor = m_editor;
    // A reference, so the assignments below write the session's `CurrentNode` directly.
    pugi::xml_node& current = m_session.CurrentNode;
    editor.ClearNotes();
    if (item.isValid()) {
        current = m_model->Element(item);
        // A `Key` element is a record and shows its rows; the root folder and folders show only
        // their notes.
        if (std::strcmp(current.name(), "Key") == 0) {
            editor.ShowRecord(current);
        } else {
            editor.ShowNotes(current);
        }
    } else {
        current = pugi::xml_node();
    }
    // With nothing current, the notes cannot be edited.
    editor.SetNotesEnabled(item.isValid());
    emit commandStateChanged();
}

// False only for the top item. The collapse has already happened when this runs, so the lambda in
// the constructor expands the item again.
bool NotebookTree::onTreeItemCollapsing(const QModelIndex& item) const {
    // The root folder's item stays open.
    return item.parent().isValid();
}

QModelIndex NotebookTree::NextItem(const QModelIndex& item, bool forward) const {
    if (!item.isValid()) {
        return {};
    }
    if (forward) {
        // Going forward, the first child comes next. Failing that, the next sibling of the item or
        // of its nearest ancestor that has one comes next. Past the last item, the result is
        // invalid.
        if (m_model->rowCount(item) > 0) {
            return m_model->index(0, 0, item);
        }
        for (QModelIndex at = item; at.isValid(); at = at.parent()) {
            const QModelIndex parent = at.parent();
            if (parent.isValid() && at.row() + 1 < m_model->rowCount(parent)) {
                return m_model->index(at.row() + 1, 0, parent);
            }
        }
        return {};
    }
    const QModelIndex parent = item.parent();
    // The top item has nothing before it.
    if (!parent.isValid()) {
        return {};
    }
    if (item.row() == 0) {
        return parent;
    }
    // Going back, the result is the deepest last descendant of the previous sibling. For example,
    // if the previous sibling B has children B1 and B2, and B2 has a child B2a, the result is B2a.
    QModelIndex at = m_model->index(item.row() - 1, 0, parent);
    for (int n = m_model->rowCount(at); n > 0; n = m_model->rowCount(at)) {
        at = m_model->index(n - 1, 0, at);
    }
    return at;
}

QString NotebookTree::ItemPath(const QModelIndex& item) const {
    QString path = m_model->Caption(item);
    for (QModelIndex at = item.parent(); at.isValid(); at = at.parent()) {
        // Captions are prepended while walking up, for example "Root >> Work >> Mail".
        path = m_model->Caption(at) + QStringLiteral(" >> ") + path;
    }
    return path;
}

// ---- new items, delete, rename ---------------------------------------------------------------------

void NotebookTree::AddChildItem(const QString& elementName, const QString& caption,
                                const QString& templateName) {
    const QModelIndex parent = m_view->currentIndex();
    // Folders and records go under the root folder or a folder only.
    if (!m_session.CurrentNode || !parent.isValid() || m_model->Kind(parent) >= 2) {
        return;
    }
    // The UTF-8 bytes stay alive in `name` for as long as `AppendChild` reads `constData()`.
    const QByteArray name = elementName.toUtf8();
    // A persistent index, because `SortTree` below moves the new row.
    const QPersistentModelIndex item = m_model->AppendChild(parent, name.constData(), caption);
    if (elementName == QLatin1StringView("Key")) {
        // The template's rows go straight into the new record: names, empty values, heights.
        QList<RecordContent::GridRow> rows;
        for (const TemplateRow& row : m_templates.Rows(templateName)) {
            rows.append({row.name, QString(), row.height});
        }
        RecordContent::WriteRecord(m_model->Element(item), rows);
    }
    // Sorted into place before it is selected: selecting makes the view lay out its rows, and each
    // layout goes over every shown row.
    SortTree();
    // The new item becomes current through the same `currentChanged` path as a click; `edit` then
    // opens its caption for typing.
    m_view->setCurrentIndex(item);
    m_view->scrollTo(item);
    m_view->edit(item);
    m_session.SetModified(true);
}

void NotebookTree::onNewRecordMenuAboutToShow() {
    // The menu is filled again each time it opens, so it lists the templates as they are at that
    // moment.
    m_templates.FillTemplateMenu(
        m_templateMenu, [this](const QString& templateName) { onNewRecordFromTemplate(templateName); });
}

void NotebookTree::onNewRecordFromTemplate(const QString& templateName) {
    AddChildItem(QStringLiteral("Key"), QStringLiteral("Nowy wpis"), templateName);
}

void NotebookTree::onNewFolderTriggered() {
    AddChildItem(QStringLiteral("Dir"), QStringLiteral("Nowy katalog"), QString());
}

void NotebookTree::onNewRecordTriggered() {
    AddChildItem(QStringLiteral("Key"), QStringLiteral("Nowy wpis"), QStringLiteral("Standard"));
}

void NotebookTree::onDeleteTriggered() {
    if (m_prompts.question(QStringLiteral("Na pewno usunąć wybrany wpis"), false,
                           QStringLiteral("Usuń wpis")) == Prompts::Answer::Yes) {
        const QModelIndex item = m_view->currentIndex();
        const int kind = m_model->Kind(item);
        // Only a folder or a record: the root folder is never removed.
        if (item.isValid() && (kind == 1 || kind == 2)) {
            // Pending edits go into the element before it goes; after that nothing may touch it.
            m_editor.CommitRecordEditor();
            m_session.CurrentNode = pugi::xml_node();
            const QPersistentModelIndex going(item);
            // The `+ 1` counts the item itself, and all levels below it are counted. For example,
            // a folder with 49999 descendants gives 50000, which announces busy.
            beginBusy(m_model->CountBelow(item, true, kBigRemoval) + 1 >= kBigRemoval,
                      QStringLiteral("Usuwanie…"));
            // The parent becomes current before the removal, so the commit and the editor's switch
            // happen while the item still exists, and the selection is never on a removed row.
            m_view->setCurrentIndex(going.parent());
            m_model->RemoveItem(going);
            endBusy();
            m_session.SetModified(true);
        }
    }
    // Emitted whether or not anything was deleted.
    emit commandStateChanged();
}

void NotebookTree::onRenameTriggered() {
    const QModelIndex item = m_view->currentIndex();
    // Renaming is refused in read-only mode, even when called from a menu action.
    if (!m_readOnly && item.isValid()) {
        m_view->scrollTo(item);
        m_view->edit(item);
    }
}

void NotebookTree::onTreeItemEdited(const QModelIndex&) {
    // The model has given the item its caption and the element its `Name`.
    m_session.SetModified(true);
    emit commandStateChanged();
    // Sorted once the edit has closed, and only after the last of several quick renames.
    sortTimer->stop();
    sortTimer->start();
}

void NotebookTree::FinishTreeEdit() {
    if (m_view->IsEditingCaption()) {
        m_view->AcceptCaptionEdit();
    }
}

void NotebookTree::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    m_model->SetReadOnly(readOnly);
    // Turning off dragging stops drags from starting; `onTreeDragOver` also refuses drops while
    // read-only.
    m_view->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers : kEditTriggers);
    m_view->setDragEnabled(!readOnly);
}

// ---- drag and drop ------------------------------------------------------------------------------------

bool NotebookTree::onTreeDragOver(const QModelIndex& target) const {
    // The dragged item is taken to be the current item.
    const QModelIndex dragged = m_view->currentIndex();
    if (m_readOnly || !dragged.isValid() || !target.isValid()) {
        return false;
    }
    // The third argument says whether the target is the dragged item itself or lies inside it.
    return NotebookTreeModel::CanDrop(m_model->Kind(dragged), m_model->Kind(target),
                                      m_model->IsSelfOrInside(target, dragged));
}

void NotebookTree::onTreeDragDrop(const QModelIndex& target) {
    // The drop is checked again, because the tree may have changed since the last drag-over
    // answer.
    if (!onTreeDragOver(target)) {
        return;
    }
    // A persistent index, because `MoveItem` changes the rows and the parent is expanded
    // afterwards.
    const QPersistentModelIndex newParent = target;
    if (!m_model->MoveItem(m_view->currentIndex(), newParent)) {
        return;
    }
    // The new parent is opened so the moved item shows; the sort then puts it in its place.
    m_view->expand(newParent);
    SortTree();
    m_session.SetModified(true);
}

// ---- drawing -------------------------------------------------------------------------------------------

void NotebookTree::onTreeFocusChanged(bool focused) {
    FocusColours::ApplySelection(m_view, focused);
}

void NotebookTree::focusMoved() {
    const QWidget* focus = m_view->window()->focusWidget();
    // While the focus is in the menu bar, the selection colours stay as they were.
    if (FocusColours::InMenuBar(focus)) {
        return;
    }
    const bool focused = focus && (focus == m_view || m_view->isAncestorOf(focus));
    // The colours are applied only when the tree's focus state actually changes.
    if (focused != m_focused) {
        m_focused = focused;
        onTreeFocusChanged(focused);
    }
}
