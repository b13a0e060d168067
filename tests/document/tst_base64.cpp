#include "core/format/Base64.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

QByteArray randomBytes(int size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) {
        c = static_cast<char>(random.bounded(256));
    }
    return bytes;
}

} // namespace

class TestBase64 : public QObject {
    Q_OBJECT

private slots:
    // Qt's coder is the reference for well-formed data; sizes cover every tail
    // length and large runs.
    void matchesQt_data() {
        QTest::addColumn<int>("size");
        for (int size : {0, 1, 2, 3, 4, 5, 6, 7, 57, 58, 59, 4095, 4096, 65537, 1000003}) {
            QTest::addRow("%d bytes", size) << size;
        }
    }
    void matchesQt() {
        QFETCH(int, size);
        const QByteArray plain = randomBytes(size, quint32(size) + 7);
        const QByteArray text = Base64::Encode(plain);
        QCOMPARE(text, plain.toBase64());
        QCOMPARE(qsizetype(Base64::EncodedSize(std::size_t(size))), text.size());
        QCOMPARE(Base64::Decode(text), plain);
        QByteArray inPlace = text;
        Base64::DecodeInPlace(inPlace);
        QCOMPARE(inPlace, plain);
    }

    // Encoding a prefix and the buffer's own bytes in place, for every alignment
    // of the two.
    void encodeInPlace_data() {
        QTest::addColumn<int>("prefixSize");
        QTest::addColumn<int>("plainSize");
        for (int prefix : {0, 1, 2, 3, 4, 8, 16, 24}) {
            for (int plain : {0, 1, 2, 3, 4, 5, 100, 100001}) {
                QTest::addRow("prefix %d, plain %d", prefix, plain) << prefix << plain;
            }
        }
    }
    void encodeInPlace() {
        QFETCH(int, prefixSize);
        QFETCH(int, plainSize);
        const QByteArray prefix = randomBytes(prefixSize, 1);
        const QByteArray plain = randomBytes(plainSize, 2);
        QByteArray buffer = plain;
        Base64::EncodeInPlace(buffer, prefix);
        QCOMPARE(buffer, (prefix + plain).toBase64());
    }

    // Damaged input never fails: only whole groups count, the last group's
    // padding drops bytes, and characters outside the alphabet still yield bytes.
    void lenient_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("decodedSize");
        QTest::addColumn<QByteArray>("expectedPrefix");
        QTest::newRow("empty") << QByteArray() << 0 << QByteArray();
        QTest::newRow("three characters only") << QByteArray("QUJ") << 0 << QByteArray();
        QTest::newRow("one trailing character") << QByteArray("QUJDR") << 3 << QByteArray("ABC");
        QTest::newRow("two trailing characters") << QByteArray("QUJDRA") << 3 << QByteArray("ABC");
        QTest::newRow("three trailing characters") << QByteArray("QUJDRE=") << 3 << QByteArray("ABC");
        QTest::newRow("one pad") << QByteArray("QUI=") << 2 << QByteArray("AB");
        QTest::newRow("two pads") << QByteArray("QQ==") << 1 << QByteArray("A");
        QTest::newRow("pads inside count as bits") << QByteArray("QQ==QUJD") << 6 << QByteArray("A");
        QTest::newRow("foreign characters") << QByteArray("QUJD!@#$\xC4\x85\r\n") << 9 << QByteArray("ABC");
    }
    void lenient() {
        QFETCH(QByteArray, text);
        QFETCH(int, decodedSize);
        QFETCH(QByteArray, expectedPrefix);
        const QByteArray decoded = Base64::Decode(text);
        QCOMPARE(decoded.size(), decodedSize);
        QVERIFY(decoded.startsWith(expectedPrefix));
        QByteArray inPlace = text;
        Base64::DecodeInPlace(inPlace);
        QCOMPARE(inPlace, decoded);
    }

    // Long damaged text goes through the word-at-a-time loops: a character
    // outside the alphabet, or an
    // "=" before the end, must read as six zero bits ("A") wherever it stands in
    // a round of the loop.
    void damagedLongText_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("every");
        QTest::addRow("1000 characters, every 7th foreign") << 1000 << 7;
        QTest::addRow("1003 characters, every 13th foreign") << 1003 << 13;
        QTest::addRow("65540 characters, every 101st foreign") << 65540 << 101;
    }
    void damagedLongText() {
        QFETCH(int, size);
        QFETCH(int, every);
        const QByteArray text = Base64::Encode(randomBytes(size / 4 * 3, quint32(size)));
        QByteArray damaged = text;
        QByteArray asZeroBits = text;
        static const char foreign[] = {'!', '=', '\x80', '\xff', '\n', '\0', '-', '_'};
        for (int i = 0, k = 0; i + 4 < damaged.size(); i += every, ++k) {
            damaged[i] = foreign[k % int(sizeof foreign)];
            asZeroBits[i] = 'A';
        }
        QCOMPARE(Base64::Decode(damaged), Base64::Decode(asZeroBits));
        QByteArray inPlace = damaged;
        Base64::DecodeInPlace(inPlace);
        QCOMPARE(inPlace, Base64::Decode(asZeroBits));
    }
};

QTEST_GUILESS_MAIN(TestBase64)
#include "tst_base64.moc"
