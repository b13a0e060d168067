// Notebook files stored in the repository, written from the format's description by
// samples/make_samples.py and never by this program: a plain file in windows-1250, and protected files
// with Polish passwords. Reading them and writing the same bytes again pins the protected form's
// constants and layout and the legacy encoding, each in more than one file.
#include <QFile>
#include <QTest>

#include <cstring>

#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"

using namespace NotebookFormat;

namespace {

// qFatal stops the whole run when a sample is missing, instead of failing just one row.
QByteArray sample(const QString& name) {
    QFile file(QStringLiteral(VELLUMAR_SAMPLES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing sample %s", qPrintable(name));
    }
    return file.readAll();
}

// The notebook as lines: each item's kind, path and notes, each row's name, height and value.
void describe(pugi::xml_node element, const QString& path, QStringList& lines) {
    // Text nodes are skipped because each element's notes are read through ElementText.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        const char* name = child.name();
        if (std::strcmp(name, "Row") == 0) {
            // A row line reads "path | name (height) = value"; a row without a Height attribute
            // prints empty brackets, as Adres does in kContent.
            lines << QStringLiteral("%1 | %2 (%3) = %4")
                         .arg(path, NotebookDocument::AttributeText(child, "Name"),
                              NotebookDocument::AttributeText(child, "Height"),
                              NotebookDocument::ElementText(child));
            continue;
        }
        // Paths join item names with " > ", starting from the root's name.
        const QString childPath =
            path + QStringLiteral(" > ") + NotebookDocument::AttributeText(child, "Name");
        lines << QStringLiteral("%1 %2: %3")
                     .arg(QString::fromUtf8(name), childPath, NotebookDocument::ElementText(child));
        // Depth first, so each item's lines come before its next sibling's.
        describe(child, childPath, lines);
    }
}

// The root's line comes first, then every descendant in document order.
QStringList describe(const NotebookDocument& doc) {
    const pugi::xml_node root = doc.RootElement();
    const QString rootPath = NotebookDocument::AttributeText(root, "Name");
    QStringList lines{QStringLiteral("Root %1: %2").arg(rootPath, NotebookDocument::ElementText(root))};
    describe(root, rootPath, lines);
    return lines;
}

// What every sample holds, written out by hand.
const QStringList kContent = {
    QStringLiteral("Root Zeszyt próbny: Notatki: zażółć gęślą jaźń"),
    QStringLiteral("Dir Zeszyt próbny > Łódź: Konta w mieście"),
    QStringLiteral("Key Zeszyt próbny > Łódź > Bank Śląski: "),
    QStringLiteral("Zeszyt próbny > Łódź > Bank Śląski | Nazwa (30) = Bank Śląski"),
    QStringLiteral("Zeszyt próbny > Łódź > Bank Śląski | Login / hasło (45) = żaneta / Źdźbło123"),
    QStringLiteral("Zeszyt próbny > Łódź > Bank Śląski | Opis (30) = konto oszczędnościowe"),
    QStringLiteral("Dir Zeszyt próbny > Łódź > Pusty: "),
    QStringLiteral("Key Zeszyt próbny > Poczta: "),
    QStringLiteral("Zeszyt próbny > Poczta | Adres () = ćma@przykład.pl"),
};

const QString kUtf16Password = QStringLiteral("Zażółć gęślą jaźń");
const QString kCp1250Password = QStringLiteral("Łódź-hasło");

// Every call gets the password up front. Any request for a dialog means that password was not
// accepted, so it is logged and answered with an empty PasswordAnswer.
AskPasswordFn noDialog() {
    return [](const QString& location) {
        qWarning("unexpected password dialog for %s", qPrintable(location));
        return PasswordAnswer{};
    };
}

} // namespace

