#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A field of /proc/self/status in kB (VmRSS, VmHWM, ...), or -1 when it cannot be read.
inline long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name)) {
            return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}
