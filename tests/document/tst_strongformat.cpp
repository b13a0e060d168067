#include "core/format/NotebookFormat.h"
#include "core/format/StrongFormat.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"
#include "core/secrets/SecretText.h"

#include <QTest>

#include <sodium.h>

#include <cstring>

using namespace NotebookFormat;

namespace {

const QString kLocation = QStringLiteral("/home/ala/Dokumenty/hasła.vlm");
// The cheapest cost libsodium allows, so that loops over thousands of damaged files stay quick.
constexpr StrongFormat::KdfParams kCheap{1, 8};

const QString kAscii = QStringLiteral("correct horse battery staple");
const QString kPolish = QStringLiteral("Zażółć gęślą jaźń");
const QString kNonBmp = QStringLiteral("klucz 🔑 𝄞 \U00020BB7");

QByteArray notebookBytes(const QString& notes) {
    NotebookDocument doc;
    doc.NewNotebook();
    NotebookDocument::SetElementText(doc.RootElement(), notes);
    pugi::xml_node key = doc.RootElement().append_child("Key");
    NotebookDocument::SetAttributeText(key, "Name", QStringLiteral("Bank / konto"));
    pugi::xml_node row = key.append_child("Row");
    NotebookDocument::SetAttributeText(row, "Name", QStringLiteral("Login / hasło"));
    NotebookDocument::SetElementText(row, QStringLiteral("jan\nTajne!"));
    QByteArray bytes;
    if (!SavePlainBytes(doc, bytes, nullptr)) {
        qFatal("SavePlainBytes failed");
    }
    return bytes;
}

QByteArray seal(QByteArray bytes, const QString& password, const StrongFormat::KdfParams& params = kCheap) {
    if (!StrongFormat::Seal(bytes, password, params)) {
        qFatal("Seal failed");
    }
    return bytes;
}

bool opens(QByteArray stored, const QString& password) {
    return StrongFormat::Open(stored, password);
}

// Offsets of the header fields, as the file layout gives them.
constexpr int kVersionAt = 8;
constexpr int kAlgorithmAt = 9;
constexpr int kOpsAt = 10;
constexpr int kMemAt = 14;
constexpr int kSaltAt = 18;
constexpr int kCheckAt = 58;

void putU32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = char(v >> (8 * i));
    }
}

// Re-computes the header's check sum after a deliberate change, as a forger would.
void resealHeaderCheck(QByteArray& b) {
    crypto_generichash(reinterpret_cast<unsigned char*>(b.data()) + kCheckAt, 16,
                       reinterpret_cast<const unsigned char*>(b.constData()), kCheckAt, nullptr, 0);
}

} // namespace

