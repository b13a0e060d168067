/*
 * Tests the INI reader and writer. It checks that section and key names match without regard to
 * letter case and that malformed lines are skipped. Each write must change only its own line and
 * keep every other line as it was. Batches hold changes back until the commit, and a write that
 * fails leaves the old file whole. QtTest calls init before every test function and every data
 * row, and cleanup after, so each case gets a fresh temporary folder; path() names the single INI
 * file inside it. The failure cases force writes to fail with a read-only folder or a
 * FileSizeLimit. They then expect errorString to begin with the file's native path and ": ", and
 * the file on disk to be byte for byte unchanged.
 */
#include "core/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "TestFiles.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives a marker text instead of failing, so a comparison against expected bytes also fails
// visibly when the file is missing.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "<unreadable>";
    }
    return file.readAll();
}

} // namespace

class TstIniFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void valueLimit();
    void sectionsAndKeys();

    void writeLayout_data();
    void writeLayout();
    void typedWrites();
    void eraseAndDelete();
    void polishTextRoundTrip();
    void writeLandsAtOnce();
    void batch();
    void refusedNames_data();
    void refusedNames();

    void unwritableFolder_data();
    void unwritableFolder();
    void failedWriteKeepsFile_data();
    void failedWriteKeepsFile();
    void failedCommitKeepsFile();

private:
    QString path() const { return m_dir->filePath(u"Vellumar.ini"_s); }
    // The file a case starts from: `content` written, or no file at all when it is empty.
    bool startFrom(const QByteArray& content) const {
        // Empty content writes nothing, so the "missing file" and "new file" rows start with no
        // file at all.
        return content.isEmpty() || writeFile(path(), content);
    }
    // A pointer so init can make a fresh folder for every test function and data row, and cleanup
    // can remove it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstIniFile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstIniFile::cleanup() {
    // Give the read-only folder of the write-failure cases back its write right, so it can be removed.
    const QString readOnly = m_dir->filePath(u"tylko-odczyt"_s);
    // Only unwritableFolder creates this folder; the other cases skip the permission change.
    if (QFileInfo::exists(readOnly)) {
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Destroying the QTemporaryDir removes the folder with everything in it.
    m_dir.reset();
}

void TstIniFile::readString_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Each line tests one reading rule: blanks around key and value are trimmed ("  1  " reads as
    // "1"), ';' lines and lines without '=' are no keys, the value is split at the first '=',
    // "[a]b]" names section "a]b", and [OPCJE] is a later block of Opcje.
    const QByteArray basic = "top=0\n"
                             "[Opcje]\n"
                             "  WczytajOstatniPlik =  1  \n"
                             "; Skomentowany=5\n"
                             "bez znaku rownosci\n"
                             "Adres=a=b\n"
                             "[Okno]\n"
                             "Szer=900\n"
                             "[a]b]\n"
                             "x=1\n"
                             "[OPCJE]\n"
                             "Pozniej=2\n"
                             "WCZYTAJOSTATNIPLIK=9\n";
    QTest::newRow("exact names") << basic << u"Opcje"_s << u"WczytajOstatniPlik"_s << u"1"_s;
    // The first occurrence wins: "1" from the first block, not the "9" under [OPCJE].
    QTest::newRow("names without regard to case") << basic << u"oPCJE"_s << u"wczytajostatniplik"_s << u"1"_s;
    // A key found only in a later block of the same section, whatever its case, is still read.
    QTest::newRow("key in a later block of the section") << basic << u"opcje"_s << u"Pozniej"_s << u"2"_s;
    QTest::newRow("value holds an equals sign") << basic << u"Opcje"_s << u"Adres"_s << u"a=b"_s;
    QTest::newRow("key of another section") << basic << u"Okno"_s << u"Adres"_s << u"dflt"_s;
    QTest::newRow("comment is not a key") << basic << u"Opcje"_s << u"; Skomentowany"_s << u"dflt"_s;
    QTest::newRow("line without equals sign is not a key")
        << basic << u"Opcje"_s << u"bez znaku rownosci"_s << u"dflt"_s;
    // A null section name does not reach the key lines above the first header.
    QTest::newRow("lines above the first section belong to none")
        << basic << QString() << u"top"_s << u"dflt"_s;
    QTest::newRow("section name up to the last bracket") << basic << u"a]b"_s << u"x"_s << u"1"_s;
    QTest::newRow("missing section") << basic << u"Inne"_s << u"Szer"_s << u"dflt"_s;
    QTest::newRow("missing file") << QByteArray() << u"Opcje"_s << u"WczytajOstatniPlik"_s << u"dflt"_s;
    QTest::newRow("CR LF line ends") << QByteArray("[Okno]\r\nSzer=900\r\nWys=600\r\n") << u"Okno"_s
                                     << u"Szer"_s << u"900"_s;
    // A UTF-8 byte order mark before the first header is skipped.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[Okno]\nSzer=900\n") << u"okno"_s << u"szer"_s
                                     << u"900"_s;
    // A key present with nothing after '=' gives an empty string, not the default.
    QTest::newRow("empty value is present") << QByteArray("[S]\nk=\n") << u"S"_s << u"k"_s << QString();
}

