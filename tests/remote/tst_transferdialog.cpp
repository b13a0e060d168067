#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "LoopbackServers.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "WhenShown.h"
#include "gui/remote/TransferDialog.h"

namespace {

const QString kUser = QStringLiteral("ola");
const QString kPassword = QStringLiteral("Pa$$w0rd");

QByteArray Notebook(int size) {
    QByteArray body("\xFF\xFE<\0R\0o\0o\0t\0", 12);
    while (body.size() < size) {
        body.append(static_cast<char>(body.size() & 0xFF));
    }
    return body;
}

} // namespace

class TestTransferDialog : public QObject {
    Q_OBJECT

private:
    LoopbackServer m_http;
    LoopbackServer m_ftp;
    ScriptedPrompts m_prompts;
    QStringList m_recentHttp;
    QStringList m_recentFtp;
    std::unique_ptr<TransferDialog> m_dialog;

    TransferDialog& Dialog() { return *m_dialog; }
    void Close() {
        QTimer::singleShot(0, m_dialog.get(), [this] { m_dialog->close(); });
    }

private slots:
    void initTestCase() {
        IsolateTestEnvironment();
        StartHttpAndFtp(m_http, m_ftp, kUser, kPassword);
        m_dialog = std::make_unique<TransferDialog>(m_prompts);
    }
    void init() { m_prompts.notices.clear(); }

    void notARemoteAddressShowsNothing_data() {
        QTest::addColumn<QString>("location");
        QTest::newRow("local path") << "/home/ala/konta.vlm";
        QTest::newRow("capital scheme") << "HTTP://host/konta.vlm";
        QTest::newRow("empty") << "";
    }
    void notARemoteAddressShowsNothing() {
        QFETCH(QString, location);
        QString changed = location;
        QByteArray buffer;
        bool shown = false;
        WhenShown guard(Dialog(), [&] {
            shown = true;
            Dialog().close();
        });
        QVERIFY(!Dialog().DownloadToStream(changed, buffer, false, m_recentHttp));
        QCOMPARE(changed, location);
        QVERIFY(!shown);
    }

    // An address with a file name starts by itself, the dialog closes when the bytes are in, and the
    // caller gets them with the address.
    void httpWithExtensionStartsByItself() {
        const QByteArray body = Notebook(200000);
        m_http.PutFile(QStringLiteral("konta.vlm"), body);
        m_recentHttp =
            QStringList{QStringLiteral("http://inny/a.vlm"), m_http.Url(QStringLiteral("/KONTA.vlm"))};
        const QStringList before = m_recentHttp;
        QString location = m_http.Url(QStringLiteral("/konta.vlm"));
        QByteArray buffer;
        QStringList dropDown;
        QString caption;
        bool groupVisible = true;
        WhenShown script(Dialog(), [&] {
            caption = Dialog().windowTitle();
            groupVisible = Dialog().loginGroup->isVisible();
            for (int i = 0; i < Dialog().addressBox->count(); ++i) {
                dropDown << Dialog().addressBox->itemText(i);
            }
        });
        QVERIFY(Dialog().DownloadToStream(location, buffer, false, m_recentHttp));
        QVERIFY(!script.timedOut);
        QCOMPARE(buffer, body);
        QCOMPARE(location, m_http.Url(QStringLiteral("/konta.vlm")));
        QCOMPARE(caption, QStringLiteral("Pobieranie pliku z HTTP"));
        QVERIFY(!groupVisible);
        // The entry matching without regard to case moved up in the dialog's copy, spelling kept.
        QCOMPARE(dropDown, (QStringList{m_http.Url(QStringLiteral("/KONTA.vlm")),
                                        QStringLiteral("http://inny/a.vlm")}));
        QCOMPARE(m_recentHttp, before);
        QVERIFY(m_prompts.notices.isEmpty());
        m_recentHttp.clear();
    }

