#include "NotebookExport.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

#include "NotebookDocument.h"
#include "NotebookTreeModel.h"
#include "WholeFile.h"

namespace NotebookExport {

namespace {

const QString kRule(60, u'-');
const QString kPathSeparator = QStringLiteral(" >> ");

// Calls visit(path, element) for every tree item, in the order the tree shows them: the document
// element first, then depth first, the children of each item sorted as the tree sorts siblings. Reads the
// document directly, so no tree item is made; holds only the children of the folders on the way down.
template <typename Visit> void forEachItem(pugi::xml_node root, Visit&& visit) {
    if (!root) {
        return;
    }
    struct Child {
        pugi::xml_node element;
        int kind;
        QString caption;
        QString lower;
    };
    struct Level {
        std::vector<Child> children;
        std::size_t next = 0;
        qsizetype pathLength = 0;
    };
    QString path = NotebookDocument::AttributeText(root, "Name", QString());
    std::vector<Level> stack;
    const auto open = [&](pugi::xml_node element) {
        Level level;
        level.pathLength = path.size();
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            const int kind = child.type() == pugi::node_element ? NotebookDocument::KindIndex(child) : -1;
            if (kind == 1 || kind == 2) {
                QString caption = NotebookDocument::AttributeText(child, "Name", QString());
                QString lower = caption.toLower();
                level.children.push_back({child, kind, std::move(caption), std::move(lower)});
            }
        }
        if (level.children.empty()) {
            return;
        }
        std::stable_sort(level.children.begin(), level.children.end(), [](const Child& a, const Child& b) {
            return NotebookTreeModel::SortsBefore(a.kind, a.lower, b.kind, b.lower);
        });
        stack.push_back(std::move(level));
    };
    visit(path, root);
    open(root);
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.children.size()) {
            stack.pop_back();
            continue;
        }
        const Child& child = level.children[level.next++];
        const pugi::xml_node element = child.element;
        path.truncate(level.pathLength);
        path += kPathSeparator;
        path += child.caption;
        visit(path, element);
        open(element); // may move `level`
    }
}

// Writes `text` from `begin` to `end` as UTF-16 LE at `out`, every line break (LF, CR LF, lone CR) as CR
// LF; returns the end of what was written. `out` must have room for 4 bytes per unit.
char* encodeInto(const char16_t* begin, const char16_t* end, char* out) {
    const char16_t* p = begin;
    while (p != end) {
        // The text between line breaks in one copy.
        const char16_t* const run = p;
        while (p != end && *p != u'\n' && *p != u'\r') {
            ++p;
        }
        qToLittleEndian<quint16>(run, p - run, out);
        out += 2 * (p - run);
        if (p == end) {
            break;
        }
        static constexpr char crlf[] = {'\r', 0, '\n', 0};
        std::memcpy(out, crlf, 4);
        out += 4;
        if (*p == u'\r' && p + 1 != end && p[1] == u'\n') {
            ++p;
        }
        ++p;
    }
    return out;
}

// Bytes encodeInto writes for the text, without a final CR LF of its own.
qsizetype encodedSize(const char16_t* begin, const char16_t* end) {
    qsizetype units = 0;
    for (const char16_t* p = begin; p != end; ++p) {
        if (*p == u'\r' || *p == u'\n') {
            units += 2;
            if (*p == u'\r' && p + 1 != end && p[1] == u'\n') {
                ++p;
            }
        } else {
            ++units;
        }
    }
    return 2 * units;
}

const char16_t* unitsOf(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

void AppendItemText(QString& lines, const QString& path, const QString& text) {
    lines += kRule;
    lines += u'\n';
    lines += path;
    lines += u'\n';
    lines += kRule;
    lines += u'\n';
    lines += text;
    lines += u'\n';
}

QString ItemText(pugi::xml_node element) {
    QString path = NotebookDocument::AttributeText(element, "Name", QString());
    // Up to the document element, whose caption is the path's first one.
    for (pugi::xml_node at = element.parent(); at && at.type() == pugi::node_element; at = at.parent()) {
        path = NotebookDocument::AttributeText(at, "Name", QString()) + kPathSeparator + path;
    }
    QString lines;
    AppendItemText(lines, path, NotebookDocument::ElementText(element));
    return lines;
}

QString ExportText(const NotebookDocument& doc) {
    QString lines;
    forEachItem(doc.RootElement(), [&lines](const QString& path, pugi::xml_node element) {
        AppendItemText(lines, path, NotebookDocument::ElementText(element));
    });
    return lines;
}

QByteArray EncodeUtf16Crlf(const QString& text) {
    const char16_t* const begin = unitsOf(text);
    const char16_t* const end = begin + text.size();
    const bool openLastLine = begin != end && end[-1] != u'\n' && end[-1] != u'\r';
    QByteArray bytes(2 + encodedSize(begin, end) + (openLastLine ? 4 : 0), Qt::Uninitialized);
    char* out = bytes.data();
    *out++ = '\xFF';
    *out++ = '\xFE';
    out = encodeInto(begin, end, out);
    if (openLastLine) {
        static const char16_t crlf[] = {u'\r', u'\n'};
        encodeInto(crlf, crlf + 1, out);
    }
    return bytes;
}

bool WriteExportFile(const QString& fileName, const QString& text, QString* reason) {
    return WholeFile::WriteAtomically(fileName, EncodeUtf16Crlf(text), reason, true);
}

bool WriteExportFile(const QString& fileName, const NotebookDocument& doc, QString* reason) {
    // Block by block through one small buffer: the file can be far larger than what is held in memory.
    constexpr qsizetype kChunk = 256 * 1024;
    return WholeFile::WriteAtomically(
        fileName,
        [&doc](const WholeFile::PieceWriter& write) {
            QByteArray chunk(kChunk, Qt::Uninitialized);
            chunk[0] = '\xFF';
            chunk[1] = '\xFE';
            qsizetype used = 2;
            QString block;
            bool ok = true;
            forEachItem(doc.RootElement(), [&](const QString& path, pugi::xml_node element) {
                if (!ok) {
                    return;
                }
                block.truncate(0);
                AppendItemText(block, path, NotebookDocument::ElementText(element));
                const char16_t* begin = unitsOf(block);
                const char16_t* end = begin + block.size();
                // A block ends with its own line break, so it encodes alone exactly as within the whole.
                const qsizetype room = 4 * block.size();
                if (used + room > kChunk) {
                    ok = write(chunk.constData(), used);
                    used = 0;
                }
                if (ok && room > kChunk) {
                    QByteArray big(encodedSize(begin, end), Qt::Uninitialized);
                    encodeInto(begin, end, big.data());
                    ok = write(big.constData(), big.size());
                } else if (ok) {
                    used = encodeInto(begin, end, chunk.data() + used) - chunk.constData();
                }
            });
            return ok && (used == 0 || write(chunk.constData(), used));
        },
        reason, true);
}

} // namespace NotebookExport
