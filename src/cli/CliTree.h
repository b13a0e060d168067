#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include <pugixml.hpp>

// The notebook tree as the command line tool sees it: the items of the window's tree (root, folders,
// records) in the same sorted order, addressed by paths of captions joined by "/" from below the root.
// Widget-free.
namespace CliTree {

struct Item {
    pugi::xml_node element;
    int kind = -1; // 0 root, 1 folder, 2 record
    QString caption;
};

// The folders and records directly under `element`, sorted as the tree sorts siblings.
std::vector<Item> SortedChildren(pugi::xml_node element);

// A caption as one path segment: "\" and "/" written "\\" and "\/".
QString EscapeSegment(const QString& caption);
// A path split into captions; "\/" stands for "/" and "\\" for "\". Empty segments (from a leading,
// trailing or doubled "/") are skipped, so "" and "/" are the root.
QStringList SplitPath(const QString& path);

// The element a path names: each segment the caption of a folder or record under the one before (the
// first in the tree's order when siblings share a caption). An empty handle when there is none.
pugi::xml_node Resolve(pugi::xml_node root, const QString& path);

// Calls visit(item, path, depth) for every item below `element` in the tree's order, depth first;
// `path` is the item's path from below the root, `depth` 0 for the children of `element`. With
// `recursive` false only the children are visited.
void Walk(pugi::xml_node element, const QString& elementPath, bool recursive,
          const std::function<void(const Item&, const QString&, int)>& visit);

} // namespace CliTree
