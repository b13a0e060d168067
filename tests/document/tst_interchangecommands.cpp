// The window's "Importuj..." and "Eksportuj do..." as a part of their own: scripted answers, real files.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <sys/stat.h>

#include "ScriptedPrompts.h"
#include "TestFiles.h"
#include "core/format/NotebookFileWorker.h"
#include "core/interchange/NotebookInterchange.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"
#include "gui/files/InterchangeCommands.h"

using Phase = NotebookFileWorker::Phase;

namespace {

// Converts the XML text to UTF-8 and passes the bytes and their length to LoadFromBuffer,
// returning whether the load succeeded.
bool load(NotebookDocument& doc, const QString& xml) {
    const QByteArray bytes = xml.toUtf8();
    return doc.LoadFromBuffer(bytes.constData(), std::size_t(bytes.size()));
}

// A notebook with one folder "Banki" that has a folder note, and one record with three rows. The
// CSV test expects one row and one folder note to be left out; the expected CSV keeps only the
// login and password values.
const QString kNotebook =
    QStringLiteral("<Root Name=\"Moje wpisy\"><Dir Name=\"Banki\">Notatki<Key Name=\"Konto\">"
                   "<Row Name=\"Login\" Height=\"30\">jan</Row><Row Name=\"Hasło\" Height=\"30\">tajne</Row>"
                   "<Row Name=\"PIN\" Height=\"30\">1234</Row></Key></Dir></Root>");

} // namespace

