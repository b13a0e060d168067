#include "core/format/PlainFormWriting.h"

#include <QCryptographicHash>

#include "core/files/WholeFile.h"
#include "core/notebook/NotebookDocument.h"
#include "core/xml/XmlEncoding.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
};

QByteArray declaredEncoding(const pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_declaration) {
            return QByteArray(n.attribute("encoding").value());
        }
    }
    return {};
}

// Calls `visit` for every node below `root`, in document order.
template <typename Visit> void forEachNode(pugi::xml_node root, Visit visit) {
    pugi::xml_node node = root.first_child();
    while (node) {
        pugi::xml_node next = node.first_child();
        for (pugi::xml_node up = node; !next && up != root; up = up.parent()) {
            next = up.next_sibling();
        }
        visit(node);
        node = next;
    }
}

// A CDATA section cannot hold a character reference: one whose text the encoding cannot hold is written
// as ordinary text instead, which reads back as the same text.
bool cdataNeedsText(pugi::xml_node node, const QByteArray& encoding) {
    return node.type() == pugi::node_cdata &&
           !XmlEncoding::CanEncode(node.value(), std::strlen(node.value()), encoding);
}

// Serialises in an encoding other than UTF-8/UTF-16: UTF-8 first, then iconv.
bool saveConverted(const pugi::xml_document& doc, const QByteArray& encoding, QByteArray& out,
                   QString* error) {
    bool cdataToText = false;
    forEachNode(doc, [&](pugi::xml_node n) { cdataToText = cdataToText || cdataNeedsText(n, encoding); });
    ByteWriter writer;
    if (cdataToText) {
        pugi::xml_document copy;
        copy.reset(doc);
        std::vector<pugi::xml_node> sections;
        forEachNode(copy, [&](pugi::xml_node n) {
            if (cdataNeedsText(n, encoding)) {
                sections.push_back(n);
            }
        });
        for (pugi::xml_node section : sections) {
            section.parent().insert_child_before(pugi::node_pcdata, section).set_value(section.value());
            section.parent().remove_child(section);
        }
        copy.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    } else {
        doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    }
    return XmlEncoding::FromUtf8Xml(writer.bytes.constData(), std::size_t(writer.bytes.size()), encoding, out,
                                    error);
}

// Passes serialised output on to a file in pieces of up to kBuffer bytes, and looks in it for what a
// character XML cannot hold leaves in pugixml's output: the character itself (in names, comments, CDATA)
// or pugixml's reference to it, "&#" and two digits, in text and attribute values. A comment may spell such
// a reference out, so a find is only a suspicion, which the document itself then settles.
class StreamingWriter : public pugi::xml_writer {
public:
    StreamingWriter(const WholeFile::PieceWriter& write, XmlEncoding::Family family)
        : m_write(write), m_family(family), m_unit(family == XmlEncoding::Family::Utf8 ? 1 : 2),
          m_buffer(kBuffer) {}

    void write(const void* data, size_t size) override {
        const char* p = static_cast<const char*>(data);
        while (m_ok && size > 0) {
            const std::size_t n = std::min(size, kBuffer - m_used);
            std::memcpy(m_buffer.data() + m_used, p, n);
            m_used += n;
            p += n;
            size -= n;
            if (m_used == kBuffer) {
                pass(false);
            }
        }
    }

    // Passes on the rest; false when a write failed or the output is suspect.
    bool finish() {
        pass(true);
        return m_ok;
    }
    bool suspect() const { return m_suspect; }

private:
    static constexpr std::size_t kBuffer = 1 << 20;
    // Units kept back at the end of a piece, so a reference split between pieces is seen whole.
    static constexpr std::size_t kLookahead = 4;

    unsigned unitAt(std::size_t i) const {
        const auto* b = reinterpret_cast<const unsigned char*>(m_buffer.data());
        switch (m_family) {
        case XmlEncoding::Family::Utf16Le:
            return b[2 * i] | (unsigned(b[2 * i + 1]) << 8);
        case XmlEncoding::Family::Utf16Be:
            return (unsigned(b[2 * i]) << 8) | b[2 * i + 1];
        default:
            return b[i];
        }
    }

    static bool forbiddenControl(unsigned c) { return c < 0x20 && c != 0x9 && c != 0xA && c != 0xD; }

    // Whether a suspect starts at one of the first `starts` units, looking at no more than `units`.
    bool suspectIn(std::size_t starts, std::size_t units) const {
        const auto digit = [&](std::size_t i) { return unitAt(i) - '0'; };
        for (std::size_t i = 0; i < starts; ++i) {
            const unsigned c = unitAt(i);
            if (c >= 0x20 && c != '&' && c < 0xEF) {
                continue;
            }
            if (forbiddenControl(c)) {
                return true;
            }
            if (c == '&' && i + 4 < units && unitAt(i + 1) == '#' && digit(i + 2) < 10 && digit(i + 3) < 10 &&
                unitAt(i + 4) == ';' && forbiddenControl(digit(i + 2) * 10 + digit(i + 3))) {
                return true;
            }
            if (m_unit == 2 ? c >= 0xFFFE
                            : c == 0xEF && i + 2 < units && unitAt(i + 1) == 0xBF && unitAt(i + 2) >= 0xBE) {
                return true;
            }
        }
        return false;
    }

