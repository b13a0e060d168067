#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>

#include "core/format/NotebookFormat.h"
#include "core/format/StrongFormat.h"
#include "core/notebook/NotebookDocument.h"

// The file type the program installs, read by the same shared-mime-info rules the desktop uses, tells
// the program's real files from others: by name, and by content where a form has a fixed start.
class TestFileType : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void recognised_data();
    void recognised();

private:
    QTemporaryDir m_dir;
};

namespace {

const QString kOurs = QStringLiteral("application/x-vellumar-notebook");

QByteArray plainNotebook() {
    NotebookDocument doc;
    doc.NewNotebook();
    QByteArray bytes;
    if (!NotebookFormat::SavePlainBytes(doc, bytes, nullptr)) {
        qFatal("cannot serialise a new notebook");
    }
    return bytes;
}

} // namespace

void TestFileType::initTestCase() {
    QVERIFY(m_dir.isValid());
}

void TestFileType::recognised_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ours");

    const QByteArray plain = plainNotebook();
    QByteArray protectedForm = plain;
    QVERIFY(NotebookFormat::ProtectStream(protectedForm, {}, QStringLiteral("hasło"), true, {}).isProtected);
    QByteArray strong = plain;
    QVERIFY(StrongFormat::Seal(strong, QStringLiteral("hasło"), StrongFormat::KdfParams{1, 8}));
    QByteArray otherXml("\xFF\xFE", 2);
    for (char c : QByteArray("<?xml version=\"1.0\" encoding=\"utf-16\"?><inne/>")) {
        otherXml.append(c).append('\0');
    }

    QTest::newRow("plain, .vlm") << "a.vlm" << plain << true;
    QTest::newRow("plain, no extension") << "notatnik" << plain << true;
    QTest::newRow("protected, .vlm") << "b.vlm" << protectedForm << true;
    // The protected form starts with scrambled text that depends on the password: no fixed start.
    QTest::newRow("protected, no extension") << "chroniony" << protectedForm << false;
    QTest::newRow("strong, .vlm") << "c.vlm" << strong << true;
    QTest::newRow("strong, no extension") << "silny" << strong << true;
    QTest::newRow("other UTF-16 XML") << "inny" << otherXml << false;
    QTest::newRow("text") << "tekst" << QByteArray("zwykły tekst\n") << false;
}

void TestFileType::recognised() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ours);
    const QString path = m_dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    if (ours) {
        QCOMPARE(type, kOurs);
    } else {
        QVERIFY2(type != kOurs, qPrintable(type));
    }
}

int main(int argc, char** argv) {
    // Only the installed package's rules and the system's own: the source's file in a data folder of
    // its own, read before the database is first used.
    static QTemporaryDir data;
    const QString packages = data.path() + QStringLiteral("/mime/packages");
    QDir().mkpath(packages);
    const QString source =
        qEnvironmentVariable("VELLUMAR_TEST_SOURCE") + QStringLiteral("/../packaging/vellumar-mime.xml");
    if (!QFile::copy(source, packages + QStringLiteral("/vellumar.xml"))) {
        qFatal("cannot copy %s", qPrintable(source));
    }
    qputenv("XDG_DATA_HOME", (data.path() + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_DATA_DIRS", (data.path() + QStringLiteral(":/usr/share")).toUtf8());
    QCoreApplication app(argc, argv);
    TestFileType test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filetype.moc"
