/*
 * Lays a Qt item tree over the notebook's XML. Each Item mirrors one element: the root item
 * mirrors the element given to Reset, and every other item mirrors a `Dir` or `Key`. A parent's
 * child items are made only when a view first asks for its rows, in the order NotebookTreeSort
 * gives by kind and caption. Adding, removing, moving and renaming go through the model, which
 * keeps the items, the view's signals, the XML and the SearchIndex in step. Items added, moved or
 * renamed are left where they are and listed in `m_unplaced`. Removed items are freed later, a
 * slice at a time, from a zero-interval timer.
 */
#include "core/notebook/NotebookTreeModel.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookTreeSort.h"
#include "core/notebook/RecordContent.h"
#include "core/notebook/SearchIndex.h"
#include "core/xml/XmlCheck.h"

// The only format the model offers or accepts; mimeData and IsOwnDrag both use it.
const char* const NotebookTreeModel::MimeType = "application/x-vellumar-tree-item";

namespace {

// Only elements named exactly `Dir` or `Key` become items; `Root`, `Row` and anything else do not.
// The characters are compared one by one, and `&&` stops at the terminating zero of a shorter
// name.
bool isTreeElement(pugi::xml_node node) {
    if (node.type() != pugi::node_element) {
        return false;
    }
    const char* name = node.name();
    return (name[0] == 'D' && name[1] == 'i' && name[2] == 'r' && name[3] == 0) ||
           (name[0] == 'K' && name[1] == 'e' && name[2] == 'y' && name[3] == 0);
}

} // namespace

// The drag token is the process id and this model's address in hex, so a drag from another process
// or another model instance carries a different token.
NotebookTreeModel::NotebookTreeModel(QObject* parent)
    : QAbstractItemModel(parent), m_index(std::make_unique<SearchIndex>()), m_freeTimer(new QTimer(this)) {
    // Zero interval: freeing runs on the next pass of the event loop, and freeRemoved starts the
    // timer again while work is left.
    m_freeTimer->setSingleShot(true);
    m_freeTimer->setInterval(0);
    connect(m_freeTimer, &QTimer::timeout, this, &NotebookTreeModel::freeRemoved);
    // Identifies drags that started in this model, in this process.
    m_dragToken = QByteArray::number(QCoreApplication::applicationPid()) + ':' +
                  QByteArray::number(reinterpret_cast<quintptr>(this), 16);
}

NotebookTreeModel::~NotebookTreeModel() {
    // One by one, so that a deep folder is not freed by recursion.
    while (!m_removed.empty()) {
        // Each call frees up to one slice, and the loop repeats it until the stack is empty,
        // without waiting for the timer.
        freeRemoved();
    }
}

// `m_removed` is used as a stack. Each step moves one item's children onto the stack and then
// destroys that item, whose children vector then holds only emptied pointers. A folder with three
// records therefore takes four steps, and no item's destruction descends into its children.
void NotebookTreeModel::freeRemoved() {
    // About a millisecond's worth.
    constexpr int kSlice = 4096;
    for (int n = 0; n < kSlice && !m_removed.empty(); ++n) {
        std::unique_ptr<Item> item = std::move(m_removed.back());
        m_removed.pop_back();
        for (auto& child : item->children) {
            m_removed.push_back(std::move(child));
        }
    }
    if (!m_removed.empty()) {
        m_freeTimer->start();
    }
}

// The root (0) and unknown kinds (-1) are never dragged. The target kind must be below 2, so
// records (2) refuse drops. A folder may not go into itself or into anything below it; for
// example, a folder onto a record gives false.
bool NotebookTreeModel::CanDrop(int draggedKind, int targetKind, bool targetIsDraggedOrInside) {
    return draggedKind > 0 && targetKind < 2 && !targetIsDraggedOrInside;
}

// ---- items ---------------------------------------------------------------------------------------

std::unique_ptr<NotebookTreeModel::Item> NotebookTreeModel::makeItem(pugi::xml_node element,
                                                                     Item* parent) const {
    // Counts every item it makes. The caller sets the row; the item starts unfilled.
    auto item = std::make_unique<Item>();
    item->element = element;
    item->parent = parent;
    item->kind = NotebookDocument::KindIndex(element);
    item->caption = NotebookDocument::AttributeText(element, "Name", QString());
    ++m_itemCount;
    return item;
}

