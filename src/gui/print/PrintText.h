#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The text of a printout, without a printer: the font and the lines as they are broken to fit a page.
namespace PrintText {

inline constexpr int kTabSize = 2;

// The print font: monospaced, 13 pixels high on a 96 dpi screen (Courier New, Liberation Mono here),
// given in points so that the printout has the same size on every printer.
QFont Font();

// The lines as printed: tabs expanded to the next multiple of `tabSize`, then every line broken into
// pieces of at most `columns` characters, at the last space that allows it (the space is dropped at
// the break) or, in a word longer than a line, after `columns` characters. Trailing spaces stay.
QStringList WrapLines(const QString& lines, int columns, int tabSize = kTabSize);

} // namespace PrintText
