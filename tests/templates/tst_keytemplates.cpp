/*
 * Qt Test suite that drives the key-templates dialog the way a user does, then checks the dialog's
 * grids, the enabled state of its tool bar commands, the scripted prompts and the INI store file
 * left behind after OK or cancel. Each test builds a MainWindow over a ScriptedPrompts object
 * whose queued texts and answers are used up in order by the dialog's input boxes and questions.
 * runDialog arms a handler for the next active KeyTemplatesDialog and then triggers the main
 * window's command, so the whole dialog session runs inside that handler. The namespace helpers
 * flatten the dialog's grids and the store's sections into string lists so one QCOMPARE can check
 * them. init wipes the settings folder before each test, so every test starts with no store file.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>

#include "MainWindowParts.h"
#include "ModalDialogs.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "app/MainWindow.h"
#include "app/SettingsStore.h"
#include "core/ini/IniFile.h"
#include "core/ini/IniText.h"
#include "core/notebook/NotebookTreeModel.h"
#include "core/templates/TemplateStore.h"
#include "gui/templates/KeyTemplates.h"
#include "gui/templates/KeyTemplatesDialog.h"
#include "gui/tree/NotebookTree.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Expected byte-exact store text for the built-in template: three rows whose heights are 30, 60
// and 180. Several tests append other sections to it to build a starting store.
const QByteArray kStandardText = "[Standard]\n"
                                 "RowCount=3\n"
                                 "Row1Name=Nazwa\n"
                                 "Row1Height=30\n"
                                 "Row2Name=Login / hasło\n"
                                 "Row2Height=60\n"
                                 "Row3Name=Opis\n"
                                 "Row3Height=180\n";

// Path of the templates store inside the settings folder; every read and write in these tests goes
// through it.
QString storeFile() {
    return SettingsStore::DefaultSettingsFolder() + u"VellumarTemp.ini"_s;
}

// Creates the settings folder first so that writing the file can succeed on a clean run. It is
// false if either step fails.
bool writeStore(const QByteArray& text) {
    return QDir().mkpath(SettingsStore::DefaultSettingsFolder()) && writeFile(storeFile(), text);
}

// Template names in the order the dialog's list grid shows them, taken from column 0 of each row.
QStringList templateList(const KeyTemplatesDialog* d) {
    QStringList names;
    for (int r = 0; r < d->templateList->rowCount(); ++r) {
        names << d->templateList->item(r, 0)->text();
    }
    return names;
}

// "name|height" of every row of the rows grid.
QStringList shownRows(const KeyTemplatesDialog* d) {
    // RowName and RowHeight are read per grid row, so the result follows the grid's row order.
    // Examples: "Nazwa|30", or "|30" for a nameless row.
    QStringList rows;
    for (int r = 0; r < d->rowList->rowCount(); ++r) {
        rows << d->RowName(r) + u'|' + QString::number(d->RowHeight(r));
    }
    return rows;
}

// Reads the store fresh from disk rather than through the main window, so it sees only what the
// dialog actually wrote. The 30 passed in matches the base row height the dialog reports.
QStringList storedRows(const QString& templateName) {
    const TemplateStore store(storeFile(), 30);
    QStringList rows;
    for (const TemplateRow& row : store.Rows(templateName)) {
        rows << row.name + u'|' + QString::number(row.height);
    }
    return rows;
}

// Section names in file order; several tests check where a written template lands in the file.
QStringList storedTemplates() {
    return IniFile(storeFile()).ReadSections();
}

// Clicks the tool bar button of a dialog command, as the user does.
void press(QToolBar* bar, QAction* action) {
    // Goes through the tool bar's button rather than calling trigger(), so the button must exist
    // and take the click. QVERIFY returns from this helper on failure but not from the caller.
    QWidget* button = bar->widgetForAction(action);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void selectTemplate(KeyTemplatesDialog* d, int row) {
    // Clicks the centre of the cell's rectangle in viewport coordinates, which is where a user
    // click lands and what changes the current row.
    const QRect cell = d->templateList->visualItemRect(d->templateList->item(row, 0));
    QTest::mouseClick(d->templateList->viewport(), Qt::LeftButton, {}, cell.center());
}

// Clicks the name of a row in the rows grid.
void selectRow(KeyTemplatesDialog* d, int row) {
    QHeaderView* names = d->rowList->verticalHeader();
    // Midpoint of the row's header section, in header-viewport coordinates, so the click hits the
    // row's name and not its border.
    const int y = names->sectionViewportPosition(row) + names->sectionSize(row) / 2;
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, QPoint(names->width() / 2, y));
}

// Opens the dialog through the main window's command, runs `act` on it once it is up, and makes sure it
// ends; returns whether the dialog was seen.
bool runDialog(MainWindow& form, std::function<void(KeyTemplatesDialog*)> act) {
    // Set only from inside the handler, so it stays false if the main window's command never
    // showed a KeyTemplatesDialog.
    bool seen = false;
    // The handler must be armed before trigger(), because the dialog is handled while trigger()
    // runs. `seen` is checked only after it returns.
    onNextActiveDialog<KeyTemplatesDialog>([act, &seen](KeyTemplatesDialog* dialog) {
        seen = true;
        act(dialog);
    });
    // The command is found by its object name through the test helper action().
    action(form, "keyTemplatesAction")->trigger();
    return seen;
}

// Rebuilds the new-record menu from the main window's templates with a callback that does nothing,
// then reads back each action's text.
QStringList menuItems(MainWindow& form) {
    QStringList items;
    form.Templates().FillTemplateMenu(newRecordMenu(form), [](const QString&) {});
    for (const QAction* a : newRecordMenu(form)->actions()) {
        items << a->text();
    }
    return items;
}

} // namespace

// Each private slot is one scenario. init runs before each one, so no store or dialog state
// carries over between them.
class TestKeyTemplates : public QObject {
    Q_OBJECT

private slots:
    // Removes the parent of the settings folder recursively, so the store file and anything beside
    // it are gone before each test.
    void init() { QDir(SettingsStore::DefaultSettingsFolder() + u".."_s).removeRecursively(); }

    void firstStartWritesTheBuiltInTemplate() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QVERIFY(!QFile::exists(storeFile()));
        // Called twice to check that the same dialog object is returned and not a new one.
        KeyTemplatesDialog* dialog = form.templatesDialog();
        QCOMPARE(form.templatesDialog(), dialog);
        QCOMPARE(dialog->BaseRowHeight(), 30);
        QCOMPARE(readFile(storeFile()), kStandardText);

        const bool seen = runDialog(form, [&](KeyTemplatesDialog* d) {
            QCOMPARE(d->windowTitle(), u"Szablony kluczy"_s);
            QVERIFY(d->WorkingTemplates());
            QCOMPARE(templateList(d), QStringList({"Standard"}));
            QCOMPARE(d->templateList->currentRow(), 0);
            QVERIFY(d->templateList->item(0, 0)->font().bold());
            QCOMPARE(shownRows(d), QStringList({"Nazwa|30", "Login / hasło|60", "Opis|180"}));
            // The row-name header of the dialog is sized like the first column of the main
            // window's record grid.
            QCOMPARE(d->rowList->verticalHeader()->width(), recordGrid(form)->columnWidth(0));
            QCOMPARE(d->focusWidget(), d->templateList);
            QVERIFY(d->addTemplateAction->isEnabled());
            QVERIFY(!d->deleteTemplateAction->isEnabled());
            QVERIFY(!d->renameTemplateAction->isEnabled());
            QVERIFY(d->addTemplateRowAction->isEnabled());
            QVERIFY(d->deleteTemplateRowAction->isEnabled());
            QVERIFY(d->renameTemplateRowAction->isEnabled());
            // OK closes the dialog and drops the working copy of the templates, so
            // WorkingTemplates() is null again.
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            QVERIFY(!d->isVisible());
            QVERIFY(!d->WorkingTemplates());
        });
        QVERIFY(seen);
        // Confirming after no edits writes the same templates again.
        QCOMPARE(readFile(storeFile()), kStandardText);
        // The menu only offers "Standard", and its first action is both the default action and
        // shown in bold.
        QCOMPARE(menuItems(form), QStringList({"Standard"}));
        QCOMPARE(newRecordMenu(form)->defaultAction(), newRecordMenu(form)->actions().constFirst());
        QVERIFY(newRecordMenu(form)->actions().constFirst()->font().bold());
        QVERIFY(prompts.notices.isEmpty());
    }

    void storeWithoutStandardGetsItAtTheEnd() {
        // Konta declares two rows but holds a Row3Name, and its Row1Height is missing. Poczta has
        // no RowCount at all. Neither has a "Standard" section.
        QVERIFY(writeStore("[Konta]\n"
                           "RowCount=2\n"
                           "Row1Name=Bank\n"
                           "Row2Name=PIN & kod\n"
                           "Row2Height=45\n"
                           "Row3Name=ponad liczbą\n"
                           "[Poczta]\n"
                           "Opis=bez liczby wierszy\n"));
        ScriptedPrompts prompts;
        {
            // Scoped so that this window is destroyed before a second one is built over the same
            // store at the end of the test.
            MainWindow form(prompts);
            form.templatesDialog();
            QCOMPARE(storedTemplates(), QStringList({"Konta", "Poczta", "Standard"}));
            QVERIFY(readFile(storeFile()).endsWith(kStandardText));
            QCOMPARE(menuItems(form), QStringList({"Konta", "Poczta", "Standard"}));
            QCOMPARE(newRecordMenu(form)->defaultAction()->text(), u"Standard"_s);

            prompts.answers << Prompts::Answer::Yes;
            QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
                QCOMPARE(templateList(d), QStringList({"Konta", "Poczta", "Standard"}));
                // Stored rows of the first template; keys above its count are not read.
                QCOMPARE(shownRows(d), QStringList({"Bank|30", "PIN & kod|45"}));
                // The first template of the list can be neither removed nor renamed.
                QVERIFY(!d->deleteTemplateAction->isEnabled());
                QVERIFY(!d->renameTemplateAction->isEnabled());
                // A template without RowCount: one nameless row of the base height.
                selectTemplate(d, 1);
                QCOMPARE(d->templateList->currentRow(), 1);
                // Poczta has one nameless row of the base height. With a single row left, the row
                // delete command is off.
                QCOMPARE(shownRows(d), QStringList({"|30"}));
                QVERIFY(!d->deleteTemplateRowAction->isEnabled());
                // "Standard" is an ordinary template here, so it can go.
                selectTemplate(d, 2);
                QVERIFY(d->deleteTemplateAction->isEnabled());
                QVERIFY(d->renameTemplateAction->isEnabled());
                press(d->templateToolBar, d->deleteTemplateAction);
                // The question names the template being removed, and it has its own caption.
                QCOMPARE(prompts.questions.constLast(), u"Na pewno usunąć szablon 'Standard'?"_s);
                QCOMPARE(prompts.questionCaptions.constLast(), u"Usuń szablon"_s);
                QCOMPARE(templateList(d), QStringList({"Konta", "Poczta"}));
                // Removing the last entry moves the current row to the new last entry, Poczta at
                // index 1.
                QCOMPARE(d->templateList->currentRow(), 1);
                QTest::mouseClick(d->okButton, Qt::LeftButton);
            }));
            QCOMPARE(storedTemplates(), QStringList({"Konta", "Poczta"}));
            QCOMPARE(storedRows(u"Konta"_s), QStringList({"Bank|30", "PIN & kod|45"}));
            QCOMPARE(storedRows(u"Poczta"_s), QStringList({"|30"}));
            // The menu shows the names as they are, "&" included.
            QCOMPARE(menuItems(form), QStringList({"Konta", "Poczta"}));
            // With "Standard" gone there is no default action in the menu.
            QVERIFY(!newRecordMenu(form)->defaultAction());
        }
        // The next start brings the built-in template back.
        MainWindow again(prompts);
        // A new window over the same prompts finds no "Standard" section and appends it again
        // after Konta and Poczta.
        again.templatesDialog();
        QCOMPARE(storedTemplates(), QStringList({"Konta", "Poczta", "Standard"}));
        QVERIFY(prompts.notices.isEmpty());
    }

    // Rows of leaving ways come from addWaysToLeaveWithoutOk; each one is run through
    // leaveWithoutOk with the cancel button and the template list.
    void cancelLeavesTheStoreByteIdentical_data() { addWaysToLeaveWithoutOk(); }
    void cancelLeavesTheStoreByteIdentical() {
        QFETCH(QString, way);
        // Written by hand: blank lines, a comment and odd spacing must survive a cancelled dialog.
        const QByteArray text =
            "; szablony\n\n[Standard]\nRowCount = 1\nRow1Name=  Nazwa \n\n[B]\nRowCount=1\n";
        QVERIFY(writeStore(text));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        // Used in this order: name of the new template, name of the added row, new name for B.
        prompts.texts << u"Nowy"_s << u"PIN"_s << u"Inna"_s;
        prompts.answers << Prompts::Answer::Yes;
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            press(d->templateToolBar, d->addTemplateAction);
            press(d->rowToolBar, d->addTemplateRowAction);
            QCOMPARE(shownRows(d), QStringList({"Nazwa|30", "PIN|30"}));
            press(d->rowToolBar, d->deleteTemplateRowAction);
            QCOMPARE(shownRows(d), QStringList({"Nazwa|30"}));
            // After adding "Nowy" and editing its rows, row 1 (B) is selected and renamed to
            // "Inna"; "Nowy" stays last in the list.
            selectTemplate(d, 1);
            press(d->templateToolBar, d->renameTemplateAction);
            QCOMPARE(templateList(d), QStringList({"Standard", "Inna", "Nowy"}));
            // The handler asserts below that the dialog is hidden after leaving this way.
            leaveWithoutOk(d, way, d->cancelButton, d->templateList);
            QVERIFY(!d->isVisible());
        }));
        // All three queued texts were used, so each command really asked for a name before the
        // dialog was left.
        QVERIFY(prompts.texts.isEmpty());
        QCOMPARE(readFile(storeFile()), text);
        QCOMPARE(menuItems(form), QStringList({"Standard", "B"}));

        // The next showing starts again from the store.
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            QCOMPARE(templateList(d), QStringList({"Standard", "B"}));
            QCOMPARE(shownRows(d), QStringList({"Nazwa|30"}));
        }));
    }

    // The dialog works on a copy of the templates, but a new template's rows come from "Standard"
    // as stored on disk and not from the edited copy.
    void newTemplateCopiesTheStoredStandard() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        prompts.texts << u"PIN"_s << u"Bank"_s;
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            // "Standard" gets a fourth row in the open dialog...
            press(d->rowToolBar, d->addTemplateRowAction);
            QCOMPARE(shownRows(d), QStringList({"Nazwa|30", "Login / hasło|60", "Opis|180", "PIN|30"}));
            QCOMPARE(d->rowList->currentRow(), 3);
            // ...but a new template takes the rows "Standard" has in the store.
            press(d->templateToolBar, d->addTemplateAction);
            // ScriptedPrompts records each text prompt as "caption|label".
            QCOMPARE(prompts.textPrompts.constLast(), u"Nowy szablon|Nazwa:"_s);
            QCOMPARE(templateList(d), QStringList({"Standard", "Bank"}));
            QCOMPARE(d->templateList->currentRow(), 1);
            QVERIFY(d->templateList->item(1, 0)->font().bold());
            QVERIFY(!d->templateList->item(0, 0)->font().bold());
            QCOMPARE(shownRows(d), QStringList({"Nazwa|30", "Login / hasło|60", "Opis|180"}));
            QVERIFY(d->deleteTemplateAction->isEnabled());
            // Return in the template list closes the dialog the same way OK does.
            QTest::keyClick(d->templateList, Qt::Key_Return); // the default button
            QVERIFY(!d->isVisible());
        }));
        // Each text prompt is recorded as caption and label joined by "|", here in the order the
        // commands ran.
        QCOMPARE(prompts.textPrompts, QStringList({"Nowy wiersz|Nazwa:", "Nowy szablon|Nazwa:"}));
        QCOMPARE(storedTemplates(), QStringList({"Standard", "Bank"}));
        QCOMPARE(storedRows(u"Standard"_s),
                 QStringList({"Nazwa|30", "Login / hasło|60", "Opis|180", "PIN|30"}));
        QCOMPARE(storedRows(u"Bank"_s), QStringList({"Nazwa|30", "Login / hasło|60", "Opis|180"}));
        // Keys in the order RowCount, then name and height of each row.
        QCOMPARE(IniFile(storeFile()).ReadSection(u"Bank"_s),
                 QStringList({"RowCount", "Row1Name", "Row1Height", "Row2Name", "Row2Height", "Row3Name",
                              "Row3Height"}));
        // Only now does the main window's menu offer it.
        QCOMPARE(menuItems(form), QStringList({"Standard", "Bank"}));
    }

    // Deleting a row keeps heights by position. With 30, 60, 180 and row 1 removed, "Opis" takes
    // the height 60 and the last height 180 is dropped.
    void removingTheSecondOfThreeRowsKeepsTheHeightsInPlace() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        // The first delete question is refused, the second is accepted.
        prompts.answers << Prompts::Answer::No << Prompts::Answer::Yes;
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            selectRow(d, 1);
            QCOMPARE(d->rowList->currentRow(), 1);
            press(d->rowToolBar, d->deleteTemplateRowAction); // answered No
            QCOMPARE(shownRows(d), QStringList({"Nazwa|30", "Login / hasło|60", "Opis|180"}));
            press(d->rowToolBar, d->deleteTemplateRowAction); // answered Yes
            QCOMPARE(prompts.questions, QStringList({u"Na pewno usunąć wiersz 'Login / hasło'?"_s,
                                                     u"Na pewno usunąć wiersz 'Login / hasło'?"_s}));
            QCOMPARE(prompts.questionCaptions.constLast(), u"Usuń wiersz"_s);
            // The remaining names move up, while the heights stay where they were.
            QCOMPARE(shownRows(d), QStringList({"Nazwa|30", "Opis|60"}));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        }));
        QCOMPARE(storedRows(u"Standard"_s), QStringList({"Nazwa|30", "Opis|60"}));
        // The store holds only RowCount rows, so the third row's keys are gone and not left over
        // from before.
        QVERIFY(!IniFile(storeFile()).ValueExists(u"Standard"_s, u"Row3Name"_s));

        // A new record made from it looks the same.
        form.Tree().SelectItem(form.Tree().Model()->RootIndex());
        form.Tree().onNewRecordFromTemplate(u"Standard"_s);
        form.Tree().FinishTreeEdit();
        QCOMPARE(editorArea(form)->currentWidget(), static_cast<QWidget*>(recordGrid(form)));
        QCOMPARE(recordGrid(form)->rowCount(), 2);
        QCOMPARE(recordGrid(form)->item(1, 0)->text(), u"Opis"_s);
        QCOMPARE(recordGrid(form)->item(1, 1)->text(), QString());
        QCOMPARE(recordGrid(form)->rowHeight(0), 30);
        QCOMPARE(recordGrid(form)->rowHeight(1), 60);

        // The first row is selected when the dialog opens; removing it leaves "Opis" at the first
        // position's height. With one row left the command is off.
        prompts.answers << Prompts::Answer::Yes;
        // Removing row 0 of "Nazwa|30, Opis|60" leaves "Opis" with height 30, the first position's
        // height.
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            QCOMPARE(d->rowList->currentRow(), 0);
            press(d->rowToolBar, d->deleteTemplateRowAction);
            QCOMPARE(shownRows(d), QStringList({"Opis|30"}));
            QVERIFY(!d->deleteTemplateRowAction->isEnabled());
        }));
    }

    // Both templates touched by the rename command are written at the end of the file in the order
    // they were renamed, even the one whose box was cancelled. Standard, A, B, C therefore becomes
    // Standard, C, Ą2, B.
    void renameMovesTheTemplateLastInTheStore() {
        QVERIFY(writeStore(kStandardText + "[A]\nRowCount=1\nRow1Name=a\n[B]\nRowCount=1\nRow1Name=b\n"
                                           "[C]\nRowCount=1\nRow1Name=c\n"));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        prompts.texts << u"Ą2"_s << QString(); // the second input box is cancelled
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            selectTemplate(d, 1);
            press(d->templateToolBar, d->renameTemplateAction);
            // The caption of the rename box for templates, as the dialog shows it.
            QCOMPARE(prompts.textPrompts.constLast(), u"Zmiań nazwę|Nazwa:"_s);
            // The list keeps the template in its place.
            QCOMPARE(templateList(d), QStringList({"Standard", "Ą2", "B", "C"}));
            QCOMPARE(shownRows(d), QStringList({"a|30"}));
            // Cancelling the box keeps the old name, and the template is written anew all the same.
            selectTemplate(d, 2);
            press(d->templateToolBar, d->renameTemplateAction);
            QCOMPARE(templateList(d), QStringList({"Standard", "Ą2", "B", "C"}));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        }));
        // The list shown in the dialog kept its order, but the file now lists the renamed
        // templates last.
        QCOMPARE(storedTemplates(), QStringList({"Standard", "C", "Ą2", "B"}));
        QCOMPARE(storedRows(u"Ą2"_s), QStringList({"a|30"}));
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            QCOMPARE(templateList(d), QStringList({"Standard", "C", "Ą2", "B"}));
        }));
    }

    // Each row holds whether the rename command or the add command is used, and the name typed
    // into the box.
    void nameInUseIsRefused_data() {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("name");
        QTest::newRow("new, same letters") << false << "Standard";
        QTest::newRow("new, other case") << false << "sTANDARD";
        QTest::newRow("rename to another's name") << true << "standard";
    }
    // Names are compared without regard to case. Each refused name leads to a notice that quotes
    // the existing "Standard" spelling, and nothing changes.
    void nameInUseIsRefused() {
        QFETCH(bool, rename);
        QFETCH(QString, name);
        QVERIFY(writeStore(kStandardText + "[Konta]\nRowCount=1\nRow1Name=Bank\n"));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        prompts.texts << name;
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            selectTemplate(d, 1);
            // Snapshot of the working copy before the command, compared after it to prove the
            // refused name changed nothing.
            const QString working = d->WorkingTemplates()->join(u'\n');
            press(d->templateToolBar, rename ? d->renameTemplateAction : d->addTemplateAction);
            // Exactly one notice, which names the template already holding the name.
            QCOMPARE(prompts.notices,
                     QStringList({u"Szablon o nazwie 'Standard' już istnieje. Podaj inną nazwę."_s}));
            QCOMPARE(templateList(d), QStringList({"Standard", "Konta"}));
            QCOMPARE(d->templateList->currentRow(), 1);
            QCOMPARE(d->WorkingTemplates()->join(u'\n'), working);
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        }));
        // "OK" stored the templates as they were.
        QCOMPARE(storedTemplates(), QStringList({"Standard", "Konta"}));
        QCOMPARE(storedRows(u"Standard"_s), QStringList({"Nazwa|30", "Login / hasło|60", "Opis|180"}));
        QCOMPARE(storedRows(u"Konta"_s), QStringList({"Bank|30"}));
    }

    // Changing only the case of the selected template's own name does not clash with itself. The
    // file ends up with the new spelling.
    void renamingToAnotherCaseOfItsOwnNameIsAllowed() {
        QVERIFY(writeStore(kStandardText + "[Konta]\nRowCount=1\nRow1Name=Bank\n"));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        prompts.texts << u"KONTA"_s;
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            selectTemplate(d, 1);
            press(d->templateToolBar, d->renameTemplateAction);
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        }));
        QVERIFY(prompts.notices.isEmpty());
        QCOMPARE(storedTemplates(), QStringList({"Standard", "KONTA"}));
        QCOMPARE(storedRows(u"KONTA"_s), QStringList({"Bank|30"}));
    }

    // Deleting the selected template A (row 1) selects the template that moved into its place, B,
    // and its rows are shown at once.
    void afterRemovalTheNextTemplatesRowsAreShown() {
        QVERIFY(writeStore(kStandardText + "[A]\nRowCount=1\nRow1Name=a\n[B]\nRowCount=2\nRow1Name=b1\n"
                                           "Row2Name=b2\nRow2Height=50\n"));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        prompts.answers << Prompts::Answer::Yes;
        prompts.texts << u"b3"_s;
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            selectTemplate(d, 1);
            QCOMPARE(shownRows(d), QStringList({"a|30"}));
            press(d->templateToolBar, d->deleteTemplateAction);
            QCOMPARE(templateList(d), QStringList({"Standard", "B"}));
            // The current row stays at index 1, now B, and B is drawn in bold.
            QCOMPARE(d->templateList->currentRow(), 1);
            QVERIFY(d->templateList->item(1, 0)->font().bold());
            QCOMPARE(shownRows(d), QStringList({"b1|30", "b2|50"}));
            // A row command now works on "B", never on the removed template.
            press(d->rowToolBar, d->addTemplateRowAction);
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        }));
        QCOMPARE(storedTemplates(), QStringList({"Standard", "B"}));
        QCOMPARE(storedRows(u"B"_s), QStringList({"b1|30", "b2|50", "b3|30"}));
    }

    // Heights set by dragging a row border are kept as given unless they fall below the base
    // height of 30. Then the base height is used.
    void rowResizeSnapsToTheBaseHeight() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            QHeaderView* names = d->rowList->verticalHeader();
            // Drags the lower border of a row by `dy` pixels.
            const auto dragBorder = [&](int row, int dy) {
                // The press starts one pixel above the lower border of the row's header section,
                // where a drag resizes that row.
                const QPoint from(names->width() / 2,
                                  names->sectionViewportPosition(row) + names->sectionSize(row) - 1);
                QTest::mousePress(names->viewport(), Qt::LeftButton, {}, from);
                QTest::mouseMove(names->viewport(), from + QPoint(0, dy / 2));
                QTest::mouseMove(names->viewport(), from + QPoint(0, dy));
                QTest::mouseRelease(names->viewport(), Qt::LeftButton, {}, from + QPoint(0, dy));
            };
            // Row 1 goes from 60 to 60 + 25 = 85. Row 0 goes from 30 to 15, which is under 30, so
            // it becomes 30. Row 2 goes from 180 to 40.
            dragBorder(1, 25);
            QCOMPARE(d->RowHeight(1), 85);
            dragBorder(0, -15);
            QCOMPARE(d->RowHeight(0), 30); // lower than the base height: back to it
            // 180 − 140 = 40 is not below the base height, so 40 is kept as it is.
            dragBorder(2, -140);
            QCOMPARE(d->RowHeight(2), 40);
            QCOMPARE(shownRows(d), QStringList({"Nazwa|30", "Login / hasło|85", "Opis|40"}));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        }));
        QCOMPARE(storedRows(u"Standard"_s), QStringList({"Nazwa|30", "Login / hasło|85", "Opis|40"}));
    }

    void movedRowsKeepTheirHeightsAndAreStored() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            QHeaderView* names = d->rowList->verticalHeader();
            // What dragging the first row's name below the last one does.
            names->moveSection(0, 2);
            // Polls until the grid shows the new order. Afterwards every visual index equals its
            // logical index, so the dialog reordered the rows themselves and not just the header.
            QTRY_COMPARE(shownRows(d), QStringList({"Login / hasło|60", "Opis|180", "Nazwa|30"}));
            for (int r = 0; r < 3; ++r) {
                QCOMPARE(names->logicalIndex(r), r); // the grid's order is the order on screen
            }
            // The moved row stays current at its new position, index 2.
            QCOMPARE(d->rowList->currentRow(), 2);
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        }));
        QCOMPARE(storedRows(u"Standard"_s), QStringList({"Login / hasło|60", "Opis|180", "Nazwa|30"}));
    }

    // A null text is a cancelled input box and an empty text is an empty name. Neither of them
    // adds a row, and a cancelled rename leaves the name as it was.
    void rowCommandsAndTheirTexts() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        // Used in order: add cancelled, add with empty name, rename row 1 to "Hasło", second
        // rename cancelled.
        prompts.texts << QString() << u""_s << u"Hasło"_s << QString();
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            press(d->rowToolBar, d->addTemplateRowAction); // cancelled
            press(d->rowToolBar, d->addTemplateRowAction); // empty
            QCOMPARE(shownRows(d), QStringList({"Nazwa|30", "Login / hasło|60", "Opis|180"}));
            selectRow(d, 1);
            press(d->rowToolBar, d->renameTemplateRowAction);
            QCOMPARE(shownRows(d), QStringList({"Nazwa|30", "Hasło|60", "Opis|180"}));
            press(d->rowToolBar, d->renameTemplateRowAction); // cancelled: the name stays
            QCOMPARE(shownRows(d), QStringList({"Nazwa|30", "Hasło|60", "Opis|180"}));
            QCOMPARE(d->focusWidget(), d->rowList);
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        }));
        QCOMPARE(prompts.textPrompts,
                 QStringList({"Nowy wiersz|Nazwa:", "Nowy wiersz|Nazwa:", "Zmiana nazwy wiersza|Nazwa:",
                              "Zmiana nazwy wiersza|Nazwa:"}));
        QCOMPARE(storedRows(u"Standard"_s), QStringList({"Nazwa|30", "Hasło|60", "Opis|180"}));
    }

    // Only the grid that has the focus gets the active selection gradient and caption colour; the
    // other panel shows the inactive ones.
    void panelsShowWhichHasTheFocus() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            // First and last stop colours of the Active Highlight brush, or an empty list if that
            // brush has no gradient.
            const auto gradientStops = [](QTableWidget* grid) {
                const QGradient* g = grid->palette().brush(QPalette::Active, QPalette::Highlight).gradient();
                return g ? QList<QColor>({g->stops().constFirst().second, g->stops().constLast().second})
                         : QList<QColor>();
            };
            // The dialog's four colour constants are pinned to exact values here.
            const QList<QColor> active{KeyTemplatesDialog::ActiveSelectionFrom,
                                       KeyTemplatesDialog::ActiveSelectionTo};
            const QList<QColor> inactive{KeyTemplatesDialog::InactiveSelectionFrom,
                                         KeyTemplatesDialog::InactiveSelectionTo};
            QCOMPARE(active, QList<QColor>({QColor(220, 234, 250), QColor(166, 202, 240)}));
            QCOMPARE(inactive, QList<QColor>({QColor(234, 234, 234), QColor(192, 192, 192)}));
            // PanelGrid maps each panel to the grid it holds.
            QCOMPARE(d->PanelGrid(d->templatePanel), d->templateList);
            QCOMPARE(d->PanelGrid(d->rowPanel), d->rowList);
            QCOMPARE(gradientStops(d->templateList), active);
            QCOMPARE(gradientStops(d->rowList), inactive);
            const QColor activeCaption = d->templatePanel->CaptionColour();
            const QColor inactiveCaption = d->rowPanel->CaptionColour();
            QVERIFY(activeCaption != inactiveCaption);

            // Clicking a panel's caption moves the focus into that panel's grid. The highlight and
            // caption colours then swap between the two panels.
            QTest::mouseClick(d->rowPanel->Caption(), Qt::LeftButton);
            QTRY_COMPARE(QApplication::focusWidget(), d->rowList);
            QCOMPARE(gradientStops(d->rowList), active);
            QCOMPARE(gradientStops(d->templateList), inactive);
            QCOMPARE(d->rowPanel->CaptionColour(), activeCaption);
            QCOMPARE(d->templatePanel->CaptionColour(), inactiveCaption);

            QTest::mouseClick(d->templatePanel->Caption(), Qt::LeftButton);
            QTRY_COMPARE(QApplication::focusWidget(), d->templateList);
            QCOMPARE(gradientStops(d->templateList), active);
            QCOMPARE(gradientStops(d->rowList), inactive);
        }));
    }

    // Rows asked of the main window's templates for names the store lacks or cannot read.
    void gridFromTemplatesTheStoreDoesNotHold() {
        // Pusty declares zero rows. Zly has a RowCount that is not a number and a height that is
        // not a number either.
        QVERIFY(writeStore(kStandardText + "[Pusty]\nRowCount=0\n[Zly]\nRowCount=abc\nRow1Height=x\n"));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        const auto rows = [&](const QString& name) {
            QStringList out;
            for (const TemplateRow& row : form.Templates().Rows(name)) {
                out << row.name + u'|' + QString::number(row.height);
            }
            return out;
        };
        // An unknown name and an unreadable RowCount both give one nameless row of the base
        // height. RowCount=0 gives no rows at all.
        QCOMPARE(rows(u"Nieznany"_s), QStringList({"|30"}));
        QCOMPARE(rows(u"Zly"_s), QStringList({"|30"}));
        QCOMPARE(rows(u"Pusty"_s), QStringList());
        // Names in the store are found without regard to case.
        QCOMPARE(rows(u"STANDARD"_s), QStringList({"Nazwa|30", "Login / hasło|60", "Opis|180"}));
    }

    // A failed write on OK keeps the dialog open with its edits and shows a notice. A later OK,
    // once the file can be written, confirms the same edits.
    void failedConfirmKeepsTheDialogAndTheStore() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.templatesDialog();
        const QByteArray before = readFile(storeFile());
        prompts.texts << u"Bank"_s;
        QVERIFY(runDialog(form, [&](KeyTemplatesDialog* d) {
            press(d->templateToolBar, d->addTemplateAction);
            // The store's place is taken by a folder: the write cannot happen.
            QVERIFY(QFile::rename(storeFile(), storeFile() + u".bak"_s));
            // A folder at the store's path makes writing the file fail.
            QVERIFY(QDir().mkpath(storeFile()));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            // The dialog stays open after the failed confirm.
            QVERIFY(d->isVisible());
            // The stored file was not touched by the failed write.
            QCOMPARE(readFile(storeFile() + u".bak"_s), before);
            QCOMPARE(prompts.notices.size(), 1);
            // The notice starts with the error text and the store's path. The rest of the notice
            // is not checked.
            QVERIFY2(prompts.notices.constFirst().startsWith(u"Błąd zapisu pliku szablonów:\n"_s +
                                                             storeFile() + u": "_s),
                     qPrintable(prompts.notices.constFirst()));
            QCOMPARE(templateList(d), QStringList({"Standard", "Bank"}));
            // Once the file can be written again, the same edits are confirmed.
            QVERIFY(QDir().rmdir(storeFile()));
            QVERIFY(QFile::rename(storeFile() + u".bak"_s, storeFile()));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            QVERIFY(!d->isVisible());
        }));
        // The file saved as .bak really held the templates, so the earlier comparison was not
        // against an empty file.
        QVERIFY(before.startsWith("[Standard]"));
        QCOMPARE(storedTemplates(), QStringList({"Standard", "Bank"}));
    }
};

// Entry point that runs TestKeyTemplates; the .moc include supplies the Q_OBJECT code for this
// class.
VELLUMAR_WINDOW_TEST_MAIN(TestKeyTemplates)
#include "tst_keytemplates.moc"
