/*
 * Checks the FTP login bar against a real FTP server on loopback. A RemoteTransport opens its
 * TransferDialog as a modal loop, and WhenShown scripts fill in or read the dialog while it is
 * open. The transport's loginInUse and loginDiscarded signals drive the bar's ShowLogin and
 * HideLogin, and the discard action is wired back to DiscardLogin. The single test runs in a fixed
 * order because each step relies on the login state the previous one left.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "LoopbackServers.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "WhenShown.h"
#include "gui/remote/FtpBar.h"
#include "gui/remote/RemoteTransport.h"
#include "gui/remote/TransferDialog.h"

namespace {

// This is the one login the server started in initTestCase accepts. The first dialog script types
// it in, and later steps expect it back in the fields.
const QString kUser = QStringLiteral("basia");
const QString kPassword = QStringLiteral("kot#1");

} // namespace

class TestFtpBar : public QObject {
    Q_OBJECT

private:
    LoopbackServer m_ftp;
    ScriptedPrompts m_prompts;

private slots:
    void initTestCase() {
        IsolateTestEnvironment();
        QVERIFY2(m_ftp.Start(QStringLiteral("ftp"), kUser, kPassword), "the FTP test server did not start");
        // showAndDiscard downloads this file over FTP and compares the bytes it gets with this
        // content.
        m_ftp.PutFile(QStringLiteral("n.vlm"), "notebook");
    }

    // The whole life of the login in use and the bar that shows it: hidden at start, shown with host and
    // user after an FTP transfer, kept by other kinds, and "Odrzuć" hides it and forgets the login the
    // next dialog would offer.
    void showAndDiscard() {
        QMainWindow window;
        RemoteTransport transport(m_prompts, &window);
        QAction ftpDiscardAction(QStringLiteral("Odrzuć"));
        ftpDiscardAction.setObjectName(QStringLiteral("ftpDiscardAction"));
        auto* bar = new FtpBar(&ftpDiscardAction, &window);
        window.addToolBar(Qt::BottomToolBarArea, bar);
        connect(&ftpDiscardAction, &QAction::triggered, &transport, &RemoteTransport::DiscardLogin);
        connect(&transport, &RemoteTransport::loginInUse, bar, &FtpBar::ShowLogin);
        connect(&transport, &RemoteTransport::loginDiscarded, bar, &FtpBar::HideLogin);
        window.show();
        TransferDialog& dialog = transport.Dialog();
        // The dialog comes from the transport and has the window as its parent.
        QCOMPARE(dialog.parentWidget(), &window);

        QCOMPARE(bar->objectName(), QStringLiteral("ftpBar"));
        QCOMPARE(bar->ftpCaption->text(), QStringLiteral(" FTP: "));
        QCOMPARE(bar->hostCaption->text(), QStringLiteral(" Host: "));
        QCOMPARE(bar->userCaption->text(), QStringLiteral(" User: "));
        QCOMPARE(bar->discardButton->text(), QStringLiteral("Odrzuć"));
        QVERIFY(bar->hostLabel->font().bold() && bar->userLabel->font().bold());
        QVERIFY(!bar->hostCaption->font().bold());
        QVERIFY(!bar->isVisible());
        QCOMPARE(window.toolBarArea(bar), Qt::BottomToolBarArea);

        // A local location, used while no login exists yet, leaves the bar hidden.
        transport.LocationUsed(Locations::Kind::Local);
        QVERIFY(!bar->isVisible());
        QVERIFY(!transport.LoginInUse());

        // Hidden bar: the dialog starts with empty login fields.
        QString seenUser = QStringLiteral("?");
        QString location = QStringLiteral("ftp://") + m_ftp.HostPort() + QStringLiteral("/n.vlm");
        QByteArray buffer;
        {
            // The script records the user field before typing into it, so the check after the
            // download proves the field started empty.
            WhenShown login(dialog, [&] {
                seenUser = dialog.userEdit->text();
                dialog.userEdit->setText(kUser);
                dialog.passwordEdit->setText(kPassword);
                QTest::mouseClick(dialog.startButton, Qt::LeftButton);
            });
            // The scope ends the WhenShown here, so its poll and watchdog timers cannot act on the
            // later showings of the same dialog.
            QVERIFY(transport.Download(location, buffer, {}));
        }
        QCOMPARE(buffer, QByteArray("notebook"));
        QVERIFY(seenUser.isEmpty());
        transport.LocationUsed(Locations::Kind::Ftp);
        QVERIFY(bar->isVisible());
        QVERIFY(transport.LoginInUse());
        QCOMPARE(bar->hostLabel->text(), m_ftp.HostPort());
        QCOMPARE(bar->userLabel->text(), kUser);

        // Opening a local or HTTP notebook afterwards leaves the bar as it was.
        transport.LocationUsed(Locations::Kind::Local);
        transport.LocationUsed(Locations::Kind::Http);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->userLabel->text(), kUser);

        // Visible bar: the login comes filled in.
        QString user, password;
        const auto readLogin = [&] {
            user = dialog.userEdit->text();
            password = dialog.passwordEdit->text();
            dialog.close();
        };
        // Upload is handed this copy, so location itself never goes to it.
        QString again = location;
        {
            WhenShown filledIn(dialog, readLogin);
            // readLogin closes the dialog without starting, so the upload is expected to fail;
            // only the prefilled fields matter.
            QVERIFY(!transport.Upload(again, buffer, {}));
        }
        QCOMPARE(user, kUser);
        QCOMPARE(password, kPassword);

        // The click reaches DiscardLogin through the discard action, and the transport's
        // loginDiscarded then hides the bar.
        QTest::mouseClick(bar->discardButton, Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QVERIFY(!transport.LoginInUse());
        QVERIFY(dialog.FtpHost().isEmpty() && dialog.FtpUser().isEmpty());
        {
            WhenShown forgotten(dialog, readLogin);
            // The dialog is closed unstarted again, and empty fields show that the login was
            // forgotten rather than offered.
            QVERIFY(!transport.Download(again, buffer, {}));
        }
        QVERIFY(user.isEmpty() && password.isEmpty());
    }
};

QTEST_MAIN(TestFtpBar)
#include "tst_ftpbar.moc"
