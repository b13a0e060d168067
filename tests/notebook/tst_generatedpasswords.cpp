// "Generuj hasło..." from the grid's and the cell editor's menus: the dialog, and the password landing
// in the cell as an ordinary edit that undo takes back.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "MainWindowParts.h"
#include "ModalDialogs.h"
#include "NotebookTestSupport.h"
#include "TestEnvironment.h"
#include "core/passwords/PasswordGenerator.h"
#include "gui/dialogs/PasswordGeneratorDialog.h"
#include "gui/editor/RecordEditor.h"
#include "gui/editor/RecordGridDelegate.h"

using namespace NotebookTestSupport;

namespace {

const QString kNotebook = QStringLiteral("<Root Name=\"Moje wpisy\">Notatki"
                                         "<Key Name=\"Konto\"><Row Name=\"Nazwa\" Height=\"30\">Bank</Row>"
                                         "<Row Name=\"Hasło\" Height=\"30\">stare-haslo</Row></Key></Root>");

bool prepare(LoadedWindow& w) {
    return w.Show() && w.Load(kNotebook) && select(w.form, QStringLiteral("Moje wpisy/Konto"));
}

QPoint valueCentre(QTableWidget* grid, int row) {
    return grid->visualRect(grid->model()->index(row, 1)).center();
}

// Answers the next generator dialog: 24 characters without special ones, OK; `shown` gets the password
// the dialog showed.
void acceptNextPassword(QString& shown) {
    onNextModal<PasswordGeneratorDialog>([&shown](PasswordGeneratorDialog* dialog) {
        dialog->lengthBox->setValue(24);
        dialog->specialBox->setChecked(false);
        shown = dialog->passwordField->text();
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
    });
}

} // namespace

class TestGeneratedPasswords : public QObject {
    Q_OBJECT
private slots:
    void inMenus() {
        LoadedWindow w;
        QVERIFY(prepare(w));
        QAction* generate = action(w.form, "generatePasswordAction");
        QCOMPARE(generate->text(), QStringLiteral("Generuj hasło..."));
        QVERIFY(recordGridMenu(w.form)->actions().contains(generate));
        QVERIFY(textEditMenu(w.form)->actions().contains(generate));
        QVERIFY(generate->isEnabled());
        // Over folder notes there is no cell to take a password.
        QVERIFY(select(w.form, QStringLiteral("Moje wpisy")));
        QTRY_VERIFY(!generate->isEnabled());
    }

    // From the grid's menu with no cell being edited: the clicked row's value is replaced, in its opened
    // editor; Enter ends the edit, undo brings the old value back.
    void replacesClickedValue() {
        LoadedWindow w;
        QVERIFY(prepare(w));
        QTableWidget* grid = recordGrid(w.form);
        grid->setFocus();
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, valueCentre(grid, 1));
        QCOMPARE(grid->currentRow(), 1);
        QVERIFY(!w.form.Editor().CellEditing());
        QString shown;
        acceptNextPassword(shown);
        action(w.form, "generatePasswordAction")->trigger();
        QCOMPARE(shown.size(), 24);
        QPlainTextEdit* cell = w.form.Editor().CellEditor();
        QVERIFY(cell);
        QCOMPARE(cell->toPlainText(), shown);
        QVERIFY(w.form.Session().Modified());
        QTest::keyClick(cell, Qt::Key_Return);
        QCOMPARE(grid->item(1, 1)->text(), shown);
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("Bank"));
        action(w.form, "undoAction")->trigger();
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("stare-haslo"));
    }

    void intoCellEditor_data() {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("cursor at the start") << 0 << 0 << QString() << QStringLiteral("stare-haslo");
        QTest::newRow("cursor inside") << 5 << 5 << QStringLiteral("stare") << QStringLiteral("-haslo");
        QTest::newRow("cursor at the end") << 11 << 11 << QStringLiteral("stare-haslo") << QString();
        QTest::newRow("selection replaced") << 6 << 11 << QStringLiteral("stare-") << QString();
        QTest::newRow("selection made backwards") << 5 << 0 << QString() << QStringLiteral("-haslo");
    }

    // From the cell editor's menu: at its cursor, or in place of its selection; the editor's own undo
    // takes the insertion back in one step.
    void intoCellEditor() {
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, before);
        QFETCH(QString, after);
        LoadedWindow w;
        QVERIFY(prepare(w));
        QTableWidget* grid = recordGrid(w.form);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, valueCentre(grid, 1));
        QTest::keyClick(grid, Qt::Key_Return);
        QPlainTextEdit* cell = w.form.Editor().CellEditor();
        QVERIFY(cell);
        QTextCursor cursor = cell->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        cell->setTextCursor(cursor);
        QString shown;
        acceptNextPassword(shown);
        action(w.form, "generatePasswordAction")->trigger();
        cell = w.form.Editor().CellEditor();
        QVERIFY(cell);
        QCOMPARE(cell->toPlainText(), before + shown + after);
        QCOMPARE(cell->textCursor().position(), int(before.size() + shown.size()));
        cell->undo();
        QCOMPARE(cell->toPlainText(), QStringLiteral("stare-haslo"));
        QTest::keyClick(cell, Qt::Key_Return);
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("stare-haslo"));
    }

    // Cancelled, nothing changes and nothing is marked modified.
    void cancelChangesNothing() {
        LoadedWindow w;
        QVERIFY(prepare(w));
        QTableWidget* grid = recordGrid(w.form);
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, valueCentre(grid, 1));
        onNextModal<PasswordGeneratorDialog>(
            [](PasswordGeneratorDialog* dialog) { QTest::mouseClick(dialog->cancelButton, Qt::LeftButton); });
        action(w.form, "generatePasswordAction")->trigger();
        QVERIFY(!w.form.Session().Modified());
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("stare-haslo"));
    }

    // The dialog on its own: its password follows the choices, the entropy shows as they change, and
    // with no kind of character chosen there is nothing to take.
    void dialogFollowsChoices() {
        PasswordGeneratorDialog dialog;
        dialog.regenerate();
        QCOMPARE(dialog.lengthBox->minimum(), 8);
        QCOMPARE(dialog.lengthBox->maximum(), 128);
        QCOMPARE(dialog.lengthBox->value(), 20);
        QCOMPARE(dialog.password().size(), 20);
        QCOMPARE(dialog.entropyLabel->text(), QStringLiteral("Entropia: ok. 131 bitów"));
        dialog.lengthBox->setValue(8);
        dialog.uppercaseBox->setChecked(false);
        dialog.specialBox->setChecked(false);
        dialog.avoidSimilarBox->setChecked(true);
        const QString password = dialog.password();
        QCOMPARE(password.size(), 8);
        for (const QChar c : password) {
            QVERIFY2(QStringLiteral("abcdefghijkmnopqrstuvwxyz23456789").contains(c), qPrintable(password));
        }
        // 25 letters without "l", 8 digits without "0" and "1": a little under 8 * log2(33), about 40.
        QVERIFY2(dialog.entropyLabel->text().startsWith(QStringLiteral("Entropia: ok. 40 ")),
                 qPrintable(dialog.entropyLabel->text()));
        for (QCheckBox* box : {dialog.lowercaseBox, dialog.digitsBox}) {
            box->setChecked(false);
        }
        QVERIFY(dialog.password().isEmpty());
        QVERIFY(!dialog.okButton->isEnabled());
        QCOMPARE(dialog.entropyLabel->text(), QStringLiteral("Wybierz co najmniej jeden rodzaj znaków."));
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestGeneratedPasswords)
#include "tst_generatedpasswords.moc"