// Builds the child items of `parent` from its direct `Dir`/`Key` elements; text, `Row` and other
// children are skipped. Each row equals the item's position. The count is raised once at the end
// because items are made here without makeItem.
void NotebookTreeModel::FillTree(Item* parent) const {
    parent->filled = true;
    std::vector<pugi::xml_node> elements;
    std::vector<NotebookTreeSort::Key> keys;
    std::vector<signed char> nested;
    for (pugi::xml_node child = parent->element.first_child(); child; child = child.next_sibling()) {
        if (isTreeElement(child)) {
            elements.push_back(child);
            keys.emplace_back(NotebookDocument::KindIndex(child),
                              NotebookDocument::AttributeText(child, "Name", QString()));
            // Whether each has items below it, which a view asks of every row it lays out: looked up
            // here, walking the elements in the order they lie in memory, not later in the sorted order.
            signed char has = 0;
            // Stops at the first `Dir` or `Key` grandchild. The 0 or 1 found is cached in
            // `treeChildren`, so hasChildren needs no later scan for these items.
            for (pugi::xml_node grandchild = child.first_child(); grandchild && !has;
                 grandchild = grandchild.next_sibling()) {
                has = isTreeElement(grandchild) ? 1 : 0;
            }
            nested.push_back(has);
        }
    }
    // Made in row order, so that a view laying out every row reads the items one after another in memory.
    auto& children = parent->children;
    children.reserve(keys.size());
    // StableOrder yields indices into the three parallel vectors `elements`, `keys` and `nested`.
    for (const std::size_t i : NotebookTreeSort::StableOrder(keys)) {
        auto item = std::make_unique<Item>();
        item->element = elements[i];
        item->parent = parent;
        item->row = static_cast<int>(children.size());
        item->kind = keys[i].kind;
        item->caption = std::move(keys[i].caption);
        item->treeChildren = nested[i];
        children.push_back(std::move(item));
    }
    m_itemCount += qsizetype(keys.size());
}

// Sets each row to its index from `from` up to `to`, with `to` clipped to the child count. After
// erasing row 2 of five, the remaining indices 2 and 3 get rows 2 and 3; they were 3 and 4.
void NotebookTreeModel::renumber(Item* item, std::size_t from, std::size_t to) {
    to = std::min(to, item->children.size());
    for (std::size_t i = from; i < to; ++i) {
        item->children[i]->row = static_cast<int>(i);
    }
}

// True when `ancestor` is the item itself or on its parent chain; a null item gives false.
bool NotebookTreeModel::isSelfOrInside(const Item* item, const Item* ancestor) {
    for (; item; item = item->parent) {
        if (item == ancestor) {
            return true;
        }
    }
    return false;
}

// The flag keeps each item in `m_unplaced` at most once.
void NotebookTreeModel::markUnplaced(Item* item) {
    if (!item->unplaced) {
        item->unplaced = true;
        m_unplaced.push_back(item);
    }
}

// Counts the item and every made descendant, recursively. Children not yet made are not counted,
// matching `m_itemCount`.
qsizetype NotebookTreeModel::countItems(const Item* item) const {
    qsizetype n = 1;
    for (const auto& child : item->children) {
        n += countItems(child.get());
    }
    return n;
}

QModelIndex NotebookTreeModel::indexOf(Item* item) const {
    return item ? createIndex(item->row, 0, item) : QModelIndex();
}

// The new root item starts without children, which appear lazily. A null root leaves the model
// empty (rowCount 0), and the search index is reset either way.
void NotebookTreeModel::Reset(pugi::xml_node root) {
    beginResetModel();
    m_unplaced.clear();
    // The old items' elements may be gone already with their document: nothing reads them again.
    if (m_root) {
        m_removed.push_back(std::move(m_root));
        m_freeTimer->start();
    }
    m_itemCount = 0;
    if (root) {
        m_root = makeItem(root, nullptr);
    }
    m_index->Reset(root);
    endResetModel();
}

QModelIndex NotebookTreeModel::RootIndex() const {
    return indexOf(m_root.get());
}

