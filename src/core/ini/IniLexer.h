#pragma once

#include <QStringView>

// The pieces of an INI line both INI readers share: `IniFile` (a file on disk) and `IniText` (INI
// text in memory). They differ in what they make of a line (comments, section brackets, letter case);
// trimming, splitting a key line and reading a decimal number are the same for both.
namespace IniLexer {

// Cuts every character with a code below 33 (space and the control characters) off both ends.
QStringView Trim(QStringView text);

// Key and value of a key line's trimmed text: the parts before and after the first "=", each trimmed.
// False (both left empty) when the text holds no "=".
bool SplitKeyLine(QStringView trimmed, QStringView& key, QStringView& value);

// An optional sign and at least one decimal digit, nothing else, within the 32-bit signed range.
bool ParseDecimal32(QStringView text, qint32& result);

} // namespace IniLexer
