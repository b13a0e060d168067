#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <pugixml.hpp>

// The own text of every tree item (the root, folders and records), lower-cased once with the full Unicode
// mapping (`QString::toLower`) and kept in large blocks, so that a search scans folded text in memory
// instead of converting and lower-casing every note again. Texts of different items are kept apart by a
// U+0000, which no notebook text holds, so a match never runs from one item into the next.
//
// It is built on demand, all at once (`Build`) or a slice at a time (`BuildUntil`), and then kept current
// by whoever changes the document: `TextChanged` after an element's own text changed, `SubtreeRemoving`
// and `ChildrenReplacing` before elements leave the document, `StructureChanged` after an element moved.
// A change announced while a build is under way starts the build again.
//
// The blocks are shared with snapshots: a snapshot can be scanned on another thread while the owner keeps
// changing the index, since a block's text is only ever appended to beyond what a snapshot covers, and a
// block given up by a compaction lives on as long as a snapshot holds it.
class SearchIndex {
public:
    using Clock = std::chrono::steady_clock;
    struct Block;

    // What a scan covers: the blocks and how much of each was filled when the snapshot was taken.
    struct Snapshot {
        struct Part {
            std::shared_ptr<const Block> block;
            qsizetype used = 0;
        };
        std::vector<Part> parts;
        std::uint64_t generation = 0;
        // How often each code unit (by its low 12 bits) occurs, to pick the rarest unit of a needle.
        std::shared_ptr<const std::array<std::uint32_t, 4096>> frequencies;
    };
    // One item whose text holds the needle: where in which block (never more than one per item).
    struct Hit {
        const Block* block = nullptr;
        qsizetype offset = 0;
    };

    SearchIndex();
    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    // Forgets everything: the next build reads the tree under `root` (none when the handle is empty).
    void Reset(pugi::xml_node root);
    bool Built() const { return m_built; }
    // Builds until `deadline` and returns whether the index is complete.
    bool BuildUntil(Clock::time_point deadline);
    void Build();

    // The element's own text changed (records and rows written back included).
    void TextChanged(pugi::xml_node element);
    // The element and everything below it are about to leave the document.
    void SubtreeRemoving(pugi::xml_node element);
    // Everything below the element is about to leave the document (a record written back from the grid).
    void ChildrenReplacing(pugi::xml_node element);
    // An element moved to another parent.
    void StructureChanged();

    // The needle as the index holds texts: lower-cased. Empty when nothing can match (an empty needle, or
    // one holding U+0000, which no text holds).
    static QString FoldNeedle(const QString& needle);

    Snapshot TakeSnapshot() const;
    // The items of the snapshot whose text holds `foldedNeedle`. Thread-safe on a snapshot; stops early and
    // returns what it has when `cancel` becomes true.
    static std::vector<Hit> Scan(const Snapshot& snapshot, const QString& foldedNeedle,
                                 const std::atomic<bool>* cancel = nullptr);
    // On the owner's thread, once a scan of `snapshot` is done: the elements of its hits that still hold
    // that text, and those whose text, changed since the snapshot, holds the needle. Empty with `stale`
    // set when the index was rebuilt or compacted since (scan a new snapshot then).
    std::vector<pugi::xml_node> Resolve(const Snapshot& snapshot, const std::vector<Hit>& hits,
                                        const QString& foldedNeedle, bool* stale = nullptr) const;
    // Build, snapshot, scan and resolve in one go on this thread.
    std::vector<pugi::xml_node> Find(const QString& needle);

    // The folded code units held for live items, separators left out.
    qsizetype TextUnits() const { return m_liveUnits; }
    // What the index takes in memory: its blocks (their whole capacity), entries and look-up table.
    std::size_t MemoryBytes() const;
    // Code units of texts whose items changed or went since the last compaction.
    qsizetype DeadUnits() const { return m_deadUnits; }
    // How many dead code units a compaction waits for (at least as many as are alive, too); tests lower it.
    void SetCompactAfter(qsizetype units) { m_compactAfter = units; }

private:
    struct Location {
        pugi::xml_node_struct* element;
        std::uint32_t block;
        std::uint32_t entry;
    };

    void clear();
    void visit(pugi::xml_node element);
    void append(pugi::xml_node element);
    void append(pugi::xml_node element, const char* ownText);
    void newBlock(qsizetype room);
    void appendFolded(pugi::xml_node_struct* element, const char16_t* text, qsizetype length);
    void kill(pugi::xml_node_struct* element, bool eraseLocation);
    Location* locate(pugi::xml_node_struct* element);
    void sortLocations();
    void compactIfWasteful();
    void restartBuild();
    // Before the index is built a change only restarts a build under way: true then, and the change is
    // left to the build.
    bool changedWhileBuilding();

    std::vector<std::shared_ptr<Block>> m_blocks;
    std::vector<Location> m_locations; // by element, once sorted
    bool m_locationsSorted = false;
    std::shared_ptr<std::array<std::uint32_t, 4096>> m_frequencies;
    pugi::xml_node m_root;
    pugi::xml_node m_cursor; // next element to read while building
    bool m_built = false;
    std::uint64_t m_generation = 0;
    qsizetype m_liveUnits = 0;
    qsizetype m_deadUnits = 0;
    qsizetype m_compactAfter;
};
