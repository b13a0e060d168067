#pragma once

#include "core/xml/XmlChars.h" // the characters XML 1.0 allows, which the check refuses all others of

#include <QString>

#include <cstddef>

// Well-formedness of XML 1.0 text.
//
// pugixml builds its tree from text that is not XML without a word (an undefined entity stays in the text
// as it was written, "&#0;" ends the text, a second root element or a repeated attribute are taken, bytes
// that are no UTF-8 pass through), and what it writes back is then a different document. Every notebook
// is therefore checked here before pugixml sees it, in one pass over the UTF-8 text; the check refuses
// what a conforming parser refuses, with the reason in the user's words.
namespace XmlCheck {

// Why and where (a byte offset into the checked text) the text is not well-formed.
struct Fault {
    std::size_t offset = 0;
    QString reason;
};

// Checks UTF-8 text (a UTF-8 byte order mark is allowed at its start) against the XML 1.0 grammar: the
// declaration, one root element, tags that nest and match, unique attributes, the five predefined
// entities and character references to allowed characters only, comments, processing instructions,
// CDATA sections and a DOCTYPE with its internal subset. Entities declared in the internal subset are
// not expanded by the document model, so a reference to one is refused too.
bool WellFormed(const char* data, std::size_t size, Fault* fault);

// The 1-based line and column (in characters) of a byte offset into UTF-8 text; lines end at LF, CR LF
// or a lone CR.
void LineColumn(const char* data, std::size_t size, std::size_t offset, qint64& line, qint64& column);

// The fault's reason followed by its place: "… (pozycja: wiersz 3, kolumna 14)".
QString Describe(const char* data, std::size_t size, const Fault& fault);

} // namespace XmlCheck
