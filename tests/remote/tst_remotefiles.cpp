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

#include "FtpBar.h"
#include "LoopbackServers.h"
#include "MainWindowParts.h"
#include "NotebookDocument.h"
#include "NotebookFiles.h"
#include "NotebookSession.h"
#include "NotebookTestSupport.h"
#include "RemoteTransfer.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "Unit1.h"
#include "Unit_zdalnyplik.h"
#include "WhenShown.h"

using NotebookTestSupport::LoadedWindow;
using NotebookTestSupport::typeNotes;

namespace {

const QString kUser = QStringLiteral("zenon");
const QString kPassword = QStringLiteral("h4sło!");

QByteArray PlainNotebook(const QString& rootName) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><Root Name=\"%1\"><Dir Name=\"Banki\"/></Root>")
        .arg(rootName)
        .toUtf8();
}

QString RootName(TForm_1VLM& form) {
    return NotebookDocument::AttributeText(form.XMLDoc1().RootElement(), "Name");
}

// Runs `script` on the main window's transfer dialog once it is shown; closes it after a while if the
// script did not.
class OnDialog : public WhenShown {
public:
    OnDialog(TForm_1VLM& form, std::function<void(TForm_ZdalnyPlik&)> script)
        : WhenShown([&form]() -> QWidget* { return form.findChild<TForm_ZdalnyPlik*>(); },
                    [&form, script] { script(*form.findChild<TForm_ZdalnyPlik*>()); }) {}
};

void FillLoginAndStart(TForm_ZdalnyPlik& d) {
    d.Edit1->setText(kUser);
    d.Edit2->setText(kPassword);
    QTest::mouseClick(d.Button1, Qt::LeftButton);
}

} // namespace

class TestRemoteFiles : public QObject {
    Q_OBJECT

private:
    LoopbackServer m_http;
    LoopbackServer m_ftp;

private slots:
    void initTestCase() {
        StartHttpAndFtp(m_http, m_ftp, kUser, kPassword);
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
        TForm_1VLM form(prompts);
        form.State().Options.ZapamietajPlikiHTTP = remember || ftp;
        form.State().Options.ZapamietajPlikiFTP = remember || !ftp;
        const QString url =
            ftp ? m_ftp.Url(QStringLiteral("/dom/konta.vlm")) : m_http.Url(QStringLiteral("/konta.vlm"));
        QString proposed;
        OnDialog script(form, [&](TForm_ZdalnyPlik& d) {
            proposed = d.ComboBox1->currentText();
            d.ComboBox1->setEditText(url);
            if (ftp) {
                FillLoginAndStart(d);
            } else {
                QTest::mouseClick(d.Button1, Qt::LeftButton);
            }
        });
        (ftp ? action(form, "aPobierzPlikFtp") : action(form, "aPobierzPlikHttp"))->trigger();
        QCOMPARE(proposed, ftp ? QStringLiteral("ftp://") : QStringLiteral("http://"));
        QCOMPARE(RootName(form), ftp ? QStringLiteral("Z FTP") : QStringLiteral("Z HTTP"));
        QCOMPARE(form.Session().SourceKind(), ftp ? QStringLiteral("FTP") : QStringLiteral("HTTP"));
        QCOMPARE(form.Session().Location(), url);
        QVERIFY(!form.Session().Modified());
        QCOMPARE(form.Files().RecentFileCaption(0) == url, remember);
        QCOMPARE(ftp ? form.Files().RecentFtpFiles() : form.Files().RecentHttpFiles(), QStringList{url});
        QCOMPARE(form.findChild<FtpBar*>()->Shown(), ftp);
        if (ftp) {
            QCOMPARE(form.findChild<FtpBar*>()->Label3->text(), m_ftp.HostPort());
            QCOMPARE(form.findChild<FtpBar*>()->Label5->text(), kUser);
        }
        QVERIFY(prompts.notices.isEmpty());
    }

