// A notebook with a password keeps it, and keeps its form, on every way out of the window: Save, Save as,
// the FTP upload (to a real server on loopback) and closing with "Tak", whatever the options say; only
// the user's own answer writes it weaker. Checked on the bytes that land on disk or on the server.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>

#include <functional>
#include <memory>

#include "LoopbackServers.h"
#include "MainWindowParts.h"
#include "NotebookTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "WhenShown.h"
#include "app/MainWindow.h"
#include "core/format/NotebookFormat.h"
#include "core/format/PlainFormWriting.h"
#include "core/format/StrongFormat.h"
#include "core/notebook/NotebookSession.h"
#include "gui/files/NotebookFiles.h"
#include "gui/remote/TransferDialog.h"

using namespace NotebookFormat;

namespace {

const QString kUser = QStringLiteral("zenon");
const QString kFtpPassword = QStringLiteral("h4sło!");
const QString kPassword = QStringLiteral("Sejf 🔑 hasło");

QByteArray notebookFile(StoredForm form) {
    NotebookDocument doc;
    doc.NewNotebook();
    NotebookDocument::SetAttributeText(doc.RootElement(), "Name", QStringLiteral("Sejf"));
    QByteArray bytes;
    SavePlainBytes(doc, bytes, nullptr);
    if (form != StoredForm::Plain) {
        ProtectStream(bytes, QStringLiteral("x"), kPassword, true, {}, form == StoredForm::Strong);
    }
    return bytes;
}

// The notes of the root of a stored notebook, opened with `password`; a null string when it does not open.
QString storedNotes(QByteArray bytes, const QString& password) {
    NotebookDocument doc;
    const LoadResult result = LoadNotebookStream(doc, bytes, QStringLiteral("x"), password, {});
    if (!result.ok) {
        return QString();
    }
    return NotebookDocument::ElementText(doc.RootElement()).trimmed();
}

// The current row's tag as a file name.
QString fileTag() {
    return QString::fromLatin1(QTest::currentDataTag())
        .replace(QRegularExpression(QStringLiteral("[ ,]+")), QStringLiteral("-"));
}

StoredForm formNamed(const QString& name) {
    return name == u"strong"   ? StoredForm::Strong
           : name == u"legacy" ? StoredForm::Protected
                               : StoredForm::Plain;
}

// Runs `script` on the window's transfer dialog once it is shown.
class OnTransferDialog : public WhenShown {
public:
    OnTransferDialog(MainWindow& form, std::function<void(TransferDialog&)> script)
        : WhenShown([&form]() -> QWidget* { return form.findChild<TransferDialog*>(); },
                    [&form, script] { script(*form.findChild<TransferDialog*>()); }) {}
};

// Sends the upload to `target` with the server's login.
void uploadTo(TransferDialog& d, const QString& target) {
    d.addressBox->setEditText(target);
    d.userEdit->setText(kUser);
    d.passwordEdit->setText(kFtpPassword);
    QTest::mouseClick(d.startButton, Qt::LeftButton);
}

} // namespace

