// INI text in memory: any text can be read; a key written with a readable name and value reads back as
// written and leaves every other key's value alone.
#include "FuzzSupport.h"

#include "core/ini/IniText.h"

#include <QStringList>

namespace {

bool blankAtEnds(const QString& text) {
    return !text.isEmpty() && (text.front().unicode() <= u' ' || text.back().unicode() <= u' ');
}

bool hasBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

// Every (section, key, value) the text holds, read through the list's own line inspection.
struct Entry {
    QString section, key, value;
};
QList<Entry> entries(const IniText& ini) {
    QList<Entry> result;
    QString section;
    for (qsizetype i = 0; i < ini.size(); ++i) {
        if (ini.IsSectionLine(i)) {
            section = ini.SectionNameAt(i);
        } else if (!ini.TrimmedLine(i).isEmpty()) {
            result.append({section, ini.KeyNameAt(i), ini.ValueAt(i)});
        }
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const QString section = input.TextPart(32);
    const QString key = input.TextPart(32);
    const QString value = input.TextPart(64);
    IniText ini;
    ini.append(input.TextPart(4096).split(u'\n'));

    QStringList sections;
    ini.ReadSections(sections);
    for (const Entry& entry : entries(ini)) {
        (void)ini.ReadString(entry.section, entry.key, QString());
        (void)ini.ReadInteger(entry.section, entry.key, 0);
    }

    const bool readable = !key.isEmpty() && !blankAtEnds(key) && !key.contains(u'=') &&
                          !key.startsWith(u'[') && !hasBreak(key) && !hasBreak(section) && !hasBreak(value) &&
                          !blankAtEnds(value) && !value.isEmpty() && !section.isEmpty();
    if (!readable) {
        return 0;
    }
    QList<Entry> others;
    for (const Entry& entry : entries(ini)) {
        if (entry.section != section || entry.key != key) {
            others.append({entry.section, entry.key, ini.ReadString(entry.section, entry.key, QString())});
        }
    }
    ini.WriteString(section, key, value);
    FUZZ_CHECK(ini.ReadString(section, key, QString()) == value);
    for (const Entry& other : others) {
        FUZZ_CHECK(ini.ReadString(other.section, other.key, QString()) == other.value);
    }
    const QStringList written = ini;
    ini.WriteString(section, key, value);
    FUZZ_CHECK(static_cast<const QStringList&>(ini) == written); // a repeat write changes nothing
    return 0;
}
