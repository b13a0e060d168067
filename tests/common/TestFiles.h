#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Whole files for tests: written in one go (true when every byte was written, an existing file is
// replaced) and read in one go (empty when the file cannot be read).
inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
