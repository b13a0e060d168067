// "Importuj..." and "Eksportuj do..." through the main window: the menu, the pending edits that go in
// first, the imported folder shown and selected, the read-only switch.
#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "MainWindowParts.h"
#include "NotebookTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "app/MainWindow.h"
#include "core/notebook/NotebookSession.h"
#include "core/notebook/NotebookTreeModel.h"
#include "gui/tree/NotebookTree.h"

using namespace NotebookTestSupport;

namespace {

// Shared by all tests: a root "Moje wpisy" with the notes "stare notatki" and one empty folder, so
// the imported folder and the exported notes land in a known place.
const QString kNotebook =
    QStringLiteral("<Root Name=\"Moje wpisy\">stare notatki<Dir Name=\"Banki\"/></Root>");

} // namespace

// Each test builds its own window and prompts; m_dir holds the files written and chosen across the
// tests.
class TestInterchangeWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void importShowsTheNewFolder() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QVERIFY(loadXml(form, kNotebook));
        QVERIFY(showActive(form));
        const QString file = m_dir.filePath(QStringLiteral("hasla.csv"));
        QVERIFY(writeFile(file, "Group,Title,Username,Password\nBaza,Poczta,jan,tajne\n"));
        // Queued answer for the open-file dialog, which the next lines expect to be asked exactly
        // once.
        prompts.openFiles << file;
        QVERIFY(action(form, "importAction")->isEnabled());
        action(form, "importAction")->trigger();
        QCOMPARE(prompts.openDialogs, 1);
        QVERIFY(form.Session().Modified());
        QCOMPARE(statusPanel(form, 0)->text(), QStringLiteral("*"));
        // The new folder takes its name from the file, "hasla.csv" giving "Import z hasla.csv",
        // and the CSV's Title "Poczta" becomes an item under it.
        const QModelIndex folder = item(form, QStringLiteral("Moje wpisy/Import z hasla.csv"));
        QVERIFY(folder.isValid());
        QCOMPARE(notebookTree(form)->currentIndex(), folder);
        QVERIFY(item(form, QStringLiteral("Moje wpisy/Import z hasla.csv/Poczta")).isValid());
        QCOMPARE(prompts.notices.size(), 1);
    }

    // The notes typed but not yet committed are in the exported file.
    void exportTakesPendingEdits() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QVERIFY(loadXml(form, kNotebook));
        QVERIFY(showActive(form));
        QVERIFY(select(form, QStringLiteral("Moje wpisy")));
        typeNotes(form, QStringLiteral("nowe notatki"));
        const QString file = m_dir.filePath(QStringLiteral("eksport.xml"));
        prompts.saveFiles << file;
        action(form, "exportToAction")->trigger();
        QCOMPARE(prompts.lastFilter, QStringLiteral("Pliki KeePass XML|*.xml|Pliki CSV|*.csv"));
        // The expected text includes a newline after the typed notes, as it appears in the written
        // file.
        QVERIFY(readFile(file).contains("<Notes>nowe notatki\n</Notes>"));
    }

    void readOnlyForbidsImport() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QVERIFY(loadXml(form, kNotebook));
        // The first trigger turns read-only on and the second turns it off, disabling import only
        // while it is on.
        action(form, "readOnlyAction")->trigger();
        QVERIFY(action(form, "readOnlyAction")->isChecked());
        QVERIFY(!action(form, "importAction")->isEnabled());
        QVERIFY(action(form, "exportToAction")->isEnabled());
        action(form, "readOnlyAction")->trigger();
        QVERIFY(action(form, "importAction")->isEnabled());
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestInterchangeWindow)
#include "tst_interchangewindow.moc"
