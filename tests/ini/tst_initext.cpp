/*
 * Tests the INI line list built by appending lines: how a single line is classified (section
 * header, key line, blank), how a key is found and read as a string or a 32-bit integer, and how
 * writing values, erasing sections and listing sections change the lines. Each data-driven test
 * builds the text through textOf, calls one method, then compares against the expected result or
 * the whole line list. Section and key arguments are matched case-sensitively and without
 * trimming.
 */
#include "core/ini/IniText.h"

#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Appends the lines in their given order, so line indexes in the tests equal list positions; an
// empty list gives text with no lines.
IniText textOf(const QStringList& lines) {
    IniText ini;
    ini.append(lines);
    return ini;
}

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without the suffix,
// which QtTest runs once per row.
class TstIniStrings : public QObject {
    Q_OBJECT

private slots:
    void lineKinds_data();
    void lineKinds();
    void lookup_data();
    void lookup();
    void readInteger_data();
    void readInteger();
    void writeString_data();
    void writeString();
    void writtenSpacesReadBackTrimmed();
    void writeInteger();
    void eraseSection_data();
    void eraseSection();
    void sections();
};

// Trimming drops characters below code 33 at both ends, and a header's name is the trimmed line
// without its first and last character, with no check that the last one is ']'.
void TstIniStrings::lineKinds_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<bool>("isSection");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("section") << u"  [abc]\t"_s << u"[abc]"_s << true << u"abc"_s << QString() << QString();
    // "[abc" loses its final "c" as if it were the closing bracket, giving "ab".
    QTest::newRow("section, last character dropped whatever it is")
        << u"[abc"_s << u"[abc"_s << true << u"ab"_s << QString() << QString();
    QTest::newRow("section name not trimmed again")
        << u"[ a b ]"_s << u"[ a b ]"_s << true << u" a b "_s << QString() << QString();
    QTest::newRow("empty section name") << u"[]"_s << u"[]"_s << true << QString() << QString() << QString();
    // A single "[" still counts as a header, and its name comes out empty.
    QTest::newRow("lone bracket") << u"["_s << u"["_s << true << QString() << QString() << QString();
    QTest::newRow("key line trimmed parts") << u"  key  =  the value  "_s << u"key  =  the value"_s << false
                                            << QString() << u"key"_s << u"the value"_s;
    // \x01, \t, \x1f and \r are all below code 33, so they are cut from the line's ends and again
    // from the key and the value around "=".
    QTest::newRow("control characters trimmed") << u"\x01\tkey\x1f=\x1fvalue\r"_s << u"key\x1f=\x1fvalue"_s
                                                << false << QString() << u"key"_s << u"value"_s;
    // U+00A0 is above code 32, so it stays part of the key.
    QTest::newRow("code 33 and above kept")
        << u"\u00a0k=v!"_s << u"\u00a0k=v!"_s << false << QString() << u"\u00a0k"_s << u"v!"_s;
    // The line splits at its first "=", so "a=b=c" gives key "a" and value "b=c".
    QTest::newRow("value holds later equals signs")
        << u"a=b=c"_s << u"a=b=c"_s << false << QString() << u"a"_s << u"b=c"_s;
    QTest::newRow("no equals sign") << u"novalue"_s << u"novalue"_s << false << QString() << QString()
                                    << QString();
    // A leading "=" gives an empty key with the value "v".
    QTest::newRow("leading equals sign") << u"=v"_s << u"=v"_s << false << QString() << QString() << u"v"_s;
    QTest::newRow("semicolon is no comment")
        << u";note=1"_s << u";note=1"_s << false << QString() << u";note"_s << u"1"_s;
    QTest::newRow("bracket later in the line")
        << u"k=[x]"_s << u"k=[x]"_s << false << QString() << u"k"_s << u"[x]"_s;
    // A whitespace-only line trims to an empty string and is neither header nor key.
    QTest::newRow("blank") << u" \t "_s << QString() << false << QString() << QString() << QString();
}

