/*
 * Holds a notebook as a pugixml tree and moves it to and from bytes. Loading finds the encoding
 * from a byte order mark or from the zero bytes around the first "<", and converts UTF-16 and
 * UTF-32 to UTF-8. It checks well-formedness and the XML declaration, then parses into a fresh
 * document. Only on success does that document replace m_doc, along with m_source, m_utf8Bom and
 * m_readEncoding. Static helpers read and write element text and attributes, stripping forbidden
 * characters on the way in, and map element names to kind indexes.
 */
#include "core/notebook/NotebookDocument.h"

#include "core/xml/XmlCheck.h"
#include "core/xml/XmlEncoding.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// Declarations, comments, processing instructions and the doctype stay in the tree as nodes, so
// SaveToBytes writes them out again.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                   pugi::parse_pi | pugi::parse_doctype;

bool isText(pugi::xml_node n) {
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// pugixml's own reasons, for what the well-formedness check lets through (running out of memory).
QString parserReason(const pugi::xml_parse_result& result) {
    QString reason;
    switch (result.status) {
    case pugi::status_out_of_memory:
        reason = QStringLiteral("Za mało pamięci, by wczytać dokument");
        break;
    case pugi::status_end_element_mismatch:
        reason = QStringLiteral("Znacznik końcowy nie pasuje do znacznika początkowego");
        break;
    case pugi::status_unrecognized_tag:
    case pugi::status_bad_start_element:
    case pugi::status_bad_end_element:
        reason = QStringLiteral("Niepoprawny znacznik");
        break;
    case pugi::status_bad_attribute:
        reason = QStringLiteral("Niepoprawny atrybut");
        break;
    case pugi::status_no_document_element:
        reason = QStringLiteral("Brak elementu głównego dokumentu");
        break;
    default:
        reason = QStringLiteral("Niepoprawny dokument XML");
        break;
    }
    // The offset counts bytes in the UTF-8 buffer given to the parser, which for a UTF-16 or
    // UTF-32 file is the converted text.
    return QStringLiteral("%1 (bajt %2)").arg(reason).arg(static_cast<qlonglong>(result.offset));
}

struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
};

} // namespace

NotebookDocument::NotebookDocument() = default;

// Replaces whatever was open with a UTF-16 declaration and one named Root, and drops m_source
// since the new tree needs none of it.
void NotebookDocument::NewNotebook() {
    m_doc.reset();
    m_source = QByteArray();
    pugi::xml_node decl = m_doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("utf-16");
    pugi::xml_node root = m_doc.append_child("Root");
    root.append_attribute("Name").set_value("Moje wpisy");
    m_active = true;
    m_utf8Bom = false;
    m_readEncoding = pugi::encoding_utf16_le;
}

namespace {

// A declaration is accepted only as the document's first node, carrying only version, encoding and
// standalone, with an encoding that passes XmlEncoding::IsWellFormedName.
bool wellFormedDeclaration(pugi::xml_node declaration, bool first) {
    if (!first) {
        return false;
    }
    for (pugi::xml_attribute a = declaration.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        if (name == "encoding") {
            if (!XmlEncoding::IsWellFormedName(QByteArray(a.value()))) {
                return false;
            }
        } else if (name != "version" && name != "standalone") {
            return false;
        }
    }
    return true;
}

// Rebuilds the declaration from its parsed attributes for the error message.
QByteArray declarationText(pugi::xml_node declaration) {
    QByteArray text("<?xml");
    for (pugi::xml_attribute a = declaration.first_attribute(); a; a = a.next_attribute()) {
        text += ' ' + QByteArray(a.name()) + "=\"" + QByteArray(a.value()) + '"';
    }
    return text + "?>";
}

} // namespace

bool NotebookDocument::LoadFromBuffer(const void* data, std::size_t size, QString* error,
                                      pugi::xml_encoding encoding) {
    // Without a QByteArray to take over, the caller's buffer is never kept: it is parsed from a
    // copy or converted.
    return load(static_cast<const char*>(data), size, nullptr, error, encoding);
}

bool NotebookDocument::LoadFromBytes(QByteArray&& bytes, QString* error, pugi::xml_encoding encoding) {
    // The caller's array is emptied at once, so the text lives only in taken, which load may hand
    // on to m_source or release.
    QByteArray taken = std::move(bytes);
    bytes = QByteArray();
    return load(taken.constData(), std::size_t(taken.size()), &taken, error, encoding);
}

