// Text copied out of a notebook with a password: marked for clipboard managers and taken off the
// clipboard after the delay, only while the clipboard still holds it; a plain notebook's copies as before.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "MainWindowParts.h"
#include "ModalDialogs.h"
#include "NotebookTestSupport.h"
#include "TestEnvironment.h"
#include "gui/common/SecretClipboard.h"
#include "gui/dialogs/OptionsDialog.h"
#include "gui/editor/RecordEditor.h"
#include "gui/editor/RecordGridDelegate.h"
#include "gui/minibox/MiniboxWindow.h"

using namespace NotebookTestSupport;
using namespace std::chrono_literals;

namespace {

const QString kNotebook = QStringLiteral("<Root Name=\"Moje wpisy\">Notatki o kontach"
                                         "<Key Name=\"Konto\"><Row Name=\"Nazwa\" Height=\"30\">Bank</Row>"
                                         "<Row Name=\"Login / hasło\" Height=\"30\">jan Tajne!</Row></Key>"
                                         "</Root>");

QClipboard* clipboard() {
    return QApplication::clipboard();
}

// The window shown with the notebook above, protected by a password unless `plain`, the delay short.
bool prepare(LoadedWindow& w, bool plain, std::chrono::milliseconds delay = 300ms) {
    if (!w.Show() || !w.Load(kNotebook)) {
        return false;
    }
    if (!plain) {
        w.form.Session().SetPassword(QStringLiteral("hasło sejfu"));
    }
    w.form.ClipboardGuard().setClearDelay(delay);
    clipboard()->clear();
    return true;
}

QPlainTextEdit* editValue(MainWindow& form, int row) {
    QTableWidget* grid = recordGrid(form);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, 1)).center());
    QTest::keyClick(grid, Qt::Key_Return);
    return form.Editor().CellEditor();
}

// Copies "Tajne!" out of the notebook the way named by `source`; false when that could not be done.
bool copyOut(LoadedWindow& w, const QString& source) {
    MainWindow& form = w.form;
    if (source == u"cell editor") {
        if (!select(form, QStringLiteral("Moje wpisy/Konto"))) {
            return false;
        }
        QPlainTextEdit* cell = editValue(form, 1);
        if (!cell) {
            return false;
        }
        QTextCursor cursor = cell->textCursor();
        cursor.setPosition(4);
        cursor.setPosition(10, QTextCursor::KeepAnchor);
        cell->setTextCursor(cursor);
        if (!QTest::qWaitFor([&] { return action(form, "copyAction")->isEnabled(); })) {
            return false;
        }
        action(form, "copyAction")->trigger();
        return true;
    }
    if (source == u"grid") {
        if (!select(form, QStringLiteral("Moje wpisy/Konto"))) {
            return false;
        }
        QTableWidget* grid = recordGrid(form);
        grid->item(1, 1)->setText(QStringLiteral("Tajne!"));
        grid->setCurrentCell(1, 1);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        return true;
    }
    if (source == u"notes") {
        if (!select(form, QStringLiteral("Moje wpisy"))) {
            return false;
        }
        NotesEditor* notes = notesEditor(form);
        notes->setPlainText(QStringLiteral("Tajne!"));
        notes->setFocus();
        notes->selectAll();
        if (!QTest::qWaitFor([&] { return action(form, "copyAction")->isEnabled(); })) {
            return false;
        }
        action(form, "copyAction")->trigger();
        return true;
    }
    if (source == u"Minibox") {
        MiniboxWindow* minibox = form.miniboxWindow();
        if (!minibox->FillText(QStringLiteral("Tajne!\nlogin"))) {
            return false;
        }
        minibox->textView->selectAll();
        QTextCursor line = minibox->textView->textCursor();
        line.setPosition(0);
        line.setPosition(6, QTextCursor::KeepAnchor);
        minibox->textView->setTextCursor(line);
        QTest::keyClick(minibox->textView, Qt::Key_C, Qt::ControlModifier);
        return true;
    }
    return false;
}

} // namespace

