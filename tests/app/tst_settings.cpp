/*
 * Checks how the main window reads, applies and writes its INI settings file, and how the options
 * dialog shows and saves the option flags. Before each case, init deletes the folder above the
 * settings folder and turns tray detection off, so constructing a MainWindow reads either no file
 * or one that writeSettings has just written. Each case builds a MainWindow with ScriptedPrompts
 * and acts on it. For the options dialog, a handler is registered through onOptionsDialog before
 * optionsAction is triggered. Results are then checked through the window's state, the file's
 * bytes (readFile or IniFile) and the notices the prompts collected.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include "MainWindowParts.h"
#include "ModalDialogs.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "app/MainWindow.h"
#include "app/SettingsStore.h"
#include "core/ini/IniFile.h"
#include "core/notebook/NotebookSession.h"
#include "gui/dialogs/OptionsDialog.h"
#include "gui/files/NotebookFiles.h"

using namespace Qt::StringLiterals;

namespace {

QString settingsFolder() {
    return SettingsStore::DefaultSettingsFolder();
}

QString settingsFile() {
    // The file name is appended directly, so the folder string from SettingsStore has to end in a
    // separator; init's removal of folder + ".." relies on the same form.
    return settingsFolder() + QStringLiteral("Vellumar.ini");
}

bool writeSettings(const QByteArray& text) {
    // mkpath also creates any missing parents. A false result from either step lets the caller's
    // QVERIFY stop the case before a window reads a half-made setup.
    return QDir().mkpath(settingsFolder()) && writeFile(settingsFile(), text);
}

// Always emits File1 to File10. captions.value(i) gives an empty string past the list's end, so
// lastFilesSection({}) produces ten "FileN=" lines with nothing after the "=".
QByteArray lastFilesSection(const QStringList& captions) {
    QByteArray text = "[LastFiles]\n";
    for (int i = 0; i < 10; ++i) {
        text += "File" + QByteArray::number(i + 1) + "=" + captions.value(i).toUtf8() + "\n";
    }
    return text;
}

// The owner's, group's and others' permissions (what `ls -l` shows), without Qt's "user" copy of them.
QFileDevice::Permissions modeOf(const QString& path) {
    // In QFileDevice's bits, owner is 0x7000, Qt's user copy 0x0700, group 0x0070 and others
    // 0x0007. The mask 0x7077 keeps all but the user copy, so 0700 compares equal to
    // ReadOwner|WriteOwner|ExeOwner alone.
    constexpr int kOwnerGroupOther = 0x7077;
    return QFile::permissions(path) & QFileDevice::Permissions(kOwnerGroupOther);
}

bool showAndWait(QWidget& window) {
    window.show();
    // qWaitForWindowExposed returns false if the window is not exposed within its default timeout.
    // Callers wrap this in QVERIFY, so a window that never appears fails the case.
    return QTest::qWaitForWindowExposed(&window);
}

// Runs `act` on the options dialog once it is up and active; whatever `act` does, the dialog ends
// afterwards.
void onOptionsDialog(std::function<void(OptionsDialog*)> act) {
    onNextActiveDialog<OptionsDialog>(act);
}

// A click on the box itself, as the user makes it.
void clickBox(QCheckBox* box) {
    // A real press and release at x=6, at half the height, so the box toggles through the same
    // path as a user's click rather than through setChecked.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

QList<bool> flagsOf(const OptionFlags& o) {
    // The nine flags in a fixed order. Here strongEncryption comes last, although the file writes
    // SilneSzyfrowanie before the HTTP and FTP keys. boxesOf must keep this same order, because
    // cases compare the two lists index by index.
    return {o.loadLastFileOnStart, o.openAfterExport,  o.minimizeToTray,
            o.restoreAfterMinibox, o.blockSecondCopy,  o.offerEncryption,
            o.rememberHttpFiles,   o.rememberFtpFiles, o.strongEncryption};
}

QList<bool> boxesOf(const OptionsDialog* d) {
    // Same order as flagsOf. Swapping one entry here without the other would make comparisons such
    // as the one after the second dialog showing fail for the wrong box.
    return {d->loadLastFileBox->isChecked(),      d->openAfterExportBox->isChecked(),
            d->minimizeToTrayBox->isChecked(),    d->restoreAfterMiniboxBox->isChecked(),
            d->blockSecondCopyBox->isChecked(),   d->offerEncryptionBox->isChecked(),
            d->rememberHttpFilesBox->isChecked(), d->rememberFtpFilesBox->isChecked(),
            d->strongEncryptionBox->isChecked()};
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Every case starts on a machine that has never run the program.
        QDir(settingsFolder() + QStringLiteral("..")).removeRecursively();
        // No tray by default, so minimising keeps the window on the task bar. The minimise case
        // overrides this per data row.
        MainWindow::TrayAvailableCheck() = [] { return false; };
    }

    void firstStartCreatesTheFolderAndWritesEveryKeyOnClose() {
        QVERIFY(!QFileInfo::exists(settingsFolder()));
        ScriptedPrompts prompts;
        {
            MainWindow form(prompts);
            // Constructing the window already creates the settings folder, but the file itself is
            // written only on close.
            QVERIFY(QFileInfo(settingsFolder()).isDir());
            QVERIFY(!QFileInfo::exists(settingsFile())); // reading writes nothing
            // With no file, every one of the nine flags defaults to on.
            QCOMPARE(flagsOf(form.State().Options), QList<bool>(9, true));
            // Made for its owner only, the folders above it that did not exist either.
            const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
            QCOMPARE(modeOf(settingsFolder()), ownerOnly);
            QCOMPARE(modeOf(settingsFolder() + QStringLiteral("..")), ownerOnly);
            QVERIFY(!action(form, "readOnlyAction")->isChecked());
            // The recent-file menu always holds ten captions, empty here.
            QCOMPARE(form.Files().RecentFileCaptions(), QStringList(10, QString()));
            QVERIFY(form.Files().RecentHttpFiles().isEmpty());
            QVERIFY(form.Files().RecentFtpFiles().isEmpty());
            QCOMPARE(form.windowState(), Qt::WindowNoState);
            // Shown first, so the close below is that of a visible window, as a user would close
            // it.
            QVERIFY(showAndWait(form));
            QVERIFY(form.close());
        }
        // An empty notices list means no write error was reported when the file was saved.
        QVERIFY(prompts.notices.isEmpty());
        // The file is made readable and writable by its owner only, 0600 in `ls -l` terms.
        QCOMPARE(modeOf(settingsFile()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Exact bytes: section order Opcje, Okno, Inne, LastFiles, with the default size 898x622,
        // panel 224 and name column 100, and ten empty LastFiles keys.
        QCOMPARE(readFile(settingsFile()), QByteArray("[Opcje]\n"
                                                      "WczytajOstatniPlik=1\n"
                                                      "OtworzPoEksporcie=1\n"
                                                      "MinimalizujDoTraya=1\n"
                                                      "PrzywrocPoMiniboxie=1\n"
                                                      "BlokujKopieProgramu=1\n"
                                                      "SzyfrowaniePlikow=1\n"
                                                      "SilneSzyfrowanie=1\n"
                                                      "ZapamietajPlikiHTTP=1\n"
                                                      "ZapamietajPlikiFTP=1\n"
                                                      "WersjaUstawien=2\n"
                                                      "WyczyscSchowekPo=30\n"
                                                      "BlokujPo=10\n"
                                                      "[Okno]\n"
                                                      "Stan=0\n"
                                                      "OdLewej=0\n"
                                                      "OdGory=0\n"
                                                      "Szer=898\n"
                                                      "Wys=622\n"
                                                      "PanelLewySzer=224\n"
                                                      "SzerKolNazwa=100\n"
                                                      "[Inne]\n"
                                                      "TylkoDoOdczytu=0\n") +
                                               lastFilesSection({}));
    }

    void valuesAreAppliedAsRead() {
        // Section and key names match regardless of case ("[opcje]", "MINIMALIZUJDOTRAYA").
        // Missing keys (SilneSzyfrowanie, ZapamietajPlikiFTP, Stan) take their defaults.
        QVERIFY(writeSettings("[opcje]\n"
                              "WczytajOstatniPlik=true\n" // a word: the default applies
                              "OtworzPoEksporcie=0\n"
                              "MINIMALIZUJDOTRAYA=0x0\n"
                              "PrzywrocPoMiniboxie=7\n"
                              "BlokujKopieProgramu=0\n"
                              "SzyfrowaniePlikow=\n"
                              "ZapamietajPlikiHTTP=0\n"
                              "[Okno]\n"
                              "OdLewej=-40\n"
                              "OdGory=25\n"
                              "Szer=700\n"
                              "Wys=0x1F4\n"
                              "PanelLewySzer=150\n"
                              "SzerKolNazwa=140\n"
                              "[Inne]\n"
                              "TylkoDoOdczytu=1\n"
                              "[LastFiles]\n"
                              "File2=/tmp/b.vlm\n"
                              "File1=/tmp/a & b.vlm\n"
                              "File10=http://x/z.vlm\n"
                              "File11=/tmp/nie.vlm\n"));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        // Traced from the file: a word gives the default true, 0 gives false, "0x0" is read as hex
        // 0 so false, 7 gives true, 0 gives false, an empty value gives the default true, HTTP 0
        // gives false, and the missing FTP and strong keys give true.
        QCOMPARE(flagsOf(form.State().Options),
                 QList<bool>({true, false, false, true, false, true, false, true, true}));
        QCOMPARE(form.pos(), QPoint(-40, 25));
        // Wys=0x1F4 is read as hex, 1*256 + 15*16 + 4 = 500.
        QCOMPARE(form.size(), QSize(700, 500));
        QCOMPARE(form.windowState(), Qt::WindowNoState);
        QCOMPARE(recordGrid(form)->columnWidth(0), 140);
        QVERIFY(action(form, "readOnlyAction")->isChecked());
        // Slots follow the key's number, not the line order: File1 fills slot 0 although written
        // after File2, File10 fills slot 9, and File11 has no slot and is dropped.
        QStringList expected(10, QString());
        expected[0] = QStringLiteral("/tmp/a & b.vlm");
        expected[1] = QStringLiteral("/tmp/b.vlm");
        expected[9] = QStringLiteral("http://x/z.vlm");
        QCOMPARE(form.Files().RecentFileCaptions(), expected);
        QCOMPARE(form.findChild<QAction*>(QStringLiteral("recentFileAction1"))->data().toString(),
                 expected[0]);
        QVERIFY(showAndWait(form));
        // The tree panel width from PanelLewySzer is only checked after showing, when the splitter
        // has laid out its sizes.
        QCOMPARE(treePanel(form)->width(), 150);
        QCOMPARE(treeSplitter(form)->sizes().value(0), 150);
    }

    void windowStateAtStart_data() {
        QTest::addColumn<QByteArray>("stan");
        QTest::addColumn<int>("state");
        QTest::newRow("0 normal") << QByteArray("0") << int(Qt::WindowNoState);
        QTest::newRow("1 minimised") << QByteArray("1") << int(Qt::WindowMinimized);
        QTest::newRow("2 maximised") << QByteArray("2") << int(Qt::WindowMaximized);
        // Any Stan other than 0, 1 or 2, or a value that is not a number, starts the window in the
        // normal state.
        QTest::newRow("unknown value") << QByteArray("5") << int(Qt::WindowNoState);
        QTest::newRow("a word") << QByteArray("max") << int(Qt::WindowNoState);
    }
    void windowStateAtStart() {
        QFETCH(QByteArray, stan);
        QFETCH(int, state);
        QVERIFY(writeSettings("[Okno]\nOdLewej=30\nOdGory=40\nSzer=640\nWys=480\nStan=" + stan + "\n"));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QCOMPARE(int(form.windowState()), state);
        // The geometry is the normal one behind whatever state the window starts in.
        QCOMPARE(form.pos(), QPoint(30, 40));
        QCOMPARE(form.size(), QSize(640, 480));
    }

    void closingMaximisedKeepsTheLastNormalBounds() {
        QVERIFY(writeSettings("[Okno]\nStan=0\nOdLewej=10\nOdGory=20\nSzer=700\nWys=500\n"));
        ScriptedPrompts prompts;
        {
            MainWindow form(prompts);
            QVERIFY(showAndWait(form));
            form.setWindowState(Qt::WindowMaximized);
            // Maximising is handled asynchronously by the window system, so QTRY_ polls until both
            // the state and the size have changed.
            QTRY_VERIFY(form.isMaximized());
            QTRY_VERIFY(form.size() != QSize(700, 500));
            QVERIFY(form.close());
        }
        IniFile ini(settingsFile());
        // Stan=2 records the maximised state, while the bounds written stay the normal ones read
        // at start, not the maximised size.
        QCOMPARE(ini.ReadInteger(u"Okno"_s, u"Stan"_s, -1), 2);
        QCOMPARE(ini.ReadInteger(u"Okno"_s, u"OdLewej"_s, -1), 10);
        QCOMPARE(ini.ReadInteger(u"Okno"_s, u"OdGory"_s, -1), 20);
        QCOMPARE(ini.ReadInteger(u"Okno"_s, u"Szer"_s, -1), 700);
        QCOMPARE(ini.ReadInteger(u"Okno"_s, u"Wys"_s, -1), 500);

        // The next start is maximised, and leaving the maximised state gives those bounds back.
        MainWindow again(prompts);
        QVERIFY(again.windowState() & Qt::WindowMaximized);
        QVERIFY(showAndWait(again));
        // Leaving the maximised state must give back the size and position read from the file.
        again.setWindowState(Qt::WindowNoState);
        QTRY_COMPARE(again.size(), QSize(700, 500));
        QCOMPARE(again.pos(), QPoint(10, 20));
        QVERIFY(prompts.notices.isEmpty());
    }

    void closingMinimisedWritesNormalAndLeavesTheGeometry_data() {
        QTest::addColumn<bool>("toTray");
        QTest::newRow("on the task bar") << false;
        QTest::newRow("in the notification area") << true;
    }
    void closingMinimisedWritesNormalAndLeavesTheGeometry() {
        QFETCH(bool, toTray);
        // With the tray available and minimizeToTray on by default, minimising hides the window;
        // otherwise it stays on the task bar.
        MainWindow::TrayAvailableCheck() = [toTray] { return toTray; };
        QVERIFY(writeSettings("[Okno]\nStan=2\nOdLewej=10\nOdGory=20\nSzer=700\nWys=500\n"));
        ScriptedPrompts prompts;
        {
            MainWindow form(prompts);
            QVERIFY(showAndWait(form));
            form.setWindowState(Qt::WindowNoState);
            // Moves and resizes while in the normal state. The check below shows these bounds are
            // not what gets written.
            form.move(50, 60);
            form.resize(600, 400);
            form.setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(form.isMinimized());
            if (toTray) {
                QTRY_VERIFY(!form.isVisible());
            }
            QVERIFY(form.close());
        }
        // The file began with [Okno], and saving keeps that section first, so only its leading
        // lines are compared. Stan is written as 0 instead of 1 for minimised, and the bounds stay
        // 10,20,700,500 from the file rather than 50,60,600,400.
        QCOMPARE(readFile(settingsFile())
                     .left(QByteArray("[Okno]\nStan=0\nOdLewej=10\nOdGory=20\nSzer=700\nWys=500\n").size()),
                 QByteArray("[Okno]\nStan=0\nOdLewej=10\nOdGory=20\nSzer=700\nWys=500\n"));
        QVERIFY(prompts.notices.isEmpty());
    }

    void onlyTheNewestTenHttpLocationsAreWritten() {
        QVERIFY(writeSettings("[LastHttpFiles]\nFile11=http://stary/11.vlm\n"));
        ScriptedPrompts prompts;
        {
            MainWindow form(prompts);
            QCOMPARE(form.Files().RecentHttpFiles(), QStringList({"http://stary/11.vlm"}));
            // The list is cleared and the main list's option turned off, so only the HTTP list
            // receives the twelve locations below.
            form.Files().RecentHttpFiles().clear();
            form.State().Options.rememberHttpFiles = false;
            form.Session().SetSourceKind(Locations::Kind::Http); // as after a download
            for (int i = 1; i <= 12; ++i) {
                form.Files().RememberRecentFile(QStringLiteral("http://serwer/plik%1.vlm").arg(i));
            }
            // Remembering a thirteenth-oldest entry does not trim the in-memory list; the cap of
            // ten applies only when writing.
            QCOMPARE(form.Files().RecentHttpFiles().size(), 12); // the list itself is not shortened
            QVERIFY(form.close());
        }
        IniFile ini(settingsFile());
        QStringList keys;
        for (int n = 1; n <= 10; ++n) {
            keys << QStringLiteral("File%1").arg(n);
        }
        // The existing File11 stays where it was, first in the section, and the written keys
        // follow it.
        keys.prepend(QStringLiteral("File11")); // a key the program did not write stays, untouched
        QCOMPARE(ini.ReadSection(u"LastHttpFiles"_s), keys);
        for (int n = 1; n <= 10; ++n) {
            // Newest first: for n=1 the value is plik12 (13-1), and for n=10 it is plik3. plik1
            // and plik2 are not written.
            QCOMPARE(ini.ReadString(u"LastHttpFiles"_s, QStringLiteral("File%1").arg(n), QString()),
                     QStringLiteral("http://serwer/plik%1.vlm").arg(13 - n));
        }
        QCOMPARE(ini.ReadString(u"LastHttpFiles"_s, u"File11"_s, QString()), u"http://stary/11.vlm"_s);
        // An empty FTP list writes no section at all.
        QVERIFY(!ini.SectionExists(u"LastFtpFiles"_s));
        // Not remembered in the main list: the option was off.
        QCOMPARE(ini.ReadString(u"LastFiles"_s, u"File1"_s, u"?"_s), QString());
    }

    void handWrittenFtpListIsReadInFileOrder() {
        // Keys are ignored and values are taken in file order. Comment and blank lines are
        // skipped, spaces around keys and values are trimmed, duplicate values are kept, other
        // sections are ignored, and a later section whose name differs only in case also adds to
        // the list.
        QVERIFY(writeSettings("[LastFtpFiles]\n"
                              "zzz=ftp://a/1.vlm\n"
                              "File7=ftp://b/2.vlm\n"
                              "; uwaga\n"
                              "  pierwszy klucz  =  ftp://c/3.vlm  \n"
                              "\n"
                              "ŻÓŁW=ftp://a/1.vlm\n"
                              "[Inne]\n"
                              "x=ftp://nie/stad.vlm\n"
                              "[lastftpfiles]\n"
                              "ostatni=ftp://d/4.vlm\n"));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QCOMPARE(form.Files().RecentFtpFiles(),
                 QStringList(
                     {"ftp://a/1.vlm", "ftp://b/2.vlm", "ftp://c/3.vlm", "ftp://a/1.vlm", "ftp://d/4.vlm"}));
        QVERIFY(form.Files().RecentHttpFiles().isEmpty());
    }

    void settingsFileThatCannotBeWrittenIsReportedAndTheWindowStillCloses() {
        // A folder where the file should be: no write can replace it, whoever runs the test.
        QVERIFY(QDir().mkpath(settingsFile()));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QVERIFY(showAndWait(form));
        QVERIFY(form.close());
        // The failed write does not stop the close: the window is hidden all the same.
        QVERIFY(!form.isVisible());
        QCOMPARE(prompts.notices.size(), 1);
        const QString notice = prompts.notices.constFirst();
        QVERIFY2(notice.startsWith(QStringLiteral("Błąd zapisu pliku ustawień:\n") + settingsFile() +
                                   QStringLiteral(": ")),
                 qPrintable(notice));
        // The system's reason follows the file name.
        QVERIFY(notice.size() >
                (QStringLiteral("Błąd zapisu pliku ustawień:\n") + settingsFile() + u": "_s).size());
        // The failed save leaves the directory in place rather than removing it.
        QVERIFY(QFileInfo(settingsFile()).isDir());
    }

    // ---- options dialog ---------------------------------------------------------------------------

    void optionsDialogLayout() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        // Two flags are turned off before opening, so the boxes can be seen to mirror the current
        // options rather than the defaults.
        form.State().Options.openAfterExport = false;
        form.State().Options.rememberFtpFiles = false;
        QVERIFY(showAndWait(form));
        bool ran = false;
        QStringList tabOrder;
        onOptionsDialog([&](OptionsDialog* d) {
            ran = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("Opcje"));
            QCOMPARE(d->loadLastFileBox->text(),
                     QStringLiteral("Przy starcie wczytaj ostatnio otwarty plik"));
            QCOMPARE(d->openAfterExportBox->text(),
                     QStringLiteral("Po eksporcie do TXT otwórz w domyślnej aplikacji"));
            QCOMPARE(d->minimizeToTrayBox->text(), QStringLiteral("Minimalizuj do tray'a"));
            QCOMPARE(d->restoreAfterMiniboxBox->text(), QStringLiteral("Przywróć po zamknięciu miniboxa"));
            QCOMPARE(d->blockSecondCopyBox->text(), QStringLiteral("Blokuj uruchomienie kopii programu"));
            QCOMPARE(d->offerEncryptionBox->text(), QStringLiteral("Proponuj szyfrowanie plików"));
            QCOMPARE(d->strongEncryptionBox->text(),
                     QStringLiteral("Silne szyfrowanie (pliki nieczytelne dla starszych wersji)"));
            QCOMPARE(d->strongEncryptionBox->parentWidget(), d);
            QCOMPARE(d->strongEncryptionBox->x(), d->offerEncryptionBox->x());
            QVERIFY(d->strongEncryptionBox->y() > d->offerEncryptionBox->y());
            QVERIFY(d->strongEncryptionBox->y() < d->recentFilesGroup->y());
            QCOMPARE(d->recentFilesGroup->title(),
                     QStringLiteral("Zapamiętaj na liście ostatnio otwartych plików"));
            QCOMPARE(d->rememberHttpFilesBox->text(), QStringLiteral("Pliki pobrane z HTTP"));
            QCOMPARE(d->rememberFtpFilesBox->text(), QStringLiteral("Pliki pobrane i zapisane z/na FTP"));
            QCOMPARE(d->rememberHttpFilesBox->parentWidget(), d->recentFilesGroup);
            QCOMPARE(d->rememberFtpFilesBox->parentWidget(), d->recentFilesGroup);
            QCOMPARE(d->okButton->text(), QStringLiteral("OK"));
            QVERIFY(d->okButton->isDefault());
            QCOMPARE(d->cancelButton->text(), QStringLiteral("Anuluj"));
            // Index 1 (openAfterExport) and index 7 (rememberFtpFiles) are unticked, matching the
            // two flags turned off above.
            QCOMPARE(boxesOf(d), QList<bool>({true, false, true, true, true, true, true, false, true}));
            // The two times, in seconds and in minutes, under the protection boxes; 0 reads "nigdy".
            QCOMPARE(d->clearClipboardBox->value(), 30);
            QCOMPARE(d->lockAfterBox->value(), 10);
            QVERIFY(d->clearClipboardBox->y() > d->strongEncryptionBox->y());
            QVERIFY(d->lockAfterBox->y() > d->clearClipboardBox->y());
            QVERIFY(d->lockAfterBox->y() < d->recentFilesGroup->y());
            QCOMPARE(d->clearClipboardBox->minimum(), 0);
            QCOMPARE(d->lockAfterBox->minimum(), 0);
            QCOMPARE(d->clearClipboardBox->specialValueText(), QStringLiteral("nigdy"));
            QTRY_COMPARE(QApplication::focusWidget(), d->loadLastFileBox);
            // Thirteen presses of Tab, one per focusable widget, so the recorded list covers the
            // whole cycle once.
            for (int i = 0; i < 13; ++i) {
                // A spin box takes the focus in its line edit.
                QWidget* focused = QApplication::focusWidget();
                // A spin box's focus sits in its inner line edit, so the parent's name is recorded
                // instead.
                if (qobject_cast<QSpinBox*>(focused->parentWidget())) {
                    focused = focused->parentWidget();
                }
                tabOrder << focused->objectName();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
        });
        // The handler is registered before the trigger. Because the trigger returns only after the
        // dialog is done, ran can be checked right after.
        action(form, "optionsAction")->trigger();
        QVERIFY(ran);
        // The OK and Cancel buttons come before the two boxes inside the recent-files group.
        QCOMPARE(tabOrder,
                 QStringList({"loadLastFileBox", "openAfterExportBox", "minimizeToTrayBox",
                              "restoreAfterMiniboxBox", "blockSecondCopyBox", "offerEncryptionBox",
                              "strongEncryptionBox", "clearClipboardBox", "lockAfterBox", "okButton",
                              "cancelButton", "rememberHttpFilesBox", "rememberFtpFilesBox"}));
    }

    void optionsDialogLeftWithoutOkChangesNothing_data() { addWaysToLeaveWithoutOk(); }
    void optionsDialogLeftWithoutOkChangesNothing() {
        QFETCH(QString, way);
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        // Saves first, so there is a file whose bytes can be compared after the dialog is left.
        QVERIFY(form.Settings().SaveSettings());
        const QByteArray before = readFile(settingsFile());
        QVERIFY(!before.isEmpty());
        // With offerEncryption off, the click below turns a box on while the other clicks turn
        // boxes off, covering both directions.
        form.State().Options.offerEncryption = false;
        const QList<bool> flags = flagsOf(form.State().Options);
        QVERIFY(showAndWait(form));

        onOptionsDialog([&](OptionsDialog* d) {
            clickBox(d->minimizeToTrayBox);
            clickBox(d->offerEncryptionBox);
            clickBox(d->rememberFtpFilesBox);
            QVERIFY(!d->minimizeToTrayBox->isChecked());
            QVERIFY(d->offerEncryptionBox->isChecked());
            leaveWithoutOk(d, way, d->cancelButton, d);
            QVERIFY(!d->isVisible());
        });
        action(form, "optionsAction")->trigger();
        QCOMPARE(flagsOf(form.State().Options), flags);
        // Leaving without OK neither changes the flags nor rewrites the file.
        QCOMPARE(readFile(settingsFile()), before);

        // The next showing shows the flags as they are, not the boxes as they were left.
        QList<bool> shown;
        onOptionsDialog([&](OptionsDialog* d) { shown = boxesOf(d); });
        action(form, "optionsAction")->trigger();
        // The boxes are refreshed from the flags on each showing, so the ticks from the abandoned
        // showing are gone.
        QCOMPARE(shown, flags);
        QVERIFY(prompts.notices.isEmpty());
    }

    void optionsDialogOkWritesTheWholeFile() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QVERIFY(showAndWait(form));
        form.Files().SetRecentFileCaption(0, QStringLiteral("/tmp/ostatni.vlm"));
        form.Files().RecentFtpFiles() = QStringList({"ftp://h/a.vlm"});
        action(form, "readOnlyAction")->setChecked(true);
        // Nothing has been saved yet, so any file found afterwards was written by OK.
        QVERIFY(!QFileInfo::exists(settingsFile()));

        onOptionsDialog([&](OptionsDialog* d) {
            clickBox(d->blockSecondCopyBox); // blockSecondCopy off
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        action(form, "optionsAction")->trigger();
        QVERIFY(!form.State().Options.blockSecondCopy);
        QCOMPARE(flagsOf(form.State().Options),
                 QList<bool>({true, true, true, true, false, true, true, true, true}));
        {
            IniFile ini(settingsFile());
            // No HTTP location was used, so that section is not there.
            QCOMPARE(ini.ReadSections(), QStringList({"Opcje", "Okno", "Inne", "LastFiles", "LastFtpFiles"}));
            QCOMPARE(ini.ReadString(u"Opcje"_s, u"BlokujKopieProgramu"_s, QString()), u"0"_s);
            QCOMPARE(ini.ReadString(u"Okno"_s, u"Szer"_s, QString()), QString::number(form.width()));
            QCOMPARE(ini.ReadString(u"Inne"_s, u"TylkoDoOdczytu"_s, QString()), u"1"_s);
            QCOMPARE(ini.ReadString(u"LastFiles"_s, u"File1"_s, QString()), u"/tmp/ostatni.vlm"_s);
            QCOMPARE(ini.ReadString(u"LastFtpFiles"_s, u"File1"_s, QString()), u"ftp://h/a.vlm"_s);
        }

        // "OK" without changes writes all the same: a value changed behind the program's back is put
        // back, and a removed file comes back whole.
        const QByteArray written = readFile(settingsFile());
        // The file is changed on disk behind the program; the flags in memory still say 1.
        QVERIFY(writeSettings(QByteArray(written).replace("WczytajOstatniPlik=1", "WczytajOstatniPlik=0")));
        // Return activates the default OK button, the same path as clicking it.
        onOptionsDialog([&](OptionsDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
        action(form, "optionsAction")->trigger();
        QCOMPARE(readFile(settingsFile()), written);
        QVERIFY(QFile::remove(settingsFile()));
        onOptionsDialog([&](OptionsDialog* d) { QTest::mouseClick(d->okButton, Qt::LeftButton); });
        action(form, "optionsAction")->trigger();
        // After removal, OK writes the whole file again, byte for byte as before.
        QCOMPARE(readFile(settingsFile()), written);
        QVERIFY(prompts.notices.isEmpty());

        // A later start reads what "OK" wrote.
        MainWindow next(prompts);
        QVERIFY(!next.State().Options.blockSecondCopy);
        QCOMPARE(next.Files().RecentFileCaption(0), u"/tmp/ostatni.vlm"_s);
    }

    // The strong form's option: on unless a file of this version says 0 (a file without the version mark
    // holds the old default, not a choice), ticked in the dialog and written back.
    void strongOption_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("read");
        QTest::newRow("missing") << QByteArray("WersjaUstawien=2\n") << true;
        QTest::newRow("1") << QByteArray("SilneSzyfrowanie=1\nWersjaUstawien=2\n") << true;
        QTest::newRow("0") << QByteArray("SilneSzyfrowanie=0\nWersjaUstawien=2\n") << false;
        QTest::newRow("not a number, the default")
            << QByteArray("SilneSzyfrowanie=tak\nWersjaUstawien=2\n") << true;
        // Without WersjaUstawien=2, a stored 0 is ignored and the option reads as on.
        QTest::newRow("0 from an older version") << QByteArray("SilneSzyfrowanie=0\n") << true;
    }
    void strongOption() {
        QFETCH(QByteArray, line);
        QFETCH(bool, read);
        QVERIFY(writeSettings("[Opcje]\n" + line));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QCOMPARE(form.State().Options.strongEncryption, read);
        QVERIFY(showAndWait(form));
        // Starts at the opposite of the expected value, so the check fails if the handler never
        // ran.
        bool shown = !read;
        onOptionsDialog([&](OptionsDialog* d) {
            shown = d->strongEncryptionBox->isChecked();
            clickBox(d->strongEncryptionBox);
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        action(form, "optionsAction")->trigger();
        QCOMPARE(shown, read);
        QCOMPARE(form.State().Options.strongEncryption, !read);
        IniFile ini(settingsFile());
        // The click flips the box, so the written value is the inverse of what was read: 0 when
        // read as on, 1 when read as off.
        QCOMPARE(ini.ReadString(u"Opcje"_s, u"SilneSzyfrowanie"_s, QString()), read ? u"0"_s : u"1"_s);
    }

    void optionsDialogIsCreatedOncePerWindow() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        // Repeated calls return one dialog, parented to the window.
        OptionsDialog* first = form.optionsDialog();
        QCOMPARE(form.optionsDialog(), first);
        QCOMPARE(first->parentWidget(), &form);
        // The menu shows that same dialog, each time it is opened.
        for (int i = 0; i < 2; ++i) {
            OptionsDialog* shown = nullptr;
            onOptionsDialog([&](OptionsDialog* d) {
                shown = d;
                // reject closes the dialog without applying anything, so the next pass opens the
                // same instance again.
                d->reject();
            });
            action(form, "optionsAction")->trigger();
            QCOMPARE(shown, first);
        }
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