void TstIniFile::readString() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(QByteArray, content);
    QVERIFY(startFrom(content));
    const IniFile ini(path());
    // "dflt" marks every row where nothing is found.
    QCOMPARE(ini.ReadString(section, key, u"dflt"_s), expected);
}

void TstIniFile::readInteger_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint32>("expected");

    QTest::newRow("decimal") << QByteArray("898") << 898;
    QTest::newRow("negative") << QByteArray("-20") << -20;
    QTest::newRow("spaces around") << QByteArray("  12  ") << 12;
    QTest::newRow("hexadecimal 0x") << QByteArray("0x1F") << 31;
    QTest::newRow("hexadecimal 0X, small letters") << QByteArray("0Xff") << 255;
    // Eight hex digits are taken as a 32-bit pattern, so 0xFFFFFFFF reads as -1.
    QTest::newRow("hexadecimal, full 32 bits") << QByteArray("0xFFFFFFFF") << -1;
    // Nine digits are still accepted when the value fits: 0x000000010 is 16.
    QTest::newRow("hexadecimal, leading zeros") << QByteArray("0x000000010") << 16;
    // A value that needs more than 32 bits gives the default 7 passed below.
    QTest::newRow("hexadecimal above 32 bits") << QByteArray("0x100000000") << 7;
    QTest::newRow("hexadecimal without digits") << QByteArray("0x") << 7;
    QTest::newRow("hexadecimal with a bad digit") << QByteArray("0x1G") << 7;
    // A minus sign is allowed only before decimal digits.
    QTest::newRow("negative hexadecimal") << QByteArray("-0x10") << 7;
    QTest::newRow("trailing letters") << QByteArray("12abc") << 7;
    QTest::newRow("word") << QByteArray("true") << 7;
    QTest::newRow("empty") << QByteArray("") << 7;
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("smallest") << QByteArray("-2147483648") << (-2147483647 - 1);
    // One above the largest qint32 is refused rather than wrapped.
    QTest::newRow("above the range") << QByteArray("2147483648") << 7;
}

void TstIniFile::readInteger() {
    QFETCH(qint32, expected);
    QFETCH(QByteArray, value);
    QVERIFY(writeFile(path(), "[Okno]\nSzer=" + value + "\n"));
    const IniFile ini(path());
    QCOMPARE(ini.ReadInteger(u"Okno"_s, u"Szer"_s, 7), expected);
    // A missing key gives the default.
    QCOMPARE(ini.ReadInteger(u"Okno"_s, u"Brak"_s, 7), 7);
}

void TstIniFile::readBool_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    QTest::newRow("1 over default false") << QByteArray("k=1") << false << true;
    QTest::newRow("0 over default true") << QByteArray("k=0") << true << false;
    // Any non-zero integer is true.
    QTest::newRow("any non-zero integer") << QByteArray("k=-3") << false << true;
    QTest::newRow("hexadecimal zero") << QByteArray("k=0x0") << true << false;
    QTest::newRow("word true, default true") << QByteArray("k=true") << true << true;
    // A word is not an integer, so the default comes back: "true" with default false reads as
    // false.
    QTest::newRow("word true, default false") << QByteArray("k=true") << false << false;
    QTest::newRow("word false, default true") << QByteArray("k=false") << true << true;
    QTest::newRow("missing, default true") << QByteArray("other=0") << true << true;
    QTest::newRow("missing, default false") << QByteArray("other=1") << false << false;
}

void TstIniFile::readBool() {
    QFETCH(QByteArray, content);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    QVERIFY(writeFile(path(), "[Opcje]\n" + content + "\n"));
    const IniFile ini(path());
    QCOMPARE(ini.ReadBool(u"Opcje"_s, u"k"_s, defaultValue), expected);
}

