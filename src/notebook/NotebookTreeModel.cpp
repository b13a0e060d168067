/*
 * Presents the notebook's Dir and Key elements as a one-column Qt item model under a single top
 * row for the document's root element. Items are made lazily: index, rowCount and IndexOfElement
 * fill a parent's children on first need, sorted by kind and lower-cased caption, while
 * hasChildren only peeks at the XML. AppendChild, MoveItem and caption edits change the XML and
 * the items together and mark the changed item unplaced. SortTree later moves each unplaced item
 * to its sorted row with row moves, so views keep their state.
 */
#include "NotebookTreeModel.h"

#include <QCoreApplication>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "NotebookDocument.h"
#include "RecordContent.h"
#include "XmlCheck.h"

// The one MIME format this model offers and accepts.
const char* const NotebookTreeModel::MimeType = "application/x-vellumar-tree-item";

namespace {

// Only elements named exactly Dir or Key are tree items; the checks stop at the first mismatch, so
// a shorter name never reads past its terminating zero.
bool isTreeElement(pugi::xml_node node) {
    if (node.type() != pugi::node_element) {
        return false;
    }
    const char* name = node.name();
    return (name[0] == 'D' && name[1] == 'i' && name[2] == 'r' && name[3] == 0) ||
           (name[0] == 'K' && name[1] == 'e' && name[2] == 'y' && name[3] == 0);
}

// By UTF-16 code units; a prefix comes first.
int compareUnits(QStringView a, QStringView b) {
    // Example: "ab" against "abc" matches two units, then the shorter length gives -1; no locale
    // or normalisation takes part.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ua = a.at(i).unicode();
        const char16_t ub = b.at(i).unicode();
        if (ua != ub) {
            return ua < ub ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A caption lower-cased a piece at a time, so a huge caption is never copied whole. Lower-casing maps
// each character on its own; a piece never ends inside a surrogate pair, so the units read are those
// of the whole caption lower-cased.
class LoweredUnits {
public:
    explicit LoweredUnits(QStringView text) : m_text(text) {}
    // The next unit, or -1 past the end.
    int next() {
        // Loads the next piece once the current one is used up; the loop ends either at the end of
        // the text or with a unit to return.
        while (m_at == m_piece.size()) {
            if (m_pos == m_text.size()) {
                return -1;
            }
            qsizetype end = std::min(m_text.size(), m_pos + kPiece);
            // Example: a piece starting at 0 ends at 256, but a high surrogate at index 255 pushes
            // the end to 257, so the pair is lowered together.
            if (end < m_text.size() && m_text[end - 1].isHighSurrogate()) {
                ++end;
            }
            // Lower-casing can change a piece's length, which is why units are read from the
            // lowered piece and not by position in the text.
            m_piece = m_text.sliced(m_pos, end - m_pos).toString().toLower();
            m_pos = end;
            m_at = 0;
        }
        return m_piece.at(m_at++).unicode();
    }

private:
    static constexpr qsizetype kPiece = 256;
    QStringView m_text;
    qsizetype m_pos = 0;
    QString m_piece;
    qsizetype m_at = 0;
};

// compareUnits of the two captions lower-cased, without a lower-cased copy of either.
int compareLowered(QStringView a, QStringView b) {
    LoweredUnits ua(a);
    LoweredUnits ub(b);
    // Both streams advance together; the first differing unit decides, and when both end at once
    // (both -1) the captions are equal.
    for (;;) {
        const int ca = ua.next();
        const int cb = ub.next();
        if (ca != cb) {
            return ca < cb ? -1 : 1; // the end (-1) first: a caption comes before its longer versions
        }
        if (ca < 0) {
            return 0;
        }
    }
}

// Captions longer than this are compared piece by piece instead of being lower-cased once.
constexpr qsizetype kWholeKeyLimit = 4096;

} // namespace

// The token is the process id, a colon and this object's address in hex, so another process or
// another model instance gives a different one.
NotebookTreeModel::NotebookTreeModel(QObject* parent) : QAbstractItemModel(parent) {
    // Identifies drags that started in this model, in this process.
    m_dragToken = QByteArray::number(QCoreApplication::applicationPid()) + ':' +
                  QByteArray::number(reinterpret_cast<quintptr>(this), 16);
}

NotebookTreeModel::~NotebookTreeModel() = default;

// Put in terms of `SortsBefore`, so the sort and everything that asks for the order agree.
int NotebookTreeModel::Compare(int kindA, const QString& captionA, int kindB, const QString& captionB) {
    // Returns -1 or 1 when one side sorts first, and 0 when SortsBefore holds neither way: same
    // kind and equal lower-cased text.
    const QString lowerA = captionA.toLower();
    const QString lowerB = captionB.toLower();
    if (SortsBefore(kindA, lowerA, kindB, lowerB)) {
        return -1;
    }
    return SortsBefore(kindB, lowerB, kindA, lowerA) ? 1 : 0;
}

// Lower kind first, then the captions by UTF-16 units; callers pass captions already lower-cased.
bool NotebookTreeModel::SortsBefore(int kindA, QStringView lowerA, int kindB, QStringView lowerB) {
    if (kindA != kindB) {
        return kindA < kindB;
    }
    return compareUnits(lowerA, lowerB) < 0;
}

// Allowed only for a non-root item (kind above 0) onto a root or folder (kind below 2) that is
// neither the item itself nor inside it.
bool NotebookTreeModel::CanDrop(int draggedKind, int targetKind, bool targetIsDraggedOrInside) {
    return draggedKind > 0 && targetKind < 2 && !targetIsDraggedOrInside;
}

// ---- items ---------------------------------------------------------------------------------------

std::unique_ptr<NotebookTreeModel::Item> NotebookTreeModel::makeItem(pugi::xml_node element,
                                                                     Item* parent) const {
    // Every item made counts towards m_itemCount; the row is left to the caller.
    auto item = std::make_unique<Item>();
    item->element = element;
    item->parent = parent;
    item->kind = NotebookDocument::KindIndex(element);
    item->caption = NotebookDocument::AttributeText(element, "Name", QString());
    ++m_itemCount;
    return item;
}

// Makes all of parent's children in one pass, already in sorted order, and sets filled first.
void NotebookTreeModel::FillTree(Item* parent) const {
    parent->filled = true;
    struct Found {
        pugi::xml_node element;
        int kind;
        bool ascii; // an all-ASCII caption is lower-cased letter by letter while comparing
        QString caption;
        QString key; // the caption lower-cased once, for a caption that is not all ASCII (and not huge)
    };
    std::vector<Found> found;
    for (pugi::xml_node child = parent->element.first_child(); child; child = child.next_sibling()) {
        if (isTreeElement(child)) {
            Found f{child, NotebookDocument::KindIndex(child), true,
                    NotebookDocument::AttributeText(child, "Name", QString()), QString()};
            // Scanning stops at the first non-ASCII unit; only then is a lowered key made, and
            // only for captions up to kWholeKeyLimit units, so a longer caption keeps a null key.
            for (const QChar c : std::as_const(f.caption)) {
                if (c.unicode() >= 0x80) {
                    f.ascii = false;
                    if (f.caption.size() <= kWholeKeyLimit) {
                        f.key = f.caption.toLower();
                    }
                    break;
                }
            }
            found.push_back(std::move(f));
        }
    }
    // The order of `SortsBefore` on the lower-cased captions (lower-casing ASCII changes A-Z only and
    // keeps the length), stable: captions equal for it keep document order.
    const auto before = [&](const Found& a, const Found& b) {
        if (a.kind != b.kind) {
            return a.kind < b.kind;
        }
        // A huge non-ASCII caption on either side is compared piece by piece from the original
        // captions.
        if ((!a.ascii && a.key.isNull()) || (!b.ascii && b.key.isNull())) {
            return compareLowered(a.caption, b.caption) < 0;
        }
        const QStringView la = a.ascii ? QStringView(a.caption) : QStringView(a.key);
        const QStringView lb = b.ascii ? QStringView(b.caption) : QStringView(b.key);
        const qsizetype n = std::min(la.size(), lb.size());
        for (qsizetype i = 0; i < n; ++i) {
            char16_t ca = la[i].unicode();
            char16_t cb = lb[i].unicode();
            // Folding A-Z by adding 32 equals lower-casing for ASCII, and a key is already
            // lowered, so ASCII and non-ASCII captions compare in the same terms. Example: "Abc"
            // against the key "abd" reads a, b, c against a, b, d and comes first.
            if (a.ascii && ca >= u'A' && ca <= u'Z') {
                ca = char16_t(ca + 32);
            }
            if (b.ascii && cb >= u'A' && cb <= u'Z') {
                cb = char16_t(cb + 32);
            }
            if (ca != cb) {
                return ca < cb;
            }
        }
        return la.size() < lb.size();
    };
    // Sorting indexes leaves the Found records in place, so the stable sort moves only numbers.
    std::vector<std::size_t> order(found.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return before(found[a], found[b]); });
    // Made in row order, so that a view laying out every row reads the items one after another in memory.
    auto& children = parent->children;
    children.reserve(found.size());
    for (std::size_t i : order) {
        auto item = std::make_unique<Item>();
        item->element = found[i].element;
        item->parent = parent;
        // The row is the item's position after the sort; the lowered key is not kept, items hold
        // only the caption.
        item->row = static_cast<int>(children.size());
        item->kind = found[i].kind;
        item->caption = std::move(found[i].caption);
        children.push_back(std::move(item));
    }
    // Counted once for the whole level, since these items are not made through makeItem.
    m_itemCount += qsizetype(found.size());
}

// Renumbers children from `from` up to but not including `to`, clipped to the child count; rows
// must equal vector positions for index and moveRow to be right.
void NotebookTreeModel::renumber(Item* item, std::size_t from, std::size_t to) {
    to = std::min(to, item->children.size());
    for (std::size_t i = from; i < to; ++i) {
        item->children[i]->row = static_cast<int>(i);
    }
}

bool NotebookTreeModel::isSelfOrInside(const Item* item, const Item* ancestor) {
    for (; item; item = item->parent) {
        if (item == ancestor) {
            return true;
        }
    }
    return false;
}

void NotebookTreeModel::markUnplaced(Item* item) {
    if (!item->unplaced) {
        item->unplaced = true;
        m_unplaced.push_back(item);
    }
}

void NotebookTreeModel::moveRow(Item* parent, int from, int to) {
    // `to` follows Qt's move convention: the row the item goes before, counted before the move, so
    // to == from and to == from + 1 leave it where it is.
    if (to == from || to == from + 1) {
        return; // already there
    }
    const QModelIndex parentIndex = indexOf(parent);
    beginMoveRows(parentIndex, from, from, parentIndex, to);
    auto& children = parent->children;
    const auto at = [&](int row) { return children.begin() + row; };
    // Example: from 2 to 5 rotates rows 2..4 so the item lands at row 4, and rows 2..4 are
    // renumbered; from 5 to 2 rotates rows 2..5 so it lands at row 2, and rows 2..5 are
    // renumbered.
    if (to > from) {
        std::rotate(at(from), at(from + 1), at(to));
        renumber(parent, std::size_t(from), std::size_t(to));
    } else {
        std::rotate(at(to), at(from), at(from + 1));
        renumber(parent, std::size_t(to), std::size_t(from) + 1);
    }
    endMoveRows();
}

void NotebookTreeModel::placeChildren(Item* parent, const std::vector<Item*>& items) {
    auto& children = parent->children;
    // Equal captions keep the order they have now: the sort key is (kind, caption, row before the sort).
    for (const auto& child : children) {
        child->seq = child->row;
    }
    std::vector<Item*> placed;
    for (Item* item : items) {
        // The siblings already in their places, in order; with one item to place, all the others.
        placed.clear();
        // With several items, the search runs over siblings no longer waiting, rebuilt for each
        // item because earlier ones are placed by then; with one item, it runs over all children
        // but the item itself, without a copy.
        if (items.size() > 1) {
            placed.reserve(children.size());
            for (const auto& child : children) {
                if (!child->unplaced) {
                    placed.push_back(child.get());
                }
            }
        }
        const int count = items.size() > 1 ? int(placed.size()) : int(children.size()) - 1;
        // Example with one item at row 1 among four children: count is 3, and i = 0, 1, 2 read
        // rows 0, 2, 3.
        const auto placedAt = [&](int i) {
            return items.size() > 1 ? placed[std::size_t(i)]
                                    : children[std::size_t(i < item->row ? i : i + 1)].get();
        };
        // Binary search for the first placed sibling that comes after the item.
        const auto comesAfter = [&](const Item* other) {
            // True when the item sorts before other: lower kind first, then lower-cased caption,
            // then the earlier row before the sort.
            if (other->kind != item->kind) {
                return item->kind < other->kind;
            }
            const int order = compareLowered(item->caption, other->caption);
            return order != 0 ? order < 0 : item->seq < other->seq;
        };
        // Lower-bound search: low ends at the first placed sibling the item sorts before, or at
        // count when there is none.
        int low = 0;
        int high = count;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (comesAfter(placedAt(mid))) {
                high = mid;
            } else {
                low = mid + 1;
            }
        }
        // The item goes before that sibling's current row, just after the last placed sibling, or
        // to row 0 when nothing else is placed. Continuing the example: low 2 gives to = 3, and
        // moveRow puts the item at row 2, just before the old row 3.
        const int to = low < count ? placedAt(low)->row : (count > 0 ? placedAt(count - 1)->row + 1 : 0);
        moveRow(parent, item->row, to);
        // From here on this item counts as placed for the remaining items of the level.
        item->unplaced = false;
    }
}

