#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What opening and saving need from the remote side: the bytes of an "http://", "https://" or "ftp://"
// location, moved with the user's confirmation. `location` comes back as the address finally used;
// `recentAddresses` are offered to pick from. Both return true only for a whole file moved.
class RemoteFiles {
public:
    virtual ~RemoteFiles() = default;
    virtual bool Download(QString& location, QByteArray& buffer, const QStringList& recentAddresses) = 0;
    virtual bool Upload(QString& location, const QByteArray& buffer, const QStringList& recentAddresses) = 0;
};