// With `bytes` (holding `data`) the text is taken over: parsed in place when it is UTF-8, released once
// converted otherwise, so the file's text is never held twice.
bool NotebookDocument::load(const char* data, std::size_t size, QByteArray* bytes, QString* error,
                            pugi::xml_encoding encoding) {
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    const auto has = [&](std::initializer_list<unsigned char> prefix) {
        return size >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b);
    };
    // The UTF-32 patterns are tried first because FF FE 00 00 also begins with the UTF-16 LE mark.
    // "<\0?\0" has a zero second byte and no four-byte match, so it is read as UTF-16 LE; plain
    // "<?xml" falls to UTF-8.
    if (encoding == pugi::encoding_auto) {
        // A byte order mark, else the zero bytes around the first "<".
        if (has({0, 0, 0xFE, 0xFF}) || has({0, 0, 0, '<'})) {
            encoding = pugi::encoding_utf32_be;
        } else if (has({0xFF, 0xFE, 0, 0}) || has({'<', 0, 0, 0})) {
            encoding = pugi::encoding_utf32_le;
        } else if (has({0xFE, 0xFF}) || (size >= 2 && b[0] == 0)) {
            encoding = pugi::encoding_utf16_be;
        } else if (has({0xFF, 0xFE}) || (size >= 2 && b[1] == 0)) {
            encoding = pugi::encoding_utf16_le;
        } else {
            encoding = pugi::encoding_utf8;
        }
    }
    const auto refuse = [&](const QString& reason) {
        if (error) {
            *error = reason;
        }
        return false;
    };

    // Taken from the raw bytes before any conversion; it reaches m_utf8Bom only if the load
    // succeeds.
    const bool utf8Bom = has({0xEF, 0xBB, 0xBF});

    // Every text reaches pugixml as UTF-8 that has passed the well-formedness check.
    pugi::xml_document fresh;
    pugi::xml_parse_result result;
    const char* utf8 = data;
    std::size_t utf8Size = size;
    QByteArray converted;
    // Memory from pugixml's allocator is freed by the matching deallocator on any early return;
    // release() hands it to load_buffer_inplace_own, which takes it over.
    std::unique_ptr<char, void (*)(void*)> owned(nullptr, pugi::get_memory_deallocation_function());
    switch (encoding) {
    case pugi::encoding_utf8:
        break;
    case pugi::encoding_utf16_le:
    case pugi::encoding_utf16_be: {
        const bool bigEndian = encoding == pugi::encoding_utf16_be;
        const std::size_t skip = has(bigEndian ? std::initializer_list<unsigned char>{0xFE, 0xFF}
                                               : std::initializer_list<unsigned char>{0xFF, 0xFE})
                                     ? 2
                                     : 0;
        // The parser takes this buffer over, so the text is converted once and never copied again.
        const std::size_t room = XmlEncoding::Utf8SizeOfUtf16(utf8 + skip, size - skip, bigEndian);
        owned.reset(static_cast<char*>(pugi::get_memory_allocation_function()(room + 1)));
        if (!owned) {
            return refuse(QStringLiteral("Za mało pamięci, by wczytać dokument."));
        }
        std::size_t bad = 0;
        const bool convertedWell =
            XmlEncoding::Utf16ToUtf8(utf8 + skip, size - skip, bigEndian, owned.get(), utf8Size, bad);
        if (bytes && convertedWell) {
            *bytes = QByteArray(); // the UTF-16 text is no longer needed
        }
        // When bad is the last byte after the mark, the message says the text ends mid-character;
        // any other position is reported as an unpaired surrogate, described against the UTF-8
        // written so far.
        if (!convertedWell) {
            const XmlCheck::Fault fault{
                utf8Size, bad == size - skip - 1 ? QStringLiteral("Tekst UTF-16 kończy się w połowie znaku")
                                                 : QStringLiteral("Niesparowana połówka pary zastępczej "
                                                                  "(surogat) w tekście UTF-16")};
            return refuse(XmlCheck::Describe(owned.get(), utf8Size, fault));
        }
        utf8 = owned.get();
        break;
    }
    case pugi::encoding_utf32_le:
    case pugi::encoding_utf32_be: {
        // A text with a mark is named plain UTF-32, leaving the byte order to the mark; an
        // unmarked one gets the order detected above.
        const bool marked = has({0, 0, 0xFE, 0xFF}) || has({0xFF, 0xFE, 0, 0});
        const QByteArray name = marked                                ? QByteArrayLiteral("UTF-32")
                                : encoding == pugi::encoding_utf32_be ? QByteArrayLiteral("UTF-32BE")
                                                                      : QByteArrayLiteral("UTF-32LE");
        QString reason;
        if (!XmlEncoding::ToUtf8(utf8, size, name, converted, &reason)) {
            return refuse(reason);
        }
        utf8Size = std::size_t(converted.size());
        // With bytes, the converted text replaces the caller's array so the in-place parse below
        // keeps names and values there.
        if (bytes) {
            *bytes = std::move(converted); // parsed in place below
            utf8 = bytes->constData();
        } else {
            utf8 = converted.constData();
        }
        break;
    }
    default:
        return refuse(QStringLiteral("Nieobsługiwane kodowanie znaków."));
    }

    XmlCheck::Fault fault;
    // The check runs before pugixml sees the text, so a refusal names XmlCheck's fault and
    // position.
    if (!XmlCheck::WellFormed(utf8, utf8Size, &fault)) {
        return refuse(XmlCheck::Describe(utf8, utf8Size, fault));
    }
    // Read before release() empties owned: a document owning its buffer leaves m_source empty.
    const bool parsedOwned = bool(owned);
    if (owned) {
        result = fresh.load_buffer_inplace_own(owned.release(), utf8Size, kParseOptions, pugi::encoding_utf8);
    } else if (bytes) {
        // Names and values stay in these bytes, which the document keeps from now on.
        result = fresh.load_buffer_inplace(bytes->data(), utf8Size, kParseOptions, pugi::encoding_utf8);
    } else {
        result = fresh.load_buffer(utf8, utf8Size, kParseOptions, pugi::encoding_utf8);
    }
    // A parse can succeed with no element at all, which gets its own message; parse failures go
    // through parserReason.
    if (!result || !fresh.document_element()) {
        return refuse(result ? QStringLiteral("Brak elementu głównego dokumentu.") : parserReason(result));
    }
    // A declaration that is not the first node, names an attribute a declaration does not have, or
    // declares an encoding name no writer can declare again (a control character in it, say) would be
    // saved into a file that reads differently or never opens: refuse it now, while the open document
    // is still intact.
    for (pugi::xml_node n = fresh.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_declaration && !wellFormedDeclaration(n, n == fresh.first_child())) {
            if (error) {
                *error = QStringLiteral("Nieprawidłowa deklaracja XML: %1")
                             .arg(QString::fromUtf8(declarationText(n).toPercentEncoding(" <>?=\"'/")));
            }
            return false;
        }
    }
    // Parsing into a fresh document keeps the previous one intact until the new one is known to be good.
    m_doc = std::move(fresh);
    // The bytes are kept only after an in-place parse into them, since the tree's strings point
    // there.
    m_source = parsedOwned || !bytes ? QByteArray() : std::move(*bytes);
    m_active = true;
    m_utf8Bom = utf8Bom;
    m_readEncoding = encoding;
    return true;
}

