// The settings as plain values: read from and written to an INI file without any window.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "core/ini/IniFile.h"
#include "core/settings/Settings.h"

using namespace Qt::Literals::StringLiterals;

class TestSettingsValue : public QObject {
    Q_OBJECT

private slots:
    void roundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Vellumar.ini"_s);
        Settings saved;
        saved.Options.minimizeToTray = false;
        saved.Options.strongEncryption = true;
        saved.Left = 12;
        saved.Top = -7;
        saved.Width = 800;
        saved.Height = 600;
        saved.WindowState = 2;
        saved.PanelWidth = 250;
        saved.NameColumnWidth = 140;
        saved.ReadOnly = true;
        saved.RecentFiles = {u"/tmp/a.vlm"_s, QString(), u"/tmp/ż ółw.vlm"_s};
        saved.RecentHttpFiles = {u"http://example.invalid/b.vlm"_s};
        for (int i = 0; i < 12; ++i) {
            saved.RecentFtpFiles << u"ftp://example.invalid/%1.vlm"_s.arg(i);
        }
        {
            IniFile ini(path);
            QString error = u"untouched"_s;
            QVERIFY(saved.Save(ini, &error));
            QVERIFY(error.isEmpty());
        }

        Settings loaded;
        IniFile ini(path);
        loaded.Load(ini, 3);
        QVERIFY(!loaded.Options.minimizeToTray);
        QVERIFY(loaded.Options.strongEncryption);
        QVERIFY(loaded.Options.offerEncryption);
        QCOMPARE(QList<int>({loaded.Left, loaded.Top, loaded.Width, loaded.Height, loaded.WindowState}),
                 QList<int>({12, -7, 800, 600, 2}));
        QCOMPARE(loaded.PanelWidth, 250);
        QCOMPARE(loaded.NameColumnWidth, 140);
        QVERIFY(loaded.ReadOnly);
        QCOMPARE(loaded.RecentFiles, saved.RecentFiles);
        QCOMPARE(loaded.RecentHttpFiles, saved.RecentHttpFiles);
        QCOMPARE(loaded.RecentFtpFiles, saved.RecentFtpFiles.first(10)); // at most ten are written
        QVERIFY(!ini.inBatch());
    }

    // What the file lacks: the options take their defaults, the placement and widths keep what the
    // value held, the lists come out empty.
    void missingFileKeepsTheWindowsValues() {
        QTemporaryDir dir;
        Settings settings;
        settings.Options.loadLastFileOnStart = false;
        settings.Left = 40;
        settings.Width = 1024;
        settings.PanelWidth = 300;
        settings.NameColumnWidth = 90;
        settings.ReadOnly = true;
        settings.WindowState = 1;
        settings.RecentHttpFiles = {u"stale"_s};
        IniFile ini(dir.filePath(u"none.ini"_s));
        settings.Load(ini, 10);
        QVERIFY(settings.Options.loadLastFileOnStart);
        QVERIFY(settings.Options.strongEncryption);
        QCOMPARE(settings.Left, 40);
        QCOMPARE(settings.Width, 1024);
        QCOMPARE(settings.PanelWidth, 300);
        QCOMPARE(settings.NameColumnWidth, 90);
        QCOMPARE(settings.WindowState, 0);
        QVERIFY(!settings.ReadOnly);
        QCOMPARE(settings.RecentFiles, QStringList(10, QString()));
        QVERIFY(settings.RecentHttpFiles.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(u"none.ini"_s))); // reading writes nothing
    }

    // Files written before the strong form became the default hold "SilneSzyfrowanie=0" from every close:
    // without the version mark that is the old default and is turned on, once; with the mark it is the
    // user's choice and stands.
    void strongOptionMigratedOnce_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("strong");
        QTest::newRow("no mark, off") << "[Opcje]\r\nSilneSzyfrowanie=0\r\n"_ba << true;
        QTest::newRow("no mark, on") << "[Opcje]\r\nSilneSzyfrowanie=1\r\n"_ba << true;
        QTest::newRow("marked, off") << "[Opcje]\r\nSilneSzyfrowanie=0\r\nWersjaUstawien=2\r\n"_ba << false;
        QTest::newRow("marked, on") << "[Opcje]\r\nSilneSzyfrowanie=1\r\nWersjaUstawien=2\r\n"_ba << true;
    }
    void strongOptionMigratedOnce() {
        QFETCH(QByteArray, file);
        QFETCH(bool, strong);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Vellumar.ini"_s);
        QVERIFY(writeFile(path, file));
        Settings settings;
        {
            IniFile ini(path);
            settings.Load(ini, 10);
        }
        QCOMPARE(settings.Options.strongEncryption, strong);

        // Written back with the mark: from then on the user's "off" stays off.
        settings.Options.strongEncryption = false;
        {
            IniFile ini(path);
            QVERIFY(settings.Save(ini, nullptr));
        }
        QVERIFY(readFile(path).contains("WersjaUstawien=2"));
        Settings again;
        IniFile ini(path);
        again.Load(ini, 10);
        QVERIFY(!again.Options.strongEncryption);
    }

    // The clipboard's and the lock's times as the file holds them: absent or unreadable take the default,
    // 0 (never) and the largest the options dialog offers stand, anything out of that range is no choice.
    void clipboardAndLockTimes_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("minutes");
        QTest::newRow("absent") << QString() << 30 << 10;
        QTest::newRow("chosen") << u"WyczyscSchowekPo=12\nBlokujPo=3"_s << 12 << 3;
        QTest::newRow("never") << u"WyczyscSchowekPo=0\nBlokujPo=0"_s << 0 << 0;
        QTest::newRow("largest") << u"WyczyscSchowekPo=3600\nBlokujPo=1440"_s << 3600 << 1440;
        QTest::newRow("too large") << u"WyczyscSchowekPo=3601\nBlokujPo=1441"_s << 30 << 10;
        QTest::newRow("negative") << u"WyczyscSchowekPo=-1\nBlokujPo=-5"_s << 30 << 10;
        QTest::newRow("words") << u"WyczyscSchowekPo=zawsze\nBlokujPo=nigdy"_s << 30 << 10;
        QTest::newRow("hexadecimal") << u"WyczyscSchowekPo=0x10\nBlokujPo=0X2"_s << 16 << 2;
    }

    void clipboardAndLockTimes() {
        QFETCH(QString, lines);
        QFETCH(int, seconds);
        QFETCH(int, minutes);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Vellumar.ini"_s);
        QVERIFY(writeFile(path, (u"[Opcje]\n"_s + lines + u"\n"_s).toUtf8()));
        Settings loaded;
        {
            IniFile ini(path);
            loaded.Load(ini, 10);
        }
        QCOMPARE(loaded.Options.clearClipboardSeconds, seconds);
        QCOMPARE(loaded.Options.lockAfterMinutes, minutes);
        // Written back in [Opcje] with the other options, and read again the same.
        {
            IniFile ini(path);
            QVERIFY(loaded.Save(ini, nullptr));
        }
        IniFile ini(path);
        QCOMPARE(ini.ReadInteger(u"Opcje"_s, u"WyczyscSchowekPo"_s, -1), seconds);
        QCOMPARE(ini.ReadInteger(u"Opcje"_s, u"BlokujPo"_s, -1), minutes);
    }

    // A minimised window is written as normal; bounds that are not the normal ones are not written, and
    // the ones already in the file stay.
    void placementWrittenOnlyWhenNormal_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("boundsKnown");
        QTest::addColumn<int>("writtenState");
        QTest::addColumn<int>("writtenLeft");
        QTest::newRow("normal") << 0 << true << 0 << 33;
        QTest::newRow("minimised") << 1 << false << 0 << 5;
        QTest::newRow("maximised") << 2 << false << 2 << 5;
    }
    void placementWrittenOnlyWhenNormal() {
        QFETCH(int, state);
        QFETCH(bool, boundsKnown);
        QFETCH(int, writtenState);
        QFETCH(int, writtenLeft);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Vellumar.ini"_s);
        QVERIFY(writeFile(path, "[Okno]\nOdLewej=5\n"));
        Settings settings;
        settings.Left = 33;
        settings.WindowState = state;
        settings.BoundsKnown = boundsKnown;
        IniFile ini(path);
        QVERIFY(settings.Save(ini, nullptr));
        QCOMPARE(ini.ReadInteger(u"Okno"_s, u"Stan"_s, -1), writtenState);
        QCOMPARE(ini.ReadInteger(u"Okno"_s, u"OdLewej"_s, -1), writtenLeft);
        QCOMPARE(ini.ValueExists(u"Okno"_s, u"Szer"_s), boundsKnown);
    }

    void failedWriteNamesTheFileAndKeepsIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Vellumar.ini"_s);
        QVERIFY(writeFile(path, "[Inne]\nTylkoDoOdczytu=1\n"));
        Settings settings;
        settings.RecentFiles = {u"line\nbreak"_s}; // cannot be read back: refused
        IniFile ini(path);
        QString error;
        QVERIFY(!settings.Save(ini, &error));
        QVERIFY2(error.contains(u"Vellumar.ini"_s), qPrintable(error));
        // The other values were written all the same, in the one write.
        QVERIFY(readFile(path).contains("TylkoDoOdczytu=0"));
        QVERIFY(!readFile(path).contains("break"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsValue)
#include "tst_settingsvalue.moc"
