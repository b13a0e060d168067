#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

// The open notebook: one XML document whose element `Root` is the root folder. Folders are `Dir`,
// records `Key`, record rows `Row`; the caption of each is its `Name` attribute. Handles are plain
// pugi::xml_node values: they are not reference-counted, so nothing may keep one to an element after
// it has been removed from the document.
class NotebookDocument {
public:
    NotebookDocument();

    // Replaces the content with a new notebook: the declaration version "1.0" encoding "utf-16" and
    // one `Root` named "Moje wpisy". Makes the document active.
    void NewNotebook();

    // Parses a whole buffer: UTF-8, UTF-16 or UTF-32, told by a byte order mark or the zero bytes around the
    // first "<" unless `encoding` names it. Text that is not well-formed XML is refused, with the reason,
    // line and column in `error`. Whitespace-only text between elements is dropped; comments, processing
    // instructions and unknown elements are kept. On failure the document is left as it was.
    bool LoadFromBuffer(const void* data, std::size_t size, QString* error = nullptr,
                        pugi::xml_encoding encoding = pugi::encoding_auto);
    // The same, taking the bytes over so nothing is copied: UTF-8 text is parsed where it lies and kept
    // by the document, other text is converted once and `bytes` released before parsing. `bytes` is left
    // empty either way.
    bool LoadFromBytes(QByteArray&& bytes, QString* error = nullptr,
                       pugi::xml_encoding encoding = pugi::encoding_auto);

    // Serialises without adding any layout whitespace, with a byte order mark for UTF-16.
    QByteArray SaveToBytes(pugi::xml_encoding encoding = pugi::encoding_utf16_le) const;

    pugi::xml_document& Doc() { return m_doc; }
    const pugi::xml_document& Doc() const { return m_doc; }
    pugi::xml_node RootElement() const { return m_doc.document_element(); }

    // Whether the bytes last loaded began with the UTF-8 byte order mark, so a UTF-8 notebook is
    // written back the way it was read. False for a new notebook.
    bool Utf8Bom() const { return m_utf8Bom; }
    void SetUtf8Bom(bool bom) { m_utf8Bom = bom; }

    // The encoding the text last loaded was read in (UTF-8, UTF-16 or UTF-32, either byte order); UTF-16
    // little-endian for a new notebook.
    pugi::xml_encoding ReadEncoding() const { return m_readEncoding; }

    // Whether any name, text or attribute holds a character XML cannot hold (see SetElementText); such a
    // document must not be written, as no XML reader would take the file back. `reason` then says what
    // and where.
    bool HoldsForbidden(QString* reason = nullptr) const;

    // Inactive only after a failed load left no usable document behind.
    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    // The element's own text: the value of its last text child; child elements are not looked into.
    static QString ElementText(pugi::xml_node element);
    // Replaces the element's own text; a folder with children gets its notes as the first child. Here and
    // in SetAttributeText characters XML cannot hold (control characters other than tab, LF and CR,
    // U+FFFE, U+FFFF, broken surrogate pairs) are left out, so the document only ever holds what a file
    // can keep.
    static void SetElementText(pugi::xml_node element, const QString& text);
    // The attribute's value, or `def` when the handle is empty or the attribute is absent.
    static QString AttributeText(pugi::xml_node element, const char* name, const QString& def = {});
    static void SetAttributeText(pugi::xml_node element, const char* name, const QString& value);

    // Position of an element name in "Root", "Dir", "Key": 0 root, 1 folder, 2 record, -1 anything else.
    static int KindIndex(const char* elementName);
    static int KindIndex(pugi::xml_node element) { return element ? KindIndex(element.name()) : -1; }
    // The same against an explicit list of kind names (the main window's `KindNames`).
    static int KindIndex(const QStringList& kindNames, const char* elementName);

    static const QStringList& StandardKindNames();

private:
    bool load(const char* data, std::size_t size, QByteArray* bytes, QString* error,
              pugi::xml_encoding encoding);

    pugi::xml_document m_doc;
    // The text the document was parsed from in place, when it was UTF-8: its names and values point
    // into it.
    QByteArray m_source;
    bool m_active = false;
    bool m_utf8Bom = false;
    pugi::xml_encoding m_readEncoding = pugi::encoding_utf16_le;
};
