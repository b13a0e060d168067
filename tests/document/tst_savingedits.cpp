// What the user typed reaches the file: a grid cell still being edited when Save is chosen, and the
// save question when the window is closed. Everything goes through the real main window and real files.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include "MainWindowParts.h"
#include "NotebookTestSupport.h"
#include "SaveAsAnswers.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "app/MainWindow.h"
#include "app/SettingsStore.h"
#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"

using namespace NotebookTestSupport;

namespace {

// A scripted password dialog closed with OK on an empty field: the notebook is saved plain.
const QString kEmptyOk = QStringLiteral("");

const QByteArray kNotebook = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<Root Name=\"Moje wpisy\">Notatki"
                             "<Dir Name=\"Banki\">"
                             "<Key Name=\"Konto\"><Row Name=\"Nazwa\" Height=\"30\">Bank</Row>"
                             "<Row Name=\"Login / hasło\" Height=\"30\">jan</Row></Key>"
                             "</Dir></Root>";

// The notebook in the file, read with the program's own reader (an empty document when it cannot be read).
bool readNotebook(const QString& path, NotebookDocument& doc) {
    const QByteArray bytes = readFile(path);
    return !bytes.isEmpty() &&
           NotebookFormat::LoadPlainBytes(doc, bytes.constData(), std::size_t(bytes.size()), nullptr);
}

// The value of the record's row with that name, as stored.
QString rowValue(pugi::xml_node record, const char* rowName) {
    for (pugi::xml_node row = record.child("Row"); row; row = row.next_sibling("Row")) {
        if (NotebookDocument::AttributeText(row, "Name") == QString::fromUtf8(rowName)) {
            return NotebookDocument::ElementText(row);
        }
    }
    return QStringLiteral("<no row>");
}

pugi::xml_node konto(const NotebookDocument& doc) {
    return doc.RootElement().child("Dir").child("Key");
}

// Opens the file as the user does, through "Otwórz" and the (scripted) file dialog.
bool openThroughTheMenu(MainWindow& form, ScriptedPrompts& prompts, const QString& file) {
    prompts.openFiles << file;
    action(form, "openAction")->trigger();
    return form.Session().Location() == file && !form.Session().Modified();
}

// Shows the window, opens the file through the menu and clicks the record, so that its grid is shown.
void openAtKonto(MainWindow& form, ScriptedPrompts& prompts, const QString& file) {
    QVERIFY(showActive(form));
    QVERIFY(openThroughTheMenu(form, prompts, file));
    clickItem(form, item(form, QStringLiteral("Moje wpisy/Banki/Konto")));
    QTRY_COMPARE(editorArea(form)->currentWidget(), recordGrid(form));
}

// Chooses the "Plik" menu's item with the mouse, the way a user does: the menu opens from the menu
// bar, and the item is clicked inside it.
bool chooseFromFileMenu(MainWindow& form, const char* actionName) {
    QMenuBar* bar = form.menuBar();
    QAction* fileMenu = nullptr;
    for (QAction* a : bar->actions()) {
        if (a->text() == QStringLiteral("&Plik")) {
            fileMenu = a;
        }
    }
    if (!fileMenu) {
        return false;
    }
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu).center());
    QMenu* menu = fileMenu->menu();
    if (!QTest::qWaitFor([&] { return menu->isVisible(); })) {
        return false;
    }
    QAction* item = action(form, actionName);
    if (!item->isEnabled()) {
        menu->close();
        return false;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return QTest::qWaitFor([&] { return !menu->isVisible(); });
}

} // namespace

