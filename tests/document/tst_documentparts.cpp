// The document's parts on their own, without the main window: the print and export commands on a
// notebook and its session, the file worker with real files, and the progress it shows.

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>

#include "PrintTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "UrlCatcher.h"
#include "core/contracts/OptionFlags.h"
#include "core/export/NotebookExport.h"
#include "core/format/NotebookFileWorker.h"
#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"
#include "gui/files/FileProgress.h"
#include "gui/print/NotebookPrinting.h"

using namespace Qt::StringLiterals;
using Phase = NotebookFileWorker::Phase;

namespace {

const QByteArray kNotebook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Root Name=\"Moje wpisy\">korzeń"
    "<Dir Name=\"Banki\">o bankach"
    "<Key Name=\"Konto\"><Row Name=\"Nazwa\" Height=\"30\">bank</Row></Key></Dir>"
    "<Key Name=\"Poczta\"><Row Name=\"Nazwa\" Height=\"30\">skrzynka</Row></Key></Root>";

// The printing part with a loaded notebook, its session and options, as the main window would make it.
struct PrintingOnItsOwn {
    PrintingOnItsOwn() {
        QByteArray bytes = kNotebook;
        loaded = doc.LoadFromBytes(std::move(bytes));
        banki = doc.RootElement().child("Dir");
    }
    ScriptedPrompts prompts;
    NotebookDocument doc;
    NotebookSession session;
    OptionFlags options;
    bool loaded = false;
    pugi::xml_node banki;
    QWidget window;
    NotebookPrinting printing{doc, session, prompts, options, &window};
};

// The lines of a printout that name an item ("Moje wpisy …").
QStringList printedPaths(const QString& text) {
    QStringList paths;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().startsWith(u"Moje wpisy"_s)) {
            paths << line.trimmed();
        }
    }
    return paths;
}

// The file worker's signals in the order they came, the stages by name.
class WorkerLog : public QObject {
public:
    explicit WorkerLog(NotebookFileWorker& worker) {
        const auto add = [this](const char* what) {
            return [this, what] { seen << QString::fromLatin1(what); };
        };
        connect(&worker, &NotebookFileWorker::started, this, add("started"));
        connect(&worker, &NotebookFileWorker::slow, this, add("slow"));
        connect(&worker, &NotebookFileWorker::paused, this, add("paused"));
        connect(&worker, &NotebookFileWorker::resumed, this, add("resumed"));
        connect(&worker, &NotebookFileWorker::finished, this, add("finished"));
        connect(&worker, &NotebookFileWorker::phaseChanged, this, [this](Phase phase) {
            seen << QString::fromLatin1(QMetaEnum::fromType<Phase>().valueToKey(int(phase)));
        });
    }
    QStringList seen;
};

// Holds the work for `ms` milliseconds as it enters `phase`; the hook goes when this does.
struct SlowPhase {
    SlowPhase(Phase phase, int ms) {
        NotebookFileWorker::PhaseHook() = [phase, ms](Phase reached) {
            if (reached == phase) {
                QThread::msleep(ms);
            }
        };
    }
    ~SlowPhase() { NotebookFileWorker::PhaseHook() = nullptr; }
};

} // namespace