class TestProtectionKept : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    LoopbackServer m_ftp;

    // The window's own notebook file, and where the test finds the stored bytes of each path.
    QByteArray stored(const QString& location) const {
        if (location.startsWith(QStringLiteral("ftp://"))) {
            return m_ftp.FileBytes(location.mid(location.indexOf(u'/', 6) + 1));
        }
        return readFile(location);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_ftp.Start(QStringLiteral("ftp"), kUser, kFtpPassword),
                 "the FTP test server did not start");
    }

    // Every save path × both password forms × the two protection options both on and both off. The
    // compatible form is asked once whether to become strong; "Nie" keeps it as it is.
    void everySavePathKeepsTheForm_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("options");
        for (const char* form : {"strong", "legacy"}) {
            for (const char* path : {"save", "save as", "ftp", "close"}) {
                for (const bool options : {true, false}) {
                    QTest::addRow("%s, %s, options %s", form, path, options ? "on" : "off")
                        << QString::fromLatin1(form) << QString::fromLatin1(path) << options;
                }
            }
        }
    }
    void everySavePathKeepsTheForm() {
        QFETCH(QString, form);
        QFETCH(QString, path);
        QFETCH(bool, options);
        const QString tag = fileTag();
        const QString source = m_dir.filePath(tag + QStringLiteral(".vlm"));
        QVERIFY(writeFile(source, notebookFile(formNamed(form))));
        const bool strong = form == u"strong";

        ScriptedPrompts prompts;
        auto window = std::make_unique<MainWindow>(prompts);
        MainWindow& w = *window;
        prompts.passwords << kPassword;
        w.Files().OpenLocation(source, QString());
        QCOMPARE(w.Session().Password(), kPassword);
        QCOMPARE(w.Session().StrongForm(), strong);
        QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0); // no core dump while it is open
        w.State().Options.offerEncryption = options;
        w.State().Options.strongEncryption = options;
        if (!strong) {
            prompts.answers << Prompts::Answer::No; // stay compatible
        }

        NotebookTestSupport::typeNotes(w, QStringLiteral("pierwsza"));
        QString target = source;
        if (path == u"save") {
            QVERIFY(w.Files().onSaveTriggered());
        } else if (path == u"save as") {
            target = m_dir.filePath(tag + QStringLiteral("-kopia.vlm"));
            prompts.saveFiles << target;
            prompts.passwords << kPassword; // the dialog comes with it filled in: OK keeps it
            QVERIFY(w.Files().onSaveAsTriggered());
            QCOMPARE(prompts.newPasswordPrefills, QStringList{kPassword});
        } else if (path == u"ftp") {
            target = m_ftp.Url(QStringLiteral("/") + tag + QStringLiteral(".vlm"));
            OnTransferDialog script(w, [&](TransferDialog& d) { uploadTo(d, target); });
            QVERIFY(w.Files().onUploadFtpTriggered());
            QVERIFY(script.ran);
        } else {
            prompts.answers.prepend(Prompts::Answer::Yes); // "Czy zapisać zmiany?" comes first
            QVERIFY(w.close());
        }
        QVERIFY2(prompts.notices.isEmpty(), qPrintable(prompts.notices.join(u'|')));
        QByteArray bytes = stored(target);
        QCOMPARE(DetectForm(bytes), formNamed(form));
        QCOMPARE(storedNotes(bytes, kPassword), QStringLiteral("pierwsza"));
        QCOMPARE(w.Session().Location(), target);
        QCOMPARE(w.Session().Password(), kPassword);
        QCOMPARE(w.Session().StrongForm(), strong);
        QVERIFY(!w.Session().Modified());
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("protectionPanel"))->text(),
                 strong ? QStringLiteral("Silne szyfrowanie")
                        : QStringLiteral("Ochrona zgodna (bez szyfrowania)"));

        if (path != u"close") {
            // Ctrl+S afterwards writes the same form to where the notebook now is, asking nothing more.
            NotebookTestSupport::typeNotes(w, QStringLiteral("druga")); // in place of the first
            if (path == u"ftp") {
                OnTransferDialog script(w, [&](TransferDialog& d) { uploadTo(d, target); });
                action(w, "saveAction")->trigger();
                QVERIFY(script.ran);
            } else {
                action(w, "saveAction")->trigger();
            }
            QVERIFY(!w.Session().Modified());
            bytes = stored(target);
            QCOMPARE(DetectForm(bytes), formNamed(form));
            QCOMPARE(storedNotes(bytes, kPassword), QStringLiteral("druga"));
            QCOMPARE(w.Session().Password(), kPassword);
            QCOMPARE(w.Session().StrongForm(), strong);
        }
        // The compatible form's question came once, the password dialog only where Save as shows it.
        QCOMPARE(prompts.questions.count(NotebookFiles::kLegacyUpgradeQuestion), strong ? 0 : 1);
        QCOMPARE(prompts.passwordPrompts.size(), path == u"save as" ? 2 : 1);
    }

    // Save as of a notebook with a password: what the user does in the dialog that comes filled in.
    void saveAsAnswers_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("typed"); // the dialog's answers in turn; a null string is Anuluj
        QTest::addColumn<QString>("answers");   // T/N for each "bez szyfrowania" question
        QTest::addColumn<QString>("written");   // the stored form, or "nothing"
        QTest::addColumn<QString>("password");  // the session's password afterwards

        const QString other = QStringLiteral("inne hasło");
        for (const char* form : {"strong", "legacy"}) {
            const QString f = QString::fromLatin1(form);
            QTest::addRow("%s, kept", form) << f << QStringList{kPassword} << "" << f << kPassword;
            QTest::addRow("%s, changed", form) << f << QStringList{other} << "" << f << other;
            QTest::addRow("%s, emptied, Nie, then kept", form)
                << f << QStringList{QStringLiteral(""), kPassword} << "N" << f << kPassword;
            QTest::addRow("%s, emptied, Tak", form) << f << QStringList{QStringLiteral("")} << "T"
                                                    << "plain"
                                                    << "";
            QTest::addRow("%s, Anuluj", form) << f << QStringList{QString()} << ""
                                              << "nothing" << kPassword;
        }
    }
    void saveAsAnswers() {
        QFETCH(QString, form);
        QFETCH(QStringList, typed);
        QFETCH(QString, answers);
        QFETCH(QString, written);
        QFETCH(QString, password);
        const QString tag = fileTag();
        const QString source = m_dir.filePath(QStringLiteral("jako-") + tag + QStringLiteral(".vlm"));
        const QString target = m_dir.filePath(QStringLiteral("jako-") + tag + QStringLiteral("-kopia.vlm"));
        QVERIFY(writeFile(source, notebookFile(formNamed(form))));

        ScriptedPrompts prompts;
        MainWindow w(prompts);
        prompts.passwords << kPassword;
        w.Files().OpenLocation(source, QString());
        w.State().Options.offerEncryption = false;
        w.State().Options.strongEncryption = false;
        NotebookTestSupport::typeNotes(w, QStringLiteral("treść"));
        prompts.passwordPrompts.clear();
        for (const QString& t : typed) {
            prompts.passwords << t;
        }
        for (const QChar a : answers) {
            prompts.answers << (a == u'T' ? Prompts::Answer::Yes : Prompts::Answer::No);
        }
        const bool keepsPassword = written == form;
        if (form == u"legacy" && keepsPassword) {
            prompts.answers << Prompts::Answer::No; // stay compatible
        }
        prompts.saveFiles << target;
        QCOMPARE(w.Files().onSaveAsTriggered(), written != u"nothing");

        QVERIFY(prompts.answers.isEmpty());
        QVERIFY(prompts.passwords.isEmpty());
        QCOMPARE(prompts.newPasswordPrefills.value(0), kPassword);
        for (qsizetype i = 1; i < prompts.newPasswordPrefills.size(); ++i) {
            QCOMPARE(prompts.newPasswordPrefills.at(i), QString()); // what was emptied stays empty
        }
        // The question about writing plain has "Nie" for its default button.
        const qsizetype plainAsked = prompts.questions.count(NotebookFiles::kSavePlainQuestion);
        QCOMPARE(plainAsked, answers.size());
        for (qsizetype i = 0; i < prompts.questions.size(); ++i) {
            if (prompts.questions.at(i) == NotebookFiles::kSavePlainQuestion) {
                QCOMPARE(prompts.questionDefaults.at(i), Prompts::Answer::No);
            }
        }
        QVERIFY2(prompts.notices.isEmpty(), qPrintable(prompts.notices.join(u'|')));
        if (written == u"nothing") {
            QVERIFY(!QFile::exists(target));
            QCOMPARE(w.Session().Location(), source);
            QVERIFY(w.Session().Modified());
        } else {
            const QByteArray bytes = readFile(target);
            QCOMPARE(DetectForm(bytes), formNamed(written));
            QCOMPARE(storedNotes(bytes, password), QStringLiteral("treść"));
            QCOMPARE(w.Session().Location(), target);
            QVERIFY(!w.Session().Modified());
        }
        QCOMPARE(w.Session().Password(), password);
        QCOMPARE(w.Session().StrongForm(),
                 written == u"strong" || (written == u"nothing" && form == u"strong"));
        if (written == u"plain") {
            QVERIFY(w.findChild<QLabel*>(QStringLiteral("protectionPanel"))->text().isEmpty());
            QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
        }
    }

    // The compatible form's question: "Tak" makes the notebook strong from then on, "Nie" keeps it
    // compatible; either way it is asked once per notebook, and again for the next one opened.
    void legacyQuestion_data() {
        QTest::addColumn<bool>("upgrade");
        QTest::newRow("Tak") << true;
        QTest::newRow("Nie") << false;
    }
    void legacyQuestion() {
        QFETCH(bool, upgrade);
        const QString source = m_dir.filePath(QStringLiteral("stary-%1.vlm").arg(upgrade));
        QVERIFY(writeFile(source, notebookFile(StoredForm::Protected)));
        ScriptedPrompts prompts;
        MainWindow w(prompts);
        prompts.passwords << kPassword;
        w.Files().OpenLocation(source, QString());
        QVERIFY(!w.Session().StrongForm());

        prompts.answers << (upgrade ? Prompts::Answer::Yes : Prompts::Answer::No);
        for (const QString& notes : {QStringLiteral("raz"), QStringLiteral("dwa")}) {
            NotebookTestSupport::typeNotes(w, notes);
            QVERIFY(w.Files().onSaveTriggered());
            const QByteArray bytes = readFile(source);
            QCOMPARE(DetectForm(bytes), upgrade ? StoredForm::Strong : StoredForm::Protected);
            QCOMPARE(w.Session().StrongForm(), upgrade);
        }
        QCOMPARE(prompts.questions, QStringList{NotebookFiles::kLegacyUpgradeQuestion});

        // Opening it again (another notebook of the session) asks again when it is still compatible.
        prompts.passwords << kPassword;
        w.Files().OpenLocation(source, QString());
        NotebookTestSupport::typeNotes(w, QStringLiteral("trzy"));
        if (!upgrade) {
            prompts.answers << Prompts::Answer::No;
        }
        QVERIFY(w.Files().onSaveTriggered());
        QCOMPARE(prompts.questions.size(), upgrade ? 1 : 2);
    }

    // A notebook protected for the first time takes the form the option names.
    void firstProtectionFollowsTheOption_data() {
        QTest::addColumn<bool>("strongOption");
        QTest::newRow("strong option on") << true;
        QTest::newRow("strong option off") << false;
    }
    void firstProtectionFollowsTheOption() {
        QFETCH(bool, strongOption);
        const QString target = m_dir.filePath(QStringLiteral("nowy-%1.vlm").arg(strongOption));
        ScriptedPrompts prompts;
        MainWindow w(prompts);
        w.State().Options.offerEncryption = true;
        w.State().Options.strongEncryption = strongOption;
        NotebookTestSupport::typeNotes(w, QStringLiteral("nowy"));
        prompts.saveFiles << target;
        prompts.passwords << kPassword;
        QVERIFY(w.Files().onSaveTriggered());
        QCOMPARE(prompts.newPasswordPrompts, QStringList{target});
        QCOMPARE(prompts.newPasswordPrefills, QStringList{QString()});
        QCOMPARE(DetectForm(readFile(target)), strongOption ? StoredForm::Strong : StoredForm::Protected);
        QVERIFY(prompts.questions.isEmpty());
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestProtectionKept)
#include "tst_protectionkept.moc"
