#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// Text encodings of notebook files. UTF-8 and UTF-16 are pugixml's own; every other encoding a file may
// declare (windows-1250, iso-8859-2, ...) goes through iconv to and from UTF-8, which pugixml holds.
namespace XmlEncoding {

enum class Family {
    Utf8,    // "utf-8", also a document without a declared encoding
    Utf16Le, // "utf-16" and its aliases: written little-endian
    Utf16Be, // "utf-16be"
    Other,   // anything else: converted with iconv
};

// The family of an encoding name; names are compared without regard to case, hyphens, underscores and
// spaces, so the common aliases ("UTF16LE", "ucs-2", "unicodeFFFE", "cp65001") are known.
Family FamilyOf(const QByteArray& name);
// Whether a notebook can be written in the encoding: UTF-8, UTF-16, or one iconv writes ASCII-compatibly.
bool Writable(const QByteArray& name);

// Whether `name` is an encoding name as XML writes one: a Latin letter, then Latin letters, digits, ".",
// "_" and "-" (blanks around it allowed). Anything else (a control character above all) is refused on
// open, because no writer could declare it again in a file that reads back.
bool IsWellFormedName(const QByteArray& name);

// Whether a notebook whose declaration names `name` can be read or written: the name is empty or well
// formed, and `supported` (IsAsciiCompatible to read, Writable to write) takes it. Otherwise `error` says
// why: "Nieprawidłowa deklaracja XML: encoding=…" or "Nieobsługiwane kodowanie znaków: …".
bool Accepts(const QByteArray& name, bool (*supported)(const QByteArray&), QString* error);

// The value of `encoding` in an XML declaration at the very start of bytes written in an
// ASCII-compatible encoding; empty when there is no declaration or it names no encoding.
QByteArray DeclaredEncoding(const char* data, std::size_t size);

// True when iconv knows the encoding and it writes ASCII as ASCII, so the declaration and the markup
// read the same in it as in UTF-8.
bool IsAsciiCompatible(const QByteArray& name);

// Converts text in `encoding` to UTF-8. A byte sequence that is no character of the encoding fails
// with `error` saying where.
bool ToUtf8(const char* data, std::size_t size, const QByteArray& encoding, QByteArray& out, QString* error);

// Whether every character of the UTF-8 text has a place in `encoding`.
bool CanEncode(const char* data, std::size_t size, const QByteArray& encoding);

// Converts serialised XML from UTF-8 to `encoding`. A character the encoding cannot hold is written as a
// character reference ("&#321;") in text and attribute values; in a name, CDATA section, comment,
// processing instruction or DOCTYPE, where a reference would change the document, the conversion fails
// with `error`.
bool FromUtf8Xml(const char* data, std::size_t size, const QByteArray& encoding, QByteArray& out,
                 QString* error);

// The number of bytes Utf16ToUtf8 writes for UTF-16 text (without its byte order mark) that converts
// without a fault; never less than it writes for any text.
std::size_t Utf8SizeOfUtf16(const char* data, std::size_t size, bool bigEndian);

// UTF-16 text without its byte order mark as UTF-8 into `out`, which must have room for
// Utf8SizeOfUtf16 bytes. Fails at an unpaired surrogate or an odd last byte, with `badOffset` the byte offset
// into `data`.
bool Utf16ToUtf8(const char* data, std::size_t size, bool bigEndian, char* out, std::size_t& written,
                 std::size_t& badOffset);

} // namespace XmlEncoding
