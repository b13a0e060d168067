#pragma once

#include <QString>
#include <QStringList>

// A location is a local path or an "http://", "https://" or "ftp://" address.
namespace Locations {

// "HTTP" ("http://", "https://"), "FTP" or "HDD" by case-sensitive prefix; empty for an empty location.
QString SourceKindOf(const QString& location);
// HTTP and FTP locations are always available; a local one when the file exists (links followed).
bool LocationAvailable(const QString& location);
// The part after the last "/", "\" or ":"; empty when the location ends with a separator.
QString DisplayNameOf(const QString& location);
// Moves an entry equal to `text` (any letter case, own spelling kept) to the top, or inserts `text` there.
void MoveToTop(QStringList& list, const QString& text);

} // namespace Locations
