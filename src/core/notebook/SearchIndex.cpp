#include "core/notebook/SearchIndex.h"

#include <QStringView>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Large enough that a scan spends its time in the text, small enough that the last block's unused room
// stays a small part of a large index.
constexpr qsizetype kBlockUnits = qsizetype(1) << 19;
// A compaction copies the live texts into new blocks once this much is dead and more is dead than alive.
constexpr qsizetype kCompactAfterUnits = qsizetype(1) << 20;
// How many elements a slice of the build reads between looks at the clock.
constexpr int kElementsPerClockLook = 256;

bool isTreeElement(pugi::xml_node node) {
    if (node.type() != pugi::node_element) {
        return false;
    }
    const char* name = node.name();
    return (name[0] == 'D' && name[1] == 'i' && name[2] == 'r' && name[3] == 0) ||
           (name[0] == 'K' && name[1] == 'e' && name[2] == 'y' && name[3] == 0);
}

pugi::xml_node firstTreeChild(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (isTreeElement(child)) {
            return child;
        }
    }
    return {};
}

pugi::xml_node nextTreeSibling(pugi::xml_node node) {
    for (pugi::xml_node sibling = node.next_sibling(); sibling; sibling = sibling.next_sibling()) {
        if (isTreeElement(sibling)) {
            return sibling;
        }
    }
    return {};
}

// The element after `node` in document order among the tree elements under `top`, or none; `intoChildren`
// false when `node` is known to have no tree children.
pugi::xml_node nextInSubtree(pugi::xml_node node, pugi::xml_node top, bool intoChildren = true) {
    if (pugi::xml_node child = intoChildren ? firstTreeChild(node) : pugi::xml_node()) {
        return child;
    }
    for (; node && node != top; node = node.parent()) {
        if (pugi::xml_node sibling = nextTreeSibling(node)) {
            return sibling;
        }
    }
    return {};
}

// The value of the element's last text child, as NotebookDocument::ElementText reads it.
const char* ownText(pugi::xml_node element) {
    const char* text = nullptr;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text = child.value();
        }
    }
    return text;
}

// Where `pivot` next stands in [from, end), or -1.
qsizetype findUnit(const char16_t* text, qsizetype from, qsizetype end, char16_t pivot) {
    if (from >= end) {
        return -1;
    }
    const qsizetype at = QStringView(text + from, end - from).indexOf(QChar(pivot));
    return at < 0 ? -1 : from + at;
}

// How a scan looks for a needle: by its rarest unit, and its second rarest.
struct Plan {
    qsizetype pivot = 0;  // position of the rarest unit in the needle
    qsizetype second = 0; // of the next rarest (the pivot again for a needle of one unit)
    bool rare = false;    // the rarest unit is rare enough to look for it alone
};

Plan planFor(const QString& needle, const std::array<std::uint32_t, 4096>& frequencies) {
    const auto frequency = [&](qsizetype i) { return frequencies[needle.at(i).unicode() & 0xFFF]; };
    Plan plan;
    for (qsizetype i = 1; i < needle.size(); ++i) {
        if (frequency(i) < frequency(plan.pivot)) {
            plan.pivot = i;
        }
    }
    plan.second = plan.pivot;
    for (qsizetype i = 0; i < needle.size(); ++i) {
        if (i != plan.pivot && (plan.second == plan.pivot || frequency(i) < frequency(plan.second))) {
            plan.second = i;
        }
    }
    std::uint64_t total = 0;
    for (const std::uint32_t f : frequencies) {
        total += f;
    }
    plan.rare = std::uint64_t(frequency(plan.pivot)) * 512 <= total;
    return plan;
}

