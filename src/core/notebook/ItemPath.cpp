/*
 * Escapes captions for a "/"-joined path and splits such a path back, so "a/b" escapes to "a\/b"
 * and "x/a\/b" splits into "x" and "a/b".
 */
#include "core/notebook/ItemPath.h"

namespace ItemPath {

QString EscapeSegment(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (QChar c : caption) {
        if (c == u'\\' || c == u'/') {
            out += u'\\';
        }
        out += c;
    }
    return out;
}

QStringList Split(const QString& path) {
    QStringList segments;
    QString current;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        // A backslash not followed by "/" or "\" is kept as an ordinary character.
        if (c == u'\\' && i + 1 < path.size() && (path.at(i + 1) == u'/' || path.at(i + 1) == u'\\')) {
            current += path.at(++i);
        } else if (c == u'/') {
            segments << current;
            current.clear();
        } else {
            current += c;
        }
    }
    segments << current;
    return segments;
}

} // namespace ItemPath
