#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

#include <pugixml.hpp>

class QTimer;
class SearchIndex;

// The notebook tree as an item model over the document: one item per `Root`, `Dir` and `Key` element,
// holding its element (set when the item is made, never changed), its caption and its kind. Items are
// made lazily: a folder's items are created, in sorted order, the first time anyone asks for them, so a
// notebook of any size opens with only the items that are looked at.
//
// Siblings are kept sorted by `Compare` except for the items changed since the last `SortTree` (a new
// item, a renamed item, a moved item): those stay where they are until the next `SortTree` moves each
// one to its sorted place among the others, one row move at a time, so views keep their layout,
// selection and expanded items.
class NotebookTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    static constexpr int KindRole = Qt::UserRole + 1;
    static const char* const MimeType;

    explicit NotebookTreeModel(QObject* parent = nullptr);
    ~NotebookTreeModel() override;

    // The sort comparison: kind first (root, folders, records), then the captions lower-cased with the
    // full Unicode mapping and compared by UTF-16 code units. Negative, zero or positive.
    static int Compare(int kindA, const QString& captionA, int kindB, const QString& captionB);
    // The same order on captions lower-cased beforehand (`toLower()`), for sorting many siblings without
    // lower-casing a caption at every comparison: whether A comes before B.
    static bool SortsBefore(int kindA, QStringView lowerA, int kindB, QStringView lowerB);
    // The drop rules of the tree, on kinds (0 root, 1 folder, 2 record): only a folder or a record moves,
    // only onto the root or a folder, and never onto itself or below itself.
    static bool CanDrop(int draggedKind, int targetKind, bool targetIsDraggedOrInside);

    // Replaces every item with the item of `root` (none when the handle is empty). The old items are freed
    // as removed ones are.
    void Reset(pugi::xml_node root);
    // The item of the document element, or an invalid index when there is none.
    QModelIndex RootIndex() const;

    pugi::xml_node Element(const QModelIndex& index) const;
    int Kind(const QModelIndex& index) const;
    QString Caption(const QModelIndex& index) const;
    // Whether `index` is `ancestor` or lies below it.
    bool IsSelfOrInside(const QModelIndex& index, const QModelIndex& ancestor) const;
    // The item holding `element`, making the items on its way; invalid when the element has none.
    QModelIndex IndexOfElement(pugi::xml_node element);
    // Whether the items of the children of `index` have been made (a folder never opened has none).
    bool ChildrenMade(const QModelIndex& index) const;
    // How many items lie below `index`: its children only, or with `allLevels` everything below it; read
    // from the document, so it costs no items. Counting stops at `limit`: it answers how big some work on
    // those items is, at a cost bounded by the limit.
    qsizetype CountBelow(const QModelIndex& index, bool allLevels, qsizetype limit) const;
    // The same on the element of an item.
    static qsizetype CountItemsBelow(pugi::xml_node element, bool allLevels, qsizetype limit);
    // Number of items made so far (for the benchmark and the tests).
    qsizetype ItemCount() const { return m_itemCount; }
    // Whether removed items are still waiting to be freed (for the tests).
    bool FreeingRemoved() const { return !m_removed.empty(); }
    // The folded own texts of the document's items, for the search: reset with the model, told of the
    // items removed and moved through it. Whoever changes an element's own text, or replaces a record's
    // children, tells it too. A cache, so a const model hands it out for building.
    SearchIndex& Index() const { return *m_index; }

    // The tree and the document change together through these three, so they never disagree about
    // parents, captions or membership; only the order of siblings differs (document order is creation
    // order, the tree is sorted).
    //
    // Appends a new element `elementName` with `Name` = caption as the last child of the parent's
    // element, and its item as the last child of `parent`. Returns the new item.
    QModelIndex AppendChild(const QModelIndex& parent, const char* elementName, const QString& caption);
    // Removes the item with everything below it, then its element from the document. The element's
    // handle must not be used afterwards. The items' memory goes back a slice at a time once the event
    // loop runs again (a folder of 100 000 records takes longer to free than to take out of the tree).
    void RemoveItem(const QModelIndex& index);
    // Drops the items below `index` after its element's children were replaced by rows, without touching
    // their elements (already gone). Whether it has sub-items is looked up again from the element.
    void DropChildItems(const QModelIndex& index);
    // Makes the item the last child of `newParent` and its element the last child of the new parent's
    // element. Refused (false, nothing changes) for the top item or when `newParent` is the item itself
    // or lies below it.
    bool MoveItem(const QModelIndex& index, const QModelIndex& newParent);
    // Moves every item added, renamed or moved since the last sort to its sorted place. The result is
    // the stable sort of each level: captions equal for the comparison keep the order they had.
    void SortTree();
    // While read-only, items can be neither renamed nor dragged.
    void SetReadOnly(bool readOnly);

    // Icons (or any decoration) by kind: 0 root, 1 folder, 2 record.
    void SetKindDecorations(const QList<QVariant>& decorations) { m_decorations = decorations; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // An accepted in-place edit: the caption and the element's `Name` take the text (empty included);
    // then `captionEdited` tells the tree.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    // Whether the drag data was made by this model in this process.
    bool IsOwnDrag(const QMimeData* data) const;

signals:
    void captionEdited(const QModelIndex& index);

private:
    struct Item {
        pugi::xml_node element;
        Item* parent = nullptr;
        int row = 0;
        int kind = -1;
        bool filled = false;   // children made
        bool unplaced = false; // added, renamed or moved since the last sort
        // Whether the element has a `Dir` or `Key` child, looked up once while the children are not made.
        mutable signed char treeChildren = -1;
        int seq = 0; // the row before a sort, for keeping equal captions in their order
        QString caption;
        std::vector<std::unique_ptr<Item>> children;
    };

    // Inline, like the other look-ups a view makes for every shown row at every layout.
    Item* itemOf(const QModelIndex& index) const {
        return index.isValid() ? static_cast<Item*>(index.internalPointer()) : nullptr;
    }
    QModelIndex indexOf(Item* item) const;
    std::unique_ptr<Item> makeItem(pugi::xml_node element, Item* parent) const;
    // Makes the items of the element's `Dir` and `Key` children, in document order, then sorts them.
    void FillTree(Item* parent) const;
    void ensureFilled(Item* item) const {
        if (!item->filled)
            FillTree(item);
    }
    static void renumber(Item* item, std::size_t from = 0, std::size_t to = SIZE_MAX);
    static bool isSelfOrInside(const Item* item, const Item* ancestor);
    void markUnplaced(Item* item);
    // Moves each of `items` (children of `parent`, in row order) to its sorted place among the others.
    void placeChildren(Item* parent, const std::vector<Item*>& items);
    // Moves the child at `from` before the child now at `to` (after the last one when `to` is the count).
    void moveRow(Item* parent, int from, int to);
    qsizetype countItems(const Item* item) const;
    // Whether the item has child items, made or not yet made. Asked for every shown item at every layout
    // of the view: without its items made, the element is searched for one child element once.
    bool hasTreeChildren(const Item* item) const {
        if (item->filled) {
            return !item->children.empty();
        }
        return item->treeChildren >= 0 ? item->treeChildren > 0 : lookForTreeChildren(item);
    }
    bool lookForTreeChildren(const Item* item) const;
    // Frees a slice of the removed items; again later while some are left.
    void freeRemoved();

    std::unique_ptr<SearchIndex> m_index;
    std::unique_ptr<Item> m_root;
    std::vector<Item*> m_unplaced;
    // Removed items, out of the tree, their children still attached: freed by freeRemoved.
    std::vector<std::unique_ptr<Item>> m_removed;
    QTimer* m_freeTimer = nullptr;
    mutable qsizetype m_itemCount = 0;
    bool m_readOnly = false;
    QList<QVariant> m_decorations;
    QByteArray m_dragToken;
};