void NotebookTreeModel::SortTree() {
    if (m_unplaced.empty()) {
        return;
    }
    std::vector<Item*> pending;
    // Taken out whole, so the list is empty while items are moved.
    pending.swap(m_unplaced);
    // Level by level, each level's items in row order.
    std::stable_sort(pending.begin(), pending.end(), [](const Item* a, const Item* b) {
        return a->parent != b->parent ? std::less<const Item*>()(a->parent, b->parent) : a->row < b->row;
    });
    std::vector<Item*> level;
    for (std::size_t i = 0; i < pending.size();) {
        Item* parent = pending[i]->parent;
        level.clear();
        for (; i < pending.size() && pending[i]->parent == parent; ++i) {
            level.push_back(pending[i]);
        }
        placeChildren(parent, level);
    }
}

// Counts the item and every descendant already made; children not yet filled are not counted, as
// they were never added to m_itemCount.
qsizetype NotebookTreeModel::countItems(const Item* item) const {
    qsizetype n = 1;
    for (const auto& child : item->children) {
        n += countItems(child.get());
    }
    return n;
}

// The internal pointer is the Item itself; an invalid index means no item.
NotebookTreeModel::Item* NotebookTreeModel::itemOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Item*>(index.internalPointer()) : nullptr;
}

// The index's row comes from the item's row field, so that field must be current.
QModelIndex NotebookTreeModel::indexOf(Item* item) const {
    return item ? createIndex(item->row, 0, item) : QModelIndex();
}

