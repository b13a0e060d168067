/*
 * Holds the notebook's XML document and turns it to and from bytes. LoadFromBuffer parses into a
 * separate document and swaps it in only after the root element and any declaration pass;
 * SaveToBytes writes it back unindented in a chosen encoding. Static helpers read and write an
 * element's text and attributes and map element names to kind numbers. NewNotebook and a good load
 * both mark the document active; only a load can set the UTF-8 byte-order flag.
 */
#include "NotebookDocument.h"

#include "XmlEncoding.h"

#include <cstring>
#include <sstream>
#include <string_view>

namespace {

// Declarations, comments, processing instructions and the doctype are kept as nodes, so a saved
// notebook still carries them.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                   pugi::parse_pi | pugi::parse_doctype;

bool isText(pugi::xml_node n) {
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// Gathers everything pugixml writes into one byte array, so a save goes through no file or stream.
struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
};

} // namespace

NotebookDocument::NotebookDocument() = default;

// A new notebook is a UTF-16 declaration and a single "Root" element with its Name attribute, and
// is flagged as having no UTF-8 byte-order mark.
void NotebookDocument::NewNotebook() {
    m_doc.reset();
    pugi::xml_node decl = m_doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("utf-16");
    pugi::xml_node root = m_doc.append_child("Root");
    root.append_attribute("Name").set_value("Moje wpisy");
    m_active = true;
    m_utf8Bom = false;
}

namespace {

// True only for the document's first node whose attributes are all version, standalone, or an
// encoding whose name XmlEncoding accepts; the values of version and standalone are not looked at.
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

// Rebuilds the declaration as text for the error message, with its attributes in document order.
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
    pugi::xml_document fresh;
    const pugi::xml_parse_result result = fresh.load_buffer(data, size, kParseOptions, encoding);
    // Input that parses but holds no element fails here with its own message; a failed parse
    // reports pugixml's description and the byte offset.
    if (!result || !fresh.document_element()) {
        if (error) {
            *error = result ? QStringLiteral("Brak elementu głównego dokumentu.")
                            : QStringLiteral("%1 (pozycja %2)")
                                  .arg(QString::fromUtf8(result.description()))
                                  .arg(static_cast<qlonglong>(result.offset));
        }
        return false;
    }
    // A declaration that is not the first node, names an attribute a declaration does not have, or
    // declares an encoding name no writer can declare again (a control character in it, say) would be
    // saved into a file that reads differently or never opens: refuse it now, while the open document
    // is still intact.
    for (pugi::xml_node n = fresh.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_declaration && !wellFormedDeclaration(n, n == fresh.first_child())) {
            // Percent-encoding everything but the listed characters keeps control characters in
            // the declaration visible in the message.
            if (error) {
                *error = QStringLiteral("Nieprawidłowa deklaracja XML: %1")
                             .arg(QString::fromUtf8(declarationText(n).toPercentEncoding(" <>?=\"'/")));
            }
            return false;
        }
    }
    // Parsing into a fresh document keeps the previous one intact until the new one is known to be good.
    m_doc = std::move(fresh);
    m_active = true;
    // Only a UTF-8 byte-order mark at the very start counts; a buffer shorter than three bytes has
    // none.
    m_utf8Bom = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0;
    return true;
}

QByteArray NotebookDocument::SaveToBytes(pugi::xml_encoding encoding) const {
    ByteWriter writer;
    // Raw format adds no indentation or line breaks of its own; only the three UTF-16 encodings
    // get a byte-order mark.
    unsigned flags = pugi::format_raw;
    if (encoding == pugi::encoding_utf16_le || encoding == pugi::encoding_utf16_be ||
        encoding == pugi::encoding_utf16) {
        flags |= pugi::format_write_bom;
    }
    m_doc.save(writer, "", flags, encoding);
    return std::move(writer.bytes);
}

// Returns the value of the last text or CDATA child only; an element with none, or a null element,
// gives a null string.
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
    const QByteArray utf8 = text.toUtf8();
    pugi::xml_node first = element.first_child();
    // With no children, or a single text child, the element ends up with exactly one text node
    // holding the text.
    if (!first || (isText(first) && !first.next_sibling())) {
        if (!first) {
            first = element.append_child(pugi::node_pcdata);
        }
        first.set_value(utf8.constData());
        return;
    }
    // Mixed content: every text or CDATA child is given the text and other children stay; with no
    // text child at all, a new one is put first.
    bool anyText = false;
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

// A missing attribute is added after the others; an existing one is overwritten in place, so
// attribute order is kept.
void NotebookDocument::SetAttributeText(pugi::xml_node element, const char* name, const QString& value) {
    if (!element) {
        return;
    }
    pugi::xml_attribute attr = element.attribute(name);
    if (!attr) {
        attr = element.append_attribute(name);
    }
    attr.set_value(value.toUtf8().constData());
}

// Exact, case-sensitive match: Root 0, Dir 1, Key 2, any other name -1; the same order as
// StandardKindNames.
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

// Position of the name in kindNames, compared as Latin-1; with duplicates the first match wins,
// and -1 when absent.
int NotebookDocument::KindIndex(const QStringList& kindNames, const char* elementName) {
    const QLatin1StringView name(elementName);
    for (qsizetype i = 0; i < kindNames.size(); ++i) {
        if (kindNames.at(i) == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Built once on first use and shared by every caller.
const QStringList& NotebookDocument::StandardKindNames() {
    static const QStringList names{QStringLiteral("Root"), QStringLiteral("Dir"), QStringLiteral("Key")};
    return names;
}
