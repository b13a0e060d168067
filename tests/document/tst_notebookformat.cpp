/*
 * Tests the notebook storage format end to end: the password check block, the byte scrambler, the
 * Base64-wrapped protected form, sniffing of the stored form, loading with and without a password
 * dialog, parse errors with their positions, encodings and byte order marks, forbidden characters,
 * and streamed file writes. The helpers at the top build UTF-16 input with a byte order mark,
 * script the password dialog, record prompts, and derive the check string a second, independent
 * way. Most tests save or build a NotebookDocument, optionally protect the bytes, and load them
 * through LoadNotebookStream. They then compare the text, password, message and beep flag. A load
 * may consume its buffer, so tests copy stored bytes into a fresh buffer before every load.
 */
#include "NotebookGenerator.h"
#include "core/contracts/Prompts.h"
#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <iterator>

using namespace NotebookFormat;

namespace {

// Passed as the location to every load and protect call. The dialog's lastLocation and the head of
// each open-error message are compared against it, so its non-ASCII letters also show that the
// location reaches message text unchanged.
const QString kLocation = QStringLiteral("/home/ala/Dokumenty/hasła.vlm");

// Prepends the FF FE byte order mark to the little-endian encoding. Callers use .mid(2) to drop
// that mark when they need a file without one or an expected byte fragment.
QByteArray utf16le(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(encoder(text));
}

// The big-endian counterpart, with the FE FF mark in front.
QByteArray utf16be(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16BE);
    return QByteArray("\xFE\xFF") + QByteArray(encoder(text));
}

// A password dialog that answers from a script and counts how often it was shown.
struct ScriptedPassword {
    // Returned unchanged on every call. The ok flag stands for the dialog's OK button, and the
    // text for what was typed.
    PasswordAnswer answer;
    // Counts calls across every function handed out by fn(). Tests compare it with 0 or 1 to prove
    // the dialog was or was not consulted.
    int asked = 0;
    QString lastLocation;
    // The returned function captures this, so the ScriptedPassword must outlive every call of it;
    // each call counts itself and remembers the location it was asked about.
    AskPasswordFn fn() {
        return [this](const QString& location) {
            ++asked;
            lastLocation = location;
            return answer;
        };
    }
};

// Records what the program showed, in order.
class RecordingPrompts : public Prompts {
public:
    // Entries are "question:" or "notice:" followed by the text, or just "beep", in the order the
    // calls were made.
    QStringList events;
    // Always answers No. The file-choosing and text-asking methods below report a cancel by
    // returning false or an empty path and record nothing, so only question, notice and beep leave
    // events.
    Answer question(const QString& text, bool, const QString&, Answer) override {
        events << QStringLiteral("question:") + text;
        return Answer::No;
    }
    void notice(const QString& text) override { events << QStringLiteral("notice:") + text; }
    bool askText(const QString&, const QString&, QString&) override { return false; }
    bool askPassword(const QString&, QString&) override { return false; }
    bool askNewPassword(const QString&, QString&) override { return false; }
    QString chooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseSaveFile(const QString&, const QString&, const QString&, const QString&) override {
        return {};
    }
    void beep() override { events << QStringLiteral("beep"); }
};

// The check string straight from its definition, with Qt's Base64.
QString referenceCheck(const QString& password) {
    // Holds the password reversed followed by the password forward, one byte per UTF-16 unit. A
    // unit above 255 becomes '?' (63), so "ab" gives "baab", and a surrogate pair gives two '?'
    // bytes.
    QByteArray joined;
    for (qsizetype i = password.size() - 1; i >= 0; --i) {
        joined += char(password.at(i).unicode() < 256 ? password.at(i).unicode() : 63);
    }
    for (QChar c : password) {
        joined += char(c.unicode() < 256 ? c.unicode() : 63);
    }
    // 2n bytes of input become 4*ceil(2n/3) Base64 characters. For "ab", the 4 bytes of "baab"
    // give 8 characters with padding.
    const QByteArray text = joined.toBase64();
    QString check;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int c = static_cast<unsigned char>(text.at(i));
        // Each Base64 character c at position i is XORed with a key built from i+1 and c itself,
        // reduced by kCheckModulus and shifted by kCheckAddend. The same character therefore maps
        // differently at different positions.
        check += QChar(char16_t(c ^ ((int(i) + 1 + c) % kCheckModulus + kCheckAddend)));
    }
    return check;
}

// Only logs a failure and returns whatever bytes were produced, so callers that compare its result
// rely on the document being savable.
QByteArray plainSave(const NotebookDocument& doc) {
    QByteArray bytes;
    QString error;
    if (!SavePlainBytes(doc, bytes, &error)) {
        qWarning("SavePlainBytes: %s", qPrintable(error));
    }
    return bytes;
}

// Takes the bytes by value, so the caller's array is not changed. The option is on and no dialog
// function is given; with a known password ProtectStream does not ask, as protectAsks shows.
// qFatal stops the run unless the bytes really came out protected.
QByteArray protect(QByteArray bytes, const QString& password) {
    const ProtectResult result = ProtectStream(bytes, kLocation, password, true, {});
    if (!result.ok || !result.isProtected) {
        qFatal("ProtectStream failed");
    }
    return bytes;
}

// Reads the encoding attribute of the document's first child, which holds the XML declaration. A
// missing attribute yields an empty value, and the no-encoding rows of roundTrip expect exactly
// that.
QString declaredEncoding(const NotebookDocument& doc) {
    return QString::fromUtf8(doc.Doc().first_child().attribute("encoding").value());
}

} // namespace

// QTest runs the private slots in declaration order. Each foo_data slot fills the rows that the
// slot foo of the same name then fetches, once per row.
class TestNotebookFormat : public QObject {
    Q_OBJECT

private slots:
    // ---- format vectors ---------------------------------------------------------------------------------

    void checkBlock_data() {
        // Lengths 1 to 4 give 2n byte counts with every Base64 remainder. The Polish, CJK and
        // emoji rows carry units above U+00FF, and the surrogate pair row is four units long.
        QTest::addColumn<QString>("password");
        for (const char* p :
             {"a", "ab", "abc", "abcd", "hasło", "Zażółć gęślą jaźń", "12345678901234567890"}) {
            QTest::newRow(p) << QString::fromUtf8(p);
        }
        QTest::newRow("CJK") << QStringLiteral("日本語");
        QTest::newRow("surrogate pair") << QStringLiteral("x\U0001F600y");
    }
    void checkBlock() {
        QFETCH(QString, password);
        // n counts UTF-16 units, not characters, so "x😀y" has n = 4 here.
        const qsizetype n = password.size();
        const QString check = BuildCheckBlock(password);
        QCOMPARE(check, referenceCheck(password));
        // The check encodes 2n bytes, so its length is 4*((2n+2)/3): n = 1 gives 4 characters, n =
        // 2 gives 8, and n = 20 gives 4*14 = 56.
        QCOMPARE(check.size(), 4 * ((2 * n + 2) / 3));
        for (QChar c : check) {
            QVERIFY(c.unicode() < 256);
        }
        const QByteArray bytes = CheckBlockBytes(password);
        // CheckBlockBytes is the check string in UTF-16 little-endian without a mark. There are
        // two bytes per character, the character's code in the low byte and zero in the high byte,
        // hence 8 * ((2n+2)/3).
        QCOMPARE(bytes.size(), 8 * ((2 * n + 2) / 3));
        for (qsizetype i = 0; i < check.size(); ++i) {
            QCOMPARE(static_cast<unsigned char>(bytes.at(2 * i)), check.at(i).unicode());
            QCOMPARE(bytes.at(2 * i + 1), '\0');
        }
    }

    // A character above U+00FF counts as "?" in the check, so both passwords open the same file.
    void wideCharactersCountAsQuestionMark() {
        // 'ż' and 'ł' lie above U+00FF and both map to '?', so the two passwords produce identical
        // check blocks. Plain ASCII look-alikes map to different bytes.
        QCOMPARE(BuildCheckBlock(QStringLiteral("ż1ł")), BuildCheckBlock(QStringLiteral("?1?")));
        QVERIFY(BuildCheckBlock(QStringLiteral("ż1ł")) != BuildCheckBlock(QStringLiteral("z1l")));

        NotebookDocument doc;
        doc.NewNotebook();
        // The notebook is protected with "ż1ł" and opened with "?1?". protectedLayout shows that
        // only the check block depends on the password, so matching check blocks are enough to
        // open it.
        QByteArray stored = protect(plainSave(doc), QStringLiteral("ż1ł"));
        const LoadResult result = LoadNotebookStream(doc, stored, kLocation, QStringLiteral("?1?"), {});
        QVERIFY(result.ok);
    }