    void bareHttpPrefixWaitsForTheUser() {
        m_http.PutFile(QStringLiteral("dir/k.vlm"), "ABC");
        QString location = QStringLiteral("http://");
        QByteArray buffer;
        bool waited = false;
        QString buttonText;
        QString labelText;
        WhenShown script(Dialog(), [&] {
            QTest::qWait(400); // well past the automatic start
            waited = Dialog().isVisible() && Dialog().addressBox->isEnabled() &&
                     Dialog().logView->toPlainText().isEmpty();
            buttonText = Dialog().startButton->text();
            labelText = Dialog().progressCaption->text();
            // Enter in the address box moves on, it does not start anything.
            QTest::keyClick(Dialog().addressBox->lineEdit(), Qt::Key_Return);
            QTest::qWait(200);
            waited = waited && Dialog().isVisible();
            Dialog().addressBox->setEditText(m_http.Url(QStringLiteral("/dir/k.vlm")));
            QTest::mouseClick(Dialog().startButton, Qt::LeftButton);
        });
        QVERIFY(Dialog().DownloadToStream(location, buffer, false, m_recentHttp));
        QVERIFY(waited);
        QCOMPARE(buttonText, QStringLiteral("Pobierz"));
        QCOMPARE(labelText, QStringLiteral("Pobieranie:"));
        QCOMPARE(buffer, QByteArray("ABC"));
        QCOMPARE(location, m_http.Url(QStringLiteral("/dir/k.vlm")));
    }

    void addressBoxEnablesTheButton() {
        QString location = QStringLiteral("ftp://");
        QByteArray buffer;
        bool enabledWithText = false;
        bool disabledWhenEmpty = false;
        WhenShown script(Dialog(), [&] {
            enabledWithText = Dialog().startButton->isEnabled();
            Dialog().addressBox->setEditText(QString());
            disabledWhenEmpty = !Dialog().startButton->isEnabled();
            Dialog().addressBox->setEditText(QStringLiteral("ftp://x/y"));
            Dialog().close();
        });
        QVERIFY(!Dialog().DownloadToStream(location, buffer, false, m_recentHttp));
        QVERIFY(enabledWithText);
        QVERIFY(disabledWhenEmpty);
        QCOMPARE(location, QStringLiteral("ftp://x/y")); // closed by the close box: the edited address
    }