pugi::xml_node NotebookTreeModel::Element(const QModelIndex& index) const {
    const Item* item = itemOf(index);
    return item ? item->element : pugi::xml_node();
}

int NotebookTreeModel::Kind(const QModelIndex& index) const {
    const Item* item = itemOf(index);
    return item ? item->kind : -1;
}

QString NotebookTreeModel::Caption(const QModelIndex& index) const {
    const Item* item = itemOf(index);
    return item ? item->caption : QString();
}

bool NotebookTreeModel::ChildrenMade(const QModelIndex& index) const {
    const Item* item = itemOf(index);
    return item && item->filled;
}

bool NotebookTreeModel::IsSelfOrInside(const QModelIndex& index, const QModelIndex& ancestor) const {
    const Item* target = itemOf(ancestor);
    return target && isSelfOrInside(itemOf(index), target);
}

// Walks up from the element to the root's element, recording the path, then descends from the root
// item and fills each level on the way. An element outside the root, or one with a non-tree
// element on its path, gives an invalid index. The root's own element gives the root index.
QModelIndex NotebookTreeModel::IndexOfElement(pugi::xml_node element) {
    if (!m_root || !element) {
        return {};
    }
    std::vector<pugi::xml_node> path;
    for (pugi::xml_node node = element; node != m_root->element; node = node.parent()) {
        if (!node || !isTreeElement(node)) {
            return {};
        }
        path.push_back(node);
    }
    Item* item = m_root.get();
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        ensureFilled(item);
        const auto found = std::find_if(item->children.begin(), item->children.end(),
                                        [&](const auto& child) { return child->element == *it; });
        if (found == item->children.end()) {
            return {};
        }
        item = found->get();
    }
    return indexOf(item);
}

qsizetype NotebookTreeModel::CountBelow(const QModelIndex& index, bool allLevels, qsizetype limit) const {
    const Item* item = itemOf(index);
    return item ? CountItemsBelow(item->element, allLevels, limit) : 0;
}

