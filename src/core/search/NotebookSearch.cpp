#include "core/search/NotebookSearch.h"

#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookTreeModel.h"
#include "core/notebook/SearchIndex.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace NotebookSearch {

namespace {

bool holdsLineBreak(const QString& s) {
    return s.contains(u'\n') || s.contains(u'\r') || s.contains(QChar(0x2029)) || s.contains(QChar(0x2028));
}

// One place in the walk: an element, and its item when the model has made one.
struct Node {
    pugi::xml_node element;
    QModelIndex index;
    bool expanded = false; // upward walk: its children are already on the stack
};

int treeKind(pugi::xml_node node) {
    if (node.type() != pugi::node_element) {
        return -1;
    }
    const char* name = node.name();
    if (std::strcmp(name, "Dir") == 0) {
        return 1;
    }
    if (std::strcmp(name, "Key") == 0) {
        return 2;
    }
    return -1;
}

class Walker {
public:
    Walker(const NotebookTreeModel& model, const MatchSet& matches) : m_model(model), m_matches(matches) {}

    // The children of a node in the order the tree shows them, those with no match in or below them left
    // out.
    std::vector<Node> children(const Node& node) const {
        std::vector<Node> out;
        if (node.index.isValid() && m_model.ChildrenMade(node.index)) {
            const int rows = m_model.rowCount(node.index);
            out.reserve(std::size_t(rows));
            for (int r = 0; r < rows; ++r) {
                const QModelIndex child = m_model.index(r, 0, node.index);
                const pugi::xml_node element = m_model.Element(child);
                if (m_matches.Leads(element)) {
                    out.push_back({element, child});
                }
            }
            return out;
        }
        // Not opened yet: the order the model will give these items once it makes them. Leaving some out
        // keeps the others' relative order, since the sort is stable.
        struct Keyed {
            pugi::xml_node element;
            int kind;
            QString caption;
        };
        std::vector<Keyed> keyed;
        for (pugi::xml_node child = node.element.first_child(); child; child = child.next_sibling()) {
            const int kind = treeKind(child);
            if (kind > 0 && m_matches.Leads(child)) {
                keyed.push_back({child, kind, NotebookDocument::AttributeText(child, "Name")});
            }
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            return NotebookTreeModel::Compare(a.kind, a.caption, b.kind, b.caption) < 0;
        });
        out.reserve(keyed.size());
        for (const Keyed& k : keyed) {
            out.push_back({k.element, {}});
        }
        return out;
    }

    bool matches(const Node& node) const { return m_matches.Holds(node.element); }

    // The siblings of an item in shown order and its position among them (the root has none).
    std::vector<Node> siblings(const QModelIndex& index, std::size_t& position) const {
        const QModelIndex parent = m_model.parent(index);
        std::vector<Node> out;
        position = 0;
        if (!parent.isValid()) {
            return out;
        }
        const int rows = m_model.rowCount(parent);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex child = m_model.index(r, 0, parent);
            if (r == index.row()) {
                position = out.size();
                out.push_back({m_model.Element(child), child});
            } else if (m_matches.Leads(m_model.Element(child))) {
                out.push_back({m_model.Element(child), child});
            }
        }
        return out;
    }

    pugi::xml_node down(const QModelIndex& current) const {
        // Pending items, next on top: the later siblings of each item on the way from the root down to
        // `current` (the nearest level last, so it comes first), then the children of `current`.
        std::vector<Node> stack;
        const std::vector<QModelIndex> chain = ancestry(current);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            std::size_t position = 0;
            const std::vector<Node> level = siblings(*it, position);
            for (std::size_t k = level.size(); k > position + 1; --k) {
                stack.push_back(level[k - 1]);
            }
        }
        pushReversed(stack, children({m_model.Element(current), current}));
        while (!stack.empty()) {
            const Node node = stack.back();
            stack.pop_back();
            if (matches(node)) {
                return node.element;
            }
            pushReversed(stack, children(node));
        }
        return {};
    }

    pugi::xml_node up(const QModelIndex& current) const {
        // Reverse depth-first order: a node comes after all of its children. An expanded node is only
        // tested; an unexpanded one goes back on the stack expanded, under its children.
        std::vector<Node> stack;
        const std::vector<QModelIndex> chain = ancestry(current);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const QModelIndex parent = m_model.parent(*it);
            if (!parent.isValid()) {
                continue;
            }
            stack.push_back({m_model.Element(parent), parent, true});
            std::size_t position = 0;
            const std::vector<Node> level = siblings(*it, position);
            stack.insert(stack.end(), level.begin(), level.begin() + std::ptrdiff_t(position));
        }
        while (!stack.empty()) {
            Node node = stack.back();
            stack.pop_back();
            if (node.expanded) {
                if (matches(node)) {
                    return node.element;
                }
                continue;
            }
            node.expanded = true;
            stack.push_back(node);
            const std::vector<Node> kids = children(node);
            stack.insert(stack.end(), kids.begin(), kids.end());
        }
        return {};
    }

