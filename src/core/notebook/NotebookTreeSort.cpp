#include "core/notebook/NotebookTreeSort.h"
#include "core/notebook/NotebookTreeModel.h"

#include <algorithm>
#include <numeric>

namespace {

// A caption lower-cased a piece at a time, so a huge caption is never copied whole. Lower-casing maps
// each character on its own; a piece never ends inside a surrogate pair, so the units read are those
// of the whole caption lower-cased.
class LoweredUnits {
public:
    explicit LoweredUnits(QStringView text) : m_text(text) {}
    // The next unit, or -1 past the end.
    int next() {
        while (m_at == m_piece.size()) {
            if (m_pos == m_text.size()) {
                return -1;
            }
            qsizetype end = std::min(m_text.size(), m_pos + kPiece);
            if (end < m_text.size() && m_text[end - 1].isHighSurrogate()) {
                ++end;
            }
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

// Captions longer than this are compared piece by piece instead of being lower-cased once.
constexpr qsizetype kWholeKeyLimit = 4096;

} // namespace

namespace NotebookTreeSort {

int CompareUnits(QStringView a, QStringView b) {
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

int CompareLowered(QStringView a, QStringView b) {
    LoweredUnits ua(a);
    LoweredUnits ub(b);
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

Key::Key(int itemKind, QString itemCaption) : kind(itemKind), caption(std::move(itemCaption)) {
    for (const QChar c : std::as_const(caption)) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            if (caption.size() <= kWholeKeyLimit) {
                lower = caption.toLower();
            }
            break;
        }
    }
}

namespace {

// The order of `SortsBefore` on the lower-cased captions (lower-casing ASCII changes A-Z only and keeps
// the length).
bool before(const Key& a, const Key& b) {
    if (a.kind != b.kind) {
        return a.kind < b.kind;
    }
    if ((!a.ascii && a.lower.isNull()) || (!b.ascii && b.lower.isNull())) {
        return CompareLowered(a.caption, b.caption) < 0;
    }
    const QStringView la = a.ascii ? QStringView(a.caption) : QStringView(a.lower);
    const QStringView lb = b.ascii ? QStringView(b.caption) : QStringView(b.lower);
    const qsizetype n = std::min(la.size(), lb.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = la[i].unicode();
        char16_t cb = lb[i].unicode();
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
}

} // namespace

std::vector<std::size_t> StableOrder(const std::vector<Key>& keys) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return before(keys[a], keys[b]); });
    return order;
}

} // namespace NotebookTreeSort

// ---- the model's order ------------------------------------------------------------------------------

// Put in terms of `SortsBefore`, so the sort and everything that asks for the order agree.
int NotebookTreeModel::Compare(int kindA, const QString& captionA, int kindB, const QString& captionB) {
    const QString lowerA = captionA.toLower();
    const QString lowerB = captionB.toLower();
    if (SortsBefore(kindA, lowerA, kindB, lowerB)) {
        return -1;
    }
    return SortsBefore(kindB, lowerB, kindA, lowerA) ? 1 : 0;
}

bool NotebookTreeModel::SortsBefore(int kindA, QStringView lowerA, int kindB, QStringView lowerB) {
    if (kindA != kindB) {
        return kindA < kindB;
    }
    return NotebookTreeSort::CompareUnits(lowerA, lowerB) < 0;
}

void NotebookTreeModel::moveRow(Item* parent, int from, int to) {
    if (to == from || to == from + 1) {
        return; // already there
    }
    const QModelIndex parentIndex = indexOf(parent);
    beginMoveRows(parentIndex, from, from, parentIndex, to);
    auto& children = parent->children;
    const auto at = [&](int row) { return children.begin() + row; };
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
    // With one item to place nothing moves before it is placed, so the rows are those rows.
    const bool many = items.size() > 1;
    if (many) {
        for (const auto& child : children) {
            child->seq = child->row;
        }
    }
    const auto seqOf = [many](const Item* item) { return many ? item->seq : item->row; };
    std::vector<Item*> placed;
    for (Item* item : items) {
        // The siblings already in their places, in order; with one item to place, all the others.
        placed.clear();
        if (many) {
            placed.reserve(children.size());
            for (const auto& child : children) {
                if (!child->unplaced) {
                    placed.push_back(child.get());
                }
            }
        }
        const int count = many ? int(placed.size()) : int(children.size()) - 1;
        const auto placedAt = [&](int i) {
            return many ? placed[std::size_t(i)] : children[std::size_t(i < item->row ? i : i + 1)].get();
        };
        // Binary search for the first placed sibling that comes after the item.
        const auto comesAfter = [&](const Item* other) {
            if (other->kind != item->kind) {
                return item->kind < other->kind;
            }
            const int order = NotebookTreeSort::CompareLowered(item->caption, other->caption);
            return order != 0 ? order < 0 : seqOf(item) < seqOf(other);
        };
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
        const int to = low < count ? placedAt(low)->row : (count > 0 ? placedAt(count - 1)->row + 1 : 0);
        moveRow(parent, item->row, to);
        item->unplaced = false;
    }
}

void NotebookTreeModel::SortTree() {
    if (m_unplaced.empty()) {
        return;
    }
    std::vector<Item*> pending;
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
