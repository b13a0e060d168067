#include "core/export/NotebookExport.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/WholeFile.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookTreeModel.h"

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

// ---- the export file straight from the document's UTF-8 ------------------------------------------

// Appends the UTF-16 units of the UTF-8 text as QString::fromUtf8 reads it. Plain UTF-8 is decoded
// here; what fromUtf8 reads its own way (a byte order mark at the start, bytes that are no UTF-8) is
// left to it.
void appendUtf8(std::u16string& out, const char* text, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* const end = p + size;
    const std::size_t start = out.size();
    const auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    bool plain = !(size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF);
    out.resize(start + size); // never more units than bytes
    char16_t* o = out.data() + start;
    while (plain && p != end) {
        const unsigned c = *p;
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++p;
        } else if (c >= 0xC2 && c < 0xE0 && end - p >= 2 && continuation(p[1])) {
            *o++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c < 0xF0 && end - p >= 3 && continuation(p[1]) && continuation(p[2])) {
            const char32_t u = ((c & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            plain = u >= 0x800 && (u < 0xD800 || u > 0xDFFF);
            *o++ = char16_t(u);
            p += 3;
        } else if (c >= 0xF0 && c < 0xF5 && end - p >= 4 && continuation(p[1]) && continuation(p[2]) &&
                   continuation(p[3])) {
            const char32_t u =
                ((c & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
            plain = u >= 0x10000 && u <= 0x10FFFF;
            *o++ = char16_t(0xD7C0 + (u >> 10));
            *o++ = char16_t(0xDC00 | (u & 0x3FF));
            p += 4;
        } else {
            plain = false;
        }
    }
    if (plain) {
        out.resize(std::size_t(o - out.data()));
        return;
    }
    const QString decoded = QString::fromUtf8(text, qsizetype(size));
    out.resize(start);
    out.append(unitsOf(decoded), std::size_t(decoded.size()));
}

// The export file's bytes, made block by block through one buffer that goes to `write` whenever it is
// full. Each of a block's four lines ends with CR LF; what the lines hold is written as it stands, so a
// note keeps its own line breaks (LF, CR LF or a lone CR).
class Utf16Blocks {
public:
    static constexpr std::size_t kChunk = 256 * 1024;

    explicit Utf16Blocks(const WholeFile::PieceWriter& write) : m_write(write), m_buffer(kChunk) {
        m_buffer[0] = '\xFF';
        m_buffer[1] = '\xFE';
        m_used = 2;
    }

    // Units of text as they stand, line breaks within them included.
    void units(const char16_t* p, std::size_t n) {
        while (n > 0 && m_ok) {
            const std::size_t room = (kChunk - m_used) / 2;
            if (room == 0) {
                flush();
                continue;
            }
            const std::size_t k = std::min(n, room);
            qToLittleEndian<quint16>(p, qsizetype(k), m_buffer.data() + m_used);
            m_used += 2 * k;
            p += k;
            n -= k;
        }
    }
    void units(const std::u16string& text) { units(text.data(), text.size()); }

    // The end of one of a block's four lines.
    void lineEnd() {
        if (kChunk - m_used < sizeof kCrLf) {
            flush();
        }
        std::memcpy(m_buffer.data() + m_used, kCrLf, sizeof kCrLf);
        m_used += sizeof kCrLf;
    }

    // The 60 hyphens and their line break, encoded once.
    void rule() {
        if (kChunk - m_used < sizeof kRuleLine) {
            flush();
        }
        std::memcpy(m_buffer.data() + m_used, kRuleLine.data(), sizeof kRuleLine);
        m_used += sizeof kRuleLine;
    }

    bool finish() {
        flush();
        return m_ok;
    }

private:
    static constexpr char kCrLf[] = {'\r', 0, '\n', 0};
    static constexpr std::array<char, 124> kRuleLine = [] {
        std::array<char, 124> line{};
        for (std::size_t i = 0; i < 60; ++i) {
            line[2 * i] = '-';
        }
        line[120] = '\r';
        line[122] = '\n';
        return line;
    }();

    void flush() {
        if (m_ok && m_used > 0) {
            m_ok = m_write(m_buffer.data(), qint64(m_used));
        }
        m_used = 0;
    }

    const WholeFile::PieceWriter& m_write;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
    bool m_ok = true;
};

// 1 for a folder ("Dir"), 2 for a record ("Key"), -1 for any other element name.
int itemKind(const char* name) {
    if (name[0] == 'D' && name[1] == 'i' && name[2] == 'r' && name[3] == 0) {
        return 1;
    }
    return name[0] == 'K' && name[1] == 'e' && name[2] == 'y' && name[3] == 0 ? 2 : -1;
}

// Writes the blocks of every item in tree order (as forEachItem visits them) straight from the
// document's UTF-8: captions and texts are decoded once into reused buffers, no QString is made for
// plain captions, and siblings are sorted on their lower-case captions as the tree sorts them.
bool writeItems(pugi::xml_node root, const WholeFile::PieceWriter& write) {
    Utf16Blocks out(write);
    if (!root) {
        return out.finish();
    }
    struct Child {
        pugi::xml_node element;
        int kind;
        std::size_t caption, captionLength; // in Level::captions
        std::size_t lower, lowerLength;     // in Level::lowers
    };
    struct Level {
        std::vector<Child> children;
        std::u16string captions;
        std::u16string lowers;
        std::size_t next = 0;
        std::size_t pathLength = 0;
    };
    std::vector<Level> levels; // reused from one folder to the next, so their buffers are too
    std::size_t depth = 0;
    std::u16string path;
    std::u16string text;
    // The item's block, then its children gathered and sorted as a new level, in one pass over them.
    const auto visit = [&](pugi::xml_node element) {
        if (levels.size() == depth) {
            levels.emplace_back();
        }
        Level& level = levels[depth];
        level.children.clear();
        level.captions.clear();
        level.lowers.clear();
        level.next = 0;
        level.pathLength = path.size();
        const char* value = nullptr;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            const pugi::xml_node_type type = child.type();
            if (type == pugi::node_pcdata || type == pugi::node_cdata) {
                value = child.value();
                continue;
            }
            const int kind = type == pugi::node_element ? itemKind(child.name()) : -1;
            if (kind < 0) {
                continue;
            }
            const char* caption = child.attribute("Name").value();
            Child entry{child, kind, level.captions.size(), 0, level.lowers.size(), 0};
            appendUtf8(level.captions, caption, std::strlen(caption));
            entry.captionLength = level.captions.size() - entry.caption;
            const char16_t* units = level.captions.data() + entry.caption;
            if (std::all_of(units, units + entry.captionLength, [](char16_t c) { return c < 0x80; })) {
                for (std::size_t i = 0; i < entry.captionLength; ++i) {
                    const char16_t c = units[i];
                    level.lowers.push_back(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
                }
            } else {
                const QString lower = QStringView(units, qsizetype(entry.captionLength)).toString().toLower();
                level.lowers.append(unitsOf(lower), std::size_t(lower.size()));
            }
            entry.lowerLength = level.lowers.size() - entry.lower;
            level.children.push_back(entry);
        }

        out.rule();
        out.units(path);
        out.lineEnd();
        out.rule();
        if (value) {
            text.clear();
            appendUtf8(text, value, std::strlen(value));
            out.units(text);
        }
        out.lineEnd();

        if (level.children.empty()) {
            return;
        }
        const char16_t* lowers = level.lowers.data();
        std::stable_sort(level.children.begin(), level.children.end(),
                         [lowers](const Child& a, const Child& b) {
                             return NotebookTreeModel::SortsBefore(
                                 a.kind, QStringView(lowers + a.lower, qsizetype(a.lowerLength)), b.kind,
                                 QStringView(lowers + b.lower, qsizetype(b.lowerLength)));
                         });
        ++depth;
    };
    const char* rootCaption = root.attribute("Name").value();
    appendUtf8(path, rootCaption, std::strlen(rootCaption));
    visit(root);
    while (depth > 0) {
        Level& level = levels[depth - 1];
        if (level.next == level.children.size()) {
            --depth;
            continue;
        }
        const Child& child = level.children[level.next++];
        path.resize(level.pathLength);
        path += u" >> ";
        path.append(level.captions, child.caption, child.captionLength);
        visit(child.element); // may add a level, and move `level`
    }
    return out.finish();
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

QByteArray ExportFileBytes(const NotebookDocument& doc) {
    QByteArray bytes;
    writeItems(doc.RootElement(), [&bytes](const char* data, qint64 size) {
        bytes.append(data, qsizetype(size));
        return true;
    });
    return bytes;
}

bool WriteExportFile(const QString& fileName, const NotebookDocument& doc, QString* reason) {
    // Block by block through one small buffer: the file can be far larger than what is held in memory.
    return WholeFile::WriteAtomically(
        fileName,
        [&doc](const WholeFile::PieceWriter& write) { return writeItems(doc.RootElement(), write); }, reason,
        true);
}

} // namespace NotebookExport
