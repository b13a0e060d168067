// The strong form when its library cannot be loaded: opening and saving fail with the loader's reason,
// nothing is asked, written or lost, and the next attempt loads the library after all. The library is
// loaded only at first use, so this process names a file that does not exist before anything uses it.
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "MainWindowParts.h"
#include "NotebookTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "app/MainWindow.h"
#include "core/format/NotebookFormat.h"
#include "core/format/StrongFormat.h"
#include "core/notebook/NotebookSession.h"
#include "core/secrets/SecretText.h"
#include "core/secrets/SodiumLibrary.h"
#include "gui/files/NotebookFiles.h"

using namespace NotebookFormat;

namespace {

const QString kPassword = QStringLiteral("Hasło 🔑");
const char kMissingLibrary[] = "libsodium-brak.so.23";
const QString kLibraryMessage = QStringLiteral("Nie udało się wczytać biblioteki libsodium-brak.so.23: ");

QByteArray plainNotebook(const QString& rootName) {
    NotebookDocument doc;
    doc.NewNotebook();
    NotebookDocument::SetAttributeText(doc.RootElement(), "Name", rootName);
    QByteArray bytes;
    SavePlainBytes(doc, bytes, nullptr);
    return bytes;
}

} // namespace

class TestStrongLibrary : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_strong; // a strong notebook written by vellumar-cli, which loads the real library
    QByteArray m_strongBytes;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_strong = path(QStringLiteral("sejf.vlm"));
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELLUMAR_NEW_PASSWORD"), kPassword);
        cli.setProcessEnvironment(environment);
        cli.start(QStringLiteral(VELLUMAR_CLI),
                  {QStringLiteral("new"), m_strong, QStringLiteral("--to"), QStringLiteral("strong")});
        QVERIFY(cli.waitForFinished(120000));
        QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0,
                 cli.readAllStandardError().constData());
        m_strongBytes = readFile(m_strong);
        QCOMPARE(DetectForm(m_strongBytes), StoredForm::Strong);

        SodiumLibrary::SetLibraryFileForTests(kMissingLibrary);
    }

    // The core's own answers: the reason names the library and carries the loader's own words, for a
    // file that is not there and for a library that lacks a function; the buffer to seal is untouched.
    void coreReportsTheLoader_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such file") << QByteArray(kMissingLibrary) << QStringLiteral("No such file");
        QTest::newRow("function missing") << QByteArray(STUB_SODIUM) << QStringLiteral("sodium_malloc");
    }
    void coreReportsTheLoader() {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        static QByteArray current; // the loader keeps the pointer
        current = file;
        SodiumLibrary::SetLibraryFileForTests(current.constData());
        QString error;
        QVERIFY(!SodiumLibrary::Ready(&error));
        const QString prefix =
            QStringLiteral("Nie udało się wczytać biblioteki %1: ").arg(QString::fromUtf8(file));
        QVERIFY2(error.startsWith(prefix), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));

        QByteArray buffer = plainNotebook(QStringLiteral("Zeszyt"));
        const QByteArray plain = buffer;
        const ProtectResult r = ProtectStream(buffer, QStringLiteral("x"), kPassword, true, {}, true);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, error);
        QCOMPARE(buffer, plain);
        QVERIFY(!SecretBytes(32).valid());
        SodiumLibrary::SetLibraryFileForTests(kMissingLibrary);
    }

    // Opening a strong notebook: the error for that file, no password asked, the notebook open before
    // stays as it was (unsaved edit included) and the file is untouched.
    void openWithoutLibrary() {
        NotebookTestSupport::LoadedWindow w(m_dir.path(), plainNotebook(QStringLiteral("Mój")),
                                            QStringLiteral("otwarty.vlm"));
        MainWindow& form = w.form;
        ScriptedPrompts& prompts = w.prompts;
        QCOMPARE(form.Session().Location(), w.path);
        NotebookTestSupport::typeNotes(form, QStringLiteral("niezapisane"));
        prompts.passwords << kPassword;

        form.Files().OpenLocation(m_strong, QString());
        QCOMPARE(prompts.notices.size(), 1);
        const QString expected = kOpenErrorPrefix + m_strong + u'\n' + kLibraryMessage;
        QVERIFY2(prompts.notices.at(0).startsWith(expected), qPrintable(prompts.notices.at(0)));
        QVERIFY(prompts.passwordPrompts.isEmpty());
        QCOMPARE(form.Session().Location(), w.path);
        QVERIFY(form.Session().Modified());
        QCOMPARE(NotebookDocument::AttributeText(form.document().RootElement(), "Name"),
                 QStringLiteral("Mój"));
        QCOMPARE(notesEditor(form)->toPlainText(), QStringLiteral("niezapisane"));
        QCOMPARE(readFile(m_strong), m_strongBytes);
    }

    // Saving in the strong form, over the file and to a new one: the error, no password asked, the old
    // file as it was, no new file, the notebook still unsaved.
    void saveWithoutLibrary_data() {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("Save") << false;
        QTest::newRow("Save as") << true;
    }
    void saveWithoutLibrary() {
        QFETCH(bool, saveAs);
        const QByteArray before = plainNotebook(QStringLiteral("Mój"));
        NotebookTestSupport::LoadedWindow w(m_dir.path(), before,
                                            QStringLiteral("zapis-%1.vlm").arg(int(saveAs)));
        MainWindow& form = w.form;
        ScriptedPrompts& prompts = w.prompts;
        QCOMPARE(form.Session().Location(), w.path);
        form.State().Options.strongEncryption = true;
        form.State().Options.offerEncryption = true;
        NotebookTestSupport::typeNotes(form, QStringLiteral("zmiana"));
        prompts.passwords << kPassword;
        const QString target = path(QStringLiteral("nowy-%1.vlm").arg(int(saveAs)));
        if (saveAs) {
            prompts.saveFiles << target;
        }

        QVERIFY(!(saveAs ? form.Files().onSaveAsTriggered() : form.Files().onSaveTriggered()));
        QCOMPARE(prompts.notices.size(), 1);
        const QString expected =
            QStringLiteral("Błąd zapisu pliku:\n") + (saveAs ? target : w.path) + u'\n' + kLibraryMessage;
        QVERIFY2(prompts.notices.at(0).startsWith(expected), qPrintable(prompts.notices.at(0)));
        QVERIFY(prompts.passwordPrompts.isEmpty());
        QCOMPARE(readFile(w.path), before);
        QVERIFY(!QFile::exists(target));
        QCOMPARE(form.Session().Location(), w.path);
        QVERIFY(form.Session().Modified());
    }

    // Without the library a password is still kept, in ordinary memory (wiped likewise): a notebook in the
    // legacy protected form, which needs no library, opens and its password stays with the session.
    void passwordKeptWithoutLibrary() {
        SecretText text;
        text.Assign(kPassword);
        QVERIFY(!text.InLockedMemory());
        QCOMPARE(text.Text(), kPassword);
        QVERIFY(text.Equals(kPassword));

        QByteArray legacy = plainNotebook(QStringLiteral("Stary"));
        QVERIFY(ProtectStream(legacy, QStringLiteral("x"), kPassword, true, {}, false).ok);
        const QString file = path(QStringLiteral("stary.vlm"));
        QVERIFY(writeFile(file, legacy));
        NotebookTestSupport::LoadedWindow w(m_dir.path(), plainNotebook(QStringLiteral("Mój")),
                                            QStringLiteral("przedtem.vlm"));
        w.prompts.passwords << kPassword;
        w.form.Files().OpenLocation(file, QString());
        QVERIFY2(w.prompts.notices.isEmpty(), qPrintable(w.prompts.notices.join(u'|')));
        QCOMPARE(w.form.Session().Location(), file);
        QVERIFY(w.form.Session().HasPassword());
        QCOMPARE(w.form.Session().Password(), kPassword);
    }

    // Once the library can be found, the same window opens the same file and saves the strong form.
    void loadedOnTheNextAttempt() {
        SodiumLibrary::SetLibraryFileForTests(SodiumLibrary::kLibraryFile);
        NotebookTestSupport::LoadedWindow w(m_dir.path(), plainNotebook(QStringLiteral("Mój")),
                                            QStringLiteral("potem.vlm"));
        MainWindow& form = w.form;
        ScriptedPrompts& prompts = w.prompts;
        prompts.passwords << kPassword;
        form.Files().OpenLocation(m_strong, QString());
        QVERIFY2(prompts.notices.isEmpty(), qPrintable(prompts.notices.join(u'|')));
        QCOMPARE(form.Session().Location(), m_strong);
        QVERIFY(form.Session().StrongForm());

        NotebookTestSupport::typeNotes(form, QStringLiteral("zmiana"));
        QVERIFY(form.Files().onSaveTriggered());
        QVERIFY2(prompts.notices.isEmpty(), qPrintable(prompts.notices.join(u'|')));
        QCOMPARE(DetectForm(readFile(m_strong)), StoredForm::Strong);
        QVERIFY(readFile(m_strong) != m_strongBytes);
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestStrongLibrary)
#include "tst_stronglibrary.moc"