// Counts `Dir`/`Key` elements below `element` and stops once `limit` is reached, so the result
// never exceeds `limit`. Only tree elements are descended into.
qsizetype NotebookTreeModel::CountItemsBelow(pugi::xml_node element, bool allLevels, qsizetype limit) {
    if (!element) {
        return 0;
    }
    qsizetype count = 0;
    if (!allLevels) {
        for (pugi::xml_node child = element.first_child(); child && count < limit;
             child = child.next_sibling()) {
            count += isTreeElement(child) ? 1 : 0;
        }
        return count;
    }
    // Depth first without recursion: a notebook may nest deeper than the stack allows.
    const pugi::xml_node top = element;
    pugi::xml_node node = top.first_child();
    // Example: top holds `Dir` A, which holds `Dir` B. A counts 1 and the walk descends; B counts
    // 2 and has no child. The climb passes B and A and reaches top, and the walk ends at 2.
    while (node && count < limit) {
        if (isTreeElement(node)) {
            ++count;
            if (pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
        }
        // Climbs to the nearest ancestor that has a next sibling, stopping at `top` so the walk
        // never leaves the subtree.
        while (node && !node.next_sibling() && node != top) {
            node = node.parent();
        }
        node = node == top ? pugi::xml_node() : node.next_sibling();
    }
    return count;
}

// ---- changes ---------------------------------------------------------------------------------------

QModelIndex NotebookTreeModel::AppendChild(const QModelIndex& parent, const char* elementName,
                                           const QString& caption) {
    Item* parentItem = itemOf(parent);
    if (!parentItem) {
        return {};
    }
    // Items first, so the new element is not picked up a second time by a lazy fill.
    ensureFilled(parentItem);
    // The element goes last in the XML and the item last in the rows, not at its sorted place;
    // hence markUnplaced.
    pugi::xml_node element = parentItem->element.append_child(elementName);
    NotebookDocument::SetAttributeText(element, "Name", caption);
    const int row = static_cast<int>(parentItem->children.size());
    beginInsertRows(parent, row, row);
    // makeItem reads the caption back from the attribute, so it holds what SetAttributeText kept.
    parentItem->children.push_back(makeItem(element, parentItem));
    Item* item = parentItem->children.back().get();
    item->row = row;
    markUnplaced(item);
    endInsertRows();
    return indexOf(item);
}

void NotebookTreeModel::RemoveItem(const QModelIndex& index) {
    Item* item = itemOf(index);
    // The root has no parent and cannot be removed.
    if (!item || !item->parent) {
        return;
    }
    Item* parentItem = item->parent;
    const int row = item->row;
    pugi::xml_node element = item->element;
    beginRemoveRows(indexOf(parentItem), row, row);
    // Entries for the item and everything below it are dropped before those items are discarded,
    // so the list keeps no pointer to them.
    std::erase_if(m_unplaced, [item](const Item* unplaced) { return isSelfOrInside(unplaced, item); });
    m_itemCount -= countItems(item);
    // The item is handed to `m_removed` rather than destroyed here, and freed by the timer in
    // slices.
    m_removed.push_back(std::move(parentItem->children[std::size_t(row)]));
    parentItem->children.erase(parentItem->children.begin() + row);
    renumber(parentItem, std::size_t(row));
    endRemoveRows();
    m_freeTimer->start();
    // The search index is told while the element is still in the document; only after that is the
    // element taken out of the XML.
    m_index->SubtreeRemoving(element);
    element.parent().remove_child(element);
}

// Discards the made child items but leaves the XML alone: a later fill rebuilds them from the
// elements. `treeChildren` -1 leaves the question of whether it has children open again. The item
// itself stays in `m_unplaced`.
void NotebookTreeModel::DropChildItems(const QModelIndex& index) {
    Item* item = itemOf(index);
    if (!item) {
        return;
    }
    if (!item->children.empty()) {
        beginRemoveRows(index, 0, int(item->children.size()) - 1);
        std::erase_if(m_unplaced, [item](const Item* unplaced) {
            return unplaced != item && isSelfOrInside(unplaced, item);
        });
        m_itemCount -= countItems(item) - 1;
        item->children.clear();
        endRemoveRows();
    }
    item->filled = false;
    item->treeChildren = -1;
    // The expand mark goes with the children the view had not asked for yet.
    emit dataChanged(index, index);
}

bool NotebookTreeModel::MoveItem(const QModelIndex& index, const QModelIndex& newParent) {
    Item* item = itemOf(index);
    Item* target = itemOf(newParent);
    // Refuses an empty index or target, the root, and any target that is the item or lies inside
    // it.
    if (!item || !target || !item->parent || IsSelfOrInside(newParent, index)) {
        return false;
    }
    // Filled first, so that a later lazy fill of the target cannot make the moved element a second
    // time.
    ensureFilled(target);
    Item* oldParent = item->parent;
    const int from = item->row;
    const int to = static_cast<int>(target->children.size());
    if (!beginMoveRows(indexOf(oldParent), from, from, newParent, to)) {
        // Already the last child of this parent: nothing moves in the tree.
        target->element.append_move(item->element);
        // The XML element is still moved to the end of the target's children, since item rows and
        // XML order differ.
        m_index->StructureChanged();
        return true;
    }
    // When the target is the old parent, erasing first and then appending takes the item to the
    // last row.
    std::unique_ptr<Item> moving = std::move(oldParent->children[std::size_t(from)]);
    oldParent->children.erase(oldParent->children.begin() + from);
    renumber(oldParent, std::size_t(from));
    moving->parent = target;
    target->children.push_back(std::move(moving));
    renumber(target, target->children.size() - 1);
    markUnplaced(target->children.back().get());
    endMoveRows();
    target->element.append_move(item->element);
    m_index->StructureChanged();
    return true;
}

void NotebookTreeModel::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
}

// ---- QAbstractItemModel ------------------------------------------------------------------------------

QModelIndex NotebookTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // At the top level only row 0 exists, the root.
    if (column != 0 || row < 0) {
        return {};
    }
    if (!parent.isValid()) {
        return row == 0 && m_root ? createIndex(0, 0, m_root.get()) : QModelIndex();
    }
    if (parent.column() != 0) {
        return {};
    }
    Item* parentItem = itemOf(parent);
    // Asking for an index builds the parent's children if they are not made yet.
    ensureFilled(parentItem);
    if (std::size_t(row) >= parentItem->children.size()) {
        return {};
    }
    return createIndex(row, 0, parentItem->children[std::size_t(row)].get());
}

