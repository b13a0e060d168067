#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <vector>

// The order of the notebook tree's siblings: kind first (root, folders, records), then the captions
// lower-cased with the full Unicode mapping and compared by UTF-16 code units, a prefix first.
namespace NotebookTreeSort {

// By UTF-16 code units; a prefix comes first. Negative, zero or positive.
int CompareUnits(QStringView a, QStringView b);
// CompareUnits of the two captions lower-cased, lower-casing a piece at a time, so that a huge caption is
// never copied whole.
int CompareLowered(QStringView a, QStringView b);

// A sibling prepared for sorting many at once: an all-ASCII caption is lower-cased letter by letter while
// comparing, any other (not huge) one is lower-cased once here.
struct Key {
    Key(int itemKind, QString itemCaption);

    int kind = 0;
    bool ascii = true;
    QString caption;
    QString lower; // the caption lower-cased, for a caption that is neither all ASCII nor huge
};

// The positions of `keys` in their stable sorted order: keys equal for the order keep theirs.
std::vector<std::size_t> StableOrder(const std::vector<Key>& keys);

} // namespace NotebookTreeSort