    void scramble_data() {
        QTest::addColumn<int>("size");
        // Sizes run from empty through one byte short of a period, exactly one period and one past
        // it, up to two larger sizes, so the key's wrap-around is crossed many times.
        for (int size : {0, 1, kScramblerPeriod - 1, kScramblerPeriod, kScramblerPeriod + 1,
                         4096 + kScramblerPeriod + 3, 100000}) {
            QTest::addRow("%d bytes", size) << size;
        }
    }
    void scramble() {
        QFETCH(int, size);
        QByteArray original(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i) {
            // i*7+3 truncated to a char gives varied bytes covering the whole byte range, so an
            // XOR that failed to apply at some position would show.
            original[i] = char(i * 7 + 3);
        }
        QByteArray bytes = original;
        ScrambleBytes(bytes);
        QCOMPARE(bytes.size(), size);
        for (int i = 0; i < size; ++i) {
            // The key for byte i is (i % kScramblerPeriod + kScramblerAddend) as an unsigned char;
            // for example, byte kScramblerPeriod gets the same key as byte 0. Scrambling is a
            // plain XOR with this key, which is why scrambling twice restores the original.
            const auto key = static_cast<unsigned char>(i % kScramblerPeriod + kScramblerAddend);
            QCOMPARE(static_cast<unsigned char>(bytes.at(i)),
                     static_cast<unsigned char>(original.at(i) ^ key));
        }
        ScrambleBytes(bytes);
        QCOMPARE(bytes, original);
    }