QModelIndex NotebookTreeModel::parent(const QModelIndex& child) const {
    const Item* item = itemOf(child);
    return item ? indexOf(item->parent) : QModelIndex();
}

int NotebookTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return m_root ? 1 : 0;
    }
    if (parent.column() != 0) {
        return 0;
    }
    Item* item = itemOf(parent);
    // A row count builds the children too, unlike hasChildren.
    ensureFilled(item);
    return static_cast<int>(item->children.size());
}

int NotebookTreeModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() && parent.column() != 0 ? 0 : 1;
}

bool NotebookTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return bool(m_root);
    }
    if (parent.column() != 0) {
        return false;
    }
    // Answers without making any child items.
    return hasTreeChildren(itemOf(parent));
}

// Caches 1 on the first `Dir` or `Key` child and 0 otherwise, on an item reached through a const
// pointer.
bool NotebookTreeModel::lookForTreeChildren(const Item* item) const {
    item->treeChildren = 0;
    for (pugi::xml_node child = item->element.first_child(); child; child = child.next_sibling()) {
        if (isTreeElement(child)) {
            item->treeChildren = 1;
            break;
        }
    }
    return item->treeChildren > 0;
}

QVariant NotebookTreeModel::data(const QModelIndex& index, int role) const {
    const Item* item = itemOf(index);
    if (!item) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        // The view shows the caption as RecordContent::ShownText renders it; editing starts from
        // the stored caption.
        return RecordContent::ShownText(item->caption);
    case Qt::EditRole:
        return item->caption;
    case Qt::DecorationRole:
        // Each kind from 0 up has its own icon in `m_decorations`; kind -1 gets none.
        return item->kind >= 0 ? m_decorations.value(item->kind) : QVariant();
    case KindRole:
        return item->kind;
    default:
        return {};
    }
}

bool NotebookTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Item* item = itemOf(index);
    // Only `Qt::EditRole` is written.
    if (!item || role != Qt::EditRole) {
        return false;
    }
    // The caption shows what the element keeps: no character a notebook cannot hold.
    item->caption = XmlCheck::WithoutForbidden(value.toString());
    NotebookDocument::SetAttributeText(item->element, "Name", item->caption);
    // The root is not listed as unplaced: it has no siblings.
    if (item->parent) {
        markUnplaced(item);
    }
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    emit captionEdited(index);
    return true;
}

Qt::ItemFlags NotebookTreeModel::flags(const QModelIndex& index) const {
    const Item* item = itemOf(index);
    if (!item) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Read-only leaves items selectable but neither editable nor draggable.
    if (!m_readOnly) {
        f |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    }
    // Kinds below 2 take drops, the same test CanDrop applies to a target.
    if (item->kind < 2) {
        f |= Qt::ItemIsDropEnabled;
    } else if (!hasTreeChildren(item)) {
        // A record takes no items (nothing is added or dropped under it), so one without any never has
        // children: the view then asks nothing more about it when it lays out its rows, which it does for
        // every shown row after each added, moved or removed item.
        f |= Qt::ItemNeverHasChildren;
    }
    return f;
}

QStringList NotebookTreeModel::mimeTypes() const {
    return {QLatin1StringView(MimeType)};
}

QMimeData* NotebookTreeModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) {
        return nullptr;
    }
    // The payload is only this model's token; which items were dragged is not carried in it.
    auto* data = new QMimeData;
    data->setData(QLatin1StringView(MimeType), m_dragToken);
    return data;
}

// A drag counts as its own only when it carries the format and the token matches byte for byte,
// which a drag from another model or process cannot do.
bool NotebookTreeModel::IsOwnDrag(const QMimeData* data) const {
    return data && data->hasFormat(QLatin1StringView(MimeType)) &&
           data->data(QLatin1StringView(MimeType)) == m_dragToken;
}

// Items are only ever moved, never copied, by dragging.
Qt::DropActions NotebookTreeModel::supportedDragActions() const {
    return Qt::MoveAction;
}

Qt::DropActions NotebookTreeModel::supportedDropActions() const {
    return Qt::MoveAction;
}
