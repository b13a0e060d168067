// The strength estimate under a new password: in the real password dialog, under its second field, as the
// password is typed; a warning for a weak one that still lets it through; nothing when a notebook is opened.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ModalDialogs.h"
#include "TestEnvironment.h"
#include "gui/dialogs/PasswordStrengthLine.h"
#include "gui/dialogs/WidgetPrompts.h"

class TestPasswordStrengthLine : public QObject {
    Q_OBJECT
private slots:
    // The line on its own, over a field: empty with the field, a verdict in words and bits, the warning
    // under about 50 bits only, the notebook's own name counted against a password that holds it.
    void followsTheField() {
        QWidget window;
        auto* field = new QLineEdit(&window);
        PasswordStrengthLine line(field, &window);
        QVERIFY(line.text().isEmpty());
        field->setText(QStringLiteral("password"));
        QVERIFY2(line.text().startsWith(QStringLiteral("Siła hasła: bardzo słabe (ok. ")),
                 qPrintable(line.text()));
        QVERIFY(line.text().contains(QStringLiteral("popularne słowo lub hasło")));
        QVERIFY(line.text().contains(QStringLiteral("Uwaga: to hasło łatwo odgadnąć.")));
        QVERIFY(line.warns());
        field->setText(QStringLiteral("v9R#t2mQ!xW4pL8z&Kc3"));
        QVERIFY2(line.text().startsWith(QStringLiteral("Siła hasła: bardzo silne (ok. ")),
                 qPrintable(line.text()));
        QVERIFY(!line.warns());
        QVERIFY(!line.text().contains(QStringLiteral("Uwaga")));
        field->clear();
        QVERIFY(line.text().isEmpty());
        QVERIFY(!line.warns());

        field->setText(QStringLiteral("kowalczykowa2024"));
        const QString plain = line.text();
        line.setUserWords({QStringLiteral("kowalczykowa")});
        QVERIFY(line.text() != plain);
        QVERIFY(line.text().contains(QStringLiteral("słowo związane z notatnikiem")));
    }

    // In the dialog a weak password gets the warning under the second field and is taken all the same;
    // opening a notebook shows no estimate.
    void inTheNewPasswordDialog() {
        QWidget owner;
        WidgetPrompts prompts(&owner);
        QString shownWhileTyping;
        bool underSecondField = false;
        bool aboveButtons = false;
        bool fitsWhole = false;
        bool aboveNote = false;
        onNextModal<QWidget>([&](QWidget* modal) {
            auto* password = modal->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
            auto* repeat = modal->findChild<QLineEdit*>(QStringLiteral("repeatEdit"));
            auto* line = modal->findChild<PasswordStrengthLine*>(QStringLiteral("passwordStrengthLine"));
            auto* ok = modal->findChild<QPushButton*>(QStringLiteral("okButton"));
            QVERIFY(password && repeat && line && ok);
            QVERIFY(line->isVisible());
            QTest::keyClicks(password, QStringLiteral("sejf1"));
            shownWhileTyping = line->text();
            underSecondField = line->geometry().top() >= repeat->geometry().bottom();
            aboveButtons = line->geometry().bottom() <= ok->geometry().top();
            // The longest text, the verdict and the warning, shown whole above the note under it.
            fitsWhole = line->heightForWidth(line->width()) <= line->height();
            auto* note = modal->findChild<QLabel*>(QStringLiteral("emptyPasswordNote"));
            aboveNote = note && line->geometry().bottom() < note->geometry().top();
            repeat->setText(QStringLiteral("sejf1"));
            ok->click();
        });
        QString typed;
        QVERIFY(prompts.askNewPassword(QStringLiteral("/tmp/sejf.vlm"), typed));
        QCOMPARE(typed, QStringLiteral("sejf1")); // a warning, not a block
        QVERIFY2(shownWhileTyping.contains(QStringLiteral("Uwaga")), qPrintable(shownWhileTyping));
        // The file's name is a word the estimate counts against the password.
        QVERIFY2(shownWhileTyping.contains(QStringLiteral("słowo związane z notatnikiem")),
                 qPrintable(shownWhileTyping));
        QVERIFY(underSecondField);
        QVERIFY(aboveButtons);
        QVERIFY(fitsWhole);
        QVERIFY(aboveNote);

        bool hidden = false;
        onNextModal<QWidget>([&](QWidget* modal) {
            auto* line = modal->findChild<PasswordStrengthLine*>(QStringLiteral("passwordStrengthLine"));
            modal->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("x"));
            hidden = line && !line->isVisible();
            modal->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        QVERIFY(prompts.askPassword(QStringLiteral("/tmp/sejf.vlm"), typed));
        QVERIFY(hidden);
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestPasswordStrengthLine)
#include "tst_passwordstrengthline.moc"