void TstIniStrings::lineKinds() {
    QFETCH(QString, trimmed);
    QFETCH(bool, isSection);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, line);
    // "first" is placed ahead so the line under test sits at index 1, showing that the accessors
    // read the line they are given rather than the first one.
    IniText ini = textOf({u"first"_s, line});
    QCOMPARE(ini.TrimmedLine(1), trimmed);
    QCOMPARE(ini.IsSectionLine(1), isSection);
    QCOMPARE(ini.SectionNameAt(1), section);
    QCOMPARE(ini.KeyNameAt(1), key);
    QCOMPARE(ini.ValueAt(1), value);
}

void TstIniStrings::lookup_data() {
    QTest::addColumn<QStringList>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<qsizetype>("index");
    QTest::addColumn<QString>("value");

    // Indexes: 0 top=0, 1 [S], 2 blank, 3 a=1, 4 b=2, 5 [T], 6 a=3, 7 [S], 8 c=4, 9 a=5, 10 [], 11
    // e=6, 12 none, 13 [s], 14 d=7.
    const QStringList basic{u"top=0"_s, u"[S]"_s, u""_s,     u"  a = 1 "_s, u"b=2"_s,
                            u"[T]"_s,   u"a=3"_s, u"[S]"_s,  u"c=4"_s,      u"a=5"_s,
                            u"[]"_s,    u"e=6"_s, u"none"_s, u"[s]"_s,      u"d=7"_s};
    QTest::newRow("same key in another section") << basic << u"T"_s << u"a"_s << qsizetype(6) << u"3"_s;
    // Both [S] blocks hold "a", at 3 and 9; the search returns 3, the first one.
    QTest::newRow("first match wins, spaces around the key")
        << basic << u"S"_s << u"a"_s << qsizetype(3) << u"1"_s;
    QTest::newRow("later block of a repeated header") << basic << u"S"_s << u"c"_s << qsizetype(8) << u"4"_s;
    // Lines above every header belong to the empty section, and so do the lines of a "[]" block.
    QTest::newRow("key above every header") << basic << QString() << u"top"_s << qsizetype(0) << u"0"_s;
    QTest::newRow("[] is the empty section too") << basic << QString() << u"e"_s << qsizetype(11) << u"6"_s;
    // "none" has no "=", so its key is empty and matches the empty key; because the key is found,
    // ReadString returns the empty value, not "dflt".
    QTest::newRow("line without equals has the empty key")
        << basic << QString() << QString() << qsizetype(12) << QString();
    // A missing key gives index -1 and makes ReadString return the default it was given.
    QTest::newRow("key differs in case") << basic << u"S"_s << u"A"_s << qsizetype(-1) << u"dflt"_s;
    QTest::newRow("section differs in case") << basic << u"S"_s << u"d"_s << qsizetype(-1) << u"dflt"_s;
    QTest::newRow("lower-case section has its own keys")
        << basic << u"s"_s << u"d"_s << qsizetype(14) << u"7"_s;
    QTest::newRow("arguments are not trimmed") << basic << u"S"_s << u" a"_s << qsizetype(-1) << u"dflt"_s;
    QTest::newRow("key of another section only") << basic << u"T"_s << u"b"_s << qsizetype(-1) << u"dflt"_s;
    QTest::newRow("missing section") << basic << u"X"_s << u"a"_s << qsizetype(-1) << u"dflt"_s;
    QTest::newRow("empty list") << QStringList() << u"S"_s << u"a"_s << qsizetype(-1) << u"dflt"_s;
}

