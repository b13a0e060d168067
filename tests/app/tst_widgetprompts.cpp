/*
 * Drives WidgetPrompts' modal dialogs without a user. Each test hands onNextModal a callback that
 * gets the modal widget the prompt opens, inspects it and answers it by clicking, typing or
 * sending keys and close events. The test then makes the blocking prompt call and checks what it
 * returns. Values captured inside the callback are compared only after the prompt returns, because
 * the callback runs while the dialog is open. Nested onNextModal calls follow a chain of dialogs.
 * main isolates the environment and installs translations before any test, and the Polish captions
 * checked here depend on that.
 */
#include <QAbstractButton>
#include <QCloseEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

#include "ModalDialogs.h"
#include "TestEnvironment.h"
#include "app/VellumarApplication.h"
#include "gui/dialogs/WidgetPrompts.h"

namespace {

// Strips mnemonic ampersands and sorts the captions, so the comparison depends neither on
// accelerator placement nor on the order the style lays the buttons out; for example "&Tak",
// "&Nie", "Anuluj" gives {"Anuluj", "Nie", "Tak"}.
QStringList buttonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* b : box->buttons()) {
        texts << b->text().remove(u'&');
    }
    texts.sort();
    return texts;
}

// Throws from its own handler for QEvent::User and passes every other event to QObject, so a test
// can make an exception escape event dispatch on demand.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            throw std::runtime_error("awaria w obsłudze zdarzenia");
        }
        return QObject::event(e);
    }
};

} // namespace

