#pragma once

#include <QString>
#include <QStringList>

// A location is a local path or an "http://", "https://" or "ftp://" address.
namespace Locations {

// Where a notebook is: nowhere yet (a new notebook), a local file, an HTTP(S) or an FTP address.
enum class Kind { None, Local, Http, Ftp };

// Http ("http://", "https://"), Ftp or Local by case-sensitive prefix; None for an empty location.
Kind SourceKindOf(const QString& location);
// The kind as the status bar shows it: "HDD", "HTTP", "FTP"; empty for None.
QString SourceKindName(Kind kind);
// Http and Ftp: the bytes travel through a transfer.
inline bool IsRemote(Kind kind) {
    return kind == Kind::Http || kind == Kind::Ftp;
}
// HTTP and FTP locations are always available; a local one when the file exists (links followed).
bool LocationAvailable(const QString& location);
// A local path made absolute against the current folder, as it is spelt otherwise (no link resolved, no
// ".." taken away); an address, an empty location and an absolute path unchanged. For handing a
// location to a process that runs in another folder.
QString AbsoluteLocation(const QString& location);
// The part after the last "/", "\" or ":"; empty when the location ends with a separator.
QString DisplayNameOf(const QString& location);
// Whether two locations name the same notebook: HTTP and FTP addresses without regard to letter case,
// local paths exactly, as the file system tells them apart.
bool SameLocation(const QString& a, const QString& b);
// Moves the entry that is the SameLocation as `text` (its own spelling kept) to the top, or inserts
// `text` there.
void MoveToTop(QStringList& list, const QString& text);

} // namespace Locations