void TstIniStrings::lookup() {
    QFETCH(qsizetype, index);
    QFETCH(QString, value);
    QFETCH(QStringList, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    const IniText ini = textOf(text);
    QCOMPARE(ini.IndexOfKey(section, key), index);
    QCOMPARE(ini.ReadString(section, key, u"dflt"_s), value);
}

void TstIniStrings::readInteger_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint32>("expected");

    QTest::newRow("decimal") << u"k=42"_s << 42;
    QTest::newRow("negative") << u"k=-42"_s << -42;
    QTest::newRow("plus sign") << u"k=+5"_s << 5;
    QTest::newRow("spaces around") << u" k =  12 "_s << 12;
    // Anything other than an optional sign and decimal digits gives the default, 7.
    QTest::newRow("trailing letter") << u"k=42a"_s << 7;
    QTest::newRow("space inside") << u"k=1 2"_s << 7;
    QTest::newRow("sign alone") << u"k=-"_s << 7;
    QTest::newRow("empty value") << u"k="_s << 7;
    QTest::newRow("word") << u"k=abc"_s << 7;
    QTest::newRow("hexadecimal is not decimal") << u"k=0x10"_s << 7;
    QTest::newRow("largest") << u"k=2147483647"_s << std::numeric_limits<qint32>::max();
    QTest::newRow("smallest") << u"k=-2147483648"_s << std::numeric_limits<qint32>::min();
    // 2147483648 is one over qint32's maximum, so the default comes back rather than a wrapped
    // value.
    QTest::newRow("one above the range") << u"k=2147483648"_s << 7;
    QTest::newRow("one below the range") << u"k=-2147483649"_s << 7;
    QTest::newRow("far above the range") << u"k=99999999999999999999"_s << 7;
    QTest::newRow("missing key") << u"other=1"_s << 7;
}

void TstIniStrings::readInteger() {
    QFETCH(qint32, expected);
    QFETCH(QString, line);
    // The key line sits at index 1 under the [S] header.
    const IniText ini = textOf({u"[S]"_s, line});
    QCOMPARE(ini.ReadInteger(u"S"_s, u"k"_s, 7), expected);
}