void TstIniFile::valueLimit() {
    IniFile ini(path());
    QString longValue;
    // 3000 characters cycling through a to z, well past the 2047-character reading limit.
    for (int i = 0; i < 3000; ++i) {
        longValue += QChar(u'a' + i % 26);
    }
    QVERIFY(ini.WriteString(u"LastFiles"_s, u"File1"_s, longValue));
    // The file holds the whole value; reading gives its first 2047 characters.
    QVERIFY(readBytes(path()).contains("File1=" + longValue.toUtf8() + "\n"));
    QCOMPARE(ini.ReadString(u"LastFiles"_s, u"File1"_s, QString()), longValue.left(2047));

    // A character outside the basic plane straddling the limit is dropped whole, not halved.
    const QString straddling = QString(2046, u'x') + u"\U0001F600"_s + u"tail"_s;
    QVERIFY(ini.WriteString(u"LastFiles"_s, u"File2"_s, straddling));
    QCOMPARE(ini.ReadString(u"LastFiles"_s, u"File2"_s, QString()), QString(2046, u'x'));

    // A value of exactly 2047 characters comes back whole.
    const QString exact = QString(2047, u'y');
    QVERIFY(ini.WriteString(u"LastFiles"_s, u"File3"_s, exact));
    QCOMPARE(ini.ReadString(u"LastFiles"_s, u"File3"_s, QString()), exact);
}

void TstIniFile::sectionsAndKeys() {
    QVERIFY(writeFile(path(), "top=0\n"
                              "[LastFtpFiles]\n"
                              "Zeta=ftp://z\n"
                              "; uwaga=1\n"
                              "samo slowo\n"
                              "alfa=ftp://a\n"
                              "[Okno]\n"
                              "Szer=1\n"
                              "[lastftpfiles]\n"
                              "ZETA=ftp://zz\n"
                              "File1=ftp://f\n"
                              "[]\n"));
    const IniFile ini(path());
    // All blocks of the section merge, case ignored; keys keep their first spelling and
    // first-appearance order, the repeated ZETA is dropped, and comment and no-'=' lines give no
    // key.
    QCOMPARE(ini.ReadSection(u"LASTFTPFILES"_s), (QStringList{u"Zeta"_s, u"alfa"_s, u"File1"_s}));
    QCOMPARE(ini.ReadSection(u"Brak"_s), QStringList());
    // Each section appears once, with the spelling of its first header; "[]" gives an empty name,
    // and the lines above the first header give no entry.
    QCOMPARE(ini.ReadSections(), (QStringList{u"LastFtpFiles"_s, u"Okno"_s, QString()}));
    QVERIFY(ini.SectionExists(u"okno"_s));
    QVERIFY(!ini.SectionExists(u"Opcje"_s));
    QVERIFY(ini.ValueExists(u"lastftpfiles"_s, u"FILE1"_s));
    // File1 exists only in the LastFtpFiles blocks.
    QVERIFY(!ini.ValueExists(u"Okno"_s, u"File1"_s));
}