class TestSecretClipboard : public QObject {
    Q_OBJECT
private slots:
    void markedAndCleared_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("cell editor") << QStringLiteral("cell editor");
        QTest::newRow("grid") << QStringLiteral("grid");
        QTest::newRow("notes") << QStringLiteral("notes");
        QTest::newRow("Minibox") << QStringLiteral("Minibox");
    }

    // From every place text leaves a protected notebook: the hint with the text, then nothing once the
    // delay is over.
    void markedAndCleared() {
        QFETCH(QString, source);
        LoadedWindow w;
        QVERIFY(prepare(w, false));
        QSignalSpy cleared(&w.form.ClipboardGuard(), &SecretClipboard::cleared);
        QVERIFY(copyOut(w, source));
        const QMimeData* copied = clipboard()->mimeData();
        QVERIFY(copied);
        QCOMPARE(copied->text(), QStringLiteral("Tajne!"));
        QCOMPARE(copied->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
        QTRY_COMPARE_WITH_TIMEOUT(clipboard()->text(), QString(), 5000);
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(cleared.at(0).at(0).value<QClipboard::Mode>(), QClipboard::Clipboard);
    }

    // Another program's text that replaced ours is not ours to take away, even when the same text
    // carries the same hint; a newer copy of ours starts the delay again.
    void onlyOurTextIsCleared() {
        LoadedWindow w;
        QVERIFY(prepare(w, false, 400ms));
        QSignalSpy cleared(&w.form.ClipboardGuard(), &SecretClipboard::cleared);
        QVERIFY(copyOut(w, QStringLiteral("cell editor")));
        QVERIFY(SecretClipboard::IsMarked(clipboard()->mimeData()));
        auto* foreign = new QMimeData;
        foreign->setText(QStringLiteral("Tajne!"));
        foreign->setData(SecretClipboard::kHintFormat, SecretClipboard::kHintValue);
        clipboard()->setMimeData(foreign);
        QTest::qWait(1000);
        QCOMPARE(clipboard()->text(), QStringLiteral("Tajne!"));
        QCOMPARE(clipboard()->mimeData(), foreign);
        QCOMPARE(cleared.size(), 0);

        // A newer copy starts the delay again: copied at 0 and again 300 ms later, the text stays a whole
        // delay after the second copy and goes once.
        w.form.ClipboardGuard().setClearDelay(1000ms);
        cleared.clear();
        QElapsedTimer first;
        first.start();
        SecretClipboard::CopyText(QStringLiteral("Tajne!"));
        QTest::qWait(300);
        const qint64 gap = first.elapsed();
        SecretClipboard::CopyText(QStringLiteral("Tajne!"));
        QElapsedTimer second;
        second.start();
        QTRY_COMPARE_WITH_TIMEOUT(clipboard()->text(), QString(), 5000);
        QVERIFY(second.elapsed() >= 950);
        if (gap < 900) { // a machine so slow that the first copy ran out first proves nothing here
            QCOMPARE(cleared.size(), 1);
        }
    }

    // The guard on its own, over the application's clipboard: what is marked goes, what is not stays.
    void guardStandsAlone() {
        clipboard()->clear();
        SecretClipboard guard(clipboard());
        guard.setClearDelay(100ms);
        SecretClipboard::SetSecret(false);
        SecretClipboard::CopyText(QStringLiteral("jawne"));
        QVERIFY(!SecretClipboard::IsMarked(clipboard()->mimeData()));
        QTest::qWait(400);
        QCOMPARE(clipboard()->text(), QStringLiteral("jawne"));
        SecretClipboard::SetSecret(true);
        SecretClipboard::CopyText(QStringLiteral("Tajne!"));
        QVERIFY(SecretClipboard::IsMarked(clipboard()->mimeData()));
        QTRY_COMPARE_WITH_TIMEOUT(clipboard()->text(), QString(), 5000);
        SecretClipboard::SetSecret(false);
    }

    // A plain notebook's copies carry no hint and stay; a delay of 0 keeps even a secret.
    void plainOrNeverStays() {
        {
            LoadedWindow w;
            QVERIFY(prepare(w, true));
            QVERIFY(copyOut(w, QStringLiteral("cell editor")));
            QCOMPARE(clipboard()->mimeData()->formats(), QStringList({"text/plain"}));
            QTest::qWait(700);
            QCOMPARE(clipboard()->text(), QStringLiteral("Tajne!"));
        }
        {
            LoadedWindow w;
            QVERIFY(prepare(w, false, 0ms));
            QVERIFY(copyOut(w, QStringLiteral("cell editor")));
            QVERIFY(SecretClipboard::IsMarked(clipboard()->mimeData()));
            QTest::qWait(700);
            QCOMPARE(clipboard()->text(), QStringLiteral("Tajne!"));
        }
    }

    // A secret still on the clipboard when the window goes goes with it: at exit it would be handed to a
    // clipboard manager and outlive the delay.
    void secretGoesWithTheWindow() {
        {
            LoadedWindow w;
            QVERIFY(prepare(w, false, 60s));
            QVERIFY(copyOut(w, QStringLiteral("cell editor")));
            QCOMPARE(clipboard()->text(), QStringLiteral("Tajne!"));
            w.form.Session().SetModified(false);
        }
        QCOMPARE(clipboard()->text(), QString());
    }

    // The delay is the option "WyczyscSchowekPo", edited in the options dialog and kept in the settings.
    void delayFromTheOptions() {
        LoadedWindow w;
        QVERIFY(w.Show());
        QCOMPARE(w.form.ClipboardGuard().clearDelay(), 30s);
        onNextModal<OptionsDialog>([](OptionsDialog* dialog) {
            QCOMPARE(dialog->clearClipboardBox->value(), 30);
            dialog->clearClipboardBox->setValue(5);
            QTest::mouseClick(dialog->okButton, Qt::LeftButton);
        });
        action(w.form, "optionsAction")->trigger();
        QCOMPARE(w.form.ClipboardGuard().clearDelay(), 5s);
        QCOMPARE(w.form.State().Options.clearClipboardSeconds, 5);
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestSecretClipboard)
#include "tst_secretclipboard.moc"