void TstIniStrings::writeString_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("after");

    // With no lines, the header and the key line are both appended.
    QTest::newRow("empty list") << QStringList() << u"S"_s << u"k"_s << u"v"_s
                                << QStringList{u"[S]"_s, u"k=v"_s};
    QTest::newRow("missing section goes to the end")
        << QStringList{u"[A]"_s, u"x=1"_s, u""_s} << u"S"_s << u"k"_s << u"v"_s
        << QStringList{u"[A]"_s, u"x=1"_s, u""_s, u"[S]"_s, u"k=v"_s};
    // The found line is rewritten as "key=value", so the spaces it had around the key and value
    // are lost.
    QTest::newRow("existing key replaced where it stands")
        << QStringList{u"[S]"_s, u" k = old "_s, u"z=1"_s} << u"S"_s << u"k"_s << u"new"_s
        << QStringList{u"[S]"_s, u"k=new"_s, u"z=1"_s};
    // The new key goes ahead of the blank line that ends the section, so the blank line still
    // separates it from [T].
    QTest::newRow("new key before the blank line after its section")
        << QStringList{u"[S]"_s, u"a=1"_s, u""_s, u"[T]"_s, u"b=2"_s} << u"S"_s << u"k"_s << u"v"_s
        << QStringList{u"[S]"_s, u"a=1"_s, u"k=v"_s, u""_s, u"[T]"_s, u"b=2"_s};
    QTest::newRow("new key before the next header")
        << QStringList{u"[S]"_s, u"a=1"_s, u"[T]"_s} << u"S"_s << u"k"_s << u"v"_s
        << QStringList{u"[S]"_s, u"a=1"_s, u"k=v"_s, u"[T]"_s};
    // The first blank line after the header is chosen even though a=1 comes later in the same
    // block, so k=v lands directly under the header.
    QTest::newRow("blank line right after the header")
        << QStringList{u"[S]"_s, u"  "_s, u"a=1"_s} << u"S"_s << u"k"_s << u"v"_s
        << QStringList{u"[S]"_s, u"k=v"_s, u"  "_s, u"a=1"_s};
    QTest::newRow("new key in the last section at the end")
        << QStringList{u"[A]"_s, u"[S]"_s, u"a=1"_s} << u"S"_s << u"k"_s << u"v"_s
        << QStringList{u"[A]"_s, u"[S]"_s, u"a=1"_s, u"k=v"_s};
    // With the header repeated, a new key goes into the first block.
    QTest::newRow("new key into the first block of a repeated header")
        << QStringList{u"[S]"_s, u"a=1"_s, u"[T]"_s, u"[S]"_s, u"b=2"_s} << u"S"_s << u"k"_s << u"v"_s
        << QStringList{u"[S]"_s, u"a=1"_s, u"k=v"_s, u"[T]"_s, u"[S]"_s, u"b=2"_s};
    QTest::newRow("key of the later block replaced there")
        << QStringList{u"[S]"_s, u"a=1"_s, u"[T]"_s, u"[S]"_s, u"b=2"_s} << u"S"_s << u"b"_s << u"3"_s
        << QStringList{u"[S]"_s, u"a=1"_s, u"[T]"_s, u"[S]"_s, u"b=3"_s};
    // The value is written exactly as given, spaces included.
    QTest::newRow("spaces of the value kept")
        << QStringList{u"[S]"_s} << u"S"_s << u"k"_s << u"  v  "_s << QStringList{u"[S]"_s, u"k=  v  "_s};
    QTest::newRow("key differing in case is another key")
        << QStringList{u"[S]"_s, u"k=1"_s} << u"S"_s << u"K"_s << u"2"_s
        << QStringList{u"[S]"_s, u"k=1"_s, u"K=2"_s};
    QTest::newRow("section differing in case is another section")
        << QStringList{u"[S]"_s, u"k=1"_s} << u"s"_s << u"k"_s << u"2"_s
        << QStringList{u"[S]"_s, u"k=1"_s, u"[s]"_s, u"k=2"_s};
    // A value that trims to empty deletes the key line but leaves the header in place.
    QTest::newRow("empty value removes the key, header stays")
        << QStringList{u"[S]"_s, u"k=1"_s, u"[T]"_s} << u"S"_s << u"k"_s << QString()
        << QStringList{u"[S]"_s, u"[T]"_s};
    QTest::newRow("spaces-only value removes the key")
        << QStringList{u"[S]"_s, u"a=0"_s, u"k=1"_s} << u"S"_s << u"k"_s << u"   "_s
        << QStringList{u"[S]"_s, u"a=0"_s};
    QTest::newRow("control-character value removes the key")
        << QStringList{u"[S]"_s, u"k=1"_s} << u"S"_s << u"k"_s << u"\t\x01"_s << QStringList{u"[S]"_s};
    // Writing an empty value for a key that is missing changes nothing.
    QTest::newRow("empty value for a missing key adds nothing")
        << QStringList{u"[A]"_s} << u"S"_s << u"k"_s << u" "_s << QStringList{u"[A]"_s};
    // No "[]" header exists, so one is appended before the key line.
    QTest::newRow("empty section without header: header and key appended")
        << QStringList{u"[A]"_s} << QString() << u"k"_s << u"v"_s << QStringList{u"[A]"_s, u"[]"_s, u"k=v"_s};
    // The key above every header is found and replaced where it stands, yet "[]" is still appended
    // at the end.
    QTest::newRow("key above every header replaced there, [] appended")
        << QStringList{u"k=1"_s, u"[A]"_s} << QString() << u"k"_s << u"2"_s
        << QStringList{u"k=2"_s, u"[A]"_s, u"[]"_s};
}

void TstIniStrings::writeString() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QStringList, after);
    QFETCH(QStringList, before);
    IniText ini = textOf(before);
    ini.WriteString(section, key, value);
    // The whole line list is compared, checking both placement and what the other lines keep.
    QCOMPARE(static_cast<const QStringList&>(ini), after);
}

// The value is stored with its spaces but read back trimmed, with its non-ASCII letters intact.
void TstIniStrings::writtenSpacesReadBackTrimmed() {
    IniText ini;
    ini.WriteString(u"S"_s, u"k"_s, u"  Zażółć gęślą  "_s);
    QCOMPARE(ini.ReadString(u"S"_s, u"k"_s, QString()), u"Zażółć gęślą"_s);
}

