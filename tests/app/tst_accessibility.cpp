// What a screen reader finds in each window: every control that can take the focus has a name (in Polish,
// from its caption or label) and a role. The walk goes through the accessibility tree Qt gives assistive
// technologies, hidden parts included (a control shown later is named already), item views down to
// their cells.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "MainWindowParts.h"
#include "ModalDialogs.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "app/MainWindow.h"
#include "core/notebook/NotebookSession.h"
#include "gui/dialogs/AboutWindow.h"
#include "gui/dialogs/OptionsDialog.h"
#include "gui/dialogs/PasswordDialog.h"
#include "gui/dialogs/PasswordGeneratorDialog.h"
#include "gui/dialogs/WidgetPrompts.h"
#include "gui/editor/RecordGrid.h"
#include "gui/files/NotebookFiles.h"
#include "gui/minibox/MiniboxWindow.h"
#include "gui/remote/TransferDialog.h"
#include "gui/templates/KeyTemplatesDialog.h"

using namespace Qt::StringLiterals;

namespace {

QString describe(QAccessibleInterface* item) {
    QString where;
    if (QObject* object = item->object()) {
        where = QString::fromLatin1(object->metaObject()->className());
        if (!object->objectName().isEmpty()) {
            where += u'#' + object->objectName();
        }
    } else if (QAccessibleInterface* parent = item->parent(); parent && parent->object()) {
        where = parent->object()->objectName() + QStringLiteral(" cell");
    }
    return QStringLiteral("%1 [role %2] \"%3\"")
        .arg(where)
        .arg(int(item->role()))
        .arg(item->text(QAccessible::Name));
}

// Every focusable control (and progress bar) below `item` without a name or without a role of its own.
void collectUnnamed(QAccessibleInterface* item, QStringList& unnamed, QSet<QAccessibleInterface*>& seen,
                    int depth = 0) {
    if (!item || !item->isValid() || seen.contains(item) || depth > 40) {
        return;
    }
    seen.insert(item);
    // Progress bars take no focus, yet a reader is asked what they measure.
    if (item->state().focusable || item->role() == QAccessible::ProgressBar) {
        const QAccessible::Role role = item->role();
        if (item->text(QAccessible::Name).trimmed().isEmpty() || role == QAccessible::NoRole ||
            role == QAccessible::Client) {
            unnamed << describe(item);
        }
    }
    for (int i = 0; i < item->childCount(); ++i) {
        collectUnnamed(item->child(i), unnamed, seen, depth + 1);
    }
}

QStringList unnamedControls(QWidget* window) {
    QStringList unnamed;
    QSet<QAccessibleInterface*> seen;
    collectUnnamed(QAccessible::queryAccessibleInterface(window), unnamed, seen);
    return unnamed;
}

QString writeNotebook(const QString& path) {
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Root Name=\"Konta\">Notatki"
                           "<Dir Name=\"Poczta\">o poczcie<Key Name=\"Skrzynka\"><Row Name=\"Nazwa\" "
                           "Height=\"18\">skrzynka</Row><Row Name=\"Login / hasło\" Height=\"18\"></Row>"
                           "<Row Name=\"Opis\" Height=\"36\"></Row></Key></Dir></Root>";
    return writeFile(path, xml) ? path : QString();
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void everyFocusableControlHasANameAndRole_data() {
        QTest::addColumn<QString>("window");
        for (const char* name : {"main window", "options dialog", "password dialog", "password generator",
                                 "transfer dialog", "key templates dialog", "Minibox", "about window"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void everyFocusableControlHasANameAndRole() {
        QFETCH(QString, window);
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        const QString notebook = writeNotebook(m_dir.filePath(QStringLiteral("konta.vlm")));
        QVERIFY(!notebook.isEmpty());
        form.Files().OpenLocation(notebook, QString());
        QCOMPARE(form.Session().Location(), notebook);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        std::unique_ptr<QWidget> own; // a window made here for the walk
        QWidget* walked = nullptr;
        if (window == u"main window") {
            walked = &form;
            // A record in the grid (with empty values) and every tree item shown.
            QTreeView* tree = notebookTree(form);
            tree->expandAll();
            const QModelIndex record =
                tree->model()->index(0, 0, tree->model()->index(0, 0, tree->model()->index(0, 0)));
            QVERIFY(record.isValid());
            tree->setCurrentIndex(record);
            QCOMPARE(recordGrid(form)->rowCount(), 3);
        } else if (window == u"options dialog") {
            walked = form.optionsDialog();
        } else if (window == u"password dialog") {
            walked = new PasswordDialog(&form); // both fields, the one for the repeat hidden
        } else if (window == u"password generator") {
            walked = form.passwordGeneratorDialog();
        } else if (window == u"transfer dialog") {
            own = std::make_unique<TransferDialog>(prompts);
            walked = own.get();
        } else if (window == u"key templates dialog") {
            walked = form.templatesDialog();
        } else if (window == u"Minibox") {
            walked = form.miniboxWindow();
            form.miniboxWindow()->FillText(QStringLiteral("login\nhasło"));
        } else if (window == u"about window") {
            own = std::make_unique<AboutWindow>();
            walked = own.get();
        }
        QVERIFY(walked);
        walked->show();
        QVERIFY(QTest::qWaitForWindowExposed(walked));
        const QStringList unnamed = unnamedControls(walked);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        walked->hide();
    }

    // The program's questions and name boxes, as they come up. (The file dialogs are the desktop's or
    // Qt's own, with their own names.)
    void everyPromptNamesItsControls_data() {
        QTest::addColumn<QString>("prompt");
        for (const char* name : {"question", "notice", "choice", "name box"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void everyPromptNamesItsControls() {
        QFETCH(QString, prompt);
        QWidget owner;
        owner.setWindowTitle(u"Vellumar"_s);
        owner.show();
        WidgetPrompts prompts(&owner);
        QStringList unnamed;
        bool walked = false;
        onNextModal<QDialog>([&](QDialog* dialog) {
            unnamed = unnamedControls(dialog);
            walked = true;
            dialog->reject();
        });
        QString text = u"nazwa"_s;
        if (prompt == u"question") {
            prompts.question(u"Czy zapisać zmiany?"_s, true);
        } else if (prompt == u"notice") {
            prompts.notice(u"Błąd otwarcia pliku"_s);
        } else if (prompt == u"choice") {
            prompts.choose(u"Plik został zmieniony"_s, u"Nadpisz"_s, u"Zapisz jako..."_s, u"Anuluj"_s);
        } else {
            prompts.askText(u"Nowy katalog"_s, u"Nazwa:"_s, text);
        }
        QVERIFY(walked);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    }

    // The grid's empty values and the template rows are named by their rows, not left silent.
    void emptyCellsAreNamedByTheirRows() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        const QString notebook = writeNotebook(m_dir.filePath(QStringLiteral("puste.vlm")));
        form.Files().OpenLocation(notebook, QString());
        QTreeView* tree = notebookTree(form);
        const QAbstractItemModel* model = tree->model();
        tree->setCurrentIndex(model->index(0, 0, model->index(0, 0, model->index(0, 0))));
        RecordGrid* grid = recordGrid(form);
        QCOMPARE(grid->rowCount(), 3);
        QStringList names;
        for (int row = 0; row < grid->rowCount(); ++row) {
            for (int column = 0; column < grid->columnCount(); ++column) {
                names << grid->model()->index(row, column).data(Qt::AccessibleTextRole).toString();
            }
        }
        QCOMPARE(names, (QStringList{u"Nazwa"_s, u"skrzynka"_s, u"Login / hasło"_s, u"Login / hasło: puste"_s,
                                     u"Opis"_s, u"Opis: puste"_s}));
        // A value typed in is its own name; taken out again, the cell is empty once more.
        grid->item(1, 1)->setText(u"jan"_s);
        QCOMPARE(grid->model()->index(1, 1).data(Qt::AccessibleTextRole).toString(), u"jan"_s);
        grid->item(1, 1)->setText(QString());
        QCOMPARE(grid->model()->index(1, 1).data(Qt::AccessibleTextRole).toString(),
                 u"Login / hasło: puste"_s);

        KeyTemplatesDialog* templates = form.templatesDialog();
        templates->show(); // the working copy of the templates is read as the dialog shows
        QTableWidget* rows = templates->rowList;
        QTRY_VERIFY(rows->rowCount() > 0);
        for (int row = 0; row < rows->rowCount(); ++row) {
            QCOMPARE(rows->model()->index(row, 0).data(Qt::AccessibleTextRole).toString(),
                     rows->verticalHeaderItem(row)->text());
        }
        templates->hide();
    }

    // The status panels say what they show, whatever is in them now.
    void statusPanelsHaveNames() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.show();
        const auto names = [&form] {
            QStringList list;
            for (QLabel* panel : statusPanels(form)) {
                list << QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Name);
            }
            return list;
        };
        QCOMPARE(names(), (QStringList{u"Brak niezapisanych zmian"_s, u"Źródło: nowy notatnik"_s,
                                       u"Plik: niezapisany"_s}));
        const QString notebook = writeNotebook(m_dir.filePath(QStringLiteral("panele.vlm")));
        form.Files().OpenLocation(notebook, QString());
        form.Session().SetModified(true);
        QCOMPARE(names(), (QStringList{u"Zmiany niezapisane"_s, u"Źródło: HDD"_s, u"Plik: "_s + notebook}));
    }

    // The about window is a dialog to a screen reader; its close circle a button "Zamknij" that the
    // keyboard reaches and presses, drawn as before; Esc closes the window too.
    void aboutWindowIsADialogWithACloseButton_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Esc") << u"Esc"_s;
        QTest::newRow("Space on the close button") << u"Space"_s;
        QTest::newRow("the reader's press") << u"press"_s;
    }
    void aboutWindowIsADialogWithACloseButton() {
        QFETCH(QString, way);
        QWidget owner;
        AboutWindow about(&owner);
        about.onAboutTriggered();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&about);
        QCOMPARE(window->role(), QAccessible::Dialog);
        QCOMPARE(window->text(QAccessible::Name), u"O programie"_s);
        QAccessibleInterface* close = QAccessible::queryAccessibleInterface(about.closeImage);
        QCOMPARE(close->role(), QAccessible::Button);
        QCOMPARE(close->text(QAccessible::Name), u"Zamknij"_s);
        QVERIFY(close->state().focusable);
        QVERIFY(close->actionInterface());
        QVERIFY(close->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

        const QImage before = about.grab().toImage();
        about.closeImage->setFocus(Qt::TabFocusReason);
        QVERIFY(about.closeImage->hasFocus());
        QCOMPARE(about.grab().toImage(), before); // the focus leaves the picture as it is
        if (way == u"Esc") {
            QTest::keyClick(&about, Qt::Key_Escape);
        } else if (way == u"Space") {
            QTest::keyClick(about.closeImage, Qt::Key_Space);
        } else {
            close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QTRY_VERIFY(!about.isVisible());
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
