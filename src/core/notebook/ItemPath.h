#pragma once

#include <QString>
#include <QStringList>

// A path of captions from the root down, written as the command-line tool and CSV groups write it:
// segments joined by "/", with "\" before a "/" or "\" that a caption holds.
namespace ItemPath {

// One caption as a segment of such a path.
QString EscapeSegment(const QString& caption);
// The captions of a path, in order; empty segments (a leading, doubled or trailing "/") kept.
QStringList Split(const QString& path);

} // namespace ItemPath
