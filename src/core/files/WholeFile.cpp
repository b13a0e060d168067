#include "core/files/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <unistd.h>

#include "core/files/ReadLimit.h"

namespace WholeFile {

namespace {

QString systemReason(const QFileDevice& file, int systemError) {
    if (file.error() != QFileDevice::NoError && !file.errorString().isEmpty()) {
        return file.errorString();
    }
    if (systemError != 0) {
        return QString::fromLocal8Bit(std::strerror(systemError));
    }
    return QStringLiteral("Plik zapisany tylko częściowo.");
}

} // namespace

void IgnoreFileSizeLimitSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

qint64 AvailableMemory() {
    return ReadLimit::AvailableMemory();
}

QString TooLargeReason(qint64 fileSize, qint64 available) {
    const qint64 limit = ReadLimit::LargestFile(available);
    if (fileSize <= limit) {
        return {};
    }
    const auto mb = [](qint64 bytes) { return QString::number(bytes / (1024 * 1024)); };
    return QStringLiteral(
               "Plik jest za duży, by go otworzyć: %1 MB, a wolnej pamięci starczy na plik do %2 MB.")
        .arg(mb(fileSize), mb(limit));
}

bool Read(const QString& fileName, QByteArray& bytes, QString* reason) {
    bytes.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason) {
            *reason = file.errorString();
        }
        return false;
    }
    if (file.size() > 0) {
        const QString tooLarge = TooLargeReason(file.size(), AvailableMemory());
        if (!tooLarge.isEmpty()) {
            if (reason) {
                *reason = tooLarge;
            }
            return false;
        }
    }
    errno = 0;
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (reason) {
            *reason = systemReason(file, errno);
        }
        bytes.clear();
        return false;
    }
    return true;
}

namespace {
thread_local CommitGate t_commitGate;
} // namespace

void SetCommitGate(CommitGate gate) {
    t_commitGate = std::move(gate);
}

bool WriteAtomically(const QString& fileName, const std::function<bool(const PieceWriter&)>& produce,
                     QString* reason, bool ownerOnlyIfNew) {
    QSaveFile file(fileName);
    // Unbuffered, so every write below reaches the system at once and its count is the system's. Qt 6.4
    // loses a short write that happens while the write buffer is flushed on commit() and then renames a
    // truncated file over the old one; nothing is left in a buffer here for commit() to flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (reason) {
            // QSaveFile refuses an existing file it may not replace in words of its own; the system's
            // reason (read-only file system, immutable file, no rights) is the one to show.
            const QByteArray native = QFile::encodeName(fileName);
            if (::access(native.constData(), F_OK) == 0 && ::access(native.constData(), W_OK) != 0) {
                *reason = QString::fromLocal8Bit(std::strerror(errno));
            } else {
                *reason = file.errorString();
            }
        }
        return false;
    }
    const auto fail = [&](int systemError) {
        if (reason) {
            *reason = systemReason(file, systemError);
        }
        file.cancelWriting();
        return false;
    };
    qint64 total = 0;
    int writeError = 0;
    bool writeFailed = false;
    const PieceWriter write = [&](const char* data, qint64 left) {
        if (writeFailed) {
            return false;
        }
        total += left;
        while (left > 0) {
            // A full disk or the file-size limit first cuts a write short without an error; the next write
            // of the rest then fails with the system's reason (no space, file too large).
            errno = 0;
            const qint64 written = file.write(data, left);
            if (written <= 0) {
                writeError = errno;
                writeFailed = true;
                return false;
            }
            data += written;
            left -= written;
        }
        return true;
    };
    if (!produce(write) || writeFailed) {
        return fail(writeError);
    }
    if (file.size() != total) {
        return fail(0);
    }
    // An existing file keeps the permissions it has.
    if (ownerOnlyIfNew && !QFileInfo::exists(fileName)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (t_commitGate && !t_commitGate()) {
        if (reason) {
            reason->clear();
        }
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (reason) {
            *reason = file.errorString();
        }
        return false;
    }
    return true;
}

bool WriteAtomically(const QString& fileName, const QByteArray& bytes, QString* reason, bool ownerOnlyIfNew) {
    return WriteAtomically(
        fileName, [&bytes](const PieceWriter& write) { return write(bytes.constData(), bytes.size()); },
        reason, ownerOnlyIfNew);
}

} // namespace WholeFile