// m_unplaced is cleared before the items go, so no pointer to a freed item is left. Only the root
// item is made; its children wait for the first query, and a null root leaves the model empty.
void NotebookTreeModel::Reset(pugi::xml_node root) {
    beginResetModel();
    m_unplaced.clear();
    m_root.reset();
    m_itemCount = 0;
    if (root) {
        m_root = makeItem(root, nullptr);
    }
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

QModelIndex NotebookTreeModel::IndexOfElement(pugi::xml_node element) {
    if (!m_root || !element) {
        return {};
    }
    std::vector<pugi::xml_node> path;
    // Walks up to the root element, collecting the path; a node that is not Dir or Key, or running
    // off the top, means the element is not in the tree. The root element itself gives an empty
    // path and so the root index.
    for (pugi::xml_node node = element; node != m_root->element; node = node.parent()) {
        if (!node || !isTreeElement(node)) {
            return {};
        }
        path.push_back(node);
    }
    Item* item = m_root.get();
    // Then walks down, making each level's children when needed and searching them one by one for
    // the next element.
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

// ---- changes ---------------------------------------------------------------------------------------

QModelIndex NotebookTreeModel::AppendChild(const QModelIndex& parent, const char* elementName,
                                           const QString& caption) {
    Item* parentItem = itemOf(parent);
    if (!parentItem) {
        return {};
    }
    // Items first, so the new element is not picked up a second time by a lazy fill.
    ensureFilled(parentItem);
    // The element goes last in the XML and the item last among the children; it reaches its sorted
    // row only at the next SortTree.
    pugi::xml_node element = parentItem->element.append_child(elementName);
    NotebookDocument::SetAttributeText(element, "Name", caption);
    const int row = static_cast<int>(parentItem->children.size());
    beginInsertRows(parent, row, row);
    parentItem->children.push_back(makeItem(element, parentItem));
    Item* item = parentItem->children.back().get();
    item->row = row;
    markUnplaced(item);
    endInsertRows();
    return indexOf(item);
}

void NotebookTreeModel::RemoveItem(const QModelIndex& index) {
    Item* item = itemOf(index);
    // The root item, which has no parent, and an invalid index are left alone.
    if (!item || !item->parent) {
        return;
    }
    Item* parentItem = item->parent;
    const int row = item->row;
    pugi::xml_node element = item->element;
    beginRemoveRows(indexOf(parentItem), row, row);
    // Waiting entries inside the removed subtree are dropped before their items are freed, so
    // SortTree never sees them.
    std::erase_if(m_unplaced, [item](const Item* unplaced) { return isSelfOrInside(unplaced, item); });
    // Counted before the erase frees the subtree.
    m_itemCount -= countItems(item);
    parentItem->children.erase(parentItem->children.begin() + row);
    renumber(parentItem, std::size_t(row));
    endRemoveRows();
    // `element` was copied out because the item no longer exists; the XML element goes only after
    // the rows are gone.
    element.parent().remove_child(element);
}

bool NotebookTreeModel::MoveItem(const QModelIndex& index, const QModelIndex& newParent) {
    Item* item = itemOf(index);
    Item* target = itemOf(newParent);
    // The root cannot move, and an item cannot go into itself or anything below it.
    if (!item || !target || !item->parent || IsSelfOrInside(newParent, index)) {
        return false;
    }
    // Made before the XML moves, so `to` counts every existing child and a later fill cannot make
    // a second item for the moved element.
    ensureFilled(target);
    Item* oldParent = item->parent;
    const int from = item->row;
    const int to = static_cast<int>(target->children.size());
    // Qt refuses a move that changes nothing; with the target's child count as destination, that
    // is an item already last under its own parent.
    if (!beginMoveRows(indexOf(oldParent), from, from, newParent, to)) {
        // Already the last child of this parent: nothing moves in the tree.
        target->element.append_move(item->element);
        return true;
    }
    // `item` stays valid: only ownership passes from the old parent's vector to the target's.
    std::unique_ptr<Item> moving = std::move(oldParent->children[std::size_t(from)]);
    oldParent->children.erase(oldParent->children.begin() + from);
    renumber(oldParent, std::size_t(from));
    moving->parent = target;
    target->children.push_back(std::move(moving));
    // Only the new last child needs a row; the target's other rows are unchanged.
    renumber(target, target->children.size() - 1);
    markUnplaced(target->children.back().get());
    endMoveRows();
    // The XML element moves to the end of the target element after the model has finished the
    // move.
    target->element.append_move(item->element);
    return true;
}

void NotebookTreeModel::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
}

// ---- QAbstractItemModel ------------------------------------------------------------------------------

QModelIndex NotebookTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 exists; the invalid parent has a single row, the root item.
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
    // Asking for an index makes a parent's children on first need.
    ensureFilled(parentItem);
    if (std::size_t(row) >= parentItem->children.size()) {
        return {};
    }
    return createIndex(row, 0, parentItem->children[std::size_t(row)].get());
}