// Written raw, without indentation; only the three UTF-16 choices get a byte order mark from this
// call.
QByteArray NotebookDocument::SaveToBytes(pugi::xml_encoding encoding) const {
    ByteWriter writer;
    unsigned flags = pugi::format_raw;
    if (encoding == pugi::encoding_utf16_le || encoding == pugi::encoding_utf16_be ||
        encoding == pugi::encoding_utf16) {
        flags |= pugi::format_write_bom;
    }
    m_doc.save(writer, "", flags, encoding);
    return std::move(writer.bytes);
}

// Checks names, values, attribute names and attribute values; check keeps only the first hit, and
// the walk stops once found is set.
bool NotebookDocument::HoldsForbidden(QString* reason) const {
    std::size_t at = 0;
    const char* found = nullptr;
    pugi::xml_node where;
    const auto check = [&](const char* text, pugi::xml_node node) {
        if (!found && XmlCheck::Utf8HasForbidden(text, std::strlen(text), &at)) {
            found = text;
            where = node;
        }
    };
    for (pugi::xml_node node = m_doc.first_child(); node && !found;) {
        check(node.name(), node);
        check(node.value(), node);
        for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute()) {
            check(attr.name(), node);
            check(attr.value(), node);
        }
        // Depth first, in document order.
        pugi::xml_node next = node.first_child();
        for (pugi::xml_node up = node; !next && up; up = up.parent()) {
            next = up.next_sibling();
        }
        node = next;
    }
    if (!found) {
        return false;
    }
    if (reason) {
        const auto* b = reinterpret_cast<const unsigned char*>(found + at);
        // A byte below 0x20 is the control character itself; otherwise the hit is read as U+FFFE
        // or U+FFFF, whose UTF-8 forms EF BF BE and EF BF BF differ only in the third byte's low
        // bit.
        const char32_t c = b[0] < 0x20 ? b[0] : char32_t(0xFFFE + (b[2] & 1));
        // A non-element node is reported through its parent element; the element's Name is left
        // out of the message when empty.
        pugi::xml_node element = where.type() == pugi::node_element ? where : where.parent();
        const QString caption = AttributeText(element, "Name");
        *reason =
            QStringLiteral("Notatnik zawiera znak U+%1, którego nie może być w pliku XML (element <%2>%3).")
                .arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'),
                     QString::fromUtf8(element.name()),
                     caption.isEmpty() ? QString() : QStringLiteral(" „%1”").arg(caption));
    }
    return true;
}

