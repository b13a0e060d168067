#pragma once

#include <QByteArray>
#include <QString>

// What a local notebook file was when this program last read or wrote it, so that a save can tell
// whether someone else (another copy of the program, a folder synchronised from another machine) has
// changed it since. Widget-free.
struct FileStamp {
    bool known = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    QByteArray hash; // SHA-256 of the file's bytes

    // The file at `path` now, whose bytes are `bytes` (as just read or written). Unknown when it cannot
    // be examined.
    static FileStamp Of(const QString& path, const QByteArray& bytes);
    // The same, with the SHA-256 of those bytes already worked out (as by a streamed write).
    static FileStamp OfHashed(const QString& path, const QByteArray& sha256);

    // Whether the file at `path` is still the one stamped: the same file with the same size and time, or
    // else the same bytes. A file that has gone or cannot be read has changed. An unknown stamp matches.
    bool Matches(const QString& path) const;
};