// Scans [from, end) of one block: the starts of the first match in each item. A rare unit is looked for
// alone with the library's vectorised character search; otherwise both chosen units are compared at
// once, eight positions at a time where SSE2 is there. The whole needle is compared only where both
// stand.
template <typename OnHit>
bool scanRange(const char16_t* text, qsizetype from, qsizetype end, const QString& needle, const Plan& plan,
               const std::atomic<bool>* cancel, OnHit onHit) {
    const qsizetype n = needle.size();
    const char16_t* const pattern = reinterpret_cast<const char16_t*>(needle.utf16());
    const char16_t first = pattern[plan.pivot];
    const char16_t second = pattern[plan.second];
    const qsizetype last = end - n; // the last place a match can start
    qsizetype start = from;
    qsizetype nextCancelLook = from;
#if defined(__SSE2__)
    const __m128i firstUnits = _mm_set1_epi16(static_cast<short>(first));
    const __m128i secondUnits = _mm_set1_epi16(static_cast<short>(second));
#endif
    while (start <= last) {
        if (cancel && start >= nextCancelLook) {
            if (cancel->load(std::memory_order_relaxed)) {
                return false;
            }
            nextCancelLook = start + (qsizetype(1) << 16);
        }
        if (plan.rare) {
            const qsizetype p = findUnit(text, start + plan.pivot, last + plan.pivot + 1, first);
            if (p < 0) {
                break;
            }
            start = p - plan.pivot;
            if (text[start + plan.second] != second) {
                ++start;
                continue;
            }
        } else {
#if defined(__SSE2__)
            if (start + 8 <= last + 1) {
                const __m128i a =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + start + plan.pivot));
                const __m128i b =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + start + plan.second));
                const int mask = _mm_movemask_epi8(
                    _mm_and_si128(_mm_cmpeq_epi16(a, firstUnits), _mm_cmpeq_epi16(b, secondUnits)));
                if (mask == 0) {
                    start += 8;
                    continue;
                }
                start += __builtin_ctz(unsigned(mask)) / 2;
            } else
#endif
                if (text[start + plan.pivot] != first || text[start + plan.second] != second) {
                ++start;
                continue;
            }
        }
        if (std::memcmp(text + start, pattern, std::size_t(n) * sizeof(char16_t)) == 0) {
            onHit(start);
            // One hit per item: on past its separator.
            const qsizetype separator = findUnit(text, start + n, end, u'\0');
            if (separator < 0) {
                break;
            }
            start = separator + 1;
        } else {
            ++start;
        }
    }
    return true;
}

} // namespace

struct SearchIndex::Block {
    explicit Block(qsizetype units) : text(new char16_t[std::size_t(units)]), capacity(units) {}

    struct Entry {
        std::uint32_t start;
        std::uint32_t length;
        pugi::xml_node_struct* element; // null once the item's text changed or the item went
    };

    std::unique_ptr<char16_t[]> text;
    qsizetype capacity;
    qsizetype used = 0;
    std::vector<Entry> entries; // in the order of their text

    // The entry whose text holds `offset`.
    const Entry* entryAt(qsizetype offset) const {
        auto it = std::upper_bound(entries.begin(), entries.end(), offset,
                                   [](qsizetype o, const Entry& e) { return o < qsizetype(e.start); });
        return it == entries.begin() ? nullptr : &*(it - 1);
    }
};

SearchIndex::SearchIndex() : m_compactAfter(kCompactAfterUnits) {}
SearchIndex::~SearchIndex() = default;

void SearchIndex::clear() {
    m_blocks.clear();
    m_locations.clear();
    m_frequencies = std::make_shared<std::array<std::uint32_t, 4096>>();
    m_built = false;
    m_cursor = {};
    m_liveUnits = 0;
    m_deadUnits = 0;
    ++m_generation;
}

void SearchIndex::Reset(pugi::xml_node root) {
    clear();
    m_root = root;
    m_cursor = root;
}

void SearchIndex::restartBuild() {
    clear();
    m_cursor = m_root;
}