void TstIniStrings::writeInteger() {
    IniText ini;
    // Written as -2147483647 - 1 because 2147483648 does not fit in an int literal; the result is
    // qint32's minimum.
    ini.WriteInteger(u"S"_s, u"a"_s, -2147483647 - 1);
    ini.WriteInteger(u"S"_s, u"b"_s, 180);
    ini.WriteInteger(u"S"_s, u"c"_s, 0);
    // Each new key in the same section is appended after the previous one, under a single [S]
    // header.
    QCOMPARE(static_cast<const QStringList&>(ini),
             (QStringList{u"[S]"_s, u"a=-2147483648"_s, u"b=180"_s, u"c=0"_s}));
    QCOMPARE(ini.ReadInteger(u"S"_s, u"a"_s, 1), std::numeric_limits<qint32>::min());
}

// Each block of the named section is removed from its header up to the next header, blank lines
// included.
void TstIniStrings::eraseSection_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("after");

    const QStringList text{u"top=1"_s, u"[S]"_s, u"a=1"_s, u""_s,    u"[T]"_s, u"b=2"_s,
                           u"[S]"_s,   u"c=3"_s, u"[s]"_s, u"d=4"_s, u"[]"_s,  u"e=5"_s};
    QTest::newRow("every block with its blank lines")
        << text << u"S"_s
        << QStringList{u"top=1"_s, u"[T]"_s, u"b=2"_s, u"[s]"_s, u"d=4"_s, u"[]"_s, u"e=5"_s};
    QTest::newRow("case-sensitive") << text << u"s"_s
                                    << QStringList{u"top=1"_s, u"[S]"_s, u"a=1"_s, u""_s,   u"[T]"_s,
                                                   u"b=2"_s,   u"[S]"_s, u"c=3"_s, u"[]"_s, u"e=5"_s};
    // The empty name removes only the "[]" block; the key above every header stays.
    QTest::newRow("empty name: lines above the first header stay")
        << text << QString() << QStringList{u"top=1"_s, u"[S]"_s, u"a=1"_s, u""_s,    u"[T]"_s,
                                            u"b=2"_s,   u"[S]"_s, u"c=3"_s, u"[s]"_s, u"d=4"_s};
    QTest::newRow("missing section changes nothing") << text << u"X"_s << text;
    // A header on the last line is removed together with its empty block.
    QTest::newRow("last line is a header")
        << QStringList{u"a=1"_s, u"[S]"_s} << u"S"_s << QStringList{u"a=1"_s};
}

void TstIniStrings::eraseSection() {
    QFETCH(QStringList, before);
    QFETCH(QString, section);
    QFETCH(QStringList, after);
    IniText ini = textOf(before);
    ini.EraseSection(section);
    QCOMPARE(static_cast<const QStringList&>(ini), after);
}

void TstIniStrings::sections() {
    // " [B] " is trimmed into a header, while "x=[C]" is a key line and names no section.
    const IniText ini = textOf({u"k=1"_s, u" [B] "_s, u"[A]"_s, u"x=[C]"_s, u"[]"_s, u"[B]"_s, u"[b]"_s});
    QStringList list{u"kept"_s};
    // The names are appended after the list's existing entries, in file order, with repeated
    // headers listed again.
    ini.ReadSections(list);
    QCOMPARE(list, (QStringList{u"kept"_s, u"B"_s, u"A"_s, QString(), u"B"_s, u"b"_s}));

    QVERIFY(ini.SectionExists(u"A"_s));
    QVERIFY(ini.SectionExists(QString()));
    QVERIFY(!ini.SectionExists(u"a"_s));
    QVERIFY(!ini.SectionExists(u"C"_s));
    // The argument is not trimmed, so " B " does not match the header named "B".
    QVERIFY(!ini.SectionExists(u" B "_s));
}

// Runs the tests without creating a QApplication.
QTEST_APPLESS_MAIN(TstIniStrings)
#include "tst_initext.moc"