class TestStrongFormat : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    // Through the file format's own entry points, at the default cost: saved strong, found strong, opened
    // with the same password into the same document; the bytes stored never show the notebook's text.
    void roundTrip_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("ASCII") << kAscii;
        QTest::newRow("Polish") << kPolish;
        QTest::newRow("beyond the BMP") << kNonBmp;
    }
    void roundTrip() {
        QFETCH(QString, password);
        const QByteArray plain = notebookBytes(QStringLiteral("Notatki: PIN 4321"));
        QByteArray buffer = plain;
        const ProtectResult saved = ProtectStream(buffer, kLocation, password, false, {}, true);
        QVERIFY(saved.ok);
        QVERIFY(saved.isProtected);
        QVERIFY(saved.isStrong);
        QCOMPARE(saved.password, password);
        QCOMPARE(DetectForm(buffer), StoredForm::Strong);
        const QByteArray secretText = plain.mid(plain.indexOf(QByteArray("P\0I\0N\0", 6)), 16);
        QCOMPARE(secretText.size(), 16);
        QVERIFY(!buffer.contains(secretText));
        QVERIFY(!buffer.contains(plain.mid(2, 20)));

        StrongFormat::Header header;
        QVERIFY(StrongFormat::ReadHeader(buffer.constData(), std::size_t(buffer.size()), header));
        QCOMPARE(header.params.opsLimit, StrongFormat::kDefaultParams.opsLimit);
        QCOMPARE(header.params.memLimitKiB, StrongFormat::kDefaultParams.memLimitKiB);

        int asked = 0;
        const AskPasswordFn ask = [&](const QString&) {
            ++asked;
            return PasswordAnswer{true, password};
        };
        QByteArray stored = buffer;
        NotebookDocument doc;
        const LoadResult loaded = LoadNotebookStream(doc, stored, kLocation, {}, ask);
        QVERIFY2(loaded.ok, qPrintable(loaded.message));
        QCOMPARE(asked, 1);
        QCOMPARE(loaded.form, StoredForm::Strong);
        QCOMPARE(loaded.password, password);
        QCOMPARE(NotebookDocument::ElementText(doc.RootElement()), QStringLiteral("Notatki: PIN 4321"));
        QByteArray again;
        QVERIFY(SavePlainBytes(doc, again, nullptr));
        QCOMPARE(again, plain);

        // Known password: no dialog.
        stored = buffer;
        NotebookDocument doc2;
        QVERIFY(LoadNotebookStream(doc2, stored, kLocation, password, ask).ok);
        QCOMPARE(asked, 1);
    }

    // The key comes from the whole password in UTF-8: a key derived by libsodium straight from those
    // bytes opens the file.
    void keyFromWholeUtf8Password() {
        const QByteArray plain = notebookBytes(QStringLiteral("x"));
        const QByteArray stored = seal(plain, kNonBmp);
        StrongFormat::Header header;
        QVERIFY(StrongFormat::ReadHeader(stored.constData(), std::size_t(stored.size()), header));
        const QByteArray utf8 = kNonBmp.toUtf8();
        SecretBytes key(32);
        QVERIFY(crypto_pwhash(key.data(), 32, utf8.constData(), std::size_t(utf8.size()), header.salt.data(),
                              header.params.opsLimit, std::size_t(header.params.memLimitKiB) * 1024,
                              crypto_pwhash_ALG_ARGON2ID13) == 0);
        QByteArray opened = stored;
        QVERIFY(StrongFormat::OpenWithKey(opened, key));
        QCOMPARE(opened, plain);
        const SecretBytes secret = SecretBytes::Utf8(kNonBmp);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(secret.data()), qsizetype(secret.size())), utf8);
    }

    // The session's password in locked memory: the text comes back whole (a surrogate pair, an empty
    // text), compares equal only to itself, and a new text replaces the old one.
    void passwordInLockedMemory() {
        NotebookSession session;
        QVERIFY(!session.HasPassword());
        session.SetPassword(kNonBmp);
        QVERIFY(session.HasPassword());
        QCOMPARE(session.Password(), kNonBmp);

        SecretText text;
        text.Assign(kNonBmp);
        QVERIFY(text.InLockedMemory());
        QCOMPARE(text.Text(), kNonBmp);
        QVERIFY(text.Equals(kNonBmp));
        QString other = kNonBmp;
        other[other.size() - 1] = QChar(u'x');
        QVERIFY(!text.Equals(other));
        QVERIFY(!text.Equals(kNonBmp + u'x'));
        text.Assign(QStringLiteral("krótkie"));
        QCOMPARE(text.Text(), QStringLiteral("krótkie"));
        text.Assign(QString());
        QVERIFY(text.IsEmpty());
        QVERIFY(!text.InLockedMemory());
        QVERIFY(text.Text().isNull());
        QVERIFY(text.Equals(QString()));

        session.SetPassword(QString());
        QVERIFY(!session.HasPassword());
    }

    // Plain sizes around the chunk size: empty, one byte, a chunk less one, one chunk, one more, several.
    void chunkBoundaries_data() {
        QTest::addColumn<int>("size");
        const int c = int(StrongFormat::kChunkSize);
        for (int size : {0, 1, c - 1, c, c + 1, 2 * c, 3 * c + 7}) {
            QTest::addRow("%d bytes", size) << size;
        }
    }
    void chunkBoundaries() {
        QFETCH(int, size);
        QByteArray plain(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i) {
            plain[i] = char(i * 7 + i / 251);
        }
        const QByteArray stored = seal(plain, kPolish);
        const int chunks =
            size / int(StrongFormat::kChunkSize) + (size % int(StrongFormat::kChunkSize) ? 1 : 0);
        QCOMPARE(stored.size(),
                 int(StrongFormat::kHeaderSize) + size + qMax(chunks, 1) * int(StrongFormat::kChunkOverhead));
        QByteArray opened = stored;
        QVERIFY(StrongFormat::Open(opened, kPolish));
        QCOMPARE(opened, plain);
        // Cut at the last chunk boundary: whole chunks remain, the final tag is gone.
        if (chunks > 1) {
            const int cut = int(StrongFormat::kHeaderSize) +
                            (chunks - 1) * int(StrongFormat::kChunkSize + StrongFormat::kChunkOverhead);
            QVERIFY(!opens(stored.left(cut), kPolish));
        }
    }

    // Chunks in another order, a chunk dropped, or a chunk repeated: refused.
    void reorderedChunks() {
        const int c = int(StrongFormat::kChunkSize + StrongFormat::kChunkOverhead);
        const int h = int(StrongFormat::kHeaderSize);
        QByteArray plain(3 * int(StrongFormat::kChunkSize) + 100, 'a');
        const QByteArray stored = seal(plain, kAscii);
        QVERIFY(opens(stored, kAscii));
        const QByteArray header = stored.left(h);
        const QByteArray c0 = stored.mid(h, c), c1 = stored.mid(h + c, c), c2 = stored.mid(h + 2 * c, c);
        const QByteArray last = stored.mid(h + 3 * c);
        QVERIFY(!opens(header + c1 + c0 + c2 + last, kAscii));
        QVERIFY(!opens(header + c0 + c2 + c1 + last, kAscii));
        QVERIFY(!opens(header + c0 + c1 + last, kAscii));
        QVERIFY(!opens(header + c0 + c0 + c1 + c2 + last, kAscii));
        QVERIFY(!opens(stored + last, kAscii));
        QVERIFY(!opens(stored + QByteArray(1, '\0'), kAscii));
    }

    // Every single-bit change anywhere in a small strong file is refused, through the reader as the user
    // meets it: a damaged header as such, before any key is derived; anything else with the one message
    // of a wrong password; and the open document left as it was.
    void everyBitFlipRejected() {
        const QByteArray stored = seal(notebookBytes(QStringLiteral("mała")), kPolish);
        QVERIFY(opens(stored, kPolish));
        NotebookDocument doc;
        doc.NewNotebook();
        NotebookDocument::SetElementText(doc.RootElement(), QStringLiteral("otwarty"));
        for (int byte = 0; byte < stored.size(); ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray damaged = stored;
                damaged[byte] = char(damaged[byte] ^ (1 << bit));
                const QByteArray where = QStringLiteral("byte %1 bit %2").arg(byte).arg(bit).toUtf8();
                // Only a change in the magic makes it look like another form, which then fails there.
                QVERIFY2(byte < int(StrongFormat::kMagic.size()) || DetectForm(damaged) == StoredForm::Strong,
                         where.constData());
                QVERIFY2(!opens(damaged, kPolish), where.constData());
                const LoadResult result = LoadNotebookStream(doc, damaged, kLocation, kPolish, {});
                QVERIFY2(!result.ok, where.constData());
                const bool inHeader =
                    byte >= int(StrongFormat::kMagic.size()) && byte < int(StrongFormat::kHeaderSize);
                QCOMPARE(result.message, inHeader
                                             ? kOpenErrorPrefix + kLocation + u'\n' + kDamagedHeaderMessage
                                             : kWrongPasswordMessage);
                QCOMPARE(result.beep, inHeader);
            }
        }
        QCOMPARE(NotebookDocument::ElementText(doc.RootElement()), QStringLiteral("otwarty"));
    }

    // Every shorter start of a strong file (from one byte up) is taken as a strong file and refused: as a
    // damaged file while the header is incomplete, then with the one message of a wrong password.
    void everyTruncationRejected() {
        const QByteArray stored = seal(notebookBytes(QStringLiteral("krótka")), kAscii);
        NotebookDocument doc;
        doc.NewNotebook();
        for (int size = 1; size < stored.size(); ++size) {
            QByteArray cut = stored.left(size);
            QCOMPARE(DetectForm(cut), StoredForm::Strong);
            QVERIFY2(!opens(cut, kAscii), qPrintable(QString::number(size)));
            const LoadResult result = LoadNotebookStream(doc, cut, kLocation, kAscii, {});
            QVERIFY(!result.ok);
            QCOMPARE(result.message, size < int(StrongFormat::kHeaderSize)
                                         ? kOpenErrorPrefix + kLocation + u'\n' + kDamagedHeaderMessage
                                         : kWrongPasswordMessage);
        }
        QCOMPARE(NotebookDocument::AttributeText(doc.RootElement(), "Name"), QStringLiteral("Moje wpisy"));
    }

    // Wrong passwords, including ones the protected form could not tell apart (letters above U+00FF
    // count as "?" there) and ones that differ only in their Unicode normalisation.
    void wrongPasswordNeverOpens_data() {
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("wrong");
        QTest::newRow("other word") << kAscii << QStringLiteral("incorrect horse battery staple");
        QTest::newRow("case") << kAscii << kAscii.toUpper();
        QTest::newRow("one more letter") << kAscii << kAscii + QLatin1Char(' ');
        QTest::newRow("one letter less") << kAscii << kAscii.chopped(1);
        QTest::newRow("Ł against Ń") << QStringLiteral("Łódź") << QStringLiteral("Ńódź");
        QTest::newRow("composed against decomposed") << QStringLiteral("ą") << QStringLiteral("a\u0328");
        QTest::newRow("other astral character") << kNonBmp << QStringLiteral("klucz 🔒 𝄞 \U00020BB7");
        QTest::newRow("empty right password") << QString() << QStringLiteral("x");
    }
    void wrongPasswordNeverOpens() {
        QFETCH(QString, right);
        QFETCH(QString, wrong);
        const QByteArray stored = seal(notebookBytes(QStringLiteral("sekret")), right);
        QVERIFY(opens(stored, right));
        QVERIFY(!opens(stored, wrong));
        QByteArray buffer = stored;
        QVERIFY(!StrongFormat::Open(buffer, wrong));
        QVERIFY(buffer.isEmpty());

        NotebookDocument doc;
        doc.NewNotebook();
        buffer = stored;
        const LoadResult result = LoadNotebookStream(doc, buffer, kLocation, wrong, {});
        QVERIFY(!result.ok);
        QCOMPARE(result.message, kWrongPasswordMessage);
        QVERIFY(!result.beep);
        QCOMPARE(NotebookDocument::ElementText(doc.RootElement()), QString());
    }

    // The password dialog on reading: cancelled or left empty → nothing opens and nothing is said.
    void noPasswordGiven_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("cancelled") << false;
        QTest::newRow("OK with an empty field") << true;
    }
    void noPasswordGiven() {
        QFETCH(bool, ok);
        QByteArray buffer = seal(notebookBytes(QStringLiteral("a")), kAscii);
        NotebookDocument doc;
        int asked = 0;
        QString askedFor;
        const LoadResult result =
            LoadNotebookStream(doc, buffer, kLocation, {}, [&](const QString& location) {
                ++asked;
                askedFor = location;
                return PasswordAnswer{ok, {}};
            });
        QCOMPARE(asked, 1);
        QCOMPARE(askedFor, kLocation);
        QVERIFY(!result.ok);
        QVERIFY(result.message.isEmpty());
        QVERIFY(!result.beep);
    }

    // A header that claims another version or algorithm, or a cost outside what a file may ask for, is
    // refused even with a check sum that matches; so is a header whose check sum does not match.
    void headersRefused_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<int>("width");
        QTest::newRow("version 2") << kVersionAt << 2u << 1;
        QTest::newRow("version 0") << kVersionAt << 0u << 1;
        QTest::newRow("Argon2i") << kAlgorithmAt << quint32(crypto_pwhash_ALG_ARGON2I13) << 1;
        QTest::newRow("no passes") << kOpsAt << 0u << 4;
        QTest::newRow("too many passes") << kOpsAt << StrongFormat::kMaxOpsLimit + 1 << 4;
        QTest::newRow("4 KiB of memory") << kMemAt << 4u << 4;
        QTest::newRow("too much memory") << kMemAt << StrongFormat::kMaxMemLimitKiB + 1 << 4;
        QTest::newRow("4 GiB of memory") << kMemAt << 0xFFFFFFFFu << 4;
    }
    void headersRefused() {
        QFETCH(int, at);
        QFETCH(quint32, value);
        QFETCH(int, width);
        QByteArray stored = seal(notebookBytes(QStringLiteral("a")), kAscii);
        if (width == 1) {
            stored[at] = char(value);
        } else {
            putU32(stored, at, value);
        }
        StrongFormat::Header header;
        QVERIFY(!StrongFormat::ReadHeader(stored.constData(), std::size_t(stored.size()), header));
        resealHeaderCheck(stored);
        QVERIFY(!StrongFormat::ReadHeader(stored.constData(), std::size_t(stored.size()), header));
        QVERIFY(!opens(stored, kAscii));
    }

    // The reader refuses, before it asks for the password and before any key is derived, a header that
    // does not check out and one that asks for more than the program allows (even with a check sum that
    // matches): a hostile file costs nothing.
    void hostileHeaderRefusedBeforeThePassword_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<bool>("resealed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("1 GiB of memory") << kMemAt << 1024u * 1024u << true << kTooCostlyMessage;
        QTest::newRow("32 passes") << kOpsAt << 32u << true << kTooCostlyMessage;
        QTest::newRow("one pass over the cap")
            << kOpsAt << StrongFormat::kMaxOpsLimit + 1 << true << kTooCostlyMessage;
        QTest::newRow("salt changed, check sum kept")
            << kSaltAt << 0xDEADBEEFu << false << kDamagedHeaderMessage;
        QTest::newRow("cost changed, check sum kept") << kOpsAt << 4u << false << kDamagedHeaderMessage;
    }
    void hostileHeaderRefusedBeforeThePassword() {
        QFETCH(int, at);
        QFETCH(quint32, value);
        QFETCH(bool, resealed);
        QFETCH(QString, reason);
        QByteArray stored = seal(notebookBytes(QStringLiteral("a")), kAscii);
        putU32(stored, at, value);
        if (resealed) {
            resealHeaderCheck(stored);
        }
        int asked = 0;
        const AskPasswordFn ask = [&](const QString&) {
            ++asked;
            return PasswordAnswer{true, kAscii};
        };
        NotebookDocument doc;
        const LoadResult result =
            LoadNotebookStream(doc, stored, QStringLiteral("wrogi.vlm"), QString(), ask);
        QVERIFY(!result.ok);
        QCOMPARE(asked, 0);
        QVERIFY(result.beep);
        QCOMPARE(result.message, kOpenErrorPrefix + QStringLiteral("wrogi.vlm\n") + reason);
        QVERIFY(!doc.Active());
    }

    // The header is authenticated with the stream: with the key already in hand (so neither salt nor cost
    // is looked at again), a header changed in any of them and given a matching check sum still fails.
    void headerIsAuthenticated_data() {
        QTest::addColumn<int>("at");
        QTest::newRow("passes") << kOpsAt;
        QTest::newRow("memory") << kMemAt + 1;
        QTest::newRow("salt, first byte") << 18;
        QTest::newRow("salt, last byte") << 33;
    }
    void headerIsAuthenticated() {
        QFETCH(int, at);
        const QByteArray plain = notebookBytes(QStringLiteral("a"));
        const std::array<unsigned char, StrongFormat::kSaltSize> salt{1, 2, 3};
        SecretBytes key;
        QVERIFY(StrongFormat::DeriveKey(kAscii, kCheap, salt.data(), key));
        QByteArray stored = plain;
        QVERIFY(StrongFormat::SealWithKey(stored, key, kCheap, salt.data()));
        QByteArray opened = stored;
        QVERIFY(StrongFormat::OpenWithKey(opened, key));
        QCOMPARE(opened, plain);
        stored[at] = char(stored[at] ^ 2);
        resealHeaderCheck(stored);
        StrongFormat::Header header;
        QVERIFY(StrongFormat::ReadHeader(stored.constData(), std::size_t(stored.size()), header));
        opened = stored;
        QVERIFY(!StrongFormat::OpenWithKey(opened, key));
        QVERIFY(opened.isEmpty());
    }

    // Each save draws a new salt and a new stream header, so equal notebooks never give equal files.
    void freshSaltAndNonce() {
        const QByteArray plain = notebookBytes(QStringLiteral("ten sam"));
        const QByteArray a = seal(plain, kAscii);
        const QByteArray b = seal(plain, kAscii);
        QCOMPARE(a.size(), b.size());
        QVERIFY(a.mid(18, 16) != b.mid(18, 16));
        QVERIFY(a.mid(34, 24) != b.mid(34, 24));
        QVERIFY(a.mid(74) != b.mid(74));
    }

    // The strong form only replaces the protected one when asked: without it the same call writes the
    // protected form, and with no password (option off) plain.
    void legacyFormsUnchanged_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("strong");
        QTest::addColumn<int>("form");
        QTest::newRow("password") << kPolish << false << int(StoredForm::Protected);
        QTest::newRow("password, strong") << kPolish << true << int(StoredForm::Strong);
        QTest::newRow("no password") << QString() << false << int(StoredForm::Plain);
        QTest::newRow("no password, strong") << QString() << true << int(StoredForm::Plain);
    }
    void legacyFormsUnchanged() {
        QFETCH(QString, password);
        QFETCH(bool, strong);
        QFETCH(int, form);
        const QByteArray plain = notebookBytes(QStringLiteral("x"));
        QByteArray buffer = plain;
        const ProtectResult r = ProtectStream(buffer, kLocation, password, false, {}, strong);
        QVERIFY(r.ok);
        QCOMPARE(int(DetectForm(buffer)), form);
        QCOMPARE(r.isStrong, form == int(StoredForm::Strong));
        if (form == int(StoredForm::Protected)) {
            QByteArray expected = plain;
            QVERIFY(ProtectStream(expected, kLocation, password, false, {}).ok);
            QCOMPARE(buffer, expected); // the protected form carries no randomness
            QByteArray legacy = plain;
            legacy.prepend(CheckBlockBytes(password));
            legacy = legacy.toBase64();
            ScrambleBytes(legacy);
            QCOMPARE(buffer, legacy);
        }
        if (form == int(StoredForm::Plain)) {
            QCOMPARE(buffer, plain);
        }
    }
};

QTEST_GUILESS_MAIN(TestStrongFormat)
#include "tst_strongformat.moc"