    void pass(bool last) {
        if (!m_ok) {
            return;
        }
        const std::size_t units = m_used / m_unit;
        const std::size_t starts = last ? units : units - kLookahead;
        if (suspectIn(starts, units)) {
            m_suspect = true;
            m_ok = false;
            return;
        }
        const std::size_t bytes = last ? m_used : starts * m_unit;
        if (bytes > 0 && !m_write(m_buffer.data(), qint64(bytes))) {
            m_ok = false;
            return;
        }
        std::memmove(m_buffer.data(), m_buffer.data() + bytes, m_used - bytes);
        m_used -= bytes;
    }

    const WholeFile::PieceWriter& m_write;
    XmlEncoding::Family m_family;
    std::size_t m_unit;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
    bool m_ok = true;
    bool m_suspect = false;
};

} // namespace

namespace NotebookFormat {

bool SavePlainBytes(const NotebookDocument& doc, QByteArray& out, QString* error) {
    if (doc.HoldsForbidden(error)) {
        return false;
    }
    const QByteArray encoding = declaredEncoding(doc.Doc());
    const XmlEncoding::Family family = XmlEncoding::FamilyOf(encoding);
    if (!XmlEncoding::Accepts(encoding, XmlEncoding::Writable, error)) {
        return false;
    }
    ByteWriter writer;
    switch (family) {
    case XmlEncoding::Family::Utf16Le:
        doc.Doc().save(writer, "", pugi::format_raw | pugi::format_write_bom, pugi::encoding_utf16_le);
        break;
    case XmlEncoding::Family::Utf16Be:
        doc.Doc().save(writer, "", pugi::format_raw | pugi::format_write_bom, pugi::encoding_utf16_be);
        break;
    case XmlEncoding::Family::Utf8:
        doc.Doc().save(writer, "", pugi::format_raw | (doc.Utf8Bom() ? pugi::format_write_bom : 0u),
                       pugi::encoding_utf8);
        break;
    case XmlEncoding::Family::Other:
        return saveConverted(doc.Doc(), encoding, out, error);
    }
    out = std::move(writer.bytes);
    return true;
}

bool WritePlainFile(const NotebookDocument& doc, const QString& fileName, QString* error, bool ownerOnlyIfNew,
                    QByteArray* sha256) {
    const auto buffered = [&] {
        QByteArray bytes;
        if (!SavePlainBytes(doc, bytes, error) ||
            !WholeFile::WriteAtomically(fileName, bytes, error, ownerOnlyIfNew)) {
            return false;
        }
        if (sha256) {
            *sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        }
        return true;
    };
    const XmlEncoding::Family family = XmlEncoding::FamilyOf(declaredEncoding(doc.Doc()));
    unsigned flags = pugi::format_raw;
    pugi::xml_encoding target = pugi::encoding_utf8;
    switch (family) {
    case XmlEncoding::Family::Utf16Le:
        flags |= pugi::format_write_bom;
        target = pugi::encoding_utf16_le;
        break;
    case XmlEncoding::Family::Utf16Be:
        flags |= pugi::format_write_bom;
        target = pugi::encoding_utf16_be;
        break;
    case XmlEncoding::Family::Utf8:
        flags |= doc.Utf8Bom() ? pugi::format_write_bom : 0u;
        break;
    case XmlEncoding::Family::Other:
        return buffered(); // iconv converts the whole text
    }
    bool suspect = false;
    QString reason;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const bool written = WholeFile::WriteAtomically(
        fileName,
        [&](const WholeFile::PieceWriter& writePiece) {
            const WholeFile::PieceWriter write = [&](const char* data, qint64 size) {
                if (sha256) {
                    hash.addData(QByteArrayView(data, size));
                }
                return writePiece(data, size);
            };
            StreamingWriter writer(write, family);
            doc.Doc().save(writer, "", flags, target);
            const bool ok = writer.finish();
            suspect = writer.suspect();
            return ok;
        },
        &reason, ownerOnlyIfNew);
    if (suspect) {
        // Something looked like a character no XML file may hold: the save that checks the whole document
        // gives the reason, or writes the file when it only looked so.
        return buffered();
    }
    if (!written && error) {
        *error = reason;
    }
    if (written && sha256) {
        *sha256 = hash.result();
    }
    return written;
}

} // namespace NotebookFormat