private:
    // `current` and the items above it, the top item last.
    std::vector<QModelIndex> ancestry(const QModelIndex& current) const {
        std::vector<QModelIndex> chain;
        for (QModelIndex i = current; i.isValid(); i = m_model.parent(i)) {
            chain.push_back(i);
        }
        return chain;
    }

    static void pushReversed(std::vector<Node>& stack, const std::vector<Node>& nodes) {
        stack.insert(stack.end(), nodes.rbegin(), nodes.rend());
    }

    const NotebookTreeModel& m_model;
    const MatchSet& m_matches;
};

} // namespace

std::optional<TextSelection> FindInText(const QString& text, TextSelection selection, const QString& needle,
                                        Direction direction) {
    // The editor searches line by line, so a search text holding a line break is never found.
    if (needle.isEmpty() || holdsLineBreak(needle)) {
        return std::nullopt;
    }
    selection.start = std::clamp<qsizetype>(selection.start, 0, text.size());
    selection.length = std::clamp<qsizetype>(selection.length, 0, text.size() - selection.start);
    const QString selected = text.mid(selection.start, selection.length);
    if (selected.toLower() != needle.toLower()) {
        selection.length = 0;
    }
    qsizetype at = -1;
    if (direction == Direction::Down) {
        at = text.indexOf(needle, selection.start + selection.length, Qt::CaseInsensitive);
    } else if (selection.start >= needle.size()) {
        // Only a match that ends before the selection starts lies wholly before it.
        at = text.lastIndexOf(needle, selection.start - needle.size(), Qt::CaseInsensitive);
    }
    if (at < 0) {
        return std::nullopt;
    }
    return TextSelection{at, needle.size()};
}

pugi::xml_node FindInTree(const NotebookTreeModel& model, const QModelIndex& current, const MatchSet& matches,
                          Direction direction) {
    if (matches.Empty() || !current.isValid() || current.model() != &model) {
        return {};
    }
    Walker walker(model, matches);
    return direction == Direction::Down ? walker.down(current) : walker.up(current);
}

pugi::xml_node FindInTree(const NotebookTreeModel& model, const QModelIndex& current, const QString& needle,
                          Direction direction) {
    if (needle.isEmpty() || !current.isValid() || current.model() != &model) {
        return {};
    }
    return FindInTree(model, current, MatchSet(model.Index().Find(needle)), direction);
}

// ---- MatchSet ------------------------------------------------------------------------------------------

MatchSet::MatchSet(const std::vector<pugi::xml_node>& found) {
    m_slots.resize(64);
    for (const pugi::xml_node& element : found) {
        insert(element.internal_object(), kFound);
        ++m_found;
        // Up to the first element already marked: everything above it is marked too.
        for (pugi::xml_node node = element; node && node.type() == pugi::node_element; node = node.parent()) {
            if (insert(node.internal_object(), kLeads) & kLeads) {
                break;
            }
        }
    }
}

std::size_t MatchSet::slotOf(const void* key) const {
    const auto bits = reinterpret_cast<std::uintptr_t>(key);
    return std::size_t((std::uint64_t(bits >> 4) * 0x9E3779B97F4A7C15ull) >> 20) & (m_slots.size() - 1);
}

unsigned MatchSet::insert(const void* key, unsigned flags) {
    if ((m_used + 1) * 2 > m_slots.size()) {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        m_used = 0;
        for (const Slot& slot : old) {
            if (slot.key) {
                insert(slot.key, slot.flags);
            }
        }
    }
    for (std::size_t i = slotOf(key);; i = (i + 1) & (m_slots.size() - 1)) {
        Slot& slot = m_slots[i];
        if (slot.key == key) {
            const unsigned before = slot.flags;
            slot.flags |= flags;
            return before;
        }
        if (!slot.key) {
            slot.key = key;
            slot.flags = flags;
            ++m_used;
            return 0;
        }
    }
}

unsigned MatchSet::flagsOf(pugi::xml_node element) const {
    const void* key = element.internal_object();
    if (!key) {
        return 0;
    }
    for (std::size_t i = slotOf(key);; i = (i + 1) & (m_slots.size() - 1)) {
        const Slot& slot = m_slots[i];
        if (slot.key == key) {
            return slot.flags;
        }
        if (!slot.key) {
            return 0;
        }
    }
}

} // namespace NotebookSearch