class TestDocumentParts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        IsolateTestEnvironment();
        NotebookPrinting::UseModuleFile(QStringLiteral(VELLUMAR_PRINT_MODULE_FILE));
    }

    // What the session has selected is printed, and everything for "Drukuj wszystko"; `aboutToPrint`
    // comes after the dialog and before the text is built, so an edit committed then is printed.
    void printCommandsFollowTheSession_data() {
        QTest::addColumn<bool>("everything");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("jobName");
        QTest::newRow("printAction: the selected folder")
            << false << QStringList{u"Moje wpisy >> Banki"_s} << u"Banki"_s;
        QTest::newRow("printAllAction: every item")
            << true
            << QStringList{u"Moje wpisy"_s, u"Moje wpisy >> Banki"_s, u"Moje wpisy >> Banki >> Konto"_s,
                           u"Moje wpisy >> Poczta"_s}
            << u"Moje wpisy"_s;
    }
    void printCommandsFollowTheSession() {
        QFETCH(bool, everything);
        QFETCH(QStringList, paths);
        QFETCH(QString, jobName);
        QTemporaryDir dir;
        PrintingOnItsOwn part;
        QVERIFY(part.loaded);
        part.session.CurrentNode = part.banki;
        const QString pdf = dir.filePath(u"wydruk.pdf"_s);
        part.printing.Printer()->setOutputFormat(QPrinter::PdfFormat);
        part.printing.Printer()->setOutputFileName(pdf);
        QSignalSpy about(&part.printing, &NotebookPrinting::aboutToPrint);
        connect(&part.printing, &NotebookPrinting::aboutToPrint, this,
                [&part] { NotebookDocument::SetElementText(part.banki, u"zatwierdzone przed drukiem"_s); });
        int aboutBeforeDialog = -1;
        onNextModal<QPrintDialog>([&](QPrintDialog* d) {
            aboutBeforeDialog = int(about.size());
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        if (everything) {
            part.printing.onPrintAllTriggered();
        } else {
            part.printing.onPrintTriggered();
        }
        QCOMPARE(aboutBeforeDialog, 0);
        QCOMPARE(about.size(), 1);
        QCOMPARE(part.printing.Printer()->docName(), jobName);
        const QString text = pdfText(pdf);
        QCOMPARE(printedPaths(text), paths);
        QVERIFY(text.contains(u"zatwierdzone przed drukiem"_s));
        QVERIFY(!text.contains(u"o bankach"_s));
        QVERIFY(part.prompts.notices.isEmpty());
    }

    // Nothing selected: "Drukuj" shows no dialog and announces nothing; a cancelled dialog announces
    // nothing either and writes no file.
    void printCommandsWithNothingToDo() {
        QTemporaryDir dir;
        PrintingOnItsOwn part;
        QVERIFY(part.loaded);
        const QString pdf = dir.filePath(u"wydruk.pdf"_s);
        part.printing.Printer()->setOutputFormat(QPrinter::PdfFormat);
        part.printing.Printer()->setOutputFileName(pdf);
        QSignalSpy about(&part.printing, &NotebookPrinting::aboutToPrint);
        PrintDialogsCancelled cancelled;
        part.printing.onPrintTriggered();
        QCOMPARE(cancelled.count, 0);
        part.session.CurrentNode = part.banki;
        part.printing.onPrintTriggered();
        part.printing.onPrintAllTriggered();
        QCOMPARE(cancelled.count, 2);
        QCOMPARE(about.size(), 0);
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(part.prompts.notices.isEmpty());
    }

    // "Eksportuj wszystko" writes the whole notebook with the edit committed at `aboutToPrint`, and has
    // the desktop open the file only when the options say so.
    void exportCommandFollowsTheOptions_data() {
        QTest::addColumn<bool>("openAfter");
        QTest::newRow("openAfterExport") << true;
        QTest::newRow("no opening") << false;
    }
    void exportCommandFollowsTheOptions() {
        QFETCH(bool, openAfter);
        QTemporaryDir dir;
        PrintingOnItsOwn part;
        QVERIFY(part.loaded);
        part.options.openAfterExport = openAfter;
        const QString target = dir.filePath(u"eksport.txt"_s);
        part.prompts.saveFiles << target;
        QSignalSpy about(&part.printing, &NotebookPrinting::aboutToPrint);
        connect(&part.printing, &NotebookPrinting::aboutToPrint, this,
                [&part] { NotebookDocument::SetElementText(part.doc.RootElement(), u"nowy korzeń"_s); });
        UrlCatcher opened;
        QDesktopServices::setUrlHandler(u"file"_s, &opened, "open");
        part.printing.onExportAllTriggered();
        QDesktopServices::unsetUrlHandler(u"file"_s);
        QCOMPARE(about.size(), 1);
        QCOMPARE(part.prompts.saveDialogs, 1);
        const QString text = NotebookExport::ExportText(part.doc);
        QVERIFY(text.contains(u"nowy korzeń"_s));
        QCOMPARE(readFile(target), NotebookExport::EncodeUtf16Crlf(text));
        QCOMPARE(opened.urls, openAfter ? QList<QUrl>{QUrl::fromLocalFile(target)} : QList<QUrl>{});
        QVERIFY(part.prompts.notices.isEmpty());
    }

    // A protected notebook saved and opened again by the worker alone: the stages in order, the
    // password asked on the calling thread between `paused` and `resumed`, and the document it read.
    void workerSavesAndOpensAProtectedFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"chroniony.vlm"_s);
        NotebookDocument doc;
        QByteArray bytes = kNotebook;
        QVERIFY(doc.LoadFromBytes(std::move(bytes)));
        NotebookFileWorker worker;
        WorkerLog log(worker);
        QStringList asked;
        const auto askPassword = [&asked, &worker](const QString& location) {
            asked << location;
            if (QThread::currentThread() != worker.thread()) {
                throw std::logic_error("asked off the calling thread");
            }
            return NotebookFormat::PasswordAnswer{true, u"tajne hasło"_s};
        };

        NotebookFileWorker::SaveRequest request;
        request.location = path;
        request.offerEncryption = true;
        NotebookFileWorker::SaveOutcome saved;
        worker.Save(doc, request, askPassword, saved);
        QVERIFY2(saved.written, qPrintable(saved.error));
        QVERIFY(saved.protection.isProtected);
        QCOMPARE(saved.protection.password, u"tajne hasło"_s);
        QVERIFY(!worker.Busy());
        QCOMPARE(log.seen, QStringList({u"started"_s, u"Serialising"_s, u"paused"_s, u"resumed"_s,
                                        u"Writing"_s, u"Replacing"_s, u"finished"_s}));
        QCOMPARE(NotebookFormat::DetectForm(readFile(path)), NotebookFormat::StoredForm::Protected);
        QCOMPARE(asked, QStringList{path});

        WorkerLog openLog(worker);
        NotebookFileWorker::OpenOutcome opened;
        worker.Open(path, true, QString(), askPassword, opened);
        QVERIFY(opened.readOk && opened.attempted);
        QVERIFY2(opened.load.ok, qPrintable(opened.load.message));
        QCOMPARE(opened.load.password, u"tajne hasło"_s);
        QCOMPARE(opened.document.SaveToBytes(), doc.SaveToBytes());
        QCOMPARE(openLog.seen, QStringList({u"started"_s, u"Reading"_s, u"Loading"_s, u"paused"_s,
                                            u"resumed"_s, u"finished"_s}));
        QCOMPARE(asked, QStringList({path, path}));
    }

    // A file that cannot be read says why and ends the operation as any other; an exception from the
    // work comes back to the caller; work that takes longer than half a second is announced as slow.
    void workerFailuresAndSlowWork() {
        QTemporaryDir dir;
        NotebookFileWorker worker;
        WorkerLog log(worker);
        NotebookFileWorker::OpenOutcome missing;
        worker.Open(dir.filePath(u"nie-ma.vlm"_s), true, QString(), {}, missing);
        QVERIFY(!missing.readOk);
        QVERIFY(!missing.readError.isEmpty());
        QVERIFY(!missing.attempted);
        QCOMPARE(log.seen, QStringList({u"started"_s, u"Reading"_s, u"finished"_s}));

        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 worker.Run([] { throw std::runtime_error("awaria w wątku"); }));
        QVERIFY(!worker.Busy());

        WorkerLog slowLog(worker);
        const QString path = dir.filePath(u"wolny.vlm"_s);
        QVERIFY(writeFile(path, kNotebook));
        SlowPhase slow(Phase::Loading, NotebookFileWorker::kSlowAfterMs + 300);
        NotebookFileWorker::OpenOutcome opened;
        worker.Open(path, true, QString(), {}, opened);
        QVERIFY(opened.load.ok);
        QCOMPARE(slowLog.seen,
                 QStringList({u"started"_s, u"Reading"_s, u"Loading"_s, u"slow"_s, u"finished"_s}));
    }

    // FileProgress following a worker of its own: nothing for quick work; for slow work the busy
    // cursor, then the modal dialog naming the file and the stage, and no key reaching a window
    // meanwhile; afterwards all of it gone and typing reaches the window again.
    void progressFollowsTheWorker() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"notatnik.vlm"_s);
        QVERIFY(writeFile(path, kNotebook));
        QWidget window;
        auto* field = new QLineEdit(&window);
        (new QVBoxLayout(&window))->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field->setFocus();
        NotebookFileWorker worker;
        FileProgress progress(worker, &window);
        progress.SetOperation(u"Otwieranie notatnika"_s, path);

        NotebookFileWorker::OpenOutcome quick;
        worker.Open(path, true, QString(), {}, quick);
        QVERIFY(quick.load.ok);
        QVERIFY(!progress.Dialog());
        QVERIFY(!QApplication::overrideCursor());

        struct Seen {
            bool visible = false, modal = false;
            QString title, label;
            int cursor = -1;
            QString typed = u"?"_s;
        } seen;
        QTimer::singleShot(NotebookFileWorker::kSlowAfterMs + 250, &window, [&] {
            if (QProgressDialog* dialog = progress.Dialog()) {
                seen.visible = dialog->isVisible();
                seen.modal = dialog->isModal();
                seen.title = dialog->windowTitle();
                seen.label = dialog->labelText();
            }
            seen.cursor = QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1;
            QTest::keyClicks(field, u"abc"_s);
            seen.typed = field->text();
        });
        SlowPhase slow(Phase::Loading, NotebookFileWorker::kSlowAfterMs + 600);
        NotebookFileWorker::OpenOutcome opened;
        worker.Open(path, true, QString(), {}, opened);
        QVERIFY(opened.load.ok);
        QVERIFY(seen.visible);
        QVERIFY(seen.modal);
        QCOMPARE(seen.title, u"Otwieranie notatnika"_s);
        QCOMPARE(seen.label, path + u'\n' + FileProgress::PhaseText(Phase::Loading));
        QCOMPARE(seen.cursor, int(Qt::WaitCursor));
        QCOMPARE(seen.typed, QString());

        QVERIFY(progress.Dialog() && !progress.Dialog()->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QTest::keyClicks(field, u"abc"_s);
        QCOMPARE(field->text(), u"abc"_s);
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestDocumentParts)

#include "tst_documentparts.moc"