class TestStoredSamples : public QObject {
    Q_OBJECT

private slots:
    void samplesOpen_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        // Kept as an int so that QCOMPARE can compare it with DetectForm's result cast the same
        // way.
        QTest::addColumn<int>("form"); // StoredForm
        QTest::newRow("plain, windows-1250")
            << "plain-windows-1250.vlm" << QString() << int(StoredForm::Plain);
        QTest::newRow("protected, UTF-16")
            << "protected-utf16.vlm" << kUtf16Password << int(StoredForm::Protected);
        QTest::newRow("protected, windows-1250")
            << "protected-windows-1250.vlm" << kCp1250Password << int(StoredForm::Protected);
    }
    void samplesOpen() {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(int, form);
        QByteArray bytes = sample(file);
        // The stored form must be recognised from the bytes alone, before any loading.
        QCOMPARE(int(DetectForm(bytes)), form);
        NotebookDocument doc;
        const LoadResult result = LoadNotebookStream(doc, bytes, file, password, noDialog());
        QVERIFY2(result.ok, qPrintable(result.message));
        // The load reports the password it used; it is empty for the plain sample.
        QCOMPARE(result.password, password);
        QCOMPARE(describe(doc), kContent);
    }

    // The check block compares one byte per password character, a character above U+00FF counting as
    // "?": a password that differs only in such characters passes, any other difference does not.
    void passwordsChecked_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("opens");
        QTest::newRow("UTF-16, last letter differs") << "protected-utf16.vlm"
                                                     << "Zażółć gęślą jaźn" << false;
        QTest::newRow("UTF-16, ó (below U+0100) differs") << "protected-utf16.vlm"
                                                          << "Zażołć gęślą jaźń" << false;
        // ż and ź both lie above U+00FF, so each counts as "?" and the swap is not seen.
        QTest::newRow("UTF-16, ż and ź (above U+00FF) swapped") << "protected-utf16.vlm"
                                                                << "Zaźółć gęślą jażń" << true;
        // The length must match, so a dropped last character fails even though the other bytes
        // agree.
        QTest::newRow("UTF-16, one character short") << "protected-utf16.vlm"
                                                     << "Zażółć gęślą jaź" << false;
        QTest::newRow("windows-1250, z for ź") << "protected-windows-1250.vlm"
                                               << "Łódz-hasło" << false;
        // Ł and ł both lie above U+00FF, so swapping them passes in the windows-1250 sample too.
        QTest::newRow("windows-1250, Ł and ł swapped") << "protected-windows-1250.vlm"
                                                       << "łódź-hasŁo" << true;
        QTest::newRow("windows-1250, the other sample's password")
            << "protected-windows-1250.vlm" << kUtf16Password << false;
    }
    void passwordsChecked() {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(bool, opens);
        QByteArray bytes = sample(file);
        NotebookDocument doc;
        const LoadResult result = LoadNotebookStream(doc, bytes, file, password, noDialog());
        QCOMPARE(result.ok, opens);
        if (opens) {
            QCOMPARE(describe(doc), kContent);
        } else {
            // A wrong password must give the fixed message and leave the document inactive.
            QCOMPARE(result.message, kWrongPasswordMessage);
            QVERIFY(!doc.Active());
        }
    }

    // The program writes each sample again byte for byte: the plain layer in its encoding, then the
    // protected form with the same password.
    void writerGivesTheSameBytes_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("innerFile"); // the sample whose bytes the protected one holds, if stored
        QTest::newRow("plain, windows-1250") << "plain-windows-1250.vlm" << QString() << QString();
        QTest::newRow("protected, UTF-16") << "protected-utf16.vlm" << kUtf16Password << QString();
        QTest::newRow("protected, windows-1250")
            << "protected-windows-1250.vlm" << kCp1250Password << "plain-windows-1250.vlm";
    }
    void writerGivesTheSameBytes() {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(QString, innerFile);
        const QByteArray stored = sample(file);
        // A copy, because UnprotectStream is given this buffer to work on and stored must stay as
        // read.
        QByteArray plain = stored;
        if (!password.isEmpty()) {
            const UnprotectResult opened = UnprotectStream(plain, file, password, noDialog());
            QVERIFY(opened.ok);
            if (!innerFile.isEmpty()) {
                // The protected windows-1250 sample must unwrap to exactly the plain windows-1250
                // sample's bytes.
                QCOMPARE(plain, sample(innerFile));
            }
        }
        NotebookDocument doc;
        QString error;
        QVERIFY2(LoadPlainBytes(doc, plain.constData(), std::size_t(plain.size()), &error),
                 qPrintable(error));
        QByteArray written;
        QVERIFY2(SavePlainBytes(doc, written, &error), qPrintable(error));
        // Loading and saving the plain layer must give the bytes back unchanged, encoding
        // included.
        QCOMPARE(written, plain);
        if (!password.isEmpty()) {
            const ProtectResult sealed = ProtectStream(written, file, password, true, noDialog());
            // The result must be protected but not strong, the form that the stored samples hold.
            QVERIFY(sealed.ok && sealed.isProtected && !sealed.isStrong);
            // Sizes are compared first, so a layout difference shows up as a length mismatch
            // before the full byte comparison.
            QCOMPARE(written.size(), stored.size());
            QCOMPARE(written, stored);
        }
    }
};

QTEST_GUILESS_MAIN(TestStoredSamples)
#include "tst_storedsamples.moc"