    // Each failure: its box, the dialog still open with its inputs usable, nothing handed out.
    void httpFailures_data() { AddHttpFailureRows(); }
    void httpFailures() {
        QFETCH(QString, url);
        QFETCH(QString, errorPart);
        QString location = HttpFailureUrl(m_http, url);
        QByteArray buffer;
        bool usable = false;
        WhenShown script(Dialog(), [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!m_prompts.notices.isEmpty(), 20000);
            QTest::qWait(100);
            usable =
                Dialog().isVisible() && Dialog().addressBox->isEnabled() && Dialog().startButton->isEnabled();
            Dialog().close();
        });
        QVERIFY(!Dialog().DownloadToStream(location, buffer, false, m_recentHttp));
        QVERIFY(buffer.isEmpty());
        QVERIFY(usable);
        QCOMPARE(m_prompts.notices.size(), 1);
        QVERIFY2(m_prompts.notices.first().startsWith(QStringLiteral("Błąd pobierania pliku z HTTP:\n")),
                 qPrintable(m_prompts.notices.first()));
        QVERIFY2(m_prompts.notices.first().contains(errorPart), qPrintable(m_prompts.notices.first()));
    }

    // Nothing received: the dialog closes as after any finished transfer, but the download failed.
    void httpEmptyBodyGivesFalse() {
        QString location = m_http.Url(QStringLiteral("/special/empty.vlm"));
        QByteArray buffer;
        QVERIFY(!Dialog().DownloadToStream(location, buffer, false, m_recentHttp));
        QVERIFY(buffer.isEmpty());
        QVERIFY(Dialog().Completed);
        QVERIFY(m_prompts.notices.isEmpty());
    }

    void closingDuringATransferAbortsIt() {
        QString location = m_http.Url(QStringLiteral("/special/slow.vlm"));
        QByteArray buffer;
        bool disabledMeanwhile = false;
        WhenShown script(Dialog(), [&] {
            QTRY_VERIFY_WITH_TIMEOUT(Dialog().progressBar->value() > 0, 10000);
            disabledMeanwhile = !Dialog().addressBox->isEnabled() && !Dialog().startButton->isEnabled();
            Dialog().close();
        });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!Dialog().DownloadToStream(location, buffer, false, m_recentHttp));
        QVERIFY(clock.elapsed() < 20000);
        QVERIFY(disabledMeanwhile);
        QVERIFY(buffer.isEmpty());
        QTest::qWait(200);
        QVERIFY(m_prompts.notices.isEmpty());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Esc closes the dialog in each of its three forms while no transfer runs, as the close box does:
    // nothing is received or sent, and no message.
    void escapeClosesWhenNoTransferRuns_data() {
        QTest::addColumn<int>("mode"); // TransferDialog::Mode
        QTest::newRow("HTTP download") << int(TransferDialog::Mode::HttpDownload);
        QTest::newRow("FTP download") << int(TransferDialog::Mode::FtpDownload);
        QTest::newRow("FTP upload") << int(TransferDialog::Mode::FtpUpload);
    }
    void escapeClosesWhenNoTransferRuns() {
        QFETCH(int, mode);
        m_http.PutFile(QStringLiteral("esc/k.vlm"), "ABC");
        m_ftp.PutFile(QStringLiteral("esc.vlm"), "ABC");
        QWidget* focused = nullptr;
        bool closedByEscape = false;
        WhenShown script(Dialog(), [&] {
            QTRY_VERIFY(QApplication::focusWidget());
            focused = QApplication::focusWidget();
            QTest::keyClick(focused, Qt::Key_Escape);
            closedByEscape = !Dialog().isVisible();
        });
        QByteArray buffer;
        bool result = true;
        switch (TransferDialog::Mode(mode)) {
        case TransferDialog::Mode::HttpDownload: {
            // A folder's address: the dialog waits for "Pobierz" (a notebook's would start by itself).
            QString location = m_http.Url(QStringLiteral("/esc/"));
            result = Dialog().DownloadToStream(location, buffer, false, m_recentHttp);
            break;
        }
        case TransferDialog::Mode::FtpDownload: {
            QString location = m_ftp.Url(QStringLiteral("/esc.vlm"));
            result = Dialog().DownloadToStream(location, buffer, false, m_recentFtp);
            break;
        }
        case TransferDialog::Mode::FtpUpload: {
            QString location = m_ftp.Url(QStringLiteral("/esc-wyslany.vlm"));
            result = Dialog().UploadFromStream(location, QByteArray("XYZ"), false, m_recentFtp);
            break;
        }
        }
        QVERIFY(script.ran);
        QVERIFY(!script.timedOut);
        QCOMPARE(focused, static_cast<QWidget*>(Dialog().addressBox));
        QVERIFY(closedByEscape);
        QVERIFY(!result);
        QVERIFY(buffer.isEmpty());
        QTest::qWait(200);
        QVERIFY(!Dialog().isVisible());
        QVERIFY(Dialog().logView->toPlainText().isEmpty());
        QVERIFY(!m_ftp.HasFile(QStringLiteral("esc-wyslany.vlm")));
        QVERIFY(m_prompts.notices.isEmpty());
        QVERIFY(!QApplication::overrideCursor());
    }

    // While a transfer runs Esc does nothing: one key must not throw a long download away.
    void escapeDuringATransferIsIgnored() {
        QString location = m_http.Url(QStringLiteral("/special/slow.vlm"));
        QByteArray buffer;
        bool openAfterEscape = false;
        int progressAtEscape = 0;
        int progressLater = 0;
        WhenShown script(Dialog(), [&] {
            QTRY_VERIFY_WITH_TIMEOUT(Dialog().progressBar->value() > 0, 10000);
            progressAtEscape = Dialog().progressBar->value();
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : &Dialog(), Qt::Key_Escape);
            // The transfer goes on in the dialog still shown.
            QTRY_VERIFY_WITH_TIMEOUT(Dialog().progressBar->value() > progressAtEscape, 10000);
            openAfterEscape = Dialog().isVisible() && !Dialog().startButton->isEnabled();
            progressLater = Dialog().progressBar->value();
            Dialog().close();
        });
        QVERIFY(!Dialog().DownloadToStream(location, buffer, false, m_recentHttp));
        QVERIFY(script.ran);
        QVERIFY(openAfterEscape);
        QVERIFY2(progressLater > progressAtEscape, "the transfer should have gone on");
        QTest::qWait(200);
        QVERIFY(m_prompts.notices.isEmpty());
    }

    // Wrong password: the box and the server's answer in the log, the dialog stays; the right one then
    // gets the file and closes it. Works in both modes.
    void ftpWrongThenRightPassword_data() {
        QTest::addColumn<bool>("passive");
        QTest::newRow("active") << false;
        QTest::newRow("passive") << true;
    }
    void ftpWrongThenRightPassword() {
        QFETCH(bool, passive);
        const QByteArray body = Notebook(100000);
        m_ftp.PutFile(QStringLiteral("dir/sub/konta.vlm"), body);
        Dialog().ForgetFtpLogin();
        QString location = m_ftp.Url(QStringLiteral("/dir/sub/konta.vlm"));
        QByteArray buffer;
        QString log;
        QString caption;
        bool groupVisible = false;
        bool waitedForClick = false;
        WhenShown script(Dialog(), [&] {
            caption = Dialog().windowTitle();
            groupVisible = Dialog().loginGroup->isVisible();
            QTest::qWait(300);
            waitedForClick = Dialog().isVisible() && Dialog().logView->toPlainText().isEmpty();
            Dialog().passiveModeBox->setChecked(passive);
            QTest::keyClicks(Dialog().userEdit, kUser);
            QTest::keyClicks(Dialog().passwordEdit, QStringLiteral("zle"));
            QTest::mouseClick(Dialog().startButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!m_prompts.notices.isEmpty(), 20000);
            log = Dialog().logView->toPlainText();
            Dialog().passwordEdit->setText(kPassword);
            QTest::mouseClick(Dialog().startButton, Qt::LeftButton);
        });
        QVERIFY(Dialog().DownloadToStream(location, buffer, false, m_recentHttp));
        QVERIFY(!script.timedOut);
        QCOMPARE(caption, QStringLiteral("Pobieranie pliku z FTP"));
        QVERIFY(groupVisible);
        QVERIFY(waitedForClick);
        QCOMPARE(buffer, body);
        QCOMPARE(m_prompts.notices.size(), 1);
        QVERIFY2(m_prompts.notices.first().startsWith(QStringLiteral("Błąd pobierania pliku z FTP:\n")),
                 qPrintable(m_prompts.notices.first()));
        QVERIFY2(log.contains(QStringLiteral("530")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("zle")) && !log.contains(kPassword), qPrintable(log));
        QCOMPARE(Dialog().FtpHost(), m_ftp.HostPort());
        QCOMPARE(Dialog().FtpUser(), kUser);
        QCOMPARE(location, m_ftp.Url(QStringLiteral("/dir/sub/konta.vlm")));
    }

    // The login fields come from the last FTP transfer only when asked; "Pokaż" is off at every showing,
    // the passive box keeps its state, and forgetting the login empties what the next showing offers.
    void loginFieldsAndBoxesBetweenShowings() {
        m_ftp.PutFile(QStringLiteral("k.vlm"), "x");
        Dialog().ForgetFtpLogin();
        QString location = m_ftp.Url(QStringLiteral("/k.vlm"));
        QByteArray buffer;
        WhenShown first(Dialog(), [&] {
            Dialog().userEdit->setText(kUser);
            Dialog().passwordEdit->setText(kPassword);
            Dialog().showPasswordBox->setChecked(true);
            Dialog().passiveModeBox->setChecked(true);
            QTest::mouseClick(Dialog().startButton, Qt::LeftButton);
        });
        QVERIFY(Dialog().DownloadToStream(location, buffer, false, m_recentHttp));

        struct Seen {
            QString user, password;
            bool shown = true, passive = false;
            QLineEdit::EchoMode echo = QLineEdit::Normal;
        };
        auto look = [this](Seen& seen) {
            return [this, &seen] {
                seen.user = Dialog().userEdit->text();
                seen.password = Dialog().passwordEdit->text();
                seen.shown = Dialog().showPasswordBox->isChecked();
                seen.passive = Dialog().passiveModeBox->isChecked();
                seen.echo = Dialog().passwordEdit->echoMode();
                Dialog().close();
            };
        };
        Seen withLogin, withoutLogin, afterForget;
        {
            WhenShown s(Dialog(), look(withLogin));
            QString l = m_ftp.Url(QStringLiteral("/k.vlm"));
            QVERIFY(!Dialog().UploadFromStream(l, buffer, true, m_recentFtp));
        }
        {
            WhenShown s(Dialog(), look(withoutLogin));
            QString l = m_ftp.Url(QStringLiteral("/k.vlm"));
            QVERIFY(!Dialog().DownloadToStream(l, buffer, false, m_recentHttp));
        }
        Dialog().ForgetFtpLogin();
        QVERIFY(Dialog().FtpHost().isEmpty() && Dialog().FtpUser().isEmpty());
        {
            WhenShown s(Dialog(), look(afterForget));
            QString l = m_ftp.Url(QStringLiteral("/k.vlm"));
            QVERIFY(!Dialog().DownloadToStream(l, buffer, true, m_recentHttp));
        }
        QCOMPARE(withLogin.user, kUser);
        QCOMPARE(withLogin.password, kPassword);
        QVERIFY(!withLogin.shown);
        QCOMPARE(withLogin.echo, QLineEdit::Password);
        QVERIFY(withLogin.passive);
        QVERIFY(withoutLogin.user.isEmpty() && withoutLogin.password.isEmpty());
        QVERIFY(withoutLogin.passive);
        QVERIFY(afterForget.user.isEmpty() && afterForget.password.isEmpty());
    }

    void ftpUploadIsByteIdentical() {
        const QByteArray body = Notebook(300000);
        QString location = QStringLiteral("ftp://*.vlm");
        QString caption, button, label;
        bool groupVisible = false;
        WhenShown script(Dialog(), [&] {
            caption = Dialog().windowTitle();
            button = Dialog().startButton->text();
            label = Dialog().progressCaption->text();
            groupVisible = Dialog().loginGroup->isVisible();
            Dialog().addressBox->setEditText(m_ftp.Url(QStringLiteral("/wyslane.vlm")));
            Dialog().userEdit->setText(kUser);
            Dialog().passwordEdit->setText(kPassword);
            QTest::mouseClick(Dialog().startButton, Qt::LeftButton);
        });
        QVERIFY(Dialog().UploadFromStream(location, body, false, m_recentFtp));
        QCOMPARE(caption, QStringLiteral("Wysyłanie..."));
        QCOMPARE(button, QStringLiteral("Wyślij"));
        QCOMPARE(label, QStringLiteral("Wysyłanie:"));
        QVERIFY(groupVisible);
        QCOMPARE(location, m_ftp.Url(QStringLiteral("/wyslane.vlm")));
        QCOMPARE(m_ftp.FileBytes(QStringLiteral("wyslane.vlm")), body);
    }

    void ftpUploadFailureHasItsOwnHeading() {
        QString location = m_ftp.Url(QStringLiteral("/brak-folderu/x.vlm"));
        WhenShown script(Dialog(), [&] {
            Dialog().userEdit->setText(kUser);
            Dialog().passwordEdit->setText(kPassword);
            QTest::mouseClick(Dialog().startButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!m_prompts.notices.isEmpty(), 20000);
            Dialog().close();
        });
        QVERIFY(!Dialog().UploadFromStream(location, QByteArray("abc"), false, m_recentFtp));
        QCOMPARE(m_prompts.notices.size(), 1);
        QVERIFY2(m_prompts.notices.first().startsWith(QStringLiteral("Błąd wysyłania pliku na FTP:\n")),
                 qPrintable(m_prompts.notices.first()));
        QVERIFY(!m_ftp.HasFile(QStringLiteral("brak-folderu/x.vlm")));
    }

    // A login written into the address goes to the login fields and out of the address; the port in
    // the address is the port used.
    void loginInTheAddressMovesToTheFields() {
        m_ftp.PutFile(QStringLiteral("z.vlm"), "zzz");
        Dialog().ForgetFtpLogin();
        QString location = QStringLiteral("ftp://%1:%2@%3/z.vlm").arg(kUser, kPassword, m_ftp.HostPort());
        QByteArray buffer;
        WhenShown script(Dialog(), [&] { QTest::mouseClick(Dialog().startButton, Qt::LeftButton); });
        QVERIFY(Dialog().DownloadToStream(location, buffer, false, m_recentHttp));
        QCOMPARE(buffer, QByteArray("zzz"));
        QCOMPARE(location, m_ftp.Url(QStringLiteral("/z.vlm")));
        QCOMPARE(Dialog().FtpUser(), kUser);
        QCOMPARE(Dialog().FtpHost(), m_ftp.HostPort());
        QString next = m_ftp.Url(QStringLiteral("/z.vlm"));
        QString password;
        WhenShown again(Dialog(), [&] {
            password = Dialog().passwordEdit->text();
            Dialog().close();
        });
        Dialog().DownloadToStream(next, buffer, true, m_recentHttp);
        QCOMPARE(password, kPassword);
    }

    // Given with the address (command line, a drop) or typed into the box, a login is in the login
    // fields and nowhere in the box or its list before anything is started.
    void loginNeverShownInTheAddressBox_data() {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("upload");
        QTest::newRow("given, download") << false << false;
        QTest::newRow("given, upload") << false << true;
        QTest::newRow("typed, download") << true << false;
        QTest::newRow("typed, upload") << true << true;
    }
    void loginNeverShownInTheAddressBox() {
        QFETCH(bool, typed);
        QFETCH(bool, upload);
        const QString secret = QStringLiteral("Tajne-1");
        const QString withLogin = QStringLiteral("ftp://anna:%1@host.example/dir/n.vlm").arg(secret);
        const QString bare = QStringLiteral("ftp://host.example/dir/n.vlm");
        QString location = typed ? QStringLiteral("ftp://") : withLogin;
        QStringList shownTexts;
        QString user;
        QString password;
        WhenShown script(Dialog(), [&] {
            if (typed) {
                Dialog().addressBox->lineEdit()->selectAll();
                QTest::keyClicks(Dialog().addressBox->lineEdit(), withLogin);
                QTest::keyClick(Dialog().addressBox->lineEdit(), Qt::Key_Tab);
            }
            shownTexts << Dialog().addressBox->currentText()
                       << Dialog().addressBox->lineEdit()->displayText();
            for (int i = 0; i < Dialog().addressBox->count(); ++i) {
                shownTexts << Dialog().addressBox->itemText(i);
            }
            user = Dialog().userEdit->text();
            password = Dialog().passwordEdit->text();
            Dialog().close();
        });
        QByteArray buffer("notatnik");
        if (upload) {
            Dialog().UploadFromStream(location, buffer, false, m_recentFtp);
        } else {
            Dialog().DownloadToStream(location, buffer, false, m_recentFtp);
        }
        QVERIFY(script.ran);
        QCOMPARE(shownTexts.at(0), bare);
        for (const QString& text : shownTexts) {
            QVERIFY2(!text.contains(secret) && !text.contains(QStringLiteral("anna")), qPrintable(text));
        }
        QCOMPARE(user, QStringLiteral("anna"));
        QCOMPARE(password, secret);
        QCOMPARE(location, bare);
    }

    void ftpAddressWithoutPathFails() {
        QString location = QStringLiteral("ftp://") + m_ftp.HostPort();
        QByteArray buffer;
        WhenShown script(Dialog(), [&] {
            QTest::mouseClick(Dialog().startButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!m_prompts.notices.isEmpty(), 20000);
            Dialog().close();
        });
        QVERIFY(!Dialog().DownloadToStream(location, buffer, false, m_recentHttp));
        QCOMPARE(m_prompts.notices.size(), 1);
        QVERIFY(m_prompts.notices.first().startsWith(QStringLiteral("Błąd pobierania pliku z FTP:\n")));
    }

    void enterMovesToTheNextControl() {
        QString location = QStringLiteral("ftp://host/x.vlm");
        QByteArray buffer;
        QWidget* afterUser = nullptr;
        WhenShown script(Dialog(), [&] {
            Dialog().activateWindow();
            Dialog().userEdit->setFocus();
            QTest::keyClick(Dialog().userEdit, Qt::Key_Return);
            afterUser = QApplication::focusWidget();
            Dialog().close();
        });
        QVERIFY(!Dialog().DownloadToStream(location, buffer, false, m_recentHttp));
        QCOMPARE(afterUser, Dialog().passwordEdit);
    }
};

QTEST_MAIN(TestTransferDialog)
#include "tst_transferdialog.moc"