// Keeps the last text or CDATA child, so for "a<b/>c" the result is "c"; no text child gives an
// empty string.
QString NotebookDocument::ElementText(pugi::xml_node element) {
    QString result;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (isText(child)) {
            result = QString::fromUtf8(child.value());
        }
    }
    return result;
}

void NotebookDocument::SetElementText(pugi::xml_node element, const QString& text) {
    if (!element) {
        return;
    }
    const QByteArray utf8 = XmlCheck::WithoutForbidden(text).toUtf8();
    pugi::xml_node first = element.first_child();
    // No child, or a single text child, is handled by creating that text node if needed and
    // setting it.
    if (!first || (isText(first) && !first.next_sibling())) {
        if (!first) {
            first = element.append_child(pugi::node_pcdata);
        }
        first.set_value(utf8.constData());
        return;
    }
    bool anyText = false;
    // With mixed content every text and CDATA child gets the whole new text; when none exists, a
    // text node is put before the other children.
    for (pugi::xml_node child = first; child; child = child.next_sibling()) {
        if (isText(child)) {
            child.set_value(utf8.constData());
            anyText = true;
        }
    }
    if (!anyText) {
        element.prepend_child(pugi::node_pcdata).set_value(utf8.constData());
    }
}

// A null element or a missing attribute gives def; an attribute that is present but empty gives an
// empty string.
QString NotebookDocument::AttributeText(pugi::xml_node element, const char* name, const QString& def) {
    if (!element) {
        return def;
    }
    const pugi::xml_attribute attr = element.attribute(name);
    return attr ? QString::fromUtf8(attr.value()) : def;
}

void NotebookDocument::SetAttributeText(pugi::xml_node element, const char* name, const QString& value) {
    if (!element) {
        return;
    }
    pugi::xml_attribute attr = element.attribute(name);
    if (!attr) {
        attr = element.append_attribute(name);
    }
    // A missing attribute is appended last, and the value is stored without what WithoutForbidden
    // removes.
    attr.set_value(XmlCheck::WithoutForbidden(value).toUtf8().constData());
}

// Exact, case-sensitive mapping: Root 0, Dir 1, Key 2, anything else -1.
int NotebookDocument::KindIndex(const char* elementName) {
    if (std::strcmp(elementName, "Root") == 0) {
        return 0;
    }
    if (std::strcmp(elementName, "Dir") == 0) {
        return 1;
    }
    if (std::strcmp(elementName, "Key") == 0) {
        return 2;
    }
    return -1;
}

// Exact comparison against the given list; with duplicates the first position wins, and an absent
// name gives -1.
int NotebookDocument::KindIndex(const QStringList& kindNames, const char* elementName) {
    const QLatin1StringView name(elementName);
    for (qsizetype i = 0; i < kindNames.size(); ++i) {
        if (kindNames.at(i) == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Built once, in the same order as the fixed KindIndex mapping, so both give the same index for
// these names.
const QStringList& NotebookDocument::StandardKindNames() {
    static const QStringList names{QStringLiteral("Root"), QStringLiteral("Dir"), QStringLiteral("Key")};
    return names;
}
