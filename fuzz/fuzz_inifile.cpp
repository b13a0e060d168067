// An INI file on disk with any content: reads never fail, and a write either is refused (the file stays
// byte for byte as it was) or reads back as written, leaves every other value alone, and is not
// appended a second time when repeated.
#include "FuzzSupport.h"

#include "core/ini/IniFile.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

QString scratchFile() {
    // tmpfs when there is one: every write is synced to disk before it is renamed into place.
    const QString folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return folder + QStringLiteral("/vellumar-fuzz-%1.ini").arg(::getpid());
}

QByteArray contentOf(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString trimmedValue(const QString& value) {
    qsizetype first = 0;
    qsizetype last = value.size();
    while (first < last && value.at(first).unicode() <= u' ') {
        ++first;
    }
    while (last > first && value.at(last - 1).unicode() <= u' ') {
        --last;
    }
    QString result = value.sliced(first, last - first);
    if (result.size() > 2047) {
        result.truncate(2047);
        if (result.back().isHighSurrogate()) {
            result.chop(1);
        }
    }
    return result;
}

struct Entry {
    QString section, key, value;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString fileName = scratchFile();
    FuzzInput input(data, size);
    const QString section = input.TextPart(32);
    const QString key = input.TextPart(32);
    const QString value = input.TextPart(64);
    const bool batch = input.Flag();
    const QByteArray content = input.Rest();
    {
        QFile file(fileName);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(content) == content.size());
    }

    IniFile ini(fileName);
    QList<Entry> others;
    for (const QString& s : ini.ReadSections()) {
        for (const QString& k : ini.ReadSection(s)) {
            (void)ini.ReadInteger(s, k, 0);
            if (s.compare(section, Qt::CaseInsensitive) != 0 || k.compare(key, Qt::CaseInsensitive) != 0) {
                others.append({s, k, ini.ReadString(s, k, QString())});
            }
        }
    }

    if (batch) {
        ini.beginBatch();
    }
    const bool written = ini.WriteString(section, key, value);
    const QString refusal = ini.errorString();
    if (batch) {
        FUZZ_CHECK(ini.commit());
    }
    const QByteArray afterWrite = contentOf(fileName);
    if (!written) {
        FUZZ_CHECK(!refusal.isEmpty());
        FUZZ_CHECK(afterWrite == content);
        return 0;
    }
    FUZZ_CHECK(ini.ReadString(section, key, QStringLiteral("\n")) == trimmedValue(value));
    FUZZ_CHECK(ini.ValueExists(section, key));
    for (const Entry& other : others) {
        FUZZ_CHECK(ini.ReadString(other.section, other.key, QString()) == other.value);
    }
    FUZZ_CHECK(ini.WriteString(section, key, value));
    FUZZ_CHECK(contentOf(fileName) == afterWrite); // a repeat write adds nothing
    return 0;
}