void TstIniFile::writeLayout_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // Three sections, the first two each ended by a blank line.
    const QByteArray three = "[Opcje]\nA=1\nB=2\n\n[Okno]\nSzer=900\n\n[Inne]\nX=0\n";
    QTest::newRow("new file") << QByteArray() << u"Opcje"_s << u"A"_s << u"1"_s
                              << QByteArray("[Opcje]\nA=1\n");
    // The key is found without regard to case, and only its value changes.
    QTest::newRow("key updated where it stands, its spelling kept")
        << three << u"OPCJE"_s << u"a"_s << u"5"_s
        << QByteArray("[Opcje]\nA=5\nB=2\n\n[Okno]\nSzer=900\n\n[Inne]\nX=0\n");
    // A new key goes after the section's last key line, before the blank line that ends it.
    QTest::newRow("new key at the end of its section")
        << three << u"opcje"_s << u"C"_s << u"3"_s
        << QByteArray("[Opcje]\nA=1\nB=2\nC=3\n\n[Okno]\nSzer=900\n\n[Inne]\nX=0\n");
    QTest::newRow("new key at the end of the last section")
        << three << u"Inne"_s << u"Y"_s << u"1"_s
        << QByteArray("[Opcje]\nA=1\nB=2\n\n[Okno]\nSzer=900\n\n[Inne]\nX=0\nY=1\n");
    // A new section is appended at the end, with no blank line before it.
    QTest::newRow("new section at the end of the file")
        << three << u"LastFiles"_s << u"File1"_s << u"/tmp/a.vlm"_s
        << QByteArray(
               "[Opcje]\nA=1\nB=2\n\n[Okno]\nSzer=900\n\n[Inne]\nX=0\n[LastFiles]\nFile1=/tmp/a.vlm\n");
    QTest::newRow("empty section gets its first key") << QByteArray("[A]\n\n[B]\nk=1\n") << u"A"_s << u"n"_s
                                                      << u"2"_s << QByteArray("[A]\nn=2\n\n[B]\nk=1\n");
    QTest::newRow("value written as it is, also empty")
        << three << u"Okno"_s << u"Szer"_s << QString()
        << QByteArray("[Opcje]\nA=1\nB=2\n\n[Okno]\nSzer=\n\n[Inne]\nX=0\n");
    // Comments, loose lines and odd spacing are kept byte for byte; the new key goes after the
    // last line of [S].
    QTest::newRow("other lines kept as they were")
        << QByteArray("; naglowek\nluzna linia\n[S]\n  ; uwaga\n k  =  1 \n[T]\n") << u"S"_s << u"n"_s
        << u"2"_s << QByteArray("; naglowek\nluzna linia\n[S]\n  ; uwaga\n k  =  1 \nn=2\n[T]\n");
    // Rewriting drops the byte order mark and turns every CR LF into LF.
    QTest::newRow("CR LF and byte order mark written as plain LF")
        << QByteArray("\xEF\xBB\xBF[S]\r\nk=1\r\nj=2\r\n") << u"S"_s << u"k"_s << u"3"_s
        << QByteArray("[S]\nk=3\nj=2\n");
    // The missing line end is added before the new key.
    QTest::newRow("last line without a line end")
        << QByteArray("[S]\nk=1") << u"S"_s << u"j"_s << u"2"_s << QByteArray("[S]\nk=1\nj=2\n");
    // A new key goes into the first block of a section that appears twice.
    QTest::newRow("new key into the first block of a repeated section")
        << QByteArray("[S]\na=1\n[T]\n[s]\nb=2\n") << u"S"_s << u"c"_s << u"3"_s
        << QByteArray("[S]\na=1\nc=3\n[T]\n[s]\nb=2\n");
    QTest::newRow("key of a later block updated there")
        << QByteArray("[S]\na=1\n[T]\n[s]\nb=2\n") << u"S"_s << u"B"_s << u"5"_s
        << QByteArray("[S]\na=1\n[T]\n[s]\nb=5\n");
}

void TstIniFile::writeLayout() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, before);
    QVERIFY(startFrom(before));
    IniFile ini(path());
    // A failed write reports errorString; a successful one leaves it empty.
    QVERIFY2(ini.WriteString(section, key, value), qPrintable(ini.errorString()));
    QCOMPARE(ini.errorString(), QString());
    QCOMPARE(readBytes(path()), after);
}

void TstIniFile::typedWrites() {
    IniFile ini(path());
    // The bool writes as 1 or 0, and the second write below turns this one into 0.
    QVERIFY(ini.WriteBool(u"Opcje"_s, u"WczytajOstatniPlik"_s, true));
    QVERIFY(ini.WriteBool(u"Opcje"_s, u"SzyfrowaniePlikow"_s, false));
    QVERIFY(ini.WriteInteger(u"Okno"_s, u"OdLewej"_s, -8));
    QVERIFY(ini.WriteInteger(u"Okno"_s, u"Szer"_s, 898));
    // The order of the first writes stays, whatever order later writes come in.
    QVERIFY(ini.WriteInteger(u"okno"_s, u"szer"_s, 1024));
    QVERIFY(ini.WriteBool(u"OPCJE"_s, u"wczytajostatniplik"_s, false));
    QCOMPARE(
        readBytes(path()),
        QByteArray("[Opcje]\nWczytajOstatniPlik=0\nSzyfrowaniePlikow=0\n[Okno]\nOdLewej=-8\nSzer=1024\n"));
    QCOMPARE(ini.ReadInteger(u"Okno"_s, u"OdLewej"_s, 0), -8);
    QCOMPARE(ini.ReadBool(u"Opcje"_s, u"WczytajOstatniPlik"_s, true), false);
}