bool SearchIndex::BuildUntil(Clock::time_point deadline) {
    if (m_built) {
        return true;
    }
    if (!m_frequencies) {
        m_frequencies = std::make_shared<std::array<std::uint32_t, 4096>>();
    }
    int sinceClockLook = 0;
    while (m_cursor) {
        // One pass over the children finds both the own text and where the walk goes on.
        const char* text = nullptr;
        pugi::xml_node firstChild;
        for (pugi::xml_node child = m_cursor.first_child(); child; child = child.next_sibling()) {
            const pugi::xml_node_type type = child.type();
            if (type == pugi::node_pcdata || type == pugi::node_cdata) {
                text = child.value();
            } else if (!firstChild && isTreeElement(child)) {
                firstChild = child;
            }
        }
        append(m_cursor, text);
        m_cursor = firstChild ? firstChild : nextInSubtree(m_cursor, m_root, false);
        if (++sinceClockLook == kElementsPerClockLook) {
            sinceClockLook = 0;
            if (Clock::now() >= deadline) {
                return false;
            }
        }
    }
    // Sorted when first looked up: a search needs no look-up, and the build's last slice stays short.
    m_locationsSorted = false;
    m_built = true;
    return true;
}

void SearchIndex::Build() {
    BuildUntil(Clock::time_point::max());
}

void SearchIndex::sortLocations() {
    std::sort(m_locations.begin(), m_locations.end(),
              [](const Location& a, const Location& b) { return a.element < b.element; });
    m_locations.shrink_to_fit();
    m_locationsSorted = true;
}

SearchIndex::Location* SearchIndex::locate(pugi::xml_node_struct* element) {
    if (!m_locationsSorted) {
        sortLocations();
    }
    auto it = std::lower_bound(m_locations.begin(), m_locations.end(), element,
                               [](const Location& l, pugi::xml_node_struct* e) { return l.element < e; });
    return it != m_locations.end() && it->element == element ? &*it : nullptr;
}

void SearchIndex::append(pugi::xml_node element) {
    append(element, ownText(element));
}