// The root's parent item is null, so indexOf gives the invalid top index.
QModelIndex NotebookTreeModel::parent(const QModelIndex& child) const {
    const Item* item = itemOf(child);
    return item ? indexOf(item->parent) : QModelIndex();
}

// The top level has one row when there is a root; rows below it make the children if needed.
int NotebookTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return m_root ? 1 : 0;
    }
    if (parent.column() != 0) {
        return 0;
    }
    Item* item = itemOf(parent);
    ensureFilled(item);
    return static_cast<int>(item->children.size());
}

int NotebookTreeModel::columnCount(const QModelIndex& parent) const {
    // One column under the top and under any column-0 index, none under other columns.
    return parent.isValid() && parent.column() != 0 ? 0 : 1;
}

bool NotebookTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return bool(m_root);
    }
    if (parent.column() != 0) {
        return false;
    }
    const Item* item = itemOf(parent);
    if (item->filled) {
        return !item->children.empty();
    }
    // Asked for every shown item at every layout of the view: look for one child element, without
    // making any item, once.
    if (item->treeChildren < 0) {
        // A negative count means not yet looked at; the 0 or 1 found is kept until the item is
        // filled, after which the children vector answers.
        item->treeChildren = 0;
        for (pugi::xml_node child = item->element.first_child(); child; child = child.next_sibling()) {
            if (isTreeElement(child)) {
                item->treeChildren = 1;
                break;
            }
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
        // Shown text goes through RecordContent::ShownText, while editing gets the caption as
        // stored.
        return RecordContent::ShownText(item->caption);
    case Qt::EditRole:
        return item->caption;
    case Qt::DecorationRole:
        // Kind -1 gets no icon; other kinds take what m_decorations holds for them.
        return item->kind >= 0 ? m_decorations.value(item->kind) : QVariant();
    case KindRole:
        return item->kind;
    default:
        return {};
    }
}