class TestWidgetPrompts : public QObject {
    Q_OBJECT

private slots:
    // With an owner, the box takes the owner's window title instead of a fixed one. Allowing
    // cancel, as the true argument does, adds Anuluj to Tak and Nie.
    void questionSpeaksPolishAndReturnsTheClickedButton() {
        QWidget owner;
        owner.setWindowTitle(QStringLiteral("a.vlm - Vellumar"));
        WidgetPrompts prompts(&owner);
        QString title, text;
        QStringList buttons;
        onNextModal<QWidget>([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            buttons = buttonTexts(box);
            QCOMPARE(box->icon(), QMessageBox::Question);
            // The click closes the box, so question() returns only after this callback has
            // recorded the title, text and buttons.
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(prompts.question(QStringLiteral("Czy zapisać zmiany?"), true), Prompts::Answer::No);
        QCOMPARE(title, QStringLiteral("a.vlm - Vellumar"));
        QCOMPARE(text, QStringLiteral("Czy zapisać zmiany?"));
        QCOMPARE(buttons, QStringList({"Anuluj", "Nie", "Tak"}));

        // Escape maps to Cancel only because cancel was allowed; the next test covers the case
        // where it is not.
        onNextModal<QWidget>([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        QCOMPARE(prompts.question(QStringLiteral("Czy zapisać zmiany?"), true), Prompts::Answer::Cancel);
    }

    // A Yes/No question has no cancel answer: neither Escape nor the window's close box may answer No.
    void yesNoQuestionIsNotAnsweredByEscapeOrTheCloseBox() {
        // No owner here, so the title is passed explicitly as the third argument.
        WidgetPrompts prompts;
        bool openAfterEscape = false;
        bool openAfterCloseBox = false;
        onNextModal<QWidget>([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            // The key goes to the focused button when there is one, as a real key press would.
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
            openAfterEscape = box->isVisible();
            if (openAfterEscape) {
                // What the window manager's close box sends.
                QCloseEvent close;
                // Marking the event spontaneous makes it look as if it came from the window
                // system's close box rather than from a programmatic close.
                QSpontaneKeyEvent::setSpontaneous(&close);
                qApp->notify(box, &close); // as QTest sends its input: sendEvent would clear the mark
                openAfterCloseBox = box->isVisible();
            }
            // Yes ends the box only if neither attempt closed it, which lets question() return
            // with Yes.
            if (box->isVisible()) {
                box->button(QMessageBox::Yes)->click();
            }
        });
        const Prompts::Answer answer =
            prompts.question(QStringLiteral("Ten program jest już uruchomiony. Przełączyć?"), false,
                             QStringLiteral("Vellumar"));
        QVERIFY(openAfterEscape);
        QVERIFY(openAfterCloseBox);
        QCOMPARE(answer, Prompts::Answer::Yes);

        // With a cancel answer the close box is that answer, as Escape is.
        onNextModal<QWidget>([](QWidget* modal) {
            QCloseEvent close;
            QSpontaneKeyEvent::setSpontaneous(&close);
            qApp->notify(modal, &close);
        });
        QCOMPARE(prompts.question(QStringLiteral("Czy zapisać zmiany?"), true), Prompts::Answer::Cancel);
    }

    // The default button of a question is the one asked for: Enter answers it.
    void questionDefaultButton_data() {
        // The answer is carried as an int column and turned back into Prompts::Answer in the test.
        QTest::addColumn<int>("defaultAnswer");
        QTest::newRow("Tak") << int(Prompts::Answer::Yes);
        QTest::newRow("Nie") << int(Prompts::Answer::No);
    }
    void questionDefaultButton() {
        QFETCH(int, defaultAnswer);
        WidgetPrompts prompts;
        // Return presses the default button, so the result must equal the default given as the
        // fourth argument. The empty third argument leaves the title to WidgetPrompts.
        onNextModal<QWidget>([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
        QCOMPARE(prompts.question(QStringLiteral("Zapisać?"), false, {}, Prompts::Answer(defaultAnswer)),
                 Prompts::Answer(defaultAnswer));
    }

    // A new password is typed twice: both fields start with the current one, two different texts are
    // refused with a message and both kept for correction, Anuluj gives nothing.
    void newPasswordTypedTwice() {
        QWidget owner;
        WidgetPrompts prompts(&owner);
        bool refusedAndKept = false;
        QString message;
        QStringList prefilled;
        onNextModal<QWidget>([&](QWidget* modal) {
            // The dialog's parts are found by object name, so renaming them in the dialog breaks
            // these lookups.
            auto* password = modal->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
            auto* repeat = modal->findChild<QLineEdit*>(QStringLiteral("repeatEdit"));
            auto* ok = modal->findChild<QPushButton*>(QStringLiteral("okButton"));
            QVERIFY(password && repeat && ok && repeat->isVisible());
            prefilled << password->text() << repeat->text();
            password->setText(QStringLiteral("nowe hasło"));
            repeat->setText(QStringLiteral("nowe hasla"));
            ok->click();
            // Checked inside the callback because only here is the dialog still open after the
            // refused click.
            refusedAndKept =
                modal->isVisible() && password->text() == u"nowe hasło" && repeat->text() == u"nowe hasla";
            message = modal->findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
            repeat->setText(QStringLiteral("nowe hasło"));
            ok->click();
        });
        QString typed = QStringLiteral("stare hasło");
        // typed is both input and output: on entry it holds the current password that prefills
        // both fields, and on success it receives the accepted new one.
        QVERIFY(prompts.askNewPassword(QStringLiteral("/tmp/sejf.vlm"), typed));
        QCOMPARE(prefilled, QStringList({"stare hasło", "stare hasło"}));
        QVERIFY(refusedAndKept);
        QVERIFY(!message.isEmpty());
        QCOMPARE(typed, QStringLiteral("nowe hasło"));

        // Anuluj.
        onNextModal<QWidget>([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        typed = QStringLiteral("stare hasło");
        QVERIFY(!prompts.askNewPassword(QStringLiteral("/tmp/sejf.vlm"), typed));
        // A cancelled prompt empties typed instead of leaving the old password in it.
        QVERIFY(typed.isEmpty());

        // Opening asks with one field, empty, and no message left over.
        bool oneField = false;
        onNextModal<QWidget>([&](QWidget* modal) {
            auto* password = modal->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
            // askPassword reuses the same dialog with the repeat field hidden. Because typed was
            // emptied just above, an empty field also shows that nothing was left over.
            oneField = !modal->findChild<QLineEdit*>(QStringLiteral("repeatEdit"))->isVisible() &&
                       password->text().isEmpty();
            password->setText(QStringLiteral("x"));
            modal->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        QVERIFY(prompts.askPassword(QStringLiteral("/tmp/sejf.vlm"), typed));
        QVERIFY(oneField);
        QCOMPARE(typed, QStringLiteral("x"));
    }

    void noticeHasOneOkButtonAndTheApplicationTitle() {
        WidgetPrompts prompts;
        QString title;
        int buttons = 0;
        onNextModal<QWidget>([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            title = box->windowTitle();
            // buttons().size() is a qsizetype, so it is narrowed to int to match the expected 1.
            buttons = static_cast<int>(box->buttons().size());
            box->buttons().constFirst()->click();
        });
        prompts.notice(QStringLiteral("Błąd FC:\nx"));
        // With no owner window, the title falls back to the application name.
        QCOMPARE(title, QStringLiteral("Vellumar"));
        QCOMPARE(buttons, 1);
    }

    void inputBoxReturnsTypedTextOrCancel() {
        WidgetPrompts prompts;
        onNextModal<QWidget>([](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->labelText(), QStringLiteral("Nazwa:"));
            // The input dialog holds a single line edit, so it is found without a name. Selecting
            // all first makes the typed text replace "Nowy wiersz".
            auto* edit = dialog->findChild<QLineEdit*>();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("Bank"));
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as its Save button does
        });
        QString value = QStringLiteral("Nowy wiersz");
        QVERIFY(prompts.askText(QStringLiteral("Dodaj wiersz"), QStringLiteral("Nazwa:"), value));
        QCOMPARE(value, QStringLiteral("Bank"));

        onNextModal<QWidget>([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        QVERIFY(!prompts.askText(QStringLiteral("Dodaj wiersz"), QStringLiteral("Nazwa:"), value));
        // A rejected dialog returns false and leaves value as it was.
        QCOMPARE(value, QStringLiteral("Bank"));
    }

    void dialogFilterFromPipeForm() {
        // "Wszystkie pliki" shows files without an extension too.
        QCOMPARE(WidgetPrompts::DialogFilter(QStringLiteral("Pliki VLM|*.vlm|Wszystkie pliki|*.*")),
                 QStringLiteral("Pliki VLM (*.vlm);;Wszystkie pliki (*)"));
        QCOMPARE(WidgetPrompts::DialogFilter(QStringLiteral("Teksty|*.txt;*.log")),
                 QStringLiteral("Teksty (*.txt *.log)"));
    }

    // A file in a folder that does not exist is refused while the dialog is still there to correct it:
    // a message, then the same dialog again with the name kept, and only an existing folder is returned.
    void saveFileInAMissingFolderIsAskedAgain() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        WidgetPrompts prompts;
        // "nie-ma" is never created inside the fresh temporary folder, so this path points into a
        // folder that does not exist.
        const QString missing = dir.filePath(QStringLiteral("nie-ma/eksport.txt"));
        const QString good = dir.filePath(QStringLiteral("eksport.txt"));
        QString message;
        QString nameOnSecondShowing;
        const auto type = [](QFileDialog* dialog, const QString& path) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as its Save button does
        };
        // Each handler for the next modal is registered before the action that opens it. The
        // message box handler is set before the first accept, and the second file dialog handler
        // before the message box is dismissed; in any other order a dialog would appear with no
        // handler waiting.
        onNextModal<QFileDialog>([&](QFileDialog* dialog) {
            onNextModal<QMessageBox>([&](QMessageBox* box) {
                message = box->text();
                onNextModal<QFileDialog>([&](QFileDialog* again) {
                    nameOnSecondShowing =
                        again->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                    type(again, good);
                });
                box->buttons().constFirst()->click();
            });
            type(dialog, missing);
        });
        const QString chosen =
            prompts.chooseSaveFile(QString(), QStringLiteral("Pliki TXT|*.txt|Wszystkie pliki|*.*"),
                                   dir.path(), QStringLiteral("txt"));
        QCOMPARE(chosen, good);
        QVERIFY2(message.startsWith(QStringLiteral("Folder nie istnieje:\n")) &&
                     message.contains(dir.filePath(QStringLiteral("nie-ma"))),
                 qPrintable(message));
        // Only the file name survives into the second showing, not the missing folder.
        QCOMPARE(nameOnSecondShowing, QStringLiteral("eksport.txt"));
    }

    void faultInAnEventHandlerIsShownAndTheProgramGoesOn() {
        Thrower thrower;
        QString shown;
        onNextModal<QWidget>([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            shown = box->text();
            box->buttons().constFirst()->click();
        });
        QEvent event(QEvent::User);
        // The exception leaves Thrower::event during sendEvent, and the test expects its text to
        // appear in a message box instead of ending the program.
        QApplication::sendEvent(&thrower, &event);
        QCOMPARE(shown, QStringLiteral("awaria w obsłudze zdarzenia"));
        // Still alive and dispatching.
        bool ran = false;
        // A zero-delay timer firing shows that the event loop is still dispatching after the
        // fault.
        QTimer::singleShot(0, [&ran] { ran = true; });
        QTRY_VERIFY(ran);
    }
};

int main(int argc, char** argv) {
    // Runs before the application object is constructed, so the application starts in the isolated
    // environment.
    IsolateTestEnvironment();
    VellumarApplication app(argc, argv);
    // Needed before any test because the checked button captions are the translated Tak, Nie and
    // Anuluj.
    app.InstallTranslations();
    TestWidgetPrompts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_widgetprompts.moc"