void SearchIndex::append(pugi::xml_node element, const char* text) {
    if (!text || !*text) {
        return;
    }
    const std::size_t bytes = std::strlen(text);
    // Decoded and lower-cased straight into the block: a UTF-8 text never has more UTF-16 units than
    // bytes. Every character of the Basic Multilingual Plane but U+0130 lower-cases to one unit, the same
    // one QString::toLower gives; a text holding U+0130 or a character beyond the plane goes through
    // QString::toLower itself.
    const qsizetype room = qsizetype(bytes) + 1;
    if (m_blocks.empty() || m_blocks.back()->capacity - m_blocks.back()->used < room) {
        newBlock(room);
    }
    Block& block = *m_blocks.back();
    char16_t* const out = block.text.get() + block.used;
    qsizetype length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const auto* const end = in + bytes;
    bool plain = true;
    while (in < end) {
        const unsigned char b = *in;
        if (b < 0x80) {
            out[length++] = (b >= 'A' && b <= 'Z') ? char16_t(b + 32) : char16_t(b);
            ++in;
        } else if (b >= 0xC2 && b < 0xE0 && end - in >= 2 && (in[1] & 0xC0) == 0x80) {
            const char32_t c = ((b & 0x1F) << 6) | (in[1] & 0x3F);
            if (c == 0x130) {
                plain = false;
                break;
            }
            out[length++] = char16_t(QChar::toLower(c));
            in += 2;
        } else if ((b & 0xF0) == 0xE0 && end - in >= 3 && (in[1] & 0xC0) == 0x80 && (in[2] & 0xC0) == 0x80) {
            const char32_t c = ((b & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F);
            if (c < 0x800 || (c >= 0xD800 && c < 0xE000)) {
                plain = false;
                break;
            }
            out[length++] = char16_t(QChar::toLower(c));
            in += 3;
        } else {
            plain = false;
            break;
        }
    }
    if (plain) {
        appendFolded(element.internal_object(), out, length);
        return;
    }
    const QString folded = QString::fromUtf8(text, qsizetype(bytes)).toLower();
    appendFolded(element.internal_object(), reinterpret_cast<const char16_t*>(folded.utf16()), folded.size());
}

void SearchIndex::newBlock(qsizetype room) {
    if (!m_blocks.empty()) {
        // Full: its entries grow no more.
        m_blocks.back()->entries.shrink_to_fit();
    }
    m_blocks.push_back(std::make_shared<Block>(std::max(kBlockUnits, room)));
}

void SearchIndex::appendFolded(pugi::xml_node_struct* element, const char16_t* text, qsizetype length) {
    if (length <= 0) {
        return;
    }
    if (m_blocks.empty() || m_blocks.back()->capacity - m_blocks.back()->used < length + 1) {
        newBlock(length + 1);
    }
    Block& block = *m_blocks.back();
    char16_t* out = block.text.get() + block.used;
    if (out != text) {
        std::memmove(out, text, std::size_t(length) * sizeof(char16_t));
    }
    out[length] = u'\0';
    auto& frequencies = *m_frequencies;
    for (qsizetype i = 0; i < length; ++i) {
        ++frequencies[text[i] & 0xFFF];
    }
    block.entries.push_back({std::uint32_t(block.used), std::uint32_t(length), element});
    block.used += length + 1;
    m_liveUnits += length;
    const Location location{element, std::uint32_t(m_blocks.size() - 1),
                            std::uint32_t(block.entries.size() - 1)};
    if (!m_built) {
        m_locations.push_back(location);
        return;
    }
    if (!m_locationsSorted) {
        sortLocations();
    }
    auto it = std::lower_bound(m_locations.begin(), m_locations.end(), element,
                               [](const Location& l, pugi::xml_node_struct* e) { return l.element < e; });
    if (it != m_locations.end() && it->element == element) {
        *it = location;
    } else {
        m_locations.insert(it, location);
    }
}

void SearchIndex::kill(pugi::xml_node_struct* element, bool eraseLocation) {
    Location* location = locate(element);
    if (!location || location->block == UINT32_MAX) {
        return;
    }
    Block::Entry& entry = m_blocks[location->block]->entries[location->entry];
    entry.element = nullptr;
    m_liveUnits -= entry.length;
    m_deadUnits += entry.length;
    if (eraseLocation) {
        m_locations.erase(m_locations.begin() + (location - m_locations.data()));
    } else {
        location->block = UINT32_MAX; // gone: erased by the caller in one pass
    }
}

bool SearchIndex::changedWhileBuilding() {
    if (m_built) {
        return false;
    }
    // A build under way started over; nothing built yet: nothing to change.
    if (m_cursor || !m_blocks.empty()) {
        restartBuild();
    }
    return true;
}

void SearchIndex::TextChanged(pugi::xml_node element) {
    if (!element || (element != m_root && !isTreeElement(element))) {
        return;
    }
    if (changedWhileBuilding()) {
        return;
    }
    kill(element.internal_object(), true);
    append(element);
    compactIfWasteful();
}

void SearchIndex::ChildrenReplacing(pugi::xml_node element) {
    if (!element) {
        return;
    }
    if (changedWhileBuilding()) {
        return;
    }
    bool any = false;
    for (pugi::xml_node node = firstTreeChild(element); node; node = nextInSubtree(node, element)) {
        kill(node.internal_object(), false);
        any = true;
    }
    if (any) {
        std::erase_if(m_locations, [](const Location& l) { return l.block == UINT32_MAX; });
        compactIfWasteful();
    }
}

void SearchIndex::SubtreeRemoving(pugi::xml_node element) {
    if (!element) {
        return;
    }
    if (changedWhileBuilding()) {
        return;
    }
    ChildrenReplacing(element);
    kill(element.internal_object(), true);
    compactIfWasteful();
}

void SearchIndex::StructureChanged() {
    // A built index holds no positions in the tree; a build under way walks it and must start again.
    if (!m_built && (m_cursor || !m_blocks.empty())) {
        restartBuild();
    }
}

void SearchIndex::compactIfWasteful() {
    if (m_deadUnits < m_compactAfter || m_deadUnits < m_liveUnits) {
        return;
    }
    std::vector<std::shared_ptr<Block>> old;
    old.swap(m_blocks);
    m_locations.clear();
    m_liveUnits = 0;
    m_deadUnits = 0;
    ++m_generation;
    m_built = false; // appended in bulk, sorted once below
    m_frequencies = std::make_shared<std::array<std::uint32_t, 4096>>();
    for (const auto& block : old) {
        for (const Block::Entry& entry : block->entries) {
            if (entry.element) {
                appendFolded(entry.element, block->text.get() + entry.start, entry.length);
            }
        }
    }
    sortLocations();
    m_built = true;
}

QString SearchIndex::FoldNeedle(const QString& needle) {
    if (needle.isEmpty() || needle.contains(QChar(u'\0'))) {
        return {};
    }
    return needle.toLower();
}

SearchIndex::Snapshot SearchIndex::TakeSnapshot() const {
    Snapshot snapshot;
    snapshot.generation = m_generation;
    snapshot.parts.reserve(m_blocks.size());
    for (const auto& block : m_blocks) {
        snapshot.parts.push_back({block, block->used});
    }
    snapshot.frequencies = m_frequencies
                               ? std::make_shared<const std::array<std::uint32_t, 4096>>(*m_frequencies)
                               : std::make_shared<const std::array<std::uint32_t, 4096>>();
    return snapshot;
}

std::vector<SearchIndex::Hit> SearchIndex::Scan(const Snapshot& snapshot, const QString& foldedNeedle,
                                                const std::atomic<bool>* cancel) {
    std::vector<Hit> hits;
    if (foldedNeedle.isEmpty()) {
        return hits;
    }
    const Plan plan = planFor(foldedNeedle, *snapshot.frequencies);
    for (const Snapshot::Part& part : snapshot.parts) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            break;
        }
        const Block* block = part.block.get();
        const bool whole =
            scanRange(block->text.get(), 0, part.used, foldedNeedle, plan, cancel, [&](qsizetype start) {
                hits.push_back({block, start});
            });
        if (!whole) {
            break;
        }
    }
    return hits;
}

