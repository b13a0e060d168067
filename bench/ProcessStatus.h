#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <cstdlib>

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

// Resets the high-water mark to the current resident size (Linux 4.0 and later).
inline bool resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Runs this program again as `--peak MODE PATH`, whose child prints "baseline peak" in kB, followed by
// whether it reset its peak when `reset` is given (then cleared unless it did). Returns the growth in MB;
// a child that fails ends the benchmark.
inline double childPeakGrowthMb(const QString& mode, const QString& path, bool* reset = nullptr) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), mode, path});
    child.waitForFinished(-1);
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || parts.size() != (reset ? 3 : 2)) {
        std::fprintf(stderr, "peak child '%s' failed (%d)\n", qPrintable(mode), child.exitCode());
        std::exit(1);
    }
    if (reset) {
        *reset = *reset && parts[2] == "1";
    }
    return double(parts[1].toLong() - parts[0].toLong()) / 1024.0;
}
