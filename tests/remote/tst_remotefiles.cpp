/*
 * Drives the window's HTTP and FTP download and upload commands against loopback servers that are
 * started once for the class. Each test builds a MainWindow around ScriptedPrompts, which queues
 * the password answers and collects notices. An OnDialog is created before the command is
 * triggered, because it waits for the transfer dialog that the command shows and then fills it in
 * and presses start. Afterwards the test checks the session's location, kind and modified flag,
 * the recent lists and the FTP bar. A hand-written main isolates the test environment before
 * QApplication is constructed.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "LoopbackServers.h"
#include "MainWindowParts.h"
#include "NotebookTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "WhenShown.h"
#include "app/MainWindow.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"
#include "core/remote/RemoteTransfer.h"
#include "gui/files/NotebookFiles.h"
#include "gui/remote/FtpBar.h"
#include "gui/remote/TransferDialog.h"

using NotebookTestSupport::LoadedWindow;
using NotebookTestSupport::typeNotes;

namespace {

// The servers are started with this login and FillLoginAndStart types the same one, so FTP
// transfers only go through with these values.
const QString kUser = QStringLiteral("zenon");
const QString kPassword = QStringLiteral("h4sło!");

// rootName is inserted without escaping, so it must not contain quotes or angle brackets; the name
// is what RootName reads back to tell which server a notebook came from.
QByteArray PlainNotebook(const QString& rootName) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><Root Name=\"%1\"><Dir Name=\"Banki\"/></Root>")
        .arg(rootName)
        .toUtf8();
}

QString RootName(MainWindow& form) {
    return NotebookDocument::AttributeText(form.document().RootElement(), "Name");
}

// Runs `script` on the main window's transfer dialog once it is shown; closes it after a while if the
// script did not.
class OnDialog : public WhenShown {
public:
    // Both lambdas capture form by reference and look the dialog up again among its children when
    // they run, so an OnDialog must not outlive its window.
    OnDialog(MainWindow& form, std::function<void(TransferDialog&)> script)
        : WhenShown([&form]() -> QWidget* { return form.findChild<TransferDialog*>(); },
                    [&form, script] { script(*form.findChild<TransferDialog*>()); }) {}
};

// Only the login is filled in; the address must already be in the box, either typed by the script
// or proposed by the window.
void FillLoginAndStart(TransferDialog& d) {
    d.userEdit->setText(kUser);
    d.passwordEdit->setText(kPassword);
    QTest::mouseClick(d.startButton, Qt::LeftButton);
}

} // namespace

class TestRemoteFiles : public QObject {
    Q_OBJECT

private:
    // Both servers are shared by every test, and files put on them stay there, so uploads from one
    // test remain visible to the later ones.
    LoopbackServer m_http;
    LoopbackServer m_ftp;

private slots:
    void initTestCase() {
        StartHttpAndFtp(m_http, m_ftp, kUser, kPassword);
        // The two copies have different root names, so each test can tell which server a load came
        // from; the FTP one lives under dom/, matching the URL path /dom/konta.vlm.
        m_http.PutFile(QStringLiteral("konta.vlm"), PlainNotebook(QStringLiteral("Z HTTP")));
        m_ftp.PutFile(QStringLiteral("dom/konta.vlm"), PlainNotebook(QStringLiteral("Z FTP")));
    }

    // The download commands start from the bare prefix; the address typed in the dialog becomes the
    // notebook's location, goes to the recent lists as the options say, and an FTP one shows the bar.
    void downloadCommands_data() {
        QTest::addColumn<bool>("ftp");
        QTest::addColumn<bool>("remember");
        QTest::newRow("HTTP, remembered") << false << true;
        QTest::newRow("HTTP, option off") << false << false;
        QTest::newRow("FTP, remembered") << true << true;
        QTest::newRow("FTP, option off") << true << false;
    }
    void downloadCommands() {
        QFETCH(bool, ftp);
        QFETCH(bool, remember);
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        // Only the tested protocol's option follows remember, and the other stays on; for example,
        // ftp true and remember false gives rememberHttpFiles true and rememberFtpFiles false.
        form.State().Options.rememberHttpFiles = remember || ftp;
        form.State().Options.rememberFtpFiles = remember || !ftp;
        const QString url =
            ftp ? m_ftp.Url(QStringLiteral("/dom/konta.vlm")) : m_http.Url(QStringLiteral("/konta.vlm"));
        QString proposed;
        OnDialog script(form, [&](TransferDialog& d) {
            proposed = d.addressBox->currentText();
            d.addressBox->setEditText(url);
            if (ftp) {
                // HTTP needs no login, so only the address is replaced before start.
                FillLoginAndStart(d);
            } else {
                QTest::mouseClick(d.startButton, Qt::LeftButton);
            }
        });
        (ftp ? action(form, "downloadFtpAction") : action(form, "downloadHttpAction"))->trigger();
        QCOMPARE(proposed, ftp ? QStringLiteral("ftp://") : QStringLiteral("http://"));
        QCOMPARE(RootName(form), ftp ? QStringLiteral("Z FTP") : QStringLiteral("Z HTTP"));
        QCOMPARE(form.Session().SourceKind(), ftp ? Locations::Kind::Ftp : Locations::Kind::Http);
        QCOMPARE(form.Session().Location(), url);
        QVERIFY(!form.Session().Modified());
        // The general recent list has url at index 0 only when the option is on, yet the
        // per-protocol list checked next holds url either way.
        QCOMPARE(form.Files().RecentFileCaption(0) == url, remember);
        QCOMPARE(ftp ? form.Files().RecentFtpFiles() : form.Files().RecentHttpFiles(), QStringList{url});
        QCOMPARE(form.findChild<FtpBar*>()->Shown(), ftp);
        if (ftp) {
            // The bar shows the server's host and port, and the user from the login.
            QCOMPARE(form.findChild<FtpBar*>()->hostLabel->text(), m_ftp.HostPort());
            QCOMPARE(form.findChild<FtpBar*>()->userLabel->text(), kUser);
        }
        QVERIFY(prompts.notices.isEmpty());
    }

    // Upload after an FTP open: the proposal keeps only the extension, the current address stands right
    // below it in the drop-down, the login comes filled in, and the server gets exactly the saved bytes.
    void uploadAfterFtpOpen() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        const QString opened = m_ftp.Url(QStringLiteral("/dom/konta.vlm"));
        {
            // Opening an FTP address shows the dialog for the login. The braces end this script
            // before the upload gets its own.
            OnDialog script(form, FillLoginAndStart);
            form.Files().OpenLocation(opened, QString());
        }
        QCOMPARE(RootName(form), QStringLiteral("Z FTP"));
        typeNotes(form, QStringLiteral("notatka do wysłania"));
        QVERIFY(form.Session().Modified());

        // The target differs from the opened address, so the test can see that the upload wrote a
        // new file rather than the old one.
        const QString target = m_ftp.Url(QStringLiteral("/dom/kopia.vlm"));
        QString proposal, secondItem, user, password;
        OnDialog script(form, [&](TransferDialog& d) {
            proposal = d.addressBox->currentText();
            // Item 1 is the entry directly below the proposal in the drop-down.
            secondItem = d.addressBox->itemText(1);
            user = d.userEdit->text();
            password = d.passwordEdit->text();
            d.addressBox->setEditText(target);
            QTest::mouseClick(d.startButton, Qt::LeftButton);
        });
        // An empty, non-null string accepts the protection prompt with no password, so the
        // uploaded bytes stay readable without one.
        prompts.passwords << QString(QStringLiteral("")); // protection proposed: OK with nothing typed
        QVERIFY(form.Files().onUploadFtpTriggered());
        QCOMPARE(proposal, QStringLiteral("ftp://*.vlm"));
        QCOMPARE(secondItem, opened);
        QCOMPARE(user, kUser);
        // The login remembered from the FTP open fills both fields.
        QCOMPARE(password, kPassword);
        QCOMPARE(form.Session().Location(), target);
        QCOMPARE(form.Session().SourceKind(), Locations::Kind::Ftp);
        QVERIFY(!form.Session().Modified());
        QCOMPARE(form.Files().RecentFtpFiles().first(), target);

        // What arrived opens again with the notes typed before.
        QByteArray saved;
        QString error;
        // RemoteTransfer fetches the file on its own path, and the result is compared with the
        // bytes the server holds.
        QVERIFY2(RemoteTransfer::Download(target, kUser, kPassword, saved, error), qPrintable(error));
        QCOMPARE(m_ftp.FileBytes(QStringLiteral("dom/kopia.vlm")), saved);
        // The notebook keeps the encoding it was read in (UTF-8 here).
        QVERIFY2(saved.contains(QStringLiteral("notatka do wysłania").toUtf8()), saved.constData());

        // Save goes back to the same address; "Odrzuć" then forgets the login.
        notesEditor(form)->insertPlainText(QStringLiteral(" i jeszcze"));
        QString saveAddress;
        {
            // Start is pressed without typing, so the transfer goes to the proposed address, which
            // is recorded as saveAddress.
            OnDialog again(form, [&](TransferDialog& d) {
                saveAddress = d.addressBox->currentText();
                QTest::mouseClick(d.startButton, Qt::LeftButton);
            });
            prompts.passwords << QString(QStringLiteral(""));
            action(form, "saveAction")->trigger();
        }
        QCOMPARE(saveAddress, target);
        QVERIFY(!form.Session().Modified());
        // The server copy changes because " i jeszcze" was appended before this save.
        QVERIFY(m_ftp.FileBytes(QStringLiteral("dom/kopia.vlm")) != saved);

        QVERIFY(form.findChild<FtpBar*>()->Shown());
        action(form, "ftpDiscardAction")->trigger();
        QVERIFY(!form.findChild<FtpBar*>()->Shown());
        // The "?" start value makes the isEmpty check fail if the script never ran.
        QString emptied = QStringLiteral("?");
        {
            OnDialog after(form, [&](TransferDialog& d) {
                emptied = d.userEdit->text() + d.passwordEdit->text();
                // Closing instead of pressing start cancels the download, which the unchanged
                // location then confirms.
                d.close();
            });
            action(form, "downloadFtpAction")->trigger();
        }
        QVERIFY(emptied.isEmpty());
        QCOMPARE(form.Session().Location(), target); // the closed dialog changed nothing
    }

    void uploadProposalForALocalNotebook() {
        QTemporaryDir dir;
        // LoadedWindow writes the notebook into dir and opens it; it owns the window and its
        // prompts.
        LoadedWindow w(dir.path(), PlainNotebook(QStringLiteral("Lokalny")), QStringLiteral("lokalny.vlm"));
        MainWindow& form = w.form;
        ScriptedPrompts& prompts = w.prompts;
        const QString& local = w.path;
        QCOMPARE(RootName(form), QStringLiteral("Lokalny"));
        QString proposal;
        OnDialog script(form, [&](TransferDialog& d) {
            proposal = d.addressBox->currentText();
            d.close();
        });
        prompts.passwords << QString(QStringLiteral(""));
        // The command returns false because the script closed the dialog without starting.
        QVERIFY(!form.Files().onUploadFtpTriggered());
        QCOMPARE(proposal, QStringLiteral("ftp://*//lokalny.vlm"));
        QCOMPARE(form.Session().Location(), local);
        QCOMPARE(form.Session().SourceKind(), Locations::Kind::Local);
    }

    // A body cut short opens nothing: the notebook and its unsaved edit stay.
    void brokenDownloadLeavesTheNotebook() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        typeNotes(form, QStringLiteral("moja zmiana"));
        OnDialog script(form, [&](TransferDialog& d) {
            // The script waits up to 20 seconds for the error notice while the dialog is still
            // open, and only then closes it.
            QTRY_VERIFY_WITH_TIMEOUT(!prompts.notices.isEmpty(), 20000);
            d.close();
        });
        // This path on the HTTP server answers with a body cut short.
        form.Files().OpenLocation(m_http.Url(QStringLiteral("/special/short.vlm")), QString());
        QCOMPARE(prompts.notices.size(), 1);
        QVERIFY(prompts.notices.first().startsWith(QStringLiteral("Błąd pobierania pliku z HTTP:\n")));
        // The location stays empty, as in the new window, and the typed edit is still unsaved.
        QVERIFY(form.Session().Location().isEmpty());
        QVERIFY(form.Session().Modified());
        QCOMPARE(notesEditor(form)->toPlainText(), QStringLiteral("moja zmiana"));
        // A failed download adds nothing to the HTTP recent list.
        QVERIFY(form.Files().RecentHttpFiles().isEmpty());
    }
};

int main(int argc, char** argv) {
    // The environment is isolated before QApplication is constructed, which is why a hand-written
    // main is used in place of a test macro.
    IsolateTestEnvironment();
    QApplication app(argc, argv);
    TestRemoteFiles test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_remotefiles.moc"