class TestSavingEdits : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A value typed into a cell whose editor is still open is saved by Save, however Save is chosen,
    // and is there when the file is opened again.
    void cellStillBeingEditedIsSaved_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Plik > Zapisz with the mouse") << "menu";
        QTest::newRow("Ctrl+S in the cell editor") << "shortcut";
        QTest::newRow("tool bar button") << "toolbar";
    }
    void cellStillBeingEditedIsSaved() {
        QFETCH(QString, how);
        const QString file = path(QStringLiteral("komorka-%1.vlm").arg(how));
        QVERIFY(writeFile(file, kNotebook));
        {
            ScriptedPrompts prompts;
            MainWindow form(prompts);
            openAtKonto(form, prompts, file);
            if (QTest::currentTestFailed()) {
                return;
            }
            QTableWidget* grid = recordGrid(form);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(1, 1)).center());
            QTest::keyClick(grid, Qt::Key_Return);
            QWidget* editor = QApplication::focusWidget();
            QVERIFY(editor && editor != grid && grid->isAncestorOf(editor));
            typeText(editor, QStringLiteral("żaneta")); // the whole old value was selected
            QVERIFY(form.Session().Modified());

            prompts.passwords << kEmptyOk; // protection is proposed: OK with an empty field saves plain
            if (how == QLatin1StringView("menu")) {
                QVERIFY(chooseFromFileMenu(form, "saveAction"));
            } else if (how == QLatin1StringView("shortcut")) {
                QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
            } else {
                QToolBar* bar = commandBar(form);
                QWidget* button = bar->widgetForAction(action(form, "saveAction"));
                QVERIFY(button);
                QTest::mouseClick(button, Qt::LeftButton);
            }
            QCOMPARE(prompts.passwordPrompts, QStringList({file}));
            QVERIFY(!form.Session().Modified());
            QVERIFY(prompts.notices.isEmpty());
        }
        // Read back by the program's reader, and by a new window opening the file.
        NotebookDocument stored;
        QVERIFY(readNotebook(file, stored));
        QCOMPARE(rowValue(konto(stored), "Login / hasło"), QStringLiteral("żaneta"));
        QCOMPARE(rowValue(konto(stored), "Nazwa"), QStringLiteral("Bank"));

        ScriptedPrompts prompts;
        MainWindow again(prompts);
        openAtKonto(again, prompts, file);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(recordGrid(again)->item(1, 1)->text(), QStringLiteral("żaneta"));
    }

    // Closing the window with unsaved changes asks "Czy zapisać zmiany?". The window closes only when the
    // answer lets it: "Tak" with a save that succeeded, or "Nie". Otherwise it stays with the edits, and
    // nothing is written: neither the notebook nor the settings.
    void closingWithUnsavedChanges_data() {
        QTest::addColumn<int>("answer");  // Prompts::Answer
        QTest::addColumn<QString>("how"); // what the save meets
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Tak, saved in place") << int(Prompts::Answer::Yes) << "in place" << true << true;
        QTest::newRow("Tak, new notebook saved as") << int(Prompts::Answer::Yes) << "save as" << true << true;
        QTest::newRow("Tak, Save as cancelled") << int(Prompts::Answer::Yes) << "cancel" << false << false;
        QTest::newRow("Tak, password dialog cancelled")
            << int(Prompts::Answer::Yes) << "no password" << false << false;
        QTest::newRow("Tak, the write fails") << int(Prompts::Answer::Yes) << "fail" << false << false;
        QTest::newRow("Nie") << int(Prompts::Answer::No) << "in place" << true << false;
        QTest::newRow("Anuluj") << int(Prompts::Answer::Cancel) << "in place" << false << false;
    }
    void closingWithUnsavedChanges() {
        QFETCH(int, answer);
        QFETCH(QString, how);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u',');
        const QString existing = path(QStringLiteral("zamykanie-%1.vlm").arg(tag));
        const QString target = path(QStringLiteral("nowy-%1.vlm").arg(tag));
        QVERIFY(writeFile(existing, kNotebook));
        QFile::remove(target);

        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QVERIFY(showActive(form));
        if (how == QLatin1StringView("in place")) {
            QVERIFY(openThroughTheMenu(form, prompts, existing));
        }
        // The notes of the top item, typed by the user.
        clickItem(form, model(form)->RootIndex());
        QTRY_COMPARE(editorArea(form)->currentWidget(), notesEditor(form));
        notesEditor(form)->setFocus();
        QTest::keyClick(notesEditor(form), Qt::Key_End, Qt::ControlModifier);
        typeText(notesEditor(form), QStringLiteral(" i zmiana"));
        QVERIFY(form.Session().Modified());
        const QString notes = notesEditor(form)->toPlainText();

        QVERIFY(scriptSaveAs(prompts, how, target, path(QStringLiteral("zwykly-plik-%1").arg(tag))));
        if ((how == QLatin1StringView("in place") || how == QLatin1StringView("cancel")) &&
            answer == int(Prompts::Answer::Yes)) {
            prompts.passwords << kEmptyOk; // saved in place: protection is proposed
        }
        prompts.answers << Prompts::Answer(answer);
        const QByteArray existingBefore = readFile(existing);
        const QString settingsPath = form.Settings().SettingsFilePath();
        const QByteArray settingsBefore = readFile(settingsPath);
        const bool settingsExisted = QFile::exists(settingsPath);

        const bool closed = form.close();

        QCOMPARE(prompts.questions, QStringList({QStringLiteral("Czy zapisać zmiany?")}));
        QCOMPARE(closed, closes);
        QCOMPARE(form.isVisible(), !closes);
        if (!closes) {
            // The window stays with the edits, still unsaved, and writes no settings.
            QVERIFY(form.Session().Modified());
            QCOMPARE(notesEditor(form)->toPlainText(), notes);
            QCOMPARE(QFile::exists(settingsPath), settingsExisted);
            QCOMPARE(readFile(settingsPath), settingsBefore);
        } else {
            // Closing writes the settings.
            QVERIFY(QFile::exists(settingsPath));
        }
        if (how == QLatin1StringView("fail")) {
            QCOMPARE(prompts.notices.size(), 1);
            QVERIFY(prompts.notices.constFirst().contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))));
        } else {
            QVERIFY(prompts.notices.isEmpty());
        }
        const QString written = how == QLatin1StringView("in place") ? existing : target;
        if (saved) {
            NotebookDocument stored;
            QVERIFY(readNotebook(written, stored));
            // The notes are stored with their last line ended, as every line is (the reader reads the
            // line end as "\n").
            const QString expected = how == QLatin1StringView("in place")
                                         ? QStringLiteral("Notatki i zmiana\n")
                                         : QStringLiteral(" i zmiana\n");
            QCOMPARE(NotebookDocument::ElementText(stored.RootElement()), expected);
        } else if (how == QLatin1StringView("in place")) {
            QCOMPARE(readFile(existing), existingBefore);
        } else {
            QVERIFY(!QFile::exists(target));
        }
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestSavingEdits)
#include "tst_savingedits.moc"