// Each slot builds its own Fixture, so every test starts from kNotebook with empty prompts. All
// slots share m_dir, so a file name reused by another slot is overwritten.
class TestInterchangeCommands : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The commands member is declared last, so the document, session and prompts it is built from
    // are constructed before it and destroyed after it.
    struct Fixture {
        NotebookDocument doc;
        NotebookSession session;
        ScriptedPrompts prompts;
        InterchangeCommands commands{doc, session, prompts};
        QStringList events; // aboutToUse and imported, in order, with what the document held then
    };

    // Both lambdas capture the fixture by reference. The sender is f.commands, which is destroyed
    // together with f, so the connections never outlive what they capture.
    void setUp(Fixture& f) {
        QVERIFY(load(f.doc, kNotebook));
        QObject::connect(&f.commands, &InterchangeCommands::aboutToUse, [&f] { f.events << "aboutToUse"; });
        QObject::connect(&f.commands, &InterchangeCommands::imported, [&f](pugi::xml_node folder) {
            f.events << "imported " + NotebookDocument::AttributeText(folder, "Name");
        });
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A one-line CSV with the group "Baza/Sklepy". The new folder takes its caption from the file
    // name, is appended as the root's last child, and holds the entry one Dir below it.
    void importAddsAFolderAndMarksModified() {
        Fixture f;
        setUp(f);
        const QString file = m_dir.filePath("hasla.csv");
        QVERIFY(writeFile(file, "\"Group\",\"Title\",\"Password\"\n\"Baza/Sklepy\",\"Allegro\",\"p\"\n"));
        f.prompts.openFiles << file;
        QVERIFY(f.commands.onImportTriggered());
        QCOMPARE(f.events, (QStringList{"aboutToUse", "imported Import z hasla.csv"}));
        QVERIFY(f.session.Modified());
        const pugi::xml_node folder = f.doc.RootElement().last_child();
        QCOMPARE(NotebookDocument::AttributeText(folder, "Name"), QStringLiteral("Import z hasla.csv"));
        QCOMPARE(NotebookDocument::AttributeText(folder.child("Dir").child("Key"), "Name"),
                 QStringLiteral("Allegro"));
        QCOMPARE(f.prompts.notices,
                 QStringList{"Katalog \"Import z hasla.csv\".\nZaimportowano katalogi: 1, wpisy: 1."});
        QVERIFY(f.prompts.lastFilter.contains("*.csv"));
    }

    // Only the truncated XML notice holds %1; the test fills it with the full path. The other two
    // notices pass through arg unchanged.
    void badImportChangesNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice");
        QTest::newRow("truncated XML") << QByteArray("<KeePassFile>\n<Root><Group>") << "a.xml"
                                       << "Nie zaimportowano niczego z pliku:\n%1\n";
        QTest::newRow("open quote") << QByteArray("Title\n\"x\n") << "a.csv"
                                    << "Niezamknięty cudzysłów (wiersz 2)";
        QTest::newRow("empty") << QByteArray() << "a.csv"
                               << "Plik jest pusty.";
    }
    // A failed import must return false and leave the document's bytes and its modified flag as
    // they were. It must not emit imported for this file, and it must show exactly one notice.
    void badImportChangesNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, notice);
        Fixture f;
        setUp(f);
        const QByteArray before = f.doc.SaveToBytes();
        const QString file = m_dir.filePath(name);
        QVERIFY(writeFile(file, bytes));
        f.prompts.openFiles << file;
        QVERIFY(!f.commands.onImportTriggered());
        QCOMPARE(f.doc.SaveToBytes(), before);
        QVERIFY(!f.session.Modified());
        QVERIFY(!f.events.contains(QStringLiteral("imported Import z ") + name));
        QCOMPARE(f.prompts.notices.size(), 1);
        QVERIFY2(f.prompts.notices.front().contains(notice.arg(file)), qPrintable(f.prompts.notices.front()));
    }

    // No file names are queued, so both dialogs yield nothing. The dialog counts prove each dialog
    // was shown once. The empty event list proves aboutToUse is emitted only after a file is
    // chosen.
    void cancelledDialogsDoNothing() {
        Fixture f;
        setUp(f);
        QVERIFY(!f.commands.onImportTriggered());
        QVERIFY(!f.commands.onExportTriggered());
        QCOMPARE(f.prompts.openDialogs, 1);
        QCOMPARE(f.prompts.saveDialogs, 1);
        QVERIFY(f.events.isEmpty());
        QVERIFY(f.prompts.notices.isEmpty());
    }

    // A notebook with a password: warned first; "Nie" stops before the save dialog.
    void exportOfAProtectedNotebookWarns() {
        Fixture f;
        setUp(f);
        f.session.SetPassword(QStringLiteral("hasło"));
        // Answers are consumed in order: this No ends the first call before any save dialog opens,
        // and the Yes queued below serves the second call.
        f.prompts.answers << Prompts::Answer::No;
        QVERIFY(!f.commands.onExportTriggered());
        QCOMPARE(f.prompts.saveDialogs, 0);
        QVERIFY(f.prompts.questions.front().contains(QStringLiteral("jawnym tekstem")));

        const QString file = m_dir.filePath("eksport.xml");
        f.prompts.answers << Prompts::Answer::Yes;
        f.prompts.saveFiles << file;
        QVERIFY(f.commands.onExportTriggered());
        QCOMPARE(f.events, QStringList{"aboutToUse"});
        QVERIFY(readFile(file).contains("<Value ProtectInMemory=\"True\">tajne</Value>"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        // The exported file holds passwords in the clear, so only the owner may read or write it
        // (mode 0600).
        QCOMPARE(st.st_mode & 0777, 0600u);
        QVERIFY(!f.session.Modified());
    }

    // CSV: what it has no place for is said before anything is written.
    void csvSaysWhatItLeavesOut() {
        // Here the save path is queued before the answer, because the question comes after the
        // file is chosen. The password warning in the previous test comes before the save dialog.
        Fixture f;
        setUp(f);
        const QString file = m_dir.filePath("eksport.csv");
        f.prompts.saveFiles << file;
        f.prompts.answers << Prompts::Answer::No;
        QVERIFY(!f.commands.onExportTriggered());
        // Answering No leaves no file behind, not even an empty one.
        QVERIFY(!QFile::exists(file));
        QCOMPARE(f.prompts.questions,
                 QStringList{"CSV nie ma miejsca na: wiersze wpisów: 1, notatki katalogów: 1.\n"
                             "Czy mimo to zapisać plik CSV?"});
        // Each call consumes one queued path, so the second call needs its own.
        f.prompts.saveFiles << file;
        f.prompts.answers << Prompts::Answer::Yes;
        QVERIFY(f.commands.onExportTriggered());
        // Every field is quoted and lines end in CRLF. Group joins the root's and the folder's
        // names with '/'. Fields the notebook has no value for stay empty.
        QCOMPARE(readFile(file),
                 QByteArray("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\"\r\n"
                            "\"Moje wpisy/Banki\",\"Konto\",\"jan\",\"tajne\",\"\",\"\",\"\"\r\n"));
    }

    void exportFailureIsShown() {
        Fixture f;
        setUp(f);
        // The folder "brak" does not exist, so the write fails. The single notice begins with the
        // error heading, the path and a line break.
        const QString file = m_dir.filePath("brak/eksport.xml");
        f.prompts.saveFiles << file;
        QVERIFY(!f.commands.onExportTriggered());
        QCOMPARE(f.prompts.notices.size(), 1);
        QVERIFY(f.prompts.notices.front().startsWith(QStringLiteral("Błąd zapisu pliku:\n") + file + u'\n'));
    }

    // Through a file worker (as the window does): the same file as made here, and the same import.
    void throughTheWorkerAsAtOnce() {
        Fixture f;
        setUp(f);
        NotebookFileWorker worker;
        QStringList labels;
        // The callback receives a caption and a location for each command run through the worker.
        // The test collects them to check there is one label per command, in order.
        f.commands.UseWorker(&worker, [&](const QString& caption, const QString& location) {
            labels << caption + u' ' + location;
        });
        const QString out = m_dir.filePath("przez-watek.xml");
        f.prompts.saveFiles << out;
        QVERIFY(f.commands.onExportTriggered());
        // Alike but for the identifiers, new in every export.
        const auto withoutIds = [](const QByteArray& xml) {
            return QString::fromUtf8(xml).remove(QRegularExpression(QStringLiteral("<UUID>[^<]*</UUID>")));
        };
        // The file written through the worker must match a direct Export of the same document once
        // the UUID elements, which differ each time, are stripped out.
        QCOMPARE(withoutIds(readFile(out)),
                 withoutIds(NotebookInterchange::Export(f.doc, NotebookInterchange::Format::KeePassXml)));
        f.prompts.openFiles << out;
        QVERIFY(f.commands.onImportTriggered());
        QCOMPARE(f.events.last(), QStringLiteral("imported Import z przez-watek.xml"));
        const pugi::xml_node folder = f.doc.RootElement().last_child();
        QCOMPARE(NotebookDocument::AttributeText(folder.child("Dir").child("Key"), "Name"),
                 QStringLiteral("Konto"));
        QCOMPARE(labels, (QStringList{"Eksportuj do " + out, "Importuj " + out}));
    }

    // "Anuluj" while the export is being made or written, or the import read: no file (an old one byte
    // for byte), the notebook as it was, nothing said; a command meanwhile is refused with a beep.
    void cancelledThroughTheWorker_data() {
        QTest::addColumn<bool>("import");
        QTest::addColumn<Phase>("holdAt");
        QTest::addColumn<bool>("oldFile");
        QTest::addRow("export being made, new file") << false << Phase::Serialising << false;
        QTest::addRow("export being made, over a file") << false << Phase::Serialising << true;
        QTest::addRow("export being written, over a file") << false << Phase::Writing << true;
        QTest::addRow("import being read") << true << Phase::Reading << false;
    }
    // The phase hook runs on the worker thread. At holdAt it sets reached and spins until
    // released, which freezes the worker in that phase. The timer below fires while the command is
    // still running on this thread, so the command waits inside an event loop.
    void cancelledThroughTheWorker() {
        QFETCH(bool, import);
        QFETCH(Phase, holdAt);
        QFETCH(bool, oldFile);
        Fixture f;
        setUp(f);
        NotebookFileWorker worker;
        f.commands.UseWorker(&worker, {});
        const QString file = m_dir.filePath(import ? "do-importu.csv" : "anulowany.xml");
        const QByteArray old =
            import ? QByteArray("\"Group\",\"Title\"\n\"A\",\"B\"\n") : QByteArray("stary plik");
        QFile::remove(file);
        if (oldFile || import) {
            QVERIFY(writeFile(file, old));
        }
        const QByteArray before = f.doc.SaveToBytes();
        std::atomic<bool> reached{false};
        std::atomic<bool> released{false};
        NotebookFileWorker::PhaseHook() = [&](Phase phase) {
            if (phase == holdAt) {
                reached = true;
                while (!released) {
                    QThread::msleep(2);
                }
            }
        };
        // The scope guard unblocks the spinning hook and clears the static hook even when a
        // QVERIFY returns early. Without it a worker would stay stuck and later tests would
        // inherit the hook.
        const auto noHook = qScopeGuard([&] {
            released = true;
            NotebookFileWorker::PhaseHook() = nullptr;
        });
        bool refused = false;
        QTimer poll;
        poll.setInterval(5);
        // Acts once, after the worker is held. A second command is refused with exactly one beep,
        // then the running one is cancelled. The import stays held, so its command must return
        // without waiting for the worker.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!reached || refused) {
                return;
            }
            // Held: another command is refused, then this one is called off.
            f.prompts.openFiles << file;
            refused = !f.commands.onImportTriggered() && f.prompts.beeps == 1;
            worker.Cancel();
            if (!import) {
                released = true; // the export looks at "Anuluj" and stops
            }
        });
        poll.start();
        if (import) {
            f.prompts.openFiles << file;
            QVERIFY(!f.commands.onImportTriggered());
        } else {
            f.prompts.saveFiles << file;
            QVERIFY(!f.commands.onExportTriggered());
        }
        poll.stop();
        QVERIFY(refused);
        QVERIFY(f.prompts.notices.isEmpty());
        QCOMPARE(f.doc.SaveToBytes(), before);
        QVERIFY(!f.session.Modified());
        QCOMPARE(f.events, QStringList{"aboutToUse"});
        if (oldFile || import) {
            QCOMPARE(readFile(file), old);
        } else {
            QVERIFY(!QFile::exists(file));
        }
        // No entry whose name contains ".anulowany", hidden ones included, may remain in the
        // directory after the cancel.
        QCOMPARE(
            QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".anulowany")),
            QStringList());
        // The import left to end alone ends, what it read thrown away.
        released = true;
        // Releasing the hook lets the abandoned import finish. QTRY_COMPARE processes events until
        // no abandoned worker is running. The document still matches its earlier bytes, so the
        // late result was thrown away.
        QTRY_COMPARE(NotebookFileWorker::AbandonedRunning(), 0);
        QCOMPARE(f.doc.SaveToBytes(), before);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, which provides the event loop the
// timers and worker signals need, without a display.
QTEST_GUILESS_MAIN(TestInterchangeCommands)
#include "tst_interchangecommands.moc"
