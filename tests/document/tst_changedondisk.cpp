// A save that would write over changes someone else made to the file since this window read or wrote it
// asks first: another copy of the program, or a folder that another machine keeps in step.
#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

#include "MainWindowParts.h"
#include "NotebookTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "app/MainWindow.h"
#include "core/notebook/NotebookSession.h"
#include "gui/files/NotebookFiles.h"

using NotebookTestSupport::LoadedWindow;

namespace {

QByteArray notebook(const QString& notes) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><Root Name=\"Moje wpisy\">%1</Root>")
        .arg(notes)
        .toUtf8();
}

// Sets the file's modification time `seconds` into the future, as a later write by someone else would.
bool touchLater(const QString& path, int seconds) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    const struct utimbuf times { st.st_atime, st.st_mtime + seconds };
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

} // namespace

class TestChangedOnDisk : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        MainWindow::TrayAvailableCheck() = [] { return false; };
    }

    // Someone else wrote the file after it was opened here: each answer to the question.
    void changedFileAsksFirst_data() {
        QTest::addColumn<int>("choice"); // Nadpisz, Zapisz jako..., Anuluj
        QTest::newRow("Nadpisz") << 0;
        QTest::newRow("Zapisz jako...") << 1;
        QTest::newRow("Anuluj") << 2;
    }
    void changedFileAsksFirst() {
        QFETCH(int, choice);
        LoadedWindow w(m_dir.path(), notebook(QStringLiteral("pierwotna")),
                       QStringLiteral("wspolny-%1.vlm").arg(choice));
        QCOMPARE(w.form.Session().Location(), w.path);
        w.form.State().Options.offerEncryption = false; // plain stays plain, nothing asked
        w.TypeNotes(QStringLiteral("moja zmiana"));
        const QByteArray theirs = notebook(QStringLiteral("zmiana innej kopii"));
        QVERIFY(writeFile(w.path, theirs));
        QVERIFY(touchLater(w.path, 5));

        const QString copy = m_dir.filePath(QStringLiteral("kopia-%1.vlm").arg(choice));
        w.prompts.choices << choice;
        if (choice == 1) {
            w.prompts.saveFiles << copy;
        }
        const bool saved = w.form.Files().onSaveTriggered();
        QCOMPARE(w.prompts.questions, QStringList{NotebookFiles::kChangedOnDiskQuestion});
        QCOMPARE(w.prompts.questionCaptions, QStringList{QStringLiteral("Nadpisz|Zapisz jako...|Anuluj")});
        QVERIFY2(w.prompts.notices.isEmpty(), qPrintable(w.prompts.notices.join(u'|')));
        QCOMPARE(saved, choice != 2);
        if (choice == 0) {
            QVERIFY(readFile(w.path).contains("moja zmiana"));
        } else {
            QCOMPARE(readFile(w.path), theirs); // the other side's change stays
        }
        if (choice == 1) {
            QVERIFY(readFile(copy).contains("moja zmiana"));
            QCOMPARE(w.form.Session().Location(), copy);
        }
        QCOMPARE(w.form.Session().Modified(), choice == 2);

        // After its own save, the window writes again without asking.
        if (choice != 2) {
            w.TypeNotes(QStringLiteral("jeszcze raz"));
            QVERIFY(w.form.Files().onSaveTriggered());
            QCOMPARE(w.prompts.questions.size(), 1);
        }
    }

    // What is not a change of someone else's: the window's own saves, and a file touched or put back
    // with the very same bytes.
    void noQuestionWithoutAnotherChange_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("nothing happened") << "nothing";
        QTest::newRow("touched") << "touched";
        QTest::newRow("same bytes written again") << "rewritten";
    }
    void noQuestionWithoutAnotherChange() {
        QFETCH(QString, what);
        LoadedWindow w(m_dir.path(), notebook(QStringLiteral("stała")), what + QStringLiteral(".vlm"));
        w.form.State().Options.offerEncryption = false;
        for (const QString& notes : {QStringLiteral("raz"), QStringLiteral("dwa")}) {
            const QByteArray now = readFile(w.path);
            if (what == u"touched") {
                QVERIFY(touchLater(w.path, 7));
            } else if (what == u"rewritten") {
                QVERIFY(QFile::remove(w.path));
                QVERIFY(writeFile(w.path, now)); // another inode, same bytes
                QVERIFY(touchLater(w.path, 9));
            }
            w.TypeNotes(notes);
            QVERIFY(w.form.Files().onSaveTriggered());
            QVERIFY(readFile(w.path).contains(notes.toUtf8()));
        }
        QVERIFY(w.prompts.questions.isEmpty());
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestChangedOnDisk)
#include "tst_changedondisk.moc"
