#include "core/files/FileStamp.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

#include "core/files/WholeFile.h"

namespace {

// device, inode, size and time of the file; false when it cannot be examined.
bool statOf(const QString& path, FileStamp& stamp) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

QByteArray hashOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

FileStamp FileStamp::Of(const QString& path, const QByteArray& bytes) {
    return OfHashed(path, hashOf(bytes));
}

FileStamp FileStamp::OfHashed(const QString& path, const QByteArray& sha256) {
    FileStamp stamp;
    if (statOf(path, stamp)) {
        stamp.hash = sha256;
        stamp.known = true;
    }
    return stamp;
}

bool FileStamp::Matches(const QString& path) const {
    if (!known) {
        return true;
    }
    FileStamp now;
    if (!statOf(path, now)) {
        return false;
    }
    if (now.device == device && now.inode == inode && now.size == size && now.modifiedNs == modifiedNs) {
        return true;
    }
    // Touched, or replaced by a copy of itself: only other bytes count as a change.
    if (now.size != size) {
        return false;
    }
    QByteArray bytes;
    return WholeFile::Read(path, bytes, nullptr) && hashOf(bytes) == hash;
}
