#pragma once

#include <QModelIndex>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include <pugixml.hpp>

class NotebookTreeModel;

// The search through the notes: inside the notes shown in the editor first, then over the folders of
// the tree. Widget-free, so the editor and the tree are handed in as plain text and the tree model.
namespace NotebookSearch {

enum class Direction { Down, Up };

// A selection in a text: `length` characters from `start` (an empty selection is a caret position).
struct TextSelection {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

// The search inside the editor's text, starting from its selection. When the selected text equals the
// search text (letter case aside) the search moves past it; otherwise it starts again at the start of
// the selection, so a longer search text extends the match in place. Downward it looks from there on;
// upward only at matches that end before the start of the selection (wholly before it), the nearest first.
// Letter case is ignored for every alphabet; no wrap-around. Returns the match to select, or nothing when
// there is none (the editor keeps its selection then).
std::optional<TextSelection> FindInText(const QString& text, TextSelection selection, const QString& needle,
                                        Direction direction);

// The elements whose own text holds the search text, and every element above one of them: the walk
// over the tree goes only where a match can be.
class MatchSet {
public:
    explicit MatchSet(const std::vector<pugi::xml_node>& found);
    bool Empty() const { return m_found == 0; }
    // The element's own text holds the search text.
    bool Holds(pugi::xml_node element) const { return flagsOf(element) & kFound; }
    // The element holds it, or one below it does.
    bool Leads(pugi::xml_node element) const { return flagsOf(element) & kLeads; }

private:
    static constexpr unsigned kFound = 1;
    static constexpr unsigned kLeads = 2;
    struct Slot {
        const void* key = nullptr;
        unsigned flags = 0;
    };
    std::size_t slotOf(const void* key) const;
    // Adds `flags` to the key's; returns the flags it had before.
    unsigned insert(const void* key, unsigned flags);
    unsigned flagsOf(pugi::xml_node element) const;

    std::vector<Slot> m_slots; // open addressing, a power of two, at most half full
    std::size_t m_used = 0;
    std::size_t m_found = 0;
};

// The walk over the tree: the first item after `current` (downward) or before it (upward) in the tree's
// shown depth-first order — parent before children, siblings in their shown (sorted) order, collapsed
// and never-opened folders included — whose element is one `matches` holds. `current` itself is not
// tested; the walk does not wrap around. Folders whose items the model has not made yet are read from the
// document without making any item. Returns the element found, or an empty handle.
pugi::xml_node FindInTree(const NotebookTreeModel& model, const QModelIndex& current, const MatchSet& matches,
                          Direction direction);
// The same for the items whose element's own text (the notes of the root and of folders, a record's own
// text) contains `needle`, both lower-cased with the full Unicode mapping, looked up in the model's index.
pugi::xml_node FindInTree(const NotebookTreeModel& model, const QModelIndex& current, const QString& needle,
                          Direction direction);

} // namespace NotebookSearch