bool NotebookTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Item* item = itemOf(index);
    if (!item || role != Qt::EditRole) {
        return false;
    }
    // The caption shows what the element keeps: no character a notebook cannot hold.
    item->caption = XmlCheck::WithoutForbidden(value.toString());
    NotebookDocument::SetAttributeText(item->element, "Name", item->caption);
    // The root has no siblings to sort among, so only other items are marked.
    if (item->parent) {
        markUnplaced(item);
    }
    // Views are told of the new caption before captionEdited fires.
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
    // Read-only blocks editing and dragging, but root and folders still accept drops.
    if (!m_readOnly) {
        f |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    }
    if (item->kind < 2) {
        f |= Qt::ItemIsDropEnabled;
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
    // Only the token goes in; the dragged indexes themselves are not encoded. The caller owns the
    // returned object.
    auto* data = new QMimeData;
    data->setData(QLatin1StringView(MimeType), m_dragToken);
    return data;
}

bool NotebookTreeModel::IsOwnDrag(const QMimeData* data) const {
    // True only for data carrying this model instance's own token.
    return data && data->hasFormat(QLatin1StringView(MimeType)) &&
           data->data(QLatin1StringView(MimeType)) == m_dragToken;
}

// Move is the only action, for drags and drops alike.
Qt::DropActions NotebookTreeModel::supportedDragActions() const {
    return Qt::MoveAction;
}

Qt::DropActions NotebookTreeModel::supportedDropActions() const {
    return Qt::MoveAction;
}
