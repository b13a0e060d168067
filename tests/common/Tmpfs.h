#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// A small tmpfs of its own at `dir` (a full disk or, remounted read-only, a read-only file system made
// on demand), unmounted when this goes. Needs CAP_SYS_ADMIN; `mounted()` says whether it worked.
class Tmpfs {
public:
    Tmpfs(const QString& dir, const QByteArray& options) : m_dir(QFile::encodeName(dir)) {
        QDir().mkpath(dir);
        if (::mount("tmpfs", m_dir.constData(), "tmpfs", 0, options.constData()) == 0) {
            m_mounted = true;
        } else {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    ~Tmpfs() {
        if (m_mounted) {
            ::umount2(m_dir.constData(), MNT_DETACH);
        }
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    bool remount(unsigned long flags, const QByteArray& options) {
        return ::mount("tmpfs", m_dir.constData(), "tmpfs", MS_REMOUNT | flags, options.constData()) == 0;
    }

private:
    QByteArray m_dir;
    bool m_mounted = false;
    QString m_error;
};

// Skips the running test when `tmpfs` could not be mounted (mounting needs CAP_SYS_ADMIN).
#define VELLUMAR_SKIP_UNLESS_MOUNTED(tmpfs)                                                                  \
    do {                                                                                                     \
        if (!(tmpfs).mounted()) {                                                                            \
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here (%1); needs CAP_SYS_ADMIN")           \
                                 .arg((tmpfs).error())));                                                    \
        }                                                                                                    \
    } while (false)
