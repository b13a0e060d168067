/*
 * Classifies notebook locations by a case-sensitive prefix and builds the helpers the program uses
 * on top of that: availability checks, absolute paths, display names, equality, and a
 * recent-locations list.
 */
#include "core/remote/Locations.h"

#include <QDir>
#include <QFileInfo>

namespace Locations {

Kind SourceKindOf(const QString& location) {
    // HTTPS is what web servers speak today; it is fetched like HTTP, with the certificates checked.
    if (location.startsWith(QLatin1StringView("http://"), Qt::CaseSensitive) ||
        location.startsWith(QLatin1StringView("https://"), Qt::CaseSensitive)) {
        return Kind::Http;
    }
    if (location.startsWith(QLatin1StringView("ftp://"), Qt::CaseSensitive)) {
        return Kind::Ftp;
    }
    return location.isEmpty() ? Kind::None : Kind::Local;
}

QString SourceKindName(Kind kind) {
    switch (kind) {
    case Kind::Local:
        return QStringLiteral("HDD");
    case Kind::Http:
        return QStringLiteral("HTTP");
    case Kind::Ftp:
        return QStringLiteral("FTP");
    case Kind::None:
        break;
    }
    return QString();
}

bool LocationAvailable(const QString& location) {
    const Kind kind = SourceKindOf(location);
    // Remote locations are reported available without contacting anything.
    if (IsRemote(kind)) {
        return true;
    }
    if (kind == Kind::None) {
        return false;
    }
    const QFileInfo info(location);
    // Directories are rejected; QFileInfo follows links before isFile.
    return info.exists() && info.isFile();
}

QString AbsoluteLocation(const QString& location) {
    if (SourceKindOf(location) != Kind::Local || QDir::isAbsolutePath(location)) {
        return location;
    }
    return QDir::current().absoluteFilePath(location);
}

QString DisplayNameOf(const QString& location) {
    qsizetype cut = -1;
    // Scans from the end. With no separator, cut stays at -1 and mid(0) returns the whole text.
    for (qsizetype i = location.size() - 1; i >= 0; --i) {
        const QChar c = location.at(i);
        if (c == u'/' || c == u'\\' || c == u':') {
            cut = i;
            break;
        }
    }
    return location.mid(cut + 1);
}

bool SameLocation(const QString& a, const QString& b) {
    // Local file names on Linux differ by letter case: "a.vlm" and "A.vlm" are two notebooks.
    const bool local = SourceKindOf(a) == Kind::Local || SourceKindOf(b) == Kind::Local;
    return a.compare(b, local ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

void MoveToTop(QStringList& list, const QString& text) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (SameLocation(list.at(i), text)) {
            // Only the first match moves, keeping its spelling; any later duplicates stay where
            // they are.
            list.move(i, 0);
            return;
        }
    }
    list.prepend(text);
}

} // namespace Locations