std::vector<pugi::xml_node> SearchIndex::Resolve(const Snapshot& snapshot, const std::vector<Hit>& hits,
                                                 const QString& foldedNeedle, bool* stale) const {
    std::vector<pugi::xml_node> found;
    if (stale) {
        *stale = snapshot.generation != m_generation;
    }
    if (snapshot.generation != m_generation || foldedNeedle.isEmpty()) {
        return found;
    }
    // Since no compaction came between, the snapshot's blocks are the first of ours, in order.
    for (const Hit& hit : hits) {
        const Block::Entry* entry = hit.block->entryAt(hit.offset);
        if (entry && entry->element) {
            found.emplace_back(entry->element);
        }
    }
    // Texts written since the snapshot stand after what it covers.
    const Plan plan = planFor(foldedNeedle, *m_frequencies);
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        const Block& block = *m_blocks[i];
        const qsizetype from = i < snapshot.parts.size() ? snapshot.parts[i].used : 0;
        scanRange(block.text.get(), from, block.used, foldedNeedle, plan, nullptr, [&](qsizetype start) {
            const Block::Entry* entry = block.entryAt(start);
            if (entry && entry->element) {
                found.emplace_back(entry->element);
            }
        });
    }
    return found;
}

std::vector<pugi::xml_node> SearchIndex::Find(const QString& needle) {
    Build();
    const QString folded = FoldNeedle(needle);
    if (folded.isEmpty()) {
        return {};
    }
    const Snapshot snapshot = TakeSnapshot();
    return Resolve(snapshot, Scan(snapshot, folded), folded);
}

std::size_t SearchIndex::MemoryBytes() const {
    std::size_t bytes = sizeof(*this) + m_locations.capacity() * sizeof(Location) +
                        (m_frequencies ? sizeof(*m_frequencies) : 0);
    for (const auto& block : m_blocks) {
        bytes += sizeof(Block) + std::size_t(block->capacity) * sizeof(char16_t) +
                 block->entries.capacity() * sizeof(Block::Entry);
    }
    return bytes;
}
