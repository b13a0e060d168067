#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "FtpBar.h"
#include "LoopbackServers.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "Unit_zdalnyplik.h"
#include "WhenShown.h"

namespace {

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
        m_ftp.PutFile(QStringLiteral("n.vlm"), "notebook");
    }

    // The whole life of the bar: hidden at start, shown with host and user after an FTP transfer, kept by
    // other kinds, and "Odrzuć" hides it and forgets the login the next dialog would offer.
    void showAndDiscard() {
        QMainWindow window;
        TForm_ZdalnyPlik dialog(m_prompts, &window);
        QAction aFtpOdrzuc(QStringLiteral("Odrzuć"));
        aFtpOdrzuc.setObjectName(QStringLiteral("aFtpOdrzuc"));
        auto* bar = new FtpBar(dialog, &aFtpOdrzuc, &window);
        window.addToolBar(Qt::BottomToolBarArea, bar);
        connect(&aFtpOdrzuc, &QAction::triggered, bar, &FtpBar::aFtpOdrzucExecute);
        window.show();

        QCOMPARE(bar->objectName(), QStringLiteral("ToolBar2"));
        QCOMPARE(bar->Label1->text(), QStringLiteral(" FTP: "));
        QCOMPARE(bar->Label2->text(), QStringLiteral(" Host: "));
        QCOMPARE(bar->Label4->text(), QStringLiteral(" User: "));
        QCOMPARE(bar->btnFtpOdrzuc->text(), QStringLiteral("Odrzuć"));
        QVERIFY(bar->Label3->font().bold() && bar->Label5->font().bold());
        QVERIFY(!bar->Label2->font().bold());
        QVERIFY(!bar->isVisible());
        QCOMPARE(window.toolBarArea(bar), Qt::BottomToolBarArea);

        bar->ShowFtpBar(QStringLiteral("HDD"));
        QVERIFY(!bar->isVisible());

        // Hidden bar: the dialog starts with empty login fields.
        QString seenUser = QStringLiteral("?");
        QString location = QStringLiteral("ftp://") + m_ftp.HostPort() + QStringLiteral("/n.vlm");
        QByteArray buffer;
        {
            WhenShown login(dialog, [&] {
                seenUser = dialog.Edit1->text();
                dialog.Edit1->setText(kUser);
                dialog.Edit2->setText(kPassword);
                QTest::mouseClick(dialog.Button1, Qt::LeftButton);
            });
            QVERIFY(bar->Download(location, buffer, {}));
        }
        QCOMPARE(buffer, QByteArray("notebook"));
        QVERIFY(seenUser.isEmpty());
        bar->ShowFtpBar(QStringLiteral("FTP"));
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->Label3->text(), m_ftp.HostPort());
        QCOMPARE(bar->Label5->text(), kUser);

        // Opening a local or HTTP notebook afterwards leaves the bar as it was.
        bar->ShowFtpBar(QStringLiteral("HDD"));
        bar->ShowFtpBar(QStringLiteral("HTTP"));
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->Label5->text(), kUser);

        // Visible bar: the login comes filled in.
        QString user, password;
        const auto readLogin = [&] {
            user = dialog.Edit1->text();
            password = dialog.Edit2->text();
            dialog.close();
        };
        QString again = location;
        {
            WhenShown filledIn(dialog, readLogin);
            QVERIFY(!bar->Upload(again, buffer, {}));
        }
        QCOMPARE(user, kUser);
        QCOMPARE(password, kPassword);

        QTest::mouseClick(bar->btnFtpOdrzuc, Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QVERIFY(dialog.FtpHost().isEmpty() && dialog.FtpUser().isEmpty());
        {
            WhenShown forgotten(dialog, readLogin);
            QVERIFY(!bar->Download(again, buffer, {}));
        }
        QVERIFY(user.isEmpty() && password.isEmpty());
    }
};

QTEST_MAIN(TestFtpBar)
#include "tst_ftpbar.moc"