void TstIniFile::eraseAndDelete() {
    // Section S appears twice, as [S] and [s], with T between them and U after.
    const QByteArray content = "top=1\n[S]\na=1\n\n[T]\nb=2\n[s]\nc=3\n[U]\nd=4\n";
    QVERIFY(writeFile(path(), content));
    IniFile ini(path());

    // Erasing a missing section or deleting a missing key succeeds and leaves the file
    // byte-identical.
    QVERIFY(ini.EraseSection(u"Brak"_s));
    QCOMPARE(readBytes(path()), content);
    QVERIFY(ini.DeleteKey(u"T"_s, u"brak"_s));
    QCOMPARE(readBytes(path()), content);

    // Every block of the section goes, whatever the case of its header; lines above all sections stay.
    QVERIFY(ini.EraseSection(u"S"_s));
    // The blank line after a=1 belonged to the first S block and goes with it.
    QCOMPARE(readBytes(path()), QByteArray("top=1\n[T]\nb=2\n[U]\nd=4\n"));
    QVERIFY(!ini.SectionExists(u"s"_s));

    // Deleting the last key of a section leaves its header standing.
    QVERIFY(ini.DeleteKey(u"t"_s, u"B"_s));
    QCOMPARE(readBytes(path()), QByteArray("top=1\n[T]\n[U]\nd=4\n"));
    QVERIFY(ini.SectionExists(u"T"_s));
}

void TstIniFile::polishTextRoundTrip() {
    const QString section = u"Łódź"_s;
    const QString key = u"Ścieżka"_s;
    const QString value = u"Zażółć gęślą jaźń — „cytat” ZAŻÓŁĆ"_s;
    {
        IniFile ini(path());
        QVERIFY(ini.WriteString(section, key, value));
    }
    const QByteArray bytes = readBytes(path());
    // Written as UTF-8 with no byte order mark.
    QCOMPARE(bytes, u"[Łódź]\nŚcieżka=Zażółć gęślą jaźń — „cytat” ZAŻÓŁĆ\n"_s.toUtf8());
    const IniFile again(path());
    QCOMPARE(again.ReadString(section, key, QString()), value);
    // Letter case is ignored for Polish letters as well.
    QCOMPARE(again.ReadString(u"ŁÓDŹ"_s, u"ŚCIEŻKA"_s, QString()), value);
    // The section keeps the spelling it was written with.
    QCOMPARE(again.ReadSections(), QStringList{section});
}

void TstIniFile::writeLandsAtOnce() {
    IniFile writer(path());
    // A second object on the same file sees the first one's write at once.
    const IniFile reader(path());
    QVERIFY(writer.WriteString(u"S"_s, u"k"_s, u"1"_s));
    QCOMPARE(reader.ReadString(u"S"_s, u"k"_s, QString()), u"1"_s);
    QCOMPARE(readBytes(path()), QByteArray("[S]\nk=1\n"));

    // A change made by someone else in between is not overwritten by the next write.
    QVERIFY(writeFile(path(), "[S]\nk=1\nobcy=2\n"));
    // The write starts from what the file holds now, so the outside line obcy=2 is kept.
    QVERIFY(writer.WriteString(u"S"_s, u"k"_s, u"3"_s));
    QCOMPARE(readBytes(path()), QByteArray("[S]\nk=3\nobcy=2\n"));
}

