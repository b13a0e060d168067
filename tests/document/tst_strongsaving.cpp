// The strong form through the real main window: which form each save writes, with and without the
// option, and what the window does with a strong file it cannot open.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "MainWindowParts.h"
#include "NotebookTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "app/MainWindow.h"
#include "core/format/NotebookFormat.h"
#include "core/format/StrongFormat.h"
#include "core/notebook/NotebookSession.h"
#include "gui/files/NotebookFiles.h"

using namespace NotebookFormat;

namespace {

// The one message the password dialog shows above its field after a failed open; the open-failure
// tests compare the recorded messages against it.
const QString kWrongPassword = QStringLiteral("Błędne hasło lub uszkodzony plik!");
// Password of every generated protected or strong file; it holds Polish letters and a character
// outside the basic plane.
const QString kPassword = QStringLiteral("Hasło 🔑");
const QString kNone = QStringLiteral("<none>"); // the password dialog must not be shown

// A notebook file in the given form, its root named `rootName`.
QByteArray notebookFile(StoredForm form, const QString& rootName) {
    // An empty notebook is enough; only its root name and later the typed notes tell files apart.
    NotebookDocument doc;
    doc.NewNotebook();
    // Tests read this Name attribute back to tell which notebook ended up loaded.
    NotebookDocument::SetAttributeText(doc.RootElement(), "Name", rootName);
    QByteArray bytes;
    // The plain serialisation comes first; for StoredForm::Plain these bytes are the file.
    SavePlainBytes(doc, bytes, nullptr);
    if (form != StoredForm::Plain) {
        // ProtectStream wraps the plain bytes in place; its last argument alone decides between
        // the strong form and the legacy protected one here.
        ProtectStream(bytes, QStringLiteral("x"), kPassword, true, {}, form == StoredForm::Strong);
    }
    return bytes;
}

// Any name other than "plain" or "protected" gives Strong; formWritten only calls this for files
// it really writes or reads, never for "new".
StoredForm formNamed(const QString& name) {
    if (name == u"plain") {
        return StoredForm::Plain;
    }
    return name == u"protected" ? StoredForm::Protected : StoredForm::Strong;
}

} // namespace

