#pragma once

#include <QString>
#include <QStringList>

// The lines the Minibox shows for a piece of text: split at every kind of line break (CR LF, CR, LF and
// the editor's paragraph and line separators), without the lines that hold nothing but white space. The
// lines that stay keep their own spaces and their order.
QStringList MiniboxLines(const QString& text);