void TstIniFile::batch() {
    QVERIFY(writeFile(path(), "[Szablon]\nRowCount=2\n[Standard]\nRowCount=3\n"));
    IniFile ini(path());
    // Between beginBatch and commit, changes stay in memory.
    ini.beginBatch();
    QVERIFY(ini.inBatch());
    // Erases every section, leaving nothing of the old content.
    for (const QString& section : ini.ReadSections()) {
        QVERIFY(ini.EraseSection(section));
    }
    QVERIFY(ini.WriteInteger(u"Standard"_s, u"RowCount"_s, 1));
    QVERIFY(ini.WriteString(u"Standard"_s, u"Row1Name"_s, u"Nazwa"_s));
    // Reads inside the batch see its writes; the file still holds the old text.
    QCOMPARE(ini.ReadString(u"Standard"_s, u"Row1Name"_s, QString()), u"Nazwa"_s);
    QVERIFY(!ini.SectionExists(u"Szablon"_s));
    QCOMPARE(readBytes(path()), QByteArray("[Szablon]\nRowCount=2\n[Standard]\nRowCount=3\n"));

    // The commit writes everything at once and ends the batch.
    QVERIFY(ini.commit());
    QVERIFY(!ini.inBatch());
    QCOMPARE(readBytes(path()), QByteArray("[Standard]\nRowCount=1\nRow1Name=Nazwa\n"));

    // A batch that changes nothing writes nothing, so no file appears.
    const QString other = m_dir->filePath(u"inny.ini"_s);
    {
        IniFile untouched(other);
        untouched.beginBatch();
        QCOMPARE(untouched.ReadString(u"S"_s, u"k"_s, u"d"_s), u"d"_s);
        QVERIFY(untouched.commit());
    }
    QVERIFY(!QFile::exists(other));

    // A batch left open is written when the object goes.
    {
        IniFile left(other);
        left.beginBatch();
        QVERIFY(left.WriteString(u"S"_s, u"k"_s, u"v"_s));
        QVERIFY(!QFile::exists(other));
    }
    QCOMPARE(readBytes(other), QByteArray("[S]\nk=v\n"));

    // A batch rolled back leaves the file as it was, also when its object goes afterwards.
    {
        IniFile dropped(other);
        dropped.beginBatch();
        QVERIFY(dropped.EraseSection(u"S"_s));
        QVERIFY(dropped.WriteString(u"T"_s, u"k"_s, u"w"_s));
        dropped.rollback();
        QVERIFY(!dropped.inBatch());
        // After the rollback, reads again show the file's content.
        QCOMPARE(dropped.ReadString(u"S"_s, u"k"_s, QString()), u"v"_s);
    }
    QCOMPARE(readBytes(other), QByteArray("[S]\nk=v\n"));
}

void TstIniFile::refusedNames_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Written as it is, this value would add an [Opcje] section to the file.
    QTest::newRow("line break in the value") << u"S"_s << u"k"_s << u"a\n[Opcje]\nX=1"_s;
    QTest::newRow("carriage return in the value") << u"S"_s << u"k"_s << u"a\rb"_s;
    QTest::newRow("line break in the section") << u"S\nT"_s << u"k"_s << u"v"_s;
    QTest::newRow("line break in the key") << u"S"_s << u"k\nj"_s << u"v"_s;
    QTest::newRow("equals sign in the key") << u"S"_s << u"k=j"_s << u"v"_s;
    // A single blank trims to an empty key.
    QTest::newRow("empty key") << u"S"_s << u" "_s << u"v"_s;
    // Keys that read back as something else: a header, a comment, or a trimmed name (so every repeat
    // write would add another line).
    QTest::newRow("key opens a section header") << u"S"_s << u"[k"_s << u"v]"_s;
    QTest::newRow("key starts a comment") << u"S"_s << u";k"_s << u"v"_s;
    QTest::newRow("key with a leading blank") << u"S"_s << u" k"_s << u"v"_s;
    QTest::newRow("key with a trailing blank") << u"S"_s << u"k "_s << u"v"_s;
    QTest::newRow("key with a leading tab") << u"S"_s << u"\tk"_s << u"v"_s;
    // The key ends in a vertical tab.
    QTest::newRow("key ends in a control character") << u"S"_s << u"k\x0b"_s << u"v"_s;
}

void TstIniFile::refusedNames() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QByteArray content = "[S]\nk=1\n";
    QVERIFY(writeFile(path(), content));
    IniFile ini(path());
    QVERIFY(!ini.WriteString(section, key, value));
    // The refusal is reported like a system failure: native path, then ": ", then the reason.
    QVERIFY(ini.errorString().startsWith(QDir::toNativeSeparators(path()) + u": "_s));
    // Nothing is written when a name or value is refused.
    QCOMPARE(readBytes(path()), content);
}

void TstIniFile::unwritableFolder_data() {
    QTest::addColumn<QString>("file");

    QTest::newRow("missing folder") << u"brak/Vellumar.ini"_s;
    QTest::newRow("folder is a file") << u"plik/Vellumar.ini"_s;
    QTest::newRow("system folder") << u"/proc/Vellumar.ini"_s;
    QTest::newRow("read-only folder") << u"tylko-odczyt/Vellumar.ini"_s;
}