// Each test drives a real MainWindow through ScriptedPrompts: the queues (passwords, saveFiles,
// answers) are filled before an action, and the records (passwordPrompts, passwordMessages,
// questions, notices) are checked after it. One temporary folder serves every test, so each case
// derives distinct file names from its data tag.
class TestStrongSaving : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Every test writes into m_dir, so stop at once if it could not be created.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The form each save writes. `opened` is the form of the file the notebook came from ("new": none).
    void formWritten_data() {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("silne");       // strongEncryption
        QTest::addColumn<bool>("szyfrowanie"); // offerEncryption
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<QString>("typed");   // the password dialog's answer, or kNone
        QTest::addColumn<QString>("answers"); // Tak/Nie for each question the save puts, in turn: T, N
        QTest::addColumn<QString>("written");

        // The file came protected and the option asks to go strong; answering No to the one
        // question keeps the compatible form.
        QTest::newRow("protected, option on, Save, stays compatible: protected")
            << "protected" << true << true << false << kNone << "N"
            << "protected";
        QTest::newRow("protected, option on, Save, made strong: strong")
            << "protected" << true << true << false << kNone << "T"
            << "strong";
        QTest::newRow("protected, option off, Save: protected")
            << "protected" << false << true << false << kNone << "N"
            << "protected";
        // No question and no dialog: a notebook opened from a strong file stays strong even with
        // the option off.
        QTest::newRow("strong, option off, Save: strong still")
            << "strong" << false << false << false << kNone << ""
            << "strong";
        // A new password given in Save as keeps the strong form of the source, with no question
        // asked.
        QTest::newRow("strong, option off, Save as with a new password: strong")
            << "strong" << false << true << true << "inne hasło"
            << ""
            << "strong";
        // The dialog still appears once and gets the same password back; the form of the source is
        // kept.
        QTest::newRow("strong, Save as without protection proposed, password kept: strong")
            << "strong" << false << false << true << kPassword << ""
            << "strong";
        // An empty password field means no protection; the one question is answered Yes to confirm
        // writing plain.
        QTest::newRow("strong, Save as, OK with an empty field, plain confirmed: plain")
            << "strong" << true << true << true << ""
            << "T"
            << "plain";
        QTest::newRow("plain, option on, protection not proposed, Save: plain")
            << "plain" << true << false << false << kNone << ""
            << "plain";
        // With the option on, a first password on a plain notebook gives the strong form; with it
        // off (next row) the legacy protected form.
        QTest::newRow("plain, option on, password typed, Save: strong")
            << "plain" << true << true << false << kPassword << ""
            << "strong";
        QTest::newRow("plain, option off, password typed, Save: protected")
            << "plain" << false << true << false << kPassword << ""
            << "protected";
        QTest::newRow("new, option on, password typed: strong")
            << "new" << true << true << false << kPassword << ""
            << "strong";
        // Save as from a protected file asks one question; answering No keeps it protected.
        QTest::newRow("protected, option on, Save as without protection proposed, kept: protected")
            << "protected" << true << false << true << kPassword << "N"
            << "protected";
    }
    void formWritten() {
        QFETCH(QString, opened);
        QFETCH(bool, silne);
        QFETCH(bool, szyfrowanie);
        QFETCH(bool, saveAs);
        QFETCH(QString, typed);
        QFETCH(QString, answers);
        QFETCH(QString, written);
        // Data tags hold spaces and commas; both are replaced so each row gets its own file name.
        const QString tag =
            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').replace(u',', u'_');
        const QString source = path(tag + QStringLiteral("-zrodlo.vlm"));
        // Save writes back over the source; Save as and the first save of a new notebook go to the
        // file queued for the save dialog.
        const QString target = saveAs || opened == u"new" ? path(tag + QStringLiteral("-kopia.vlm")) : source;

        ScriptedPrompts prompts;
        // Held in a unique_ptr so it can be destroyed before the second window opens the result.
        auto window = std::make_unique<MainWindow>(prompts);
        MainWindow& form = *window;
        if (opened != u"new") {
            QVERIFY(writeFile(source, notebookFile(formNamed(opened), QStringLiteral("Sejf"))));
            if (opened != u"plain") {
                // Opening a protected or strong file takes one queued password; a plain file takes
                // none.
                prompts.passwords << kPassword;
            }
            form.Files().OpenLocation(source, QString());
            QCOMPARE(form.Session().Location(), source);
            QCOMPARE(form.Session().StrongForm(), opened == u"strong");
        }
        form.State().Options.strongEncryption = silne;
        form.State().Options.offerEncryption = szyfrowanie;
        // Typing marks the notebook modified, so the save has a change to write.
        NotebookTestSupport::typeNotes(form, QStringLiteral("zmiana"));
        // Drops the prompt recorded during the open, so the count checked after the save covers
        // only the save.
        prompts.passwordPrompts.clear();
        // kNone queues nothing, and the save is then expected to show no password dialog at all.
        if (typed != kNone) {
            prompts.passwords << typed;
        }
        if (saveAs || opened == u"new") {
            prompts.saveFiles << target;
        }
        // Each character becomes one scripted answer, in the order the save asks its questions;
        // 'T' is Yes, anything else No.
        for (const QChar a : answers) {
            prompts.answers << (a == u'T' ? Prompts::Answer::Yes : Prompts::Answer::No);
        }
        if (saveAs) {
            QVERIFY(form.Files().onSaveAsTriggered());
        } else {
            QVERIFY(form.Files().onSaveTriggered());
        }
        // Any notice fails the row, with all notice texts joined by '|' as the message.
        QVERIFY2(prompts.notices.isEmpty(), qPrintable(prompts.notices.join(u'|')));
        QCOMPARE(prompts.passwordPrompts.size(), typed == kNone ? 0 : 1);
        QCOMPARE(prompts.questions.size(), answers.size());
        // Every queued answer must have been used, so the save asked exactly the scripted
        // questions.
        QVERIFY(prompts.answers.isEmpty());

        const QByteArray bytes = readFile(target);
        // The form is read back from the bytes on disk, not from the session.
        QCOMPARE(DetectForm(bytes), formNamed(written));
        QCOMPARE(form.Session().StrongForm(), written == u"strong");
        QCOMPARE(form.Session().Location(), target);
        QVERIFY(!form.Session().Modified());

        window.reset(); // one window at a time: the single-copy guard

        // The file written opens in another window with the password it was saved with.
        const QString password = written == u"plain" ? QString() : typed == kNone ? kPassword : typed;
        ScriptedPrompts other;
        // A plain result queues nothing for the reader.
        if (!password.isEmpty()) {
            other.passwords << password;
        }
        MainWindow reader(other);
        reader.Files().OpenLocation(target, QString());
        QVERIFY2(other.notices.isEmpty(), qPrintable(other.notices.join(u'|')));
        QCOMPARE(reader.Session().Location(), target);
        QCOMPARE(reader.Session().Password(), password);
        // The root's trimmed text must be the typed notes, so the change really reached the file.
        QCOMPARE(NotebookDocument::ElementText(reader.document().RootElement()).trimmed(),
                 QStringLiteral("zmiana"));
    }

    // A strong file that cannot be opened, for a wrong password or damage: the dialog comes back with the
    // one message until the user gives up, and the notebook open before stays as it was.
    void strongFileNotOpened_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("cutTo"); // -1: whole file
        QTest::addColumn<int>("flipByte");
        // The right password is not needed to reach the message: a wrong one is enough.
        QTest::newRow("wrong password") << QStringLiteral("hasło") << -1 << -1;
        // The right password, but one bit of byte 200 is flipped.
        QTest::newRow("byte changed") << kPassword << -1 << 200;
        // The right password, but only the first 100 bytes are kept.
        QTest::newRow("truncated") << kPassword << 100 << -1;
    }
    void strongFileNotOpened() {
        QFETCH(QString, password);
        QFETCH(int, cutTo);
        QFETCH(int, flipByte);
        // Its root name differs from the loaded notebook's, so a replacement would show in the
        // Name check below.
        QByteArray bytes = notebookFile(StoredForm::Strong, QStringLiteral("Obcy"));
        if (cutTo >= 0) {
            bytes.truncate(cutTo);
        }
        if (flipByte >= 0) {
            // XOR with 0x10 flips a single bit of the chosen byte.
            bytes[flipByte] = char(bytes[flipByte] ^ 0x10);
        }
        // Only spaces need replacing; these data tags hold no commas.
        const QString bad =
            path(QStringLiteral("zly-%1.vlm").arg(QTest::currentDataTag()).replace(u' ', u'_'));
        QVERIFY(writeFile(bad, bytes));
        // The window starts with a strong notebook named "Mój", opened from its own file with
        // kPassword, so the checks below can tell whether the bad file replaced it.
        NotebookTestSupport::LoadedWindow w(m_dir.path(),
                                            notebookFile(StoredForm::Strong, QStringLiteral("Mój")),
                                            QStringLiteral("dobry.vlm"), kPassword);
        MainWindow& form = w.form;
        ScriptedPrompts& prompts = w.prompts;
        const QString& good = w.path;
        QCOMPARE(form.Session().Location(), good);
        NotebookTestSupport::typeNotes(form, QStringLiteral("niezapisane"));
        // The unsaved change must survive the failed open as well.
        QVERIFY(form.Session().Modified());

        // The scripted password is tried first; the empty string after it ends the attempt.
        prompts.passwords << password << QString(); // then Anuluj
        form.Files().OpenLocation(bad, QString());
        // Exactly one message: the first failure brings the dialog back with it, and the empty
        // answer ends it without another.
        QCOMPARE(prompts.passwordMessages, QStringList({kWrongPassword}));
        QVERIFY(prompts.notices.isEmpty());
        // No notice and no beep: the message in the dialog is the only feedback the user gets.
        QCOMPARE(prompts.beeps, 0);
        // The notebook open before keeps its location, password, strong form, modified flag, root
        // name and editor text.
        QCOMPARE(form.Session().Location(), good);
        QCOMPARE(form.Session().Password(), kPassword);
        QVERIFY(form.Session().StrongForm());
        QVERIFY(form.Session().Modified());
        QCOMPARE(NotebookDocument::AttributeText(form.document().RootElement(), "Name"),
                 QStringLiteral("Mój"));
        QCOMPARE(notesEditor(form)->toPlainText(), QStringLiteral("niezapisane"));
        // The bad file did not push itself to the top of the recent-files list.
        QCOMPARE(form.Files().RecentFileCaption(0), good);
    }

    // A wrong password on open brings the dialog back with the message above the field, for either
    // password form, until the right one opens the file or the user cancels, which leaves the notebook
    // open before as it was.
    void wrongPasswordAskedAgain_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("thenRight");
        // Two rows per password form: one ends with the right password, one with cancel.
        for (const char* form : {"protected", "strong"}) {
            QTest::addRow("%s, then the right one", form) << QString::fromLatin1(form) << true;
            QTest::addRow("%s, then Anuluj", form) << QString::fromLatin1(form) << false;
        }
    }
    void wrongPasswordAskedAgain() {
        QFETCH(QString, form);
        QFETCH(bool, thenRight);
        // Form and outcome both go into the name, so the four rows never share a file.
        const QString file = path(QStringLiteral("znowu-%1-%2.vlm").arg(form).arg(thenRight));
        QVERIFY(writeFile(file, notebookFile(formNamed(form), QStringLiteral("Zamknięty"))));
        ScriptedPrompts prompts;
        // A fresh window on a new, unsaved notebook that holds typed notes.
        MainWindow w(prompts);
        NotebookTestSupport::typeNotes(w, QStringLiteral("niezapisane"));
        // Two wrong passwords, then either the right one or an empty answer to cancel.
        prompts.passwords << QStringLiteral("złe") << QStringLiteral("też złe")
                          << (thenRight ? kPassword : QString());
        w.Files().OpenLocation(file, QString());
        // The dialog is shown three times, each time for the same file.
        QCOMPARE(prompts.passwordPrompts, QStringList({file, file, file}));
        // Only the second and third showings carry the message, one per earlier failure.
        QCOMPARE(prompts.passwordMessages, QStringList({kWrongPassword, kWrongPassword}));
        QVERIFY(prompts.notices.isEmpty());
        if (thenRight) {
            QCOMPARE(w.Session().Location(), file);
            QCOMPARE(w.Session().Password(), kPassword);
            QCOMPARE(NotebookDocument::AttributeText(w.document().RootElement(), "Name"),
                     QStringLiteral("Zamknięty"));
        } else {
            // After cancelling, the new notebook is still there: no location, no password, the
            // typed text kept.
            QVERIFY(w.Session().Location().isEmpty());
            QVERIFY(w.Session().Password().isEmpty());
            QCOMPARE(notesEditor(w)->toPlainText(), QStringLiteral("niezapisane"));
        }
    }

    // A new notebook forgets the strong form and the password of the one before.
    void newNotebookForgetsTheStrongForm() {
        NotebookTestSupport::LoadedWindow w(m_dir.path(),
                                            notebookFile(StoredForm::Strong, QStringLiteral("Sejf")),
                                            QStringLiteral("nowy-po-silnym.vlm"), kPassword);
        MainWindow& form = w.form;
        ScriptedPrompts& prompts = w.prompts;
        QVERIFY(form.Session().StrongForm());
        // Triggers the window's new-notebook action, found by its object name.
        action(form, "newAction")->trigger();
        QVERIFY(!form.Session().StrongForm());
        QVERIFY(form.Session().Password().isEmpty());

        // Saved with protection proposed and the option off: the legacy protected form.
        form.State().Options.strongEncryption = false;
        form.State().Options.offerEncryption = true;
        const QString target = path(QStringLiteral("nowy-chroniony.vlm"));
        prompts.saveFiles << target;
        // The first save of the new notebook asks for a password; this one answers it.
        prompts.passwords << kPassword;
        QVERIFY(form.Files().onSaveTriggered());
        QCOMPARE(DetectForm(readFile(target)), StoredForm::Protected);
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestStrongSaving)
#include "tst_strongsaving.moc"
