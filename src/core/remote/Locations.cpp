#include "core/remote/Locations.h"

#include <QDir>
#include <QFileInfo>

namespace Locations {

QString SourceKindOf(const QString& location) {
    // HTTPS is what web servers speak today; it is fetched like HTTP, with the certificates checked.
    if (location.startsWith(QLatin1StringView("http://"), Qt::CaseSensitive) ||
        location.startsWith(QLatin1StringView("https://"), Qt::CaseSensitive)) {
        return QStringLiteral("HTTP");
    }
    if (location.startsWith(QLatin1StringView("ftp://"), Qt::CaseSensitive)) {
        return QStringLiteral("FTP");
    }
    return location.isEmpty() ? QString() : QStringLiteral("HDD");
}

bool LocationAvailable(const QString& location) {
    const QString kind = SourceKindOf(location);
    if (kind == QLatin1StringView("HTTP") || kind == QLatin1StringView("FTP")) {
        return true;
    }
    if (kind.isEmpty()) {
        return false;
    }
    const QFileInfo info(location);
    return info.exists() && info.isFile();
}

QString AbsoluteLocation(const QString& location) {
    if (SourceKindOf(location) != QLatin1StringView("HDD") || QDir::isAbsolutePath(location)) {
        return location;
    }
    return QDir::current().absoluteFilePath(location);
}

QString DisplayNameOf(const QString& location) {
    qsizetype cut = -1;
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
    const bool local =
        SourceKindOf(a) == QLatin1StringView("HDD") || SourceKindOf(b) == QLatin1StringView("HDD");
    return a.compare(b, local ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

void MoveToTop(QStringList& list, const QString& text) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (SameLocation(list.at(i), text)) {
            list.move(i, 0);
            return;
        }
    }
    list.prepend(text);
}

} // namespace Locations