void TstIniFile::unwritableFolder() {
    QFETCH(QString, file);
    if (file.startsWith(u"tylko-odczyt/"_s) && geteuid() == 0) {
        QSKIP("running as root, which writes into any folder whatever its permissions say");
    }
    // The file "plik" stands where the folder "plik" would have to be.
    QVERIFY(writeFile(m_dir->filePath(u"plik"_s), "x"));
    QVERIFY(QDir(m_dir->path()).mkdir(u"tylko-odczyt"_s));
    // The read-only folder is made in every row, though only one row writes into it.
    QVERIFY(QFile::setPermissions(m_dir->filePath(u"tylko-odczyt"_s), QFile::ReadOwner | QFile::ExeOwner));
    const QString fileName = QDir::isAbsolutePath(file) ? file : m_dir->filePath(file);

    IniFile ini(fileName);
    QVERIFY(!ini.WriteString(u"Opcje"_s, u"WczytajOstatniPlik"_s, u"1"_s));
    const QString prefix = QDir::toNativeSeparators(fileName) + u": "_s;
    QVERIFY2(ini.errorString().startsWith(prefix), qPrintable(ini.errorString()));
    // Some reason text must follow the path prefix.
    QVERIFY2(ini.errorString().size() > prefix.size(), "the system's reason is missing");
    // A failed write leaves no file behind.
    QVERIFY(!QFile::exists(fileName));

    // The same through a batch: the failure shows at the commit.
    ini.beginBatch();
    // Inside a batch the write only changes memory, so it succeeds here.
    QVERIFY(ini.WriteInteger(u"Okno"_s, u"Szer"_s, 898));
    // The failure shows only at the commit, with the same error form.
    QVERIFY(!ini.commit());
    QVERIFY(ini.errorString().startsWith(prefix));
    QVERIFY(!QFile::exists(fileName));
}

void TstIniFile::failedWriteKeepsFile_data() {
    QTest::addColumn<int>("valueLength");
    // A short text stays in the device's buffer until the commit; a long one is written at once.
    QTest::newRow("buffered") << 1000;
    QTest::newRow("written at once") << 100000;
}

void TstIniFile::failedWriteKeepsFile() {
    QFETCH(int, valueLength);
    // The CR LF line ends let the byte comparison show that the old file, not a rewrite of it, is
    // still there.
    const QByteArray content = "[Opcje]\r\nWczytajOstatniPlik=1\r\n[LastFiles]\r\nFile1=/home/a.vlm\r\n";
    QVERIFY(writeFile(path(), content));
    IniFile ini(path());
    bool written = true;
    {
        // The new file cannot grow past 256 bytes, so writing it fails half way.
        FileSizeLimit limit(256);
        QVERIFY(limit.set());
        written = ini.WriteString(u"LastFiles"_s, u"File2"_s, QString(valueLength, u'x'));
    }
    QVERIFY(!written);
    const QString prefix = QDir::toNativeSeparators(path()) + u": "_s;
    QVERIFY2(ini.errorString().startsWith(prefix), qPrintable(ini.errorString()));
    QVERIFY2(ini.errorString().size() > prefix.size(), "the system's reason is missing");
    QCOMPARE(readBytes(path()), content);
    // No half-written file is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Vellumar.ini"_s});
    // And the next write that can succeed does.
    QVERIFY(ini.WriteString(u"LastFiles"_s, u"File2"_s, u"/home/b.vlm"_s));
    QCOMPARE(ini.ReadString(u"LastFiles"_s, u"File2"_s, QString()), u"/home/b.vlm"_s);
}

void TstIniFile::failedCommitKeepsFile() {
    const QByteArray content = "[Okno]\nSzer=900\n";
    QVERIFY(writeFile(path(), content));
    IniFile ini(path());
    ini.beginBatch();
    // Forty lines of about 45 bytes each, far over the 256-byte limit, all held in the batch.
    for (int i = 1; i <= 40; ++i) {
        QVERIFY(ini.WriteString(u"LastHttpFiles"_s, u"File"_s + QString::number(i),
                                u"http://example.org/"_s + QString(20, u'n')));
    }
    bool committed = true;
    {
        FileSizeLimit limit(256);
        QVERIFY(limit.set());
        // Only the commit runs under the limit; the batched writes above never touched the file.
        committed = ini.commit();
    }
    QVERIFY(!committed);
    QVERIFY(ini.errorString().startsWith(QDir::toNativeSeparators(path()) + u": "_s));
    // The failed commit leaves the old content and no temporary file.
    QCOMPARE(readBytes(path()), content);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Vellumar.ini"_s});
}

// These tests use no widgets, so they run without an application object.
QTEST_APPLESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
