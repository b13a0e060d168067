// The print and export commands of the main window: what they print and write, that pending edits get
// in, and that cancelling a dialog leaves everything as it was.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <functional>

#include "MainWindowParts.h"
#include "NotebookTestSupport.h"
#include "PrintTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "UrlCatcher.h"
#include "app/MainWindow.h"
#include "core/export/NotebookExport.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"
#include "core/notebook/NotebookTreeModel.h"
#include "gui/files/NotebookFiles.h"
#include "gui/print/NotebookPrinting.h"
#include "gui/tree/NotebookTree.h"

using namespace NotebookTestSupport;

namespace {

// The 60-dash separator around each item's path; the print test also drops lines equal to it.
const QString kRule(60, u'-');

// A notebook with a folder two levels down holding a record, and notes with line breaks.
const char kNotebook[] = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                         "<Root Name=\"Moje wpisy\">notatki\nkorzenia"
                         "<Dir Name=\"Banki\">o bankach<Dir Name=\"Stare\"><Key Name=\"Konto\">"
                         "<Row Name=\"Nazwa\" Height=\"30\">bank</Row></Key></Dir></Dir>"
                         "<Key Name=\"Poczta\"><Row Name=\"Nazwa\" Height=\"30\">skrzynka</Row></Key></Root>";

// The expected text of one exported item: rule, path, rule, then the notes and a line break. With
// empty notes, block("Moje wpisy >> Poczta") still ends in an empty line after the second rule.
QString block(const QString& path, const QString& text = {}) {
    return kRule + u'\n' + path + u'\n' + kRule + u'\n' + text + u'\n';
}

} // namespace

class TestPrintCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        IsolateTestEnvironment();
        // Set once, before any window is made, so every print command below uses the same print
        // module.
        NotebookPrinting::UseModuleFile(QStringLiteral(VELLUMAR_PRINT_MODULE_FILE));
    }

    // Checks the captions and the Ctrl+P shortcut that the File menu offers for the three
    // commands.
    void commandsOfTheFileMenu() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QCOMPARE(action(form, "printAction")->text(), QStringLiteral("Drukuj..."));
        QCOMPARE(action(form, "printAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        QCOMPARE(action(form, "printAllAction")->text(), QStringLiteral("Drukuj wszystko..."));
        QCOMPARE(action(form, "exportAllAction")->text(), QStringLiteral("Eksportuj wszystko..."));
    }

    // Export everything: the pending notes edit is in, the folders never opened in the tree are in,
    // and the desktop opens the file when the option says so.
    void exportEverything_data() {
        QTest::addColumn<bool>("openAfter");
        QTest::newRow("openAfterExport on") << true;
        QTest::newRow("openAfterExport off") << false;
    }
    void exportEverything() {
        QFETCH(bool, openAfter);
        QTemporaryDir dir;
        // The size minus one drops the array's closing NUL, so only the notebook's bytes, starting
        // with the byte-order mark, are loaded.
        LoadedWindow w(dir.path(), QByteArray(kNotebook, sizeof kNotebook - 1));
        // Set before the command runs, because the command reads the option when it finishes
        // writing.
        w.form.State().Options.openAfterExport = openAfter;
        // Collapsed: the folders below the root were never expanded.
        QVERIFY(!notebookTree(w.form)->isExpanded(
            w.form.Tree().Model()->index(0, 0, w.form.Tree().Model()->RootIndex())));
        // Typed into the root's notes and not committed; the export must still pick it up.
        w.TypeNotes(QStringLiteral("nowe notatki"));
        const QString target = dir.filePath(QStringLiteral("eksport.txt"));
        // Queued name returned by the scripted save dialog.
        w.prompts.saveFiles << target;
        UrlCatcher catcher;
        // Catches the desktop's request to open the file instead of launching anything. It is
        // removed right after the command so that later tests are not affected.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        action(w.form, "exportAllAction")->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(w.prompts.saveDialogs, 1);
        QCOMPARE(w.prompts.lastFilter, QStringLiteral("Pliki TXT|*.txt|Wszystkie pliki|*.*"));
        QCOMPARE(w.prompts.lastSaveSuffix, QStringLiteral("txt"));
        // Items come in document order: Banki, its subfolder Stare, the record Konto, then Poczta.
        // The root block holds the typed notes in place of the file's. Stare, Konto and Poczta
        // have no notes, so their blocks end with an empty line.
        const QString expected = block(QStringLiteral("Moje wpisy"), QStringLiteral("nowe notatki\r\n")) +
                                 block(QStringLiteral("Moje wpisy >> Banki"), QStringLiteral("o bankach")) +
                                 block(QStringLiteral("Moje wpisy >> Banki >> Stare")) +
                                 block(QStringLiteral("Moje wpisy >> Banki >> Stare >> Konto")) +
                                 block(QStringLiteral("Moje wpisy >> Poczta"));
        // The whole text is compared byte for byte after encoding as UTF-16 with CRLF line ends.
        QCOMPARE(readFile(target), NotebookExport::EncodeUtf16Crlf(expected));
        // Exactly one open request, for the written file, when the option is on; none when it is
        // off.
        QCOMPARE(catcher.urls, openAfter ? QList<QUrl>{QUrl::fromLocalFile(target)} : QList<QUrl>{});
        QVERIFY(w.prompts.notices.isEmpty());
        // The export committed the pending edit into the document but did not save the file.
        QVERIFY(w.form.Session().Modified()); // the edit is committed, not saved
    }

    // Cancelling the save dialog or the print dialog: no file, nothing committed, nothing shown.
    void cancelledDialogsChangeNothing_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("exportAllAction") << "exportAllAction";
        QTest::newRow("printAction") << "printAction";
        QTest::newRow("printAllAction") << "printAllAction";
    }
    void cancelledDialogsChangeNothing() {
        QFETCH(QString, command);
        QTemporaryDir dir;
        LoadedWindow w(dir.path(), QByteArray(kNotebook, sizeof kNotebook - 1));
        w.TypeNotes(QStringLiteral("niezatwierdzone"));
        // A snapshot of the document before the command; the typed notes are not in it yet, so
        // equal bytes afterwards mean nothing was committed.
        const QByteArray before = w.form.document().SaveToBytes();
        const QString pdf = dir.filePath(QStringLiteral("wydruk.pdf"));
        // PDF output to a known file, so a print that slipped through would leave wydruk.pdf
        // behind.
        w.form.Printing().Printer()->setOutputFormat(QPrinter::PdfFormat);
        w.form.Printing().Printer()->setOutputFileName(pdf);
        bool printDialogShown = false;
        // Only the two print commands show a print dialog, and it is rejected as soon as it opens.
        // The export gets no queued file name, which is how this test cancels its save dialog.
        if (command != QStringLiteral("exportAllAction")) {
            onNextModal<QPrintDialog>([&printDialogShown](QPrintDialog* d) {
                printDialogShown = true;
                d->reject();
            });
        }
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        w.form.findChild<QAction*>(command)->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(printDialogShown, command != QStringLiteral("exportAllAction"));
        // The print commands must not ask for a save file at all.
        QCOMPARE(w.prompts.saveDialogs, command == QStringLiteral("exportAllAction") ? 1 : 0);
        QCOMPARE(w.form.document().SaveToBytes(), before);
        // The uncommitted text stays in the editor, so the user loses nothing by cancelling.
        QCOMPARE(notesEditor(w.form)->toPlainText(), QStringLiteral("niezatwierdzone"));
        QVERIFY(w.form.Session().Modified());
        QVERIFY(!QFile::exists(pdf));
        // The notebook's own file must be the only file in the folder: no export file and no PDF.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("notatnik.vlm")}));
        QVERIFY(catcher.urls.isEmpty());
        QVERIFY(w.prompts.notices.isEmpty());
    }

    // Printing the selected item prints its block with the pending edit; printing everything prints
    // every item, those of collapsed folders too.
    void printSelectedAndEverything_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("printAction: the selected folder")
            << "printAction" << QStringList{QStringLiteral("Moje wpisy >> Banki")};
        QTest::newRow("printAllAction: every item")
            << "printAllAction"
            << QStringList{QStringLiteral("Moje wpisy"), QStringLiteral("Moje wpisy >> Banki"),
                           QStringLiteral("Moje wpisy >> Banki >> Stare"),
                           QStringLiteral("Moje wpisy >> Banki >> Stare >> Konto"),
                           QStringLiteral("Moje wpisy >> Poczta")};
    }
    void printSelectedAndEverything() {
        QFETCH(QString, command);
        QFETCH(QStringList, paths);
        QTemporaryDir dir;
        LoadedWindow w(dir.path(), QByteArray(kNotebook, sizeof kNotebook - 1));
        NotebookTreeModel* model = w.form.Tree().Model();
        // Row 0 under the root is the first folder of kNotebook.
        w.form.Tree().SelectItem(model->index(0, 0, model->RootIndex())); // "Banki"
        w.TypeNotes(QStringLiteral("zmienione o bankach"));
        const QString pdf = dir.filePath(QStringLiteral("wydruk.pdf"));
        w.form.Printing().Printer()->setOutputFormat(QPrinter::PdfFormat);
        w.form.Printing().Printer()->setOutputFileName(pdf);
        // Accepts the print dialog with its OK button, so the document goes to the PDF set above.
        onNextModal<QPrintDialog>([](QPrintDialog* d) {
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        w.form.findChild<QAction*>(command)->trigger();
        QVERIFY(w.prompts.notices.isEmpty());
        const QString text = pdfText(pdf);
        QStringList lines;
        // Keeps only lines that carry text: blank lines, rules and page footers starting with
        // "Strona" are dropped.
        for (const QString& line : text.split(u'\n')) {
            if (!line.trimmed().isEmpty() && line.trimmed() != kRule &&
                !line.trimmed().startsWith(QStringLiteral("Strona"))) {
                lines << line.trimmed();
            }
        }
        QStringList printedPaths;
        for (const QString& line : lines) {
            // Item paths are told apart by starting with the root's name; this works because none
            // of the notes in kNotebook or the typed text start with it.
            if (line.startsWith(QStringLiteral("Moje wpisy"))) {
                printedPaths << line;
            }
        }
        QCOMPARE(printedPaths, paths);
        // The pending notes edit of the selected folder must appear in the print, whichever
        // command printed.
        QVERIFY(lines.contains(QStringLiteral("zmienione o bankach")));
        // The print job is named after the selected item for a selection, and after the root for
        // everything.
        QCOMPARE(w.form.Printing().Printer()->docName(), command == QStringLiteral("printAction")
                                                             ? QStringLiteral("Banki")
                                                             : QStringLiteral("Moje wpisy"));
    }
};

QTEST_MAIN(TestPrintCommands)
#include "tst_printcommands.moc"
