/*
 * Turns the notebook's XML into the tree the command line shows and addresses. SortedChildren
 * picks out the folder and record elements under a node and orders them by the tree model's
 * sibling rule. Resolve follows a path one caption at a time through those sorted lists, and Walk
 * visits them depth first using an explicit stack of levels, building each item's escaped path as
 * it goes.
 */
#include "cli/CliTree.h"

#include "core/notebook/ItemPath.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookTreeModel.h"

#include <algorithm>

namespace CliTree {

std::vector<Item> SortedChildren(pugi::xml_node element) {
    struct Keyed {
        Item item;
        QString lower;
    };
    std::vector<Keyed> keyed;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        // Non-element nodes get -1, so they are dropped together with the root kind 0 and any
        // other kind.
        const int kind = child.type() == pugi::node_element ? NotebookDocument::KindIndex(child) : -1;
        if (kind == 1 || kind == 2) {
            QString caption = NotebookDocument::AttributeText(child, "Name", QString());
            QString lower = caption.toLower();
            // The lower-case caption is computed once per item, not once per comparison.
            keyed.push_back({{child, kind, std::move(caption)}, std::move(lower)});
        }
    }
    // stable_sort keeps document order among siblings that SortsBefore ranks equal, so Resolve's
    // first match among equal captions is the earlier element.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return NotebookTreeModel::SortsBefore(a.item.kind, a.lower, b.item.kind, b.lower);
    });
    std::vector<Item> items;
    items.reserve(keyed.size());
    for (Keyed& k : keyed) {
        items.push_back(std::move(k.item));
    }
    return items;
}

QString EscapeSegment(const QString& caption) {
    return ItemPath::EscapeSegment(caption);
}

QStringList SplitPath(const QString& path) {
    QStringList segments = ItemPath::Split(path);
    // Empty segments are removed, so "/a//b/" becomes ["a", "b"], and "" or "/" leaves the root.
    segments.removeAll(QString());
    return segments;
}

pugi::xml_node Resolve(pugi::xml_node root, const QString& path) {
    pugi::xml_node node = root;
    for (const QString& segment : SplitPath(path)) {
        pugi::xml_node found;
        for (const Item& item : SortedChildren(node)) {
            // The comparison is exact and case-sensitive, against the unescaped caption.
            if (item.caption == segment) {
                found = item.element;
                break;
            }
        }
        if (!found) {
            return {};
        }
        node = found;
    }
    return node;
}

void Walk(pugi::xml_node element, const QString& elementPath, bool recursive,
          const std::function<void(const Item&, const QString&, int)>& visit) {
    struct Level {
        std::vector<Item> items;
        std::size_t next = 0;
        QString path;
    };
    std::vector<Level> stack;
    stack.push_back({SortedChildren(element), 0, elementPath});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.items.size()) {
            stack.pop_back();
            continue;
        }
        // The item is copied because the push_back below can reallocate the stack and invalidate
        // `level`.
        const Item item = level.items[level.next++];
        const QString path = level.path.isEmpty() ? EscapeSegment(item.caption)
                                                  : level.path + u'/' + EscapeSegment(item.caption);
        // Each level pushed raises the depth by one, so the children of `element` are at 0.
        const int depth = int(stack.size()) - 1;
        visit(item, path, depth);
        if (recursive && item.kind == 1) {
            stack.push_back({SortedChildren(item.element), 0, path}); // `level` may move
        }
    }
}

} // namespace CliTree
