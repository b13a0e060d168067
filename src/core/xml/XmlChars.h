#pragma once

#include <QString>

#include <cstddef>

// The characters XML 1.0 allows, and text cleared of the ones it does not: what the editors take in and
// the document stores, so that every notebook written can be read back. Widget-free; needs nothing but
// QString.
namespace XmlCheck {

// XML 1.0 characters: tab, LF, CR, U+0020–U+D7FF, U+E000–U+FFFD, U+10000–U+10FFFF.
constexpr bool IsXmlChar(char32_t c) {
    return c >= 0x20 ? (c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF))
                     : (c == 0x9 || c == 0xA || c == 0xD);
}

// The text without the characters XML 1.0 cannot hold: C0 control characters other than tab, LF and
// CR, U+FFFE, U+FFFF and unpaired surrogates. Returns the text itself (no copy) when it holds none.
QString WithoutForbidden(const QString& text);
// Whether the text holds any character that WithoutForbidden would remove.
bool HasForbidden(const QString& text);

// Whether UTF-8 bytes (as the document model holds them) hold a C0 control character other than tab,
// LF and CR, or U+FFFE / U+FFFF; `offset` then says where.
bool Utf8HasForbidden(const char* data, std::size_t size, std::size_t* offset = nullptr);

} // namespace XmlCheck