    // Upload after an FTP open: the proposal keeps only the extension, the current address stands right
    // below it in the drop-down, the login comes filled in, and the server gets exactly the saved bytes.
    void uploadAfterFtpOpen() {
        ScriptedPrompts prompts;
        TForm_1VLM form(prompts);
        const QString opened = m_ftp.Url(QStringLiteral("/dom/konta.vlm"));
        {
            OnDialog script(form, FillLoginAndStart);
            form.Files().OpenLocation(opened, QString());
        }
        QCOMPARE(RootName(form), QStringLiteral("Z FTP"));
        typeNotes(form, QStringLiteral("notatka do wysłania"));
        QVERIFY(form.Session().Modified());

        const QString target = m_ftp.Url(QStringLiteral("/dom/kopia.vlm"));
        QString proposal, secondItem, user, password;
        OnDialog script(form, [&](TForm_ZdalnyPlik& d) {
            proposal = d.ComboBox1->currentText();
            secondItem = d.ComboBox1->itemText(1);
            user = d.Edit1->text();
            password = d.Edit2->text();
            d.ComboBox1->setEditText(target);
            QTest::mouseClick(d.Button1, Qt::LeftButton);
        });
        prompts.passwords << QString(QStringLiteral("")); // protection proposed: OK with nothing typed
        QVERIFY(form.Files().aWyslijPlikFtpExecute());
        QCOMPARE(proposal, QStringLiteral("ftp://*.vlm"));
        QCOMPARE(secondItem, opened);
        QCOMPARE(user, kUser);
        QCOMPARE(password, kPassword);
        QCOMPARE(form.Session().Location(), target);
        QCOMPARE(form.Session().SourceKind(), QStringLiteral("FTP"));
        QVERIFY(!form.Session().Modified());
        QCOMPARE(form.Files().RecentFtpFiles().first(), target);

        // What arrived opens again with the notes typed before.
        QByteArray saved;
        QString error;
        QVERIFY2(RemoteTransfer::Download(target, kUser, kPassword, saved, error), qPrintable(error));
        QCOMPARE(m_ftp.FileBytes(QStringLiteral("dom/kopia.vlm")), saved);
        // The notebook keeps the encoding it was read in (UTF-8 here).
        QVERIFY2(saved.contains(QStringLiteral("notatka do wysłania").toUtf8()), saved.constData());

        // Save goes back to the same address; "Odrzuć" then forgets the login.
        AdvMemo1(form)->insertPlainText(QStringLiteral(" i jeszcze"));
        QString saveAddress;
        {
            OnDialog again(form, [&](TForm_ZdalnyPlik& d) {
                saveAddress = d.ComboBox1->currentText();
                QTest::mouseClick(d.Button1, Qt::LeftButton);
            });
            prompts.passwords << QString(QStringLiteral(""));
            action(form, "aZapisz")->trigger();
        }
        QCOMPARE(saveAddress, target);
        QVERIFY(!form.Session().Modified());
        QVERIFY(m_ftp.FileBytes(QStringLiteral("dom/kopia.vlm")) != saved);

        QVERIFY(form.findChild<FtpBar*>()->Shown());
        action(form, "aFtpOdrzuc")->trigger();
        QVERIFY(!form.findChild<FtpBar*>()->Shown());
        QString emptied = QStringLiteral("?");
        {
            OnDialog after(form, [&](TForm_ZdalnyPlik& d) {
                emptied = d.Edit1->text() + d.Edit2->text();
                d.close();
            });
            action(form, "aPobierzPlikFtp")->trigger();
        }
        QVERIFY(emptied.isEmpty());
        QCOMPARE(form.Session().Location(), target); // the closed dialog changed nothing
    }

    void uploadProposalForALocalNotebook() {
        QTemporaryDir dir;
        LoadedWindow w(dir.path(), PlainNotebook(QStringLiteral("Lokalny")), QStringLiteral("lokalny.vlm"));
        TForm_1VLM& form = w.form;
        ScriptedPrompts& prompts = w.prompts;
        const QString& local = w.path;
        QCOMPARE(RootName(form), QStringLiteral("Lokalny"));
        QString proposal;
        OnDialog script(form, [&](TForm_ZdalnyPlik& d) {
            proposal = d.ComboBox1->currentText();
            d.close();
        });
        prompts.passwords << QString(QStringLiteral(""));
        QVERIFY(!form.Files().aWyslijPlikFtpExecute());
        QCOMPARE(proposal, QStringLiteral("ftp://*//lokalny.vlm"));
        QCOMPARE(form.Session().Location(), local);
        QCOMPARE(form.Session().SourceKind(), QStringLiteral("HDD"));
    }

    // A body cut short opens nothing: the notebook and its unsaved edit stay.
    void brokenDownloadLeavesTheNotebook() {
        ScriptedPrompts prompts;
        TForm_1VLM form(prompts);
        typeNotes(form, QStringLiteral("moja zmiana"));
        OnDialog script(form, [&](TForm_ZdalnyPlik& d) {
            QTRY_VERIFY_WITH_TIMEOUT(!prompts.notices.isEmpty(), 20000);
            d.close();
        });
        form.Files().OpenLocation(m_http.Url(QStringLiteral("/special/short.vlm")), QString());
        QCOMPARE(prompts.notices.size(), 1);
        QVERIFY(prompts.notices.first().startsWith(QStringLiteral("Błąd pobierania pliku z HTTP:\n")));
        QVERIFY(form.Session().Location().isEmpty());
        QVERIFY(form.Session().Modified());
        QCOMPARE(AdvMemo1(form)->toPlainText(), QStringLiteral("moja zmiana"));
        QVERIFY(form.Files().RecentHttpFiles().isEmpty());
    }
};

int main(int argc, char** argv) {
    IsolateTestEnvironment();
    QApplication app(argc, argv);
    TestRemoteFiles test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_remotefiles.moc"