    // Layers of the protected form, undone with Qt's own Base64: length 4·⌈(2L+N)/3⌉, check block first,
    // then the plain bytes unchanged.
    void protectedLayout_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("plainSize");
        // Plain sizes 0 to 3 make the Base64 input end on every remainder together with the check
        // bytes, and 20 and 1001 give longer payloads; each password meets each size.
        for (const char* p : {"a", "ab", "abc", "Zażółć"}) {
            for (int n : {0, 1, 2, 3, 20, 1001}) {
                const QByteArray name = QByteArray("'") + p + "', " + QByteArray::number(n) + " bytes";
                QTest::newRow(name.constData()) << QString::fromUtf8(p) << n;
            }
        }
    }
    void protectedLayout() {
        QFETCH(QString, password);
        QFETCH(int, plainSize);
        QByteArray plain(plainSize, Qt::Uninitialized);
        for (int i = 0; i < plainSize; ++i) {
            // Deterministic bytes that are not XML, showing that ProtectStream wraps any content
            // without parsing it.
            plain[i] = char(255 - i % 251);
        }
        QByteArray buffer = plain;
        // The option is off, but the password is already known, so the bytes are protected without
        // a dialog (no function is given).
        const ProtectResult result = ProtectStream(buffer, kLocation, password, false, {});
        QVERIFY(result.ok);
        QVERIFY(result.isProtected);
        QCOMPARE(result.password, password);
        const qsizetype checkBytes = 2 * BuildCheckBlock(password).size();
        // The Base64 input is the check bytes plus the plain bytes. For password "a" and an empty
        // payload: 4 check characters become 8 bytes, and 4*((8+0+2)/3) = 12.
        QCOMPARE(buffer.size(), 4 * ((checkBytes + plainSize + 2) / 3));

        // The layers come off in reverse: unscramble first, since XOR is its own inverse, then
        // Base64-decode. What remains must be the check block bytes followed by the plain bytes
        // untouched.
        ScrambleBytes(buffer);
        const QByteArray payload = QByteArray::fromBase64(buffer);
        QCOMPARE(payload, CheckBlockBytes(password) + plain);
    }

    // A protected notebook written by an earlier build: the four constants must never change.
    void earlierFileStillOpens() {
        // Decoded from the stored hex into a separate buffer, because LoadNotebookStream may
        // consume the array it is given.
        const QByteArray stored = QByteArray::fromHex(kGoldenFile);
        QByteArray buffer = stored;
        NotebookDocument doc;
        const LoadResult result = LoadNotebookStream(doc, buffer, kLocation, QStringLiteral("Wąż"), {});
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.password, QStringLiteral("Wąż"));
        // The name and the text of the root are the values the golden file was written with, so
        // both the check and the payload decoded correctly.
        QCOMPARE(NotebookDocument::AttributeText(doc.RootElement(), "Name"), QStringLiteral("Moje wpisy"));
        QCOMPARE(NotebookDocument::ElementText(doc.RootElement()), QStringLiteral("Żółty"));
    }

    void detectForm_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("form");
        // The rows pin down the sniffing rules. Fewer than 20 bytes is TooShort, unless the bytes
        // start the eight-byte strong magic. A case-sensitive "<?xml" at byte 0, or after a byte
        // order mark matching the text's encoding, is Plain. Anything else is treated as
        // Protected.
        const QString xml = QStringLiteral("<?xml version=\"1.0\"?><Root/>");
        QTest::newRow("empty") << QByteArray() << int(StoredForm::TooShort);
        QTest::newRow("19 bytes") << xml.toUtf8().left(19) << int(StoredForm::TooShort);
        // A 20-byte prefix of a declaration is enough for the sniff, which looks only at the start
        // and the length, not at whether the XML is complete.
        QTest::newRow("20 bytes") << xml.toUtf8().left(20) << int(StoredForm::Plain);
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xEF\xBB\xBF") + xml.toUtf8() << int(StoredForm::Plain);
        QTest::newRow("UTF-16 LE with BOM") << utf16le(xml) << int(StoredForm::Plain);
        QTest::newRow("UTF-16 BE with BOM") << utf16be(xml) << int(StoredForm::Plain);
        // UTF-16 text without a mark does not start with the ASCII bytes of "<?xml", so it counts
        // as protected data.
        QTest::newRow("UTF-16 without BOM") << utf16le(xml).mid(2) << int(StoredForm::Protected);
        QTest::newRow("upper case") << QStringLiteral("<?XML version=\"1.0\"?><Root/>").toUtf8()
                                    << int(StoredForm::Protected);
        QTest::newRow("leading space") << (QLatin1Char(' ') + xml).toUtf8() << int(StoredForm::Protected);
        // The little-endian UTF-16 mark followed by UTF-8 text matches no accepted pairing, so the
        // bytes are treated as protected.
        QTest::newRow("BOM of one kind, text of another")
            << QByteArray("\xFF\xFE") + xml.toUtf8() << int(StoredForm::Protected);
        const QByteArray magic("\x89VLMS\r\n\x1A", 8);
        QTest::newRow("strong magic") << magic + QByteArray(100, 'x') << int(StoredForm::Strong);
        // Three bytes of the magic already give Strong, so the magic is tested before the 20-byte
        // minimum.
        QTest::newRow("strong magic cut short") << magic.left(3) << int(StoredForm::Strong);
        // The first magic byte alone is not enough; when the following bytes differ from the
        // magic, the form falls back to Protected.
        QTest::newRow("strong magic's first byte, then text")
            << QByteArray("\x89") + xml.toUtf8() << int(StoredForm::Protected);
        QTest::newRow("one byte, not the magic") << QByteArray("\x88") << int(StoredForm::TooShort);
    }
    void detectForm() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, form);
        QCOMPARE(int(DetectForm(bytes)), form);
    }

    // ---- writing ----------------------------------------------------------------------------------------

    void newNotebookIsUtf16WithBom() {
        // A fresh notebook is saved as UTF-16 little-endian with its mark, a declaration naming
        // utf-16, and an empty root named "Moje wpisy".
        NotebookDocument doc;
        doc.NewNotebook();
        QCOMPARE(plainSave(doc),
                 utf16le(QStringLiteral(
                     "<?xml version=\"1.0\" encoding=\"utf-16\"?><Root Name=\"Moje wpisy\"/>")));
    }

    void protectAsks_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("dialogOk");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("isProtected");
        // The rows show the rules: the dialog is shown only when no password is known and the
        // option is on. Cancelling fails, OK with an empty field saves plain, and a known password
        // protects in every case without asking.
        QTest::newRow("no password, option off")
            << QString() << false << true << QString() << 0 << true << false;
        QTest::newRow("option on, OK with empty field")
            << QString() << true << true << QString() << 1 << true << false;
        QTest::newRow("option on, cancelled")
            << QString() << true << false << QString() << 1 << false << false;
        QTest::newRow("option on, password typed")
            << QString() << true << true << QStringLiteral("nowe") << 1 << true << true;
        QTest::newRow("password known, option off")
            << QStringLiteral("stare") << false << true << QString() << 0 << true << true;
        QTest::newRow("password known, option on")
            << QStringLiteral("stare") << true << true << QString() << 0 << true << true;
    }
    void protectAsks() {
        QFETCH(QString, password);
        QFETCH(bool, option);
        QFETCH(bool, dialogOk);
        QFETCH(QString, typed);
        QFETCH(int, asked);
        QFETCH(bool, ok);
        QFETCH(bool, isProtected);
        NotebookDocument doc;
        doc.NewNotebook();
        const QByteArray plain = plainSave(doc);
        QByteArray buffer = plain;
        ScriptedPassword dialog;
        dialog.answer = {dialogOk, typed};
        // ProtectStream rewrites the buffer in place when it protects, and leaves it as it was
        // otherwise.
        const ProtectResult result = ProtectStream(buffer, kLocation, password, option, dialog.fn());
        QCOMPARE(dialog.asked, asked);
        if (asked) {
            // The dialog is told which file it is for; only checked on rows where it was actually
            // shown.
            QCOMPARE(dialog.lastLocation, kLocation);
        }
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.isProtected, isProtected);
        // An unprotected result must leave the plain bytes untouched, byte for byte, including
        // after a cancelled dialog.
        if (!isProtected) {
            QCOMPARE(buffer, plain);
            return;
        }
        // A known password takes precedence; otherwise the typed one is used. Either must both be
        // reported back and open the result.
        const QString used = password.isEmpty() ? typed : password;
        QCOMPARE(result.password, used);
        QCOMPARE(DetectForm(buffer), StoredForm::Protected);
        const LoadResult back = LoadNotebookStream(doc, buffer, kLocation, used, {});
        QVERIFY(back.ok);
        QCOMPARE(back.password, used);
    }

    // ---- reading ----------------------------------------------------------------------------------------

    void protectedAskOnlyWhenNeeded() {
        NotebookDocument source;
        source.NewNotebook();
        // Gives the root some text, so the loaded document can be told apart from an empty new
        // notebook.
        NotebookDocument::SetElementText(source.RootElement(), QStringLiteral("notatka"));
        const QByteArray stored = protect(plainSave(source), QStringLiteral("tajne"));

        // Known password (as right after a protected save): no dialog.
        ScriptedPassword dialog;
        // The dialog would answer with a wrong password, so a successful load also proves that the
        // known password was used and the dialog never consulted.
        dialog.answer = {true, QStringLiteral("inne")};
        NotebookDocument doc;
        QByteArray buffer = stored;
        LoadResult result = LoadNotebookStream(doc, buffer, kLocation, QStringLiteral("tajne"), dialog.fn());
        QVERIFY(result.ok);
        QCOMPARE(dialog.asked, 0);
        QCOMPARE(NotebookDocument::ElementText(doc.RootElement()), QStringLiteral("notatka"));

        // Unknown: asked once, for this location.
        dialog.answer = {true, QStringLiteral("tajne")};
        buffer = stored;
        NotebookDocument second;
        // An empty password makes LoadNotebookStream ask, and the dialog now supplies the right
        // one, which is reported in result.password for later saves.
        result = LoadNotebookStream(second, buffer, kLocation, {}, dialog.fn());
        QVERIFY(result.ok);
        QCOMPARE(result.password, QStringLiteral("tajne"));
        QCOMPARE(dialog.asked, 1);
        QCOMPARE(dialog.lastLocation, kLocation);
        // A successful load carries no message and no beep, so ShowLoadResult shows nothing.
        QVERIFY(result.message.isEmpty());
        QVERIFY(!result.beep);

        // Plain file: no password, no dialog, even when one was known.
        buffer = plainSave(source);
        result = LoadNotebookStream(second, buffer, kLocation, QStringLiteral("tajne"), dialog.fn());
        QVERIFY(result.ok);
        QVERIFY(result.password.isEmpty());
        QCOMPARE(dialog.asked, 1);
    }

    void unprotectBufferStates() {
        NotebookDocument source;
        source.NewNotebook();
        const QByteArray stored = protect(plainSave(source), QStringLiteral("tajne"));

        ScriptedPassword dialog;
        // OK with an empty field, which stands for giving up rather than for a password to check.
        dialog.answer = {true, QString()};
        QByteArray buffer = stored;
        // No known password, so the dialog is asked. Its empty answer fails quietly, with no
        // message, and the buffer keeps the protected bytes.
        UnprotectResult result = UnprotectStream(buffer, kLocation, {}, dialog.fn());
        QVERIFY(!result.ok);
        QVERIFY(result.message.isEmpty());
        QCOMPARE(buffer, stored);

        // A wrong known password is tried without a dialog. Its failure carries the wrong-password
        // message, and the buffer is left empty rather than half decoded.
        result = UnprotectStream(buffer, kLocation, QStringLiteral("zle"), dialog.fn());
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("Błędne hasło lub uszkodzony plik!"));
        QVERIFY(buffer.isEmpty());

        buffer = stored;
        // With the right password the buffer is replaced by exactly the plain bytes that were
        // protected. The dialog count stays 1, since the two calls with a known password never
        // asked.
        result = UnprotectStream(buffer, kLocation, QStringLiteral("tajne"), dialog.fn());
        QVERIFY(result.ok);
        QCOMPARE(buffer, plainSave(source));
        QCOMPARE(dialog.asked, 1);
    }

    // Every failure ends in its message, with the document as it was.
    void badInputs_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("dialogOk");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // exact text, or "open error" for "Błąd otwarcia pliku:..."
        QTest::addColumn<QString>("reasonContains");

        // Sentinel compared in badInputs. Such rows expect the "Błąd otwarcia pliku:" head, the
        // location, a non-empty reason containing reasonContains, and a beep.
        const QString openError = QStringLiteral("open error");
        const QString wrong = QStringLiteral("Błędne hasło lub uszkodzony plik!");
        const QString pw = QStringLiteral("tajne");
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Root Name=\"x\">notatka</Root>";
        NotebookDocument source;
        source.NewNotebook();
        NotebookDocument::SetElementText(source.RootElement(),
                                         QStringLiteral("zawartość notatnika, dość długa"));
        const QByteArray stored = protect(plainSave(source), pw);
        const QByteArray brokenXml = "<?xml version=\"1.0\"?><Root><Dir></Root>";
        // The Base64 characters that encode the check block bytes alone: 4*((2*len+2)/3). Cutting
        // four characters before that point ends the file inside the check block.
        const qsizetype checkChars = 4 * ((2 * BuildCheckBlock(pw).size() + 2) / 3);

        // Short buffers are refused before any password check, and the reason states their size in
        // bytes.
        QTest::newRow("empty buffer")
            << QByteArray() << pw << true << QString() << openError << QStringLiteral("0 B");
        QTest::newRow("1 byte") << QByteArray("<") << pw << true << QString() << openError
                                << QStringLiteral("1 B");
        QTest::newRow("19 bytes") << xml.left(19) << pw << true << QString() << openError
                                  << QStringLiteral("19 B");
        // These 20 bytes are `<?xml version="1.0" ` with its trailing space. They pass the sniff,
        // and the parser stops at column 21, where "?>" should follow.
        QTest::newRow("20 bytes of <?xml reach the parser")
            << xml.left(20) << pw << true << QString() << openError
            << QStringLiteral("Niepoprawna deklaracja XML: oczekiwano „?>” (pozycja: wiersz 1, kolumna 21)");
        // Column 33: the declaration is 21 characters, "<Root>" ends at 27 and "<Dir>" at 32, so
        // "</Root>" starts at 33.
        const QString mismatch = QStringLiteral("Znacznik końcowy </Root> nie pasuje do znacznika "
                                                "początkowego <Dir> (pozycja: wiersz 1, kolumna 33)");
        QTest::newRow("XML that does not parse")
            << brokenXml << pw << true << QString() << openError << mismatch;
        // Behind the right password, the parse error is the same as for the plain bytes, so
        // unprotecting adds nothing to the reason.
        QTest::newRow("protected, right password, XML that does not parse")
            << protect(brokenXml, pw) << pw << true << QString() << openError << mismatch;
        // The check block survives, so the password is accepted. The plain bytes are the UTF-16
        // that plainSave writes, and cut short they fail with a reason naming UTF-16.
        QTest::newRow("protected, cut after the check block")
            << stored.left(stored.size() - 40) << pw << true << QString() << openError
            << QStringLiteral("UTF-16");
        // A file that ends inside the check block cannot be told apart from a wrong password, so
        // it gets the quiet wrong-password message, not an open error.
        QTest::newRow("protected, cut inside the check block")
            << stored.left(checkChars - 4) << pw << true << QString() << wrong << QString();
        QTest::newRow("wrong password")
            << stored << QStringLiteral("zle") << true << QString() << wrong << QString();
        QTest::newRow("wrong password typed")
            << stored << QString() << true << QStringLiteral("zle") << wrong << QString();
        // Cancelling or giving an empty password ends the load with no message and no beep;
        // badInputs checks the empty message exactly.
        QTest::newRow("password dialog cancelled")
            << stored << QString() << false << QString() << QString() << QString();
        QTest::newRow("password dialog OK with empty field")
            << stored << QString() << true << QString() << QString() << QString();
        // These rows fail the plain sniff, so they are read as protected. Their check block does
        // not match, which yields the wrong-password message.
        QTest::newRow("UTF-16 without BOM")
            << utf16le(QString::fromUtf8(xml)).mid(2) << pw << true << QString() << wrong << QString();
        QTest::newRow("leading whitespace")
            << QByteArray("  ") + xml << pw << true << QString() << wrong << QString();
        QTest::newRow("no declaration")
            << QByteArray("<Root Name=\"x\">notatka</Root>") << pw << true << QString() << wrong << QString();
        QTest::newRow("Base64 garbage")
            << QByteArray(64, '%') << pw << true << QString() << wrong << QString();
        QTest::newRow("random bytes")
            << QByteArray::fromHex("00ff13a7c4e2b0918273645566778899aabbccddeeff0102") << pw << true
            << QString() << wrong << QString();
        // A declared encoding that cannot be read is an open error whose reason quotes the name.
        QTest::newRow("unknown encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"x-nieznane\"?><Root/>") << pw << true << QString()
            << openError << QStringLiteral("x-nieznane");
        // A declaration that could never be written back the same way: refused on open.
        QTest::newRow("control characters in the encoding name")
            << QByteArray("<?xml version=\"1.0\" encoding=\"iso-885\x1c\x0a\x0f9-2\"?><Root/>") << pw << true
            << QString() << openError << QStringLiteral("deklaracja");
        // In a UTF-16 file a tab inside the name is refused as an invalid encoding name, and the
        // reason quotes the name with the tab.
        QTest::newRow("UTF-16 file, tab in the encoding name")
            << utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\tx\"?><Root/>")) << pw << true
            << QString() << openError << QStringLiteral("Niepoprawna nazwa kodowania „utf-16\tx”");
        // The first fault found is the text "x" at column 22, right after the 21-character
        // declaration, before the misplaced second declaration is reached.
        QTest::newRow("declaration after text")
            << QByteArray("<?xml version=\"1.0\"?>x<?xml encoding=\"utf-8\"?><Root/>") << pw << true
            << QString() << openError
            << QStringLiteral("Tekst przed elementem głównym (pozycja: wiersz 1, kolumna 22)");
        QTest::newRow("attribute a declaration does not have")
            << QByteArray("<?xml version=\"1.0\" encodin=\"utf-8\"?><Root/>") << pw << true << QString()
            << openError << QStringLiteral("deklaracja");
        // The test relies on byte 0x98 having no character in windows-1250; the reason names the
        // byte.
        QTest::newRow("byte that is no windows-1250 character")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1250\"?><Root>\x98</Root>") << pw << true
            << QString() << openError << QStringLiteral("0x98");
        // An empty reasonContains matches any text, so this row checks only that some reason
        // follows the location.
        QTest::newRow("no root element") << QByteArray("<?xml version=\"1.0\"?><!-- pusty -->") << pw << true
                                         << QString() << openError << QString();
    }
    void badInputs() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, password);
        QFETCH(bool, dialogOk);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, reasonContains);

        // The document already holds a notebook. Every failure below must leave it exactly as it
        // was, checked through its saved bytes and Active().
        NotebookDocument doc;
        doc.NewNotebook();
        NotebookDocument::SetElementText(doc.RootElement(), QStringLiteral("poprzedni notatnik"));
        const QByteArray before = plainSave(doc);
        ScriptedPassword dialog;
        dialog.answer = {dialogOk, typed};
        QByteArray buffer = bytes;

        const LoadResult result = LoadNotebookStream(doc, buffer, kLocation, password, dialog.fn());
        QVERIFY(!result.ok);
        // Open errors have the form "Błąd otwarcia pliku:\n", then the location and a newline,
        // then the reason, and they beep. Wrong-password and cancel results are compared exactly
        // and never beep.
        if (message == QStringLiteral("open error")) {
            const QString head = QStringLiteral("Błąd otwarcia pliku:\n") + kLocation + QLatin1Char('\n');
            QVERIFY2(result.message.startsWith(head), qPrintable(result.message));
            QVERIFY(result.message.size() > head.size());
            QVERIFY2(result.message.mid(head.size()).contains(reasonContains), qPrintable(result.message));
            QVERIFY(result.beep);
        } else {
            QCOMPARE(result.message, message);
            QVERIFY(!result.beep);
        }
        // When neither a known nor a typed password exists, nothing was decoded, so the input
        // buffer must still hold the original bytes.
        if (password.isEmpty() && typed.isEmpty()) {
            QCOMPARE(buffer, bytes); // no password given: the buffer is not touched
        }
        QCOMPARE(plainSave(doc), before);
        QVERIFY(doc.Active());
    }

    // The smallest file that passes the 20-byte sniff and is a whole document.
    void exactly20BytesOpen() {
        // Nine bytes of "<?xml-x?>" plus eleven of "<Root    />" make exactly 20. The first five
        // bytes satisfy the sniff, and the parser accepts the whole as a document.
        QByteArray buffer("<?xml-x?><Root    />");
        QCOMPARE(buffer.size(), 20);
        NotebookDocument doc;
        // No password and no dialog function: a plain file needs neither.
        const LoadResult result = LoadNotebookStream(doc, buffer, kLocation, {}, {});
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(QString::fromUtf8(doc.RootElement().name()), QStringLiteral("Root"));
    }

    void showLoadResult() {
        LoadResult result;
        result.message = QStringLiteral("Błąd otwarcia pliku:\nx\ny");
        result.beep = true;
        RecordingPrompts prompts;
        // With beep set, the beep comes first and the message follows as a notice.
        ShowLoadResult(result, prompts);
        QCOMPARE(prompts.events,
                 QStringList({QStringLiteral("beep"), QStringLiteral("notice:") + result.message}));

        prompts.events.clear();
        result.beep = false;
        result.message = QStringLiteral("Błędne hasło lub uszkodzony plik!");
        // A message without beep is only a notice.
        ShowLoadResult(result, prompts);
        QCOMPARE(prompts.events, QStringList({QStringLiteral("notice:") + result.message}));

        prompts.events.clear();
        // A default LoadResult has an empty message and no beep, and nothing is shown.
        ShowLoadResult(LoadResult{}, prompts);
        QVERIFY(prompts.events.isEmpty());
    }

    // ---- well-formedness -------------------------------------------------------------------------------

    // Text that is not XML is refused with the reason and its place, and the open notebook stays as it was.
    void notWellFormed_data() {
        QTest::addColumn<QByteArray>("body"); // after the declaration line
        QTest::addColumn<QString>("reason");  // the whole reason after the location

        // The reason literal is decoded from UTF-8 so its Polish characters compare as text
        // against the message.
        const auto row = [](const char* name, const QByteArray& body, const char* reason) {
            QTest::newRow(name) << body << QString::fromUtf8(reason);
        };
        row("reference to U+0000", "<Root Name=\"a\">x&#0;y</Root>",
            "Odwołanie „&#0;” do znaku, którego nie może być w dokumencie XML (pozycja: wiersz 2, kolumna "
            "17)");
        row("reference to a control character", "<Root Name=\"a&#x1B;\"/>",
            "Odwołanie „&#x1B;” do znaku, którego nie może być w dokumencie XML (pozycja: wiersz 2, kolumna "
            "14)");
        row("reference to a surrogate", "<Root>&#xD800;</Root>",
            "Odwołanie „&#xD800;” do znaku, którego nie może być w dokumencie XML (pozycja: wiersz 2, "
            "kolumna 7)");
        row("reference beyond Unicode", "<Root>&#1114112;</Root>",
            "Odwołanie „&#1114112;” do znaku, którego nie może być w dokumencie XML (pozycja: wiersz 2, "
            "kolumna 7)");
        row("reference without digits", "<Root>&#x;</Root>",
            "Niepoprawne odwołanie do znaku „&#x” (pozycja: wiersz 2, kolumna 7)");
        row("undefined entity", "<Root>a&nbsp;b</Root>",
            "Odwołanie do niezdefiniowanej encji „&nbsp;” (pozycja: wiersz 2, kolumna 8)");
        row("entity without semicolon", "<Root>a&amp b</Root>",
            "Odwołanie do encji „&amp” bez średnika na końcu (pozycja: wiersz 2, kolumna 8)");
        row("bare ampersand", "<Root>Kowalski & syn</Root>",
            "Znak „&” nie rozpoczyna odwołania do encji ani do znaku (w tekście zapisuje się go jako "
            "„&amp;”) "
            "(pozycja: wiersz 2, kolumna 16)");
        row("entity declared in the DOCTYPE", "<!DOCTYPE Root [<!ENTITY x \"y\">]><Root>&x;</Root>",
            "Encje deklarowane w DOCTYPE nie są obsługiwane („&x;”) (pozycja: wiersz 2, kolumna 40)");
        row("duplicate attribute", "<Root Name=\"a\"><Key Name=\"b\" Height=\"1\" Name=\"c\"/></Root>",
            "Atrybut „Name” powtórzony w elemencie <Key> (pozycja: wiersz 2, kolumna 41)");
        row("two root elements", "<Root Name=\"a\"/>\r\n<Root Name=\"b\"/>",
            "Drugi element główny <Root> (dokument XML ma jeden element główny) (pozycja: wiersz 3, kolumna "
            "1)");
        row("text after the root element", "<Root/>x",
            "Tekst po zamknięciu elementu głównego (pozycja: wiersz 2, kolumna 8)");
        row("text before the root element", "x<Root/>",
            "Tekst przed elementem głównym (pozycja: wiersz 2, kolumna 1)");
        row("no root element", "<!-- nic -->",
            "Brak elementu głównego dokumentu (pozycja: wiersz 2, kolumna 13)");
        row("tags mismatch", "<Root>\n  <Dir>\n  </Key>\n</Root>",
            "Znacznik końcowy </Key> nie pasuje do znacznika początkowego <Dir> (pozycja: wiersz 4, kolumna "
            "3)");
        row("end tag without start tag", "<Root/></Root>",
            "Znacznik końcowy </Root> bez znacznika początkowego (pozycja: wiersz 2, kolumna 8)");
        row("element left open", "<Root><Dir>",
            "Element <Dir> nie został zamknięty przed końcem dokumentu (pozycja: wiersz 2, kolumna 7)");
        // "<Root>za" takes columns 1 to 8, so the first invalid byte is at column 9.
        row("bytes that are no UTF-8", "<Root>za\xBF\xF3\xB3</Root>",
            "Bajt 0xBF nie należy do poprawnego zapisu UTF-8 (pozycja: wiersz 2, kolumna 9)");
        row("overlong UTF-8", "<Root>\xC0\xBC</Root>",
            "Bajt 0xC0 nie należy do poprawnego zapisu UTF-8 (pozycja: wiersz 2, kolumna 7)");
        row("UTF-8 of a surrogate", "<Root>\xED\xA0\x80</Root>",
            "Bajt 0xED nie należy do poprawnego zapisu UTF-8 (pozycja: wiersz 2, kolumna 7)");
        // The last byte opens a multi-byte sequence that the file ends before completing; it is
        // reported where it stands, right after "<Root/>".
        row("UTF-8 cut at the end", "<Root/>\xC5",
            "Bajt 0xC5 nie należy do poprawnego zapisu UTF-8 (pozycja: wiersz 2, kolumna 8)");
        // "ż" is two bytes in UTF-8 but one column, so U+FFFE sits at column 8: columns count
        // characters, not bytes.
        row("raw U+FFFE", "<Root>ż\xEF\xBF\xBE</Root>",
            "Znak U+FFFE, którego nie może być w dokumencie XML (pozycja: wiersz 2, kolumna 8)");
        row("raw control character in text",
            "<Root>a\x0C"
            "b</Root>",
            "Znak sterujący U+000C, którego nie może być w dokumencie XML (pozycja: wiersz 2, kolumna 8)");
        row("raw control character in an attribute", "<Root Name=\"\x1B\"/>",
            "Znak sterujący U+001B, którego nie może być w dokumencie XML (pozycja: wiersz 2, kolumna 13)");
        row("raw control character in a comment", "<Root><!-- \x01 --></Root>",
            "Znak sterujący U+0001, którego nie może być w dokumencie XML (pozycja: wiersz 2, kolumna 12)");
        row("less-than in an attribute", "<Root Name=\"a<b\"/>",
            "Znak „<” w wartości atrybutu „Name” (zapisuje się go jako „&lt;”) (pozycja: wiersz 2, kolumna "
            "14)");
        row("unquoted attribute", "<Root Name=a/>",
            "Wartość atrybutu „Name” musi stać w cudzysłowie (pozycja: wiersz 2, kolumna 12)");
        row("attribute without value", "<Root Name/>",
            "Oczekiwano „=” po nazwie atrybutu „Name” (pozycja: wiersz 2, kolumna 11)");
        row("attributes not apart", "<Root Name=\"a\"Height=\"1\"/>",
            "Oczekiwano odstępu, „>” lub „/>” w znaczniku <Root> (pozycja: wiersz 2, kolumna 15)");
        row("name starting with a digit", "<Root><1a/></Root>",
            "Oczekiwano nazwy elementu po „<” (pozycja: wiersz 2, kolumna 8)");
        row("end of cdata in text", "<Root>a]]>b</Root>",
            "Sekwencja „]]>” w tekście (zapisuje się ją jako „]]&gt;”) (pozycja: wiersz 2, kolumna 8)");
        row("double hyphen in a comment", "<Root><!-- a -- b --></Root>",
            "Sekwencja „--” wewnątrz komentarza (pozycja: wiersz 2, kolumna 14)");
        row("comment left open", "<Root><!-- a </Root>",
            "Niezakończony komentarz (pozycja: wiersz 2, kolumna 7)");
        row("CDATA left open", "<Root><![CDATA[a</Root>",
            "Niezakończona sekcja CDATA (pozycja: wiersz 2, kolumna 7)");
        row("CDATA outside the root", "<![CDATA[a]]><Root/>",
            "Sekcja CDATA poza elementem głównym (pozycja: wiersz 2, kolumna 1)");
        row("second declaration", "<Root/><?xml version=\"1.0\"?>",
            "Deklaracja XML może stać tylko na samym początku dokumentu (pozycja: wiersz 2, kolumna 8)");
        row("DOCTYPE after the root", "<Root/><!DOCTYPE Root>",
            "Deklaracja DOCTYPE może stać tylko raz, przed elementem głównym (pozycja: wiersz 2, kolumna 8)");
        row("tag left open", "<Root Name=\"a\"",
            "Niezakończony znacznik <Root> (pozycja: wiersz 2, kolumna 1)");
    }
    void notWellFormed() {
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        const QByteArray file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n" + body;
        for (bool utf16 : {false, true}) {
            NotebookDocument doc;
            doc.NewNotebook();
            NotebookDocument::SetElementText(doc.RootElement(), QStringLiteral("poprzedni notatnik"));
            const QByteArray before = plainSave(doc);
            // The same text as UTF-16 (where its bytes are UTF-8) fails at the same line and column.
            const QString text = QString::fromUtf8(file).replace(u"utf-8"_qs, u"utf-16"_qs);
            // The body is valid UTF-8 only if decoding and re-encoding reproduce its bytes. Bodies
            // built to contain invalid UTF-8 fail this and are run only as UTF-8.
            const bool validUtf8 = text.toUtf8() == QByteArray(file).replace("utf-8", "utf-16");
            if (utf16 && !validUtf8) {
                continue;
            }
            QByteArray buffer = utf16 ? utf16le(text) : file;
            const LoadResult result = LoadNotebookStream(doc, buffer, kLocation, {}, {});
            QVERIFY(!result.ok);
            QVERIFY(result.beep);
            // The full message is compared, so the line and column must come out the same whether
            // the file was UTF-8 or UTF-16.
            QCOMPARE(result.message, QStringLiteral("Błąd otwarcia pliku:\n") + kLocation + u'\n' + reason);
            QCOMPARE(plainSave(doc), before);
        }
    }

    // Everything XML allows is read, and a notebook opened and saved keeps what it held: the second save
    // gives the same bytes as the first, and the texts read are the texts written.
    void wellFormedKeepsContent_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("rootText");  // the root element's own text
        QTest::addColumn<QString>("firstName"); // `Name` of the root's first child element, if any

        // "&#x1F600;" becomes a surrogate pair in the QString, and the five predefined entities
        // become their characters.
        QTest::newRow("predefined entities and references")
            << QByteArray("<Root Name=\"a\">&lt;&gt;&amp;&apos;&quot;&#65;&#x142;&#x1F600;</Root>")
            << QStringLiteral("<>&'\"Ał\U0001F600") << QString();
        // The escaped ampersand keeps "&nbsp;" as literal text, unlike the undefined entity
        // refused in notWellFormed.
        QTest::newRow("entity-like text written escaped")
            << QByteArray("<Root>x&amp;nbsp;y</Root>") << QStringLiteral("x&nbsp;y") << QString();
        // Characters given by reference survive attribute normalization: the tab, LF and CR come
        // back as themselves.
        QTest::newRow("tab, LF and CR references in an attribute")
            << QByteArray("<Root><Dir Name='a&#9;b&#10;c&#13;d \"e\"'/></Root>") << QString()
            << QStringLiteral("a\tb\nc\rd \"e\"");
        // Raw line breaks and tabs in an attribute value become spaces, with CRLF counting as one
        // break, so "a\r\nb\tc" reads as "a b c".
        QTest::newRow("line breaks in an attribute become spaces")
            << QByteArray("<Root><Dir Name=\"a\r\nb\tc\"/></Root>") << QString() << QStringLiteral("a b c");
        QTest::newRow("comments, PIs, CDATA, DOCTYPE")
            << QByteArray("<!DOCTYPE Root SYSTEM \"x.dtd\" [<!ELEMENT Root ANY><!-- c --><?p q?>]>\n"
                          "<!-- przed --><?style a=\"b\"?><Root>a]]b&gt;<![CDATA[<&]]>c<!----><?x?>"
                          "</Root ><!-- po -->\n")
            << QStringLiteral("c") << QString();
        // A namespace prefix and element and attribute names in Polish letters are accepted as
        // names, and the Name attribute of the first child is read.
        QTest::newRow("names with letters beyond ASCII")
            << QByteArray("<Root xmlns:ż=\"u\"><Zażółć ż:gęślą=\"1\" Name=\"jaźń\"></Zażółć></Root>")
            << QString() << QStringLiteral("jaźń");
        QTest::newRow("spaces inside tags")
            << QByteArray("<Root  Name = \"a\"\n><Dir\tName\n=\n'b' /></Root\n>") << QString()
            << QStringLiteral("b");
        // Characters at the edges of the allowed ranges, from U+007F to U+10FFFD, are accepted,
        // unlike the forbidden ones refused elsewhere.
        QTest::newRow("allowed characters at the edges")
            << QByteArray("<Root>\x7F\xC2\x80\xEF\xBF\xBD\xEE\x80\x80\xF4\x8F\xBF\xBD</Root>")
            << QStringLiteral("\x7F\u0080\uFFFD\uE000\U0010FFFD") << QString();
    }
    void wellFormedKeepsContent() {
        QFETCH(QByteArray, body);
        QFETCH(QString, rootText);
        QFETCH(QString, firstName);
        // The declaration also carries standalone="yes", which must parse and survive the saves.
        QByteArray buffer = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>" + body;
        NotebookDocument doc;
        const LoadResult result = LoadNotebookStream(doc, buffer, kLocation, {}, {});
        QVERIFY2(result.ok, qPrintable(result.message));
        // Applied to the loaded document and to its reloaded copy, so the saved text must keep the
        // same root text and the same first attribute.
        const auto check = [&](const NotebookDocument& d) {
            QCOMPARE(NotebookDocument::ElementText(d.RootElement()), rootText);
            if (!firstName.isEmpty()) {
                QCOMPARE(NotebookDocument::AttributeText(d.RootElement().first_child(), "Name"), firstName);
            }
        };
        check(doc);
        QByteArray saved = plainSave(doc);
        NotebookDocument again;
        QByteArray reread = saved;
        const LoadResult second = LoadNotebookStream(again, reread, kLocation, {}, {});
        QVERIFY2(second.ok, qPrintable(second.message + QString::fromUtf8(saved)));
        check(again);
        // Saving the reloaded copy must give the same bytes as the first save, so one load and
        // save cycle settles the form.
        QCOMPARE(plainSave(again), saved);
    }

    // Line and column count characters, whatever the file's encoding, and every kind of line break.
    void faultPlace_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("place");
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<Root>\rżółw\n"
                                            "\U0001F600ąę & </Root>");
        QTest::newRow("UTF-16") << utf16le(text) << QStringLiteral("(pozycja: wiersz 4, kolumna 5)");
        // The same text in big-endian with the declaration changed to match must fail at the same
        // place.
        QTest::newRow("UTF-16 BE") << utf16be(QString(text).replace(u"utf-16"_qs, u"utf-16be"_qs))
                                   << QStringLiteral("(pozycja: wiersz 4, kolumna 5)");
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xEF\xBB\xBF") + QString(text).replace(u"utf-16"_qs, u"utf-8"_qs).toUtf8()
            << QStringLiteral("(pozycja: wiersz 4, kolumna 5)");
        QTest::newRow("windows-1250")
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n\n<Root>\xBF\xF3\xB3w & </Root>")
            << QStringLiteral("(pozycja: wiersz 3, kolumna 12)");
        QTest::newRow("unpaired surrogate in UTF-16")
            << utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<Root>ab")) +
                   QByteArray("\x00\xD8", 2) + utf16le(QStringLiteral("</Root>")).mid(2)
            << QStringLiteral("Niesparowana połówka pary zastępczej (surogat) w tekście UTF-16 (pozycja: "
                              "wiersz 2, kolumna 9)");
        // One stray byte after the last whole unit is half a character. The declaration is 39
        // characters and "<Root/>" 7 more, so it stands at column 47.
        QTest::newRow("UTF-16 cut in a character")
            << utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?><Root/>")) +
                   QByteArray("\x20", 1)
            << QStringLiteral("Tekst UTF-16 kończy się w połowie znaku (pozycja: wiersz 1, kolumna 47)");
    }
    void faultPlace() {
        QFETCH(QByteArray, file);
        QFETCH(QString, place);
        NotebookDocument doc;
        const LoadResult result = LoadNotebookStream(doc, file, kLocation, {}, {});
        QVERIFY(!result.ok);
        QVERIFY2(result.message.endsWith(place), qPrintable(result.message));
    }

    // ---- encodings --------------------------------------------------------------------------------------

    // Each encoding read plain and protected, edited with characters the encoding may lack, written back in
    // the same encoding (same byte order mark) and read again.
    void roundTrip_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("bomWritten");
        QTest::addColumn<QByteArray>("expectedBytes"); // must appear in the written file
        QTest::addColumn<bool>("protectedForm");

        // One root text, one Key and one Row, with an encoding name slotted into the declaration.
        // The rows re-encode this text to match the name.
        const auto xml = [](const char* encoding) {
            return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n<Root Name=\"Moje wpisy\">"
                                  "łąś<Key Name=\"Bank\"><Row Name=\"Login / hasło\" Height=\"30\">jan</Row>"
                                  "</Key></Root>")
                .arg(QLatin1String(encoding));
        };
        for (bool prot : {false, true}) {
            const char* form = prot ? "protected" : "plain";
            // For each form and encoding, the expected bytes are the edited text as the file's
            // encoding spells it.
            QTest::addRow("UTF-16, %s", form)
                << utf16le(xml("utf-16")) << QStringLiteral("utf-16") << QByteArray("\xFF\xFE")
                << utf16le(QStringLiteral("łąś→€")).mid(2) << prot;
            QTest::addRow("UTF-16 BE, %s", form)
                << utf16be(xml("utf-16be")) << QStringLiteral("utf-16be") << QByteArray("\xFE\xFF")
                << utf16be(QStringLiteral("łąś→€")).mid(2) << prot;
            QTest::addRow("UTF-8 with BOM, %s", form)
                << QByteArray("\xEF\xBB\xBF") + xml("utf-8").toUtf8() << QStringLiteral("utf-8")
                << QByteArray("\xEF\xBB\xBF") << QStringLiteral("łąś→€").toUtf8() << prot;
            // The declared name's spelling, "UTF-8" in capitals, is kept through the load and save
            // and compared exactly.
            QTest::addRow("UTF-8 without BOM, %s", form)
                << xml("UTF-8").toUtf8() << QStringLiteral("UTF-8") << QByteArray()
                << QStringLiteral("łąś→€").toUtf8() << prot;
            // Without an encoding attribute the file is read as UTF-8, declaredEncoding reads
            // empty, and it is written back without a mark.
            QTest::addRow("no encoding declared, %s", form)
                << xml("utf-8").toUtf8().replace(" encoding=\"utf-8\"", "") << QString() << QByteArray()
                << QStringLiteral("łąś→€").toUtf8() << prot;
            // The literal letters are swapped for their one-byte codes so the file is true
            // windows-1250. The arrow, which the encoding lacks, must come out as "&#8594;", while
            // the euro sign has a byte of its own.
            QTest::addRow("windows-1250, %s", form)
                << xml("windows-1250").toUtf8().replace("łąś", "\xB3\xB9\x9C").replace("hasło", "has\xB3o")
                << QStringLiteral("windows-1250") << QByteArray() << QByteArray("\xB3\xB9\x9C&#8594;\x80")
                << prot;
            // In iso-8859-2 both the arrow and the euro sign lack a byte, so both are written as
            // decimal references.
            QTest::addRow("iso-8859-2, %s", form)
                << xml("iso-8859-2").toUtf8().replace("łąś", "\xB3\xB1\xB6").replace("hasło", "has\xB3o")
                << QStringLiteral("iso-8859-2") << QByteArray() << QByteArray("\xB3\xB1\xB6&#8594;&#8364;")
                << prot;
        }
    }
    void roundTrip() {
        QFETCH(QByteArray, file);
        QFETCH(QString, encoding);
        QFETCH(QByteArray, bomWritten);
        QFETCH(QByteArray, expectedBytes);
        QFETCH(bool, protectedForm);
        const QString pw = QStringLiteral("Gęś");
        const QString edited = QStringLiteral("łąś→€");
        // The caption holds characters that must be escaped ("&" and "<"), quotes, and an arrow
        // the single-byte encodings lack, all of which must read back unchanged.
        const QString caption = QStringLiteral("Świat → „cytat” & <znaczniki>");

        NotebookDocument doc;
        // Protected rows wrap the source file first, and the load must then be given the password
        // and report it back.
        QByteArray buffer = protectedForm ? protect(file, pw) : file;
        LoadResult result = LoadNotebookStream(doc, buffer, kLocation, protectedForm ? pw : QString(), {});
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.password, protectedForm ? pw : QString());
        QCOMPARE(declaredEncoding(doc), encoding);
        QCOMPARE(NotebookDocument::ElementText(doc.RootElement()), QStringLiteral("łąś"));
        const pugi::xml_node row = doc.RootElement().child("Key").child("Row");
        QCOMPARE(NotebookDocument::AttributeText(row, "Name"), QStringLiteral("Login / hasło"));

        NotebookDocument::SetElementText(doc.RootElement(), edited);
        NotebookDocument::SetAttributeText(doc.RootElement().child("Key"), "Name", caption);
        QByteArray written;
        QString error;
        QVERIFY2(SavePlainBytes(doc, written, &error), qPrintable(error));
        // The written file opens with the same byte order mark it was read with. Without one, the
        // declaration comes first.
        QVERIFY(written.startsWith(bomWritten));
        if (bomWritten.isEmpty()) {
            QVERIFY(written.startsWith("<?xml"));
        }
        QVERIFY2(written.contains(expectedBytes), written.toHex(' ').constData());
        // SavePlainBytes always produces the plain form; protection is a separate step applied
        // afterwards.
        QCOMPARE(DetectForm(written), StoredForm::Plain);

        // In protected rows the written bytes are protected again, so the reload below goes
        // through the whole password path.
        if (protectedForm) {
            const ProtectResult saved = ProtectStream(written, kLocation, pw, true, {});
            QVERIFY(saved.ok && saved.isProtected);
        }
        NotebookDocument again;
        result = LoadNotebookStream(again, written, kLocation, protectedForm ? pw : QString(), {});
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(declaredEncoding(again), encoding);
        QCOMPARE(NotebookDocument::ElementText(again.RootElement()), edited);
        QCOMPARE(NotebookDocument::AttributeText(again.RootElement().child("Key"), "Name"), caption);
        QCOMPARE(NotebookDocument::AttributeText(again.RootElement().child("Key").child("Row"), "Name"),
                 QStringLiteral("Login / hasło"));
    }

    // A byte order mark decides how the text is read. A declaration naming an alias of an encoding we write
    // is kept and followed; one naming an encoding we cannot write is made to name the one the file was
    // read in, and the notebook is written in it, so it can always be saved and read back.
    void declarationAgainstByteOrderMark_data() {
        QTest::addColumn<QByteArray>("bom");
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("declaredAfter");
        QTest::addColumn<QByteArray>("writtenBom");

        const QByteArray le("\xFF\xFE");
        const QByteArray be("\xFE\xFF");
        const QByteArray utf8("\xEF\xBB\xBF");
        // Aliases of encodings that can be written are kept as declared. Names that can't be
        // written are replaced by the name of the encoding the mark selected: utf-16, utf-16be or
        // utf-8.
        QTest::newRow("UTF16LE") << le << "UTF16LE"
                                 << "UTF16LE" << le;
        QTest::newRow("utf_16") << le << "utf_16"
                                << "utf_16" << le;
        QTest::newRow("UCS-2") << le << "UCS-2"
                               << "UCS-2" << le;
        QTest::newRow("UTF16BE") << be << "UTF16BE"
                                 << "UTF16BE" << be;
        QTest::newRow("unicodeFFFE") << be << "unicodeFFFE"
                                     << "unicodeFFFE" << be;
        QTest::newRow("utf-32, read as UTF-16 LE") << le << "utf-32"
                                                   << "utf-16" << le;
        QTest::newRow("unknown, read as UTF-16 LE") << le << "x-nieznane"
                                                    << "utf-16" << le;
        QTest::newRow("unknown, read as UTF-16 BE") << be << "x-nieznane"
                                                    << "utf-16be" << be;
        QTest::newRow("unknown, read as UTF-8") << utf8 << "x-nieznane"
                                                << "utf-8" << utf8;
        QTest::newRow("UTF8 alias, read as UTF-8") << utf8 << "UTF8"
                                                   << "UTF8" << utf8;
    }
    void declarationAgainstByteOrderMark() {
        QFETCH(QByteArray, bom);
        QFETCH(QString, declared);
        QFETCH(QString, declaredAfter);
        QFETCH(QByteArray, writtenBom);
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?><Root Name=\"Zażółć\">"
                                            "gęślą \U0001F600</Root>")
                                 .arg(declared);
        // The file is encoded as its mark says, whatever the declaration names; the mark decides
        // how the text is read.
        QByteArray file = bom == "\xEF\xBB\xBF" ? bom + text.toUtf8()
                          : bom == "\xFF\xFE"   ? utf16le(text)
                                                : utf16be(text);
        NotebookDocument doc;
        LoadResult result = LoadNotebookStream(doc, file, kLocation, {}, {});
        QVERIFY2(result.ok, qPrintable(result.message));
        // The declaration is already rewritten in the open document, not only in the file written
        // later.
        QCOMPARE(declaredEncoding(doc), declaredAfter);

        QByteArray written;
        QString error;
        QVERIFY2(SavePlainBytes(doc, written, &error), qPrintable(error));
        // The notebook is written in the encoding it was read in, so the same mark comes first.
        QVERIFY2(written.startsWith(writtenBom), written.left(8).toHex().constData());
        NotebookDocument again;
        result = LoadNotebookStream(again, written, kLocation, {}, {});
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(declaredEncoding(again), declaredAfter);
        QCOMPARE(NotebookDocument::AttributeText(again.RootElement(), "Name"), QStringLiteral("Zażółć"));
        QCOMPARE(NotebookDocument::ElementText(again.RootElement()), QStringLiteral("gęślą \U0001F600"));
    }

    // Characters no XML file may hold never reach one: the document's setters leave them out, and a
    // document that holds one all the same is not written.
    void forbiddenCharacters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Form feed and escape are control characters that XML forbids, so the setters drop them
        // and keep the rest.
        QTest::newRow("form feed and escape") << QStringLiteral("a\fb\x1B"
                                                                "c")
                                              << QStringLiteral("abc");
        QTest::newRow("U+0000 in the middle")
            << QString(QStringLiteral("x")).append(QChar(0)).append(u'y') << QStringLiteral("xy");
        QTest::newRow("U+FFFE and U+FFFF") << QStringLiteral("a\uFFFEb\uFFFF") << QStringLiteral("ab");
        // Each lone surrogate is dropped on its own, and the letters between them stay.
        QTest::newRow("unpaired surrogates")
            << QString(QStringLiteral("a")).append(QChar(0xD800)).append(u'b').append(QChar(0xDC00))
            << QStringLiteral("ab");
        // Tab, CR, LF, a proper surrogate pair, the C1 character U+0085 and U+FFFD are allowed and
        // stay.
        QTest::newRow("tab, line breaks, pairs and C1 stay")
            << QStringLiteral("a\tb\r\nc\U0001F600\u0085\uFFFD")
            << QStringLiteral("a\tb\r\nc\U0001F600\u0085\uFFFD");
    }
    void forbiddenCharacters() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        NotebookDocument doc;
        doc.NewNotebook();
        pugi::xml_node key = doc.RootElement().append_child("Key");
        // Both setters filter the same way, for attribute values and for element text alike.
        NotebookDocument::SetAttributeText(key, "Name", typed);
        NotebookDocument::SetElementText(doc.RootElement(), typed);
        QCOMPARE(NotebookDocument::AttributeText(key, "Name"), kept);
        QCOMPARE(NotebookDocument::ElementText(doc.RootElement()), kept);
        // After filtering, the document holds nothing forbidden, and it saves and loads back with
        // the kept text.
        QVERIFY(!doc.HoldsForbidden());

        QByteArray written = plainSave(doc);
        NotebookDocument again;
        const LoadResult result = LoadNotebookStream(again, written, kLocation, {}, {});
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(NotebookDocument::AttributeText(again.RootElement().child("Key"), "Name"), kept);
    }

    // Whatever slips past the setters (a handle written to directly) stops the save with a reason.
    void documentWithForbiddenCharacterIsNotWritten() {
        NotebookDocument doc;
        doc.NewNotebook();
        pugi::xml_node key = doc.RootElement().append_child("Key");
        // Writes through the pugi handle bypass the setters' filtering, so the forbidden
        // characters reach the document itself.
        key.append_attribute("Name").set_value("Bank");
        key.append_child("Row")
            .append_child(pugi::node_pcdata)
            .set_value("a\x0C"
                       "b");
        QByteArray written("poprzednie");
        QString error;
        // The save is refused, and the reason names the character's code and the element holding
        // it.
        QVERIFY(!SavePlainBytes(doc, written, &error));
        QCOMPARE(error, QStringLiteral("Notatnik zawiera znak U+000C, którego nie może być w pliku XML "
                                       "(element <Row>)."));
        key.first_child().first_child().set_value("ab");
        // The handle takes UTF-8, so these three bytes put U+FFFF into the attribute. The reason
        // then also quotes the Key's Name value.
        key.attribute("Name").set_value("Bank\xEF\xBF\xBF");
        QVERIFY(!SavePlainBytes(doc, written, &error));
        QCOMPARE(error, QStringLiteral("Notatnik zawiera znak U+FFFF, którego nie może być w pliku XML "
                                       "(element <Key> „Bank\uFFFF”)."));
        // With both faults removed, the same document saves again.
        key.attribute("Name").set_value("Bank");
        QVERIFY(SavePlainBytes(doc, written, &error));
    }

    // Writing straight into the file gives the bytes SavePlainBytes makes, in every encoding, with a
    // reference to a control character spelled out in a comment, and with a character no XML file may hold
    // anywhere in the document, also where the output is cut into pieces: then nothing is written and the
    // reason is the same.
    void writePlainFile_data() {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("utf8Bom");
        QTest::addColumn<QByteArray>("forbidden"); // put as a row value; empty: none
        QTest::addColumn<bool>("inComment");       // `forbidden` goes into a comment instead
        // Two UTF-16 byte orders, UTF-8 and a single-byte encoding, each with a clean document,
        // with reference-like text in a comment, and with forbidden characters in a value or a
        // comment.
        const QStringList encodings = {QStringLiteral("utf-16"), QStringLiteral("utf-16be"),
                                       QStringLiteral("utf-8"), QStringLiteral("windows-1250")};
        for (const QString& encoding : encodings) {
            const QByteArray name = encoding.toUtf8();
            QTest::newRow(name + " clean") << encoding << false << QByteArray() << false;
            // In a comment "&#01;" is plain text, not a reference, so it says nothing about which
            // characters the document holds.
            QTest::newRow(name + " reference spelled out in a comment")
                << encoding << false << QByteArray("&#01; &#31;") << true;
            QTest::newRow(name + " control character in a value")
                << encoding << false << QByteArray("a\x01") << false;
            QTest::newRow(name + " U+FFFE in a value")
                << encoding << false << QByteArray("a\xEF\xBF\xBE") << false;
            QTest::newRow(name + " control character in a comment")
                << encoding << false << QByteArray("\x1F") << true;
        }
        QTest::newRow("utf-8 with a byte order mark")
            << QStringLiteral("utf-8") << true << QByteArray() << false;
    }
    void writePlainFile() {
        QFETCH(QString, encoding);
        QFETCH(bool, utf8Bom);
        QFETCH(QByteArray, forbidden);
        QFETCH(bool, inComment);
        NotebookGeneratorOptions options;
        options.records = 6000; // several pieces of output
        options.encoding = encoding;
        NotebookDocument doc;
        GenerateNotebook(doc, options);
        doc.SetUtf8Bom(utf8Bom);
        // In the last folder, far past the first piece of output.
        pugi::xml_node last = doc.RootElement().last_child();
        if (!forbidden.isEmpty()) {
            if (inComment) {
                last.append_child(pugi::node_comment).set_value(forbidden.constData());
            } else {
                last.last_child().last_child().set_value(forbidden.constData());
            }
        }
        QByteArray expected;
        QString expectedError;
        // SavePlainBytes on the same document is the reference for both the bytes and the error
        // text that WritePlainFile must give.
        const bool expectedOk = SavePlainBytes(doc, expected, &expectedError);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zapis.vlm"));
        // The target already holds nine bytes, so a refused write can be seen to leave the old
        // file untouched.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("poprzedni") == 9);
        old.close();
        QString error;
        QCOMPARE(WritePlainFile(doc, path, &error), expectedOk);
        QCOMPARE(error, expectedError);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // After success the file holds exactly the bytes SavePlainBytes made; after a failure,
        // still the old content.
        QVERIFY(written.readAll() == (expectedOk ? expected : QByteArray("poprzedni")));
        // Hidden files count as well, so any leftover temporary file next to the target would fail
        // the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("zapis.vlm")});
    }

    // A CDATA section whose text the encoding cannot hold is written as text with references, so it reads
    // back the same; where no reference may stand (a comment), the save fails instead of writing a
    // different document.
    void referencesWhereMarkupAllows() {
        // Two rows hold CDATA. The second's text fits iso-8859-2 and reads back as "zwykły
        // <tekst>".
        QByteArray file =
            "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><Root Name=\"a\"><Key><Row><![CDATA[x]]>"
            "</Row><Row><![CDATA[zwyk\xB3y <tekst>]]></Row></Key></Root>";
        NotebookDocument doc;
        QVERIFY(LoadNotebookStream(doc, file, kLocation, {}, {}).ok);
        const pugi::xml_node row = doc.RootElement().child("Key").child("Row");
        // The new text contains an arrow that iso-8859-2 lacks, plus "<", ">" and "]]>", so it
        // cannot stay as CDATA in this encoding.
        NotebookDocument::SetElementText(row, QStringLiteral("a→b<c>]]>"));
        QByteArray written;
        QVERIFY(SavePlainBytes(doc, written, nullptr));
        // The first row is written as escaped text with a decimal reference for the arrow and
        // "]]&gt;" for the CDATA end, while the second row keeps its CDATA section.
        QVERIFY2(written.contains("<Row>a&#8594;b&lt;c&gt;]]&gt;</Row>"), written.constData());
        QVERIFY2(written.contains("<Row><![CDATA[zwyk\xB3y <tekst>]]></Row>"), written.constData());
        QCOMPARE(row.first_child().type(), pugi::node_cdata); // the open document is not changed
        NotebookDocument again;
        QVERIFY(LoadNotebookStream(again, written, kLocation, {}, {}).ok);
        const pugi::xml_node rowAgain = again.RootElement().child("Key").child("Row");
        QCOMPARE(NotebookDocument::ElementText(rowAgain), QStringLiteral("a→b<c>]]>"));
        QCOMPARE(NotebookDocument::ElementText(rowAgain.next_sibling()), QStringLiteral("zwykły <tekst>"));

        // A comment cannot hold a reference, so an arrow in it makes the save fail. The reason
        // names the code point and the encoding.
        doc.RootElement().append_child(pugi::node_comment).set_value("strzałka →");
        QString error;
        QVERIFY(!SavePlainBytes(doc, written, &error));
        QVERIFY2(error.contains(QStringLiteral("U+2192")), qPrintable(error));
        QVERIFY(error.contains(QStringLiteral("iso-8859-2")));
    }

    // A large generated notebook goes through every path unchanged, byte for byte.
    void generatedNotebookRoundTrip_data() {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("utf-16") << QStringLiteral("utf-16");
        QTest::newRow("utf-8") << QStringLiteral("utf-8");
        QTest::newRow("windows-1250") << QStringLiteral("windows-1250");
    }
    void generatedNotebookRoundTrip() {
        QFETCH(QString, encoding);
        NotebookGeneratorOptions options;
        options.records = 2000;
        options.encoding = encoding;
        const QByteArray file = GenerateNotebookBytes(options);
        // Large enough that reading and writing span many pieces of output.
        QVERIFY(file.size() > 500000);

        // The document takes the bytes over and keeps what it needs of them after the caller's buffer
        // is gone; memory handed out afterwards does not change it.
        NotebookDocument doc;
        {
            // A deep copy, so the buffer shares nothing with file. After the load it is empty,
            // since the document took the bytes over.
            QByteArray buffer(file.constData(), file.size());
            QVERIFY(LoadNotebookStream(doc, buffer, kLocation, {}, {}).ok);
            QVERIFY(buffer.isEmpty());
        }
        // Allocated right after the buffer is freed, so it may reuse that memory; the save that
        // follows must still give the original bytes.
        const QByteArray scratch(file.size(), 'x');
        QCOMPARE(plainSave(doc), file);
        // Bytes shared with another copy are parsed in a copy of their own: the other copy stays as it was.
        const QByteArray pristine(file.constData(), file.size());
        NotebookDocument shared;
        QByteArray buffer = file;
        QVERIFY(LoadNotebookStream(shared, buffer, kLocation, {}, {}).ok);
        QVERIFY(file == pristine);
        QCOMPARE(plainSave(shared), file);
        int records = 0;
        int rows = 0;
        // Walks folders recursively: KindIndex 1 marks a folder to descend into, and 2 a record
        // whose Row children are counted.
        const std::function<void(pugi::xml_node)> count = [&](pugi::xml_node folder) {
            for (pugi::xml_node child : folder.children()) {
                if (NotebookDocument::KindIndex(child) == 2) {
                    ++records;
                    rows += int(std::distance(child.children("Row").begin(), child.children("Row").end()));
                } else if (NotebookDocument::KindIndex(child) == 1) {
                    count(child);
                }
            }
        };
        count(doc.RootElement());
        QCOMPARE(records, options.records);
        // Every record is expected to hold three Rows, so the totals also prove that nothing was
        // lost or duplicated.
        QCOMPARE(rows, 3 * options.records);

        // A long password with letters above U+00FF; the check maps them to '?', and the payload
        // must still come back byte for byte.
        QByteArray stored = protect(file, QStringLiteral("Zażółć gęślą jaźń"));
        NotebookDocument fromProtected;
        QVERIFY(
            LoadNotebookStream(fromProtected, stored, kLocation, QStringLiteral("Zażółć gęślą jaźń"), {}).ok);
        QCOMPARE(plainSave(fromProtected), file);
    }

private:
    // Written once with password "Wąż" and the root note "Żółty"; see earlierFileStillOpens.
    static constexpr const char* kGoldenFile =
        "5a75523f545060592a4b5f4f5c5a56617463617464760803796b6a036c66487153637147747576795d5d79507c767601"
        "2235013404017f092b2d0a750c0d06111c03122114121619103d1a3b1c190a210305210e24215f29332b291c2c295b31"
        "2b05324d34353e391d2b394c3c3926c1cdd3c2fcc4c2dec9c0edcaa3cccabbd1c1d3d1c7d4d1afd9fbedd9acdcdddee1"
        "f5c5e1cce4e197e9f3fbea95ecede6f1e5e3f1c2f4f1d8f9e3ebfadbfcf6dc81a28381b4848e8a89ac9b8aa58c8afb91"
        "b4a59bae94939e9abd9b99e99c9aa8a1ad95a1b7a4a1dfa98b9da9dcacaadbb1";
};

// Runs the test object without a GUI application, which these tests don't need.
QTEST_GUILESS_MAIN(TestNotebookFormat)
#include "tst_notebookformat.moc"
