/*
 * Reads the memory the system can still give from /proc/meminfo and turns it into the largest
 * notebook file that may be opened, allowing for three copies in memory.
 */
#include "core/files/ReadLimit.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <limits>

namespace ReadLimit {

qint64 AvailableMemory() {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : meminfo.readAll().split('\n')) {
        if (line.startsWith("MemAvailable:")) {
            bool ok = false;
            // For "MemAvailable:   8192 kB", skipping the 13-character label and trimming leaves
            // "8192", so this returns 8388608 bytes.
            const qint64 kib = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kib * 1024 : -1;
        }
    }
    return -1;
}

qint64 LargestFile(qint64 available) {
    // The bytes read, their decoded copy and the parsed document.
    constexpr qint64 kCopies = 3;
    // With unknown memory (-1), only the byte-array size limit divided by three applies.
    return std::min<qint64>(available < 0 ? std::numeric_limits<qint64>::max() : available / kCopies,
                            std::numeric_limits<qsizetype>::max() / kCopies);
}

} // namespace ReadLimit
