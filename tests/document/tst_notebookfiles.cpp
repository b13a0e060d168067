// Opening, saving and the recent files through the real main window, and the real password dialog.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyleOptionToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/mount.h>

#include "FileSizeLimit.h"
#include "MainWindowParts.h"
#include "NotebookTestSupport.h"
#include "SaveAsAnswers.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Tmpfs.h"
#include "app/MainWindow.h"
#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookSession.h"
#include "core/notebook/NotebookTreeModel.h"
#include "core/remote/Locations.h"
#include "gui/dialogs/PasswordDialog.h"
#include "gui/dialogs/WidgetPrompts.h"
#include "gui/editor/RecordEditor.h"
#include "gui/files/NotebookFiles.h"
#include "gui/remote/TransferDialog.h"
#include "gui/tree/NotebookTree.h"

using namespace NotebookFormat;
using namespace NotebookTestSupport;

namespace {

// The opening and saving notices are matched by prefix: each is this head, then the location, a
// newline and the system's reason (see the checks in badFilesLeaveTheNotebook and
// saveFaultsKeepTheOriginal). kWrongPassword is the exact text expected once for each rejected
// password before the dialog comes back.
const QString kOpenError = QStringLiteral("Błąd otwarcia pliku:\n");
const QString kSaveError = QStringLiteral("Błąd zapisu pliku:\n");
const QString kWrongPassword = QStringLiteral("Błędne hasło lub uszkodzony plik!");
// A scripted password dialog closed with OK on an empty field (a null string means Anuluj).
const QString kEmptyOk = QStringLiteral("");

// Gives the C library's message for an errno value, decoded from the local 8-bit encoding, so the
// checks look for the same text the program gets from strerror in the current locale rather than a
// fixed phrase.
QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Builds an unprotected notebook as UTF-8 XML: a Root whose Name attribute and text are
// HTML-escaped, with one empty Dir child. The escaping keeps names such as "menu-b&c.vlm" from
// producing XML that does not parse. The two-argument arg() fills both placeholders in one pass,
// so a '%' inside the name is not read as a placeholder.
QByteArray plainNotebook(const QString& rootName, const QString& notes = QString()) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><Root Name=\"%1\">%2<Dir Name=\"Banki\"/></Root>")
        .arg(rootName.toHtmlEscaped(), notes.toHtmlEscaped())
        .toUtf8();
}

// Builds the protected form through the program's own writer: a fresh document with the given root
// name is saved as plain bytes, and ProtectStream then turns those bytes into the stored protected
// form with the password. saveAsProtection compares a file against a second call with the same
// arguments, so it relies on equal arguments giving equal bytes.
QByteArray protectedNotebook(const QString& rootName, const QString& password) {
    NotebookDocument doc;
    doc.NewNotebook();
    NotebookDocument::SetAttributeText(doc.RootElement(), "Name", rootName);
    QByteArray bytes;
    SavePlainBytes(doc, bytes, nullptr);
    ProtectStream(bytes, QStringLiteral("x"), password, true, {});
    return bytes;
}

// Reads the Name attribute from the document the window holds, which is what was actually loaded,
// not the caption the tree shows.
QString rootName(MainWindow& form) {
    return NotebookDocument::AttributeText(form.document().RootElement(), "Name");
}

// What the user can see of the open notebook, and the notebook itself.
struct Snapshot {
    // Window title, status texts and recent captions are the visible parts; location, kind,
    // password and modified come from the session.
    QString location, password, title, rootCaption;
    Locations::Kind kind = Locations::Kind::None;
    QStringList status, recent;
    bool modified = false;
    bool active = false;
    QByteArray document;
    // A pugixml node handle, which == compares by node identity: a reload that rebuilds the
    // document makes it differ even when the content is equal.
    pugi::xml_node current;

    // Captures the session fields, the title, the text of every status panel in order, the recent
    // captions, the document's Active flag, the tree's root caption and the whole document
    // serialised as plain bytes. Serialising lets compare catch any content change, unsaved edits
    // included, with a single byte comparison.
    static Snapshot of(MainWindow& form) {
        Snapshot s;
        const NotebookSession& session = form.Session();
        s.location = session.Location();
        s.kind = session.SourceKind();
        s.password = session.Password();
        s.modified = session.Modified();
        s.title = form.windowTitle();
        for (QLabel* panel : statusPanels(form)) {
            s.status << panel->text();
        }
        s.recent = form.Files().RecentFileCaptions();
        s.active = form.document().Active();
        SavePlainBytes(form.document(), s.document, nullptr);
        s.current = session.CurrentNode;
        NotebookTreeModel* model = form.Tree().Model();
        s.rootCaption = model->Caption(model->RootIndex());
        return s;
    }
};

// A failed QCOMPARE here returns only from this helper; the failure is still recorded and the
// calling test goes on, so one difference can be followed by further failures in the caller.
void compare(const Snapshot& now, const Snapshot& before) {
    QCOMPARE(now.location, before.location);
    QCOMPARE(now.kind, before.kind);
    QCOMPARE(now.password, before.password);
    QCOMPARE(now.modified, before.modified);
    QCOMPARE(now.title, before.title);
    QCOMPARE(now.status, before.status);
    QCOMPARE(now.recent, before.recent);
    QCOMPARE(now.active, before.active);
    QCOMPARE(now.document, before.document);
    QVERIFY(now.current == before.current);
    QCOMPARE(now.rootCaption, before.rootCaption);
}

// Runs `act` on the modal window once one is up (the caller then enters its own modal loop). The
// polling ends with `context`, so nothing is left to touch a later test's windows.
void onModal(QObject* context, std::function<void(QWidget*)> act, int tries = 1000) {
    // Each try is a 5 ms single-shot timer owned by `context`. When no visible modal widget is up
    // yet, it arms a new timer with one try fewer, so it gives up after about 1000 tries.
    // Destroying `context` (a local guard in the callers) cancels a pending try. `act` is moved
    // from timer to timer and runs inside the modal loop the caller has entered, so it can type
    // and click in that dialog.
    QTimer::singleShot(5, context, [context, act = std::move(act), tries]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            act(modal);
        } else if (tries > 0) {
            onModal(context, std::move(act), tries - 1);
        }
    });
}

// Sets the immutable attribute of a file; takes it away again when this goes.
class Immutable {
public:
    // Runs chattr +i and counts the attribute as set only on exit code 0; QProcess::execute gives
    // a negative value when the program cannot start, so a missing tool or missing privilege
    // leaves set() false and the caller skips.
    explicit Immutable(const QString& path) : m_path(path) {
        m_set = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    }
    ~Immutable() { lift(); }
    bool set() const { return m_set; }
    // Clears the flag after removing the attribute, so the destructor does not run chattr -i a
    // second time when a test has already lifted it.
    void lift() {
        if (m_set) {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
            m_set = false;
        }
    }

private:
    QString m_path;
    bool m_set = false;
};

// Lists every entry, hidden and system ones included, sorted by name, so a temporary or partly
// written file left by a failed save, even one whose name starts with a dot, shows up in the
// comparison.
QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// The real file-system conditions driven by saveFaultsKeepTheOriginal; each data row pairs one of
// them with the errno whose text must appear in the save notice.
enum class Fault { FullDisk, ReadOnlyFileSystem, ParentIsAFile, ImmutableFile, FileSizeLimit };

} // namespace

// Registering the enum lets it serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Fault)

class TestNotebookFiles : public QObject {
    Q_OBJECT

private:
    // One temporary folder for the whole test object, removed with it. Files made by one test stay
    // visible to later ones, so tests that reuse a name delete or overwrite it first.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // If the temporary folder could not be made, every later test would write to a bad path;
    // failing here stops the run early.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // ---- the password dialog ----------------------------------------------------------------------------

    void passwordDialogLayout() {
        // Instance() hands out one shared dialog, as the last check below confirms; the rows of
        // passwordDialogAnswers run on that same dialog in turn and depend on it.
        PasswordDialog* dialog = PasswordDialog::Instance();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Hasło"));
        // Equal minimum and maximum sizes fix the window at 450 by 161 pixels, so it cannot be
        // resized.
        QCOMPARE(dialog->minimumSize(), QSize(450, 161));
        QCOMPARE(dialog->maximumSize(), QSize(450, 161));
        QCOMPARE(dialog->fileCaption->text(), QStringLiteral("Plik:"));
        QCOMPARE(dialog->passwordCaption->text(), QStringLiteral("Hasło:"));
        QCOMPARE(dialog->emptyPasswordNote->text(), QStringLiteral("Puste hasło - bez kodowania"));
        QCOMPARE(dialog->showPasswordBox->text(), QStringLiteral("Pokaż"));
        QVERIFY(dialog->showPasswordBox->focusPolicy() & Qt::TabFocus); // reached by Tab, for keyboard users
        QVERIFY(dialog->okButton->isDefault());
        QCOMPARE(dialog->cancelButton->text(), QStringLiteral("Anuluj"));
        QVERIFY(dialog->fileNameLabel->font().bold());
        // The masking character is read from the style hint for this very edit, so the check holds
        // under whatever style the platform supplies; int('*') is 42.
        QCOMPARE(dialog->passwordEdit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                          dialog->passwordEdit),
                 int('*'));
        QCOMPARE(PasswordDialog::Instance(), dialog);
    }

    // Each row gives how the dialog is left, what is typed, whether "Pokaż" is ticked first, and
    // the expected returned string and LastShowingOk value. Every closing that is not OK expects
    // an empty answer and false, so the typed "abc" must never come back.
    void passwordDialogAnswers_data() {
        QTest::addColumn<QString>("close"); // how the dialog is left
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("tick"); // tick "Pokaż" before closing
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        // Rows run in turn on the one dialog: each one also shows that the last one left nothing behind.
        QTest::newRow("Enter in the field") << "enter"
                                            << "sekret" << true << "sekret" << true;
        QTest::newRow("OK button") << "ok" << QStringLiteral("hasło ż€") << false
                                   << QStringLiteral("hasło ż€") << true;
        QTest::newRow("OK with an empty field") << "ok"
                                                << "" << true << "" << true;
        QTest::newRow("Esc") << "escape"
                             << "abc" << true << "" << false;
        QTest::newRow("Anuluj") << "cancel"
                                << "abc" << false << "" << false;
        QTest::newRow("closing the window") << "window"
                                            << "abc" << true << "" << false;
    }
    void passwordDialogAnswers() {
        QFETCH(QString, close);
        QFETCH(QString, typed);
        QFETCH(bool, tick);
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        PasswordDialog* dialog = PasswordDialog::Instance();
        const QString file = QStringLiteral("/home/ala/notatnik.vlm");
        // The state at showing time is gathered into one string, so a single comparison checks the
        // label, the empty field, the echo mode, the unticked box and the focus together.
        QString atShow;
        QLineEdit::EchoMode ticked = QLineEdit::Password;
        // A local owner for the polling timers; when it goes at the end of the function, any try
        // still pending is cancelled.
        QObject guard;
        onModal(&guard, [&](QWidget* modal) {
            auto* d = qobject_cast<PasswordDialog*>(modal);
            // If some other modal window is up, it is closed instead, so the test ends with failed
            // checks rather than waiting forever.
            if (!d) {
                modal->close();
                return;
            }
            atShow = QStringLiteral("label=%1 edit=%2 echo=%3 ticked=%4 focus=%5")
                         .arg(d->fileNameLabel->text(), d->passwordEdit->text())
                         .arg(int(d->passwordEdit->echoMode()))
                         .arg(d->showPasswordBox->isChecked())
                         .arg(d->focusWidget() == d->passwordEdit);
            typeText(d->passwordEdit, typed);
            if (tick) {
                // Clicks near the box's left edge at half its height; the echo mode is read
                // straight after, and the check below expects Normal.
                QTest::mouseClick(d->showPasswordBox, Qt::LeftButton, {},
                                  QPoint(5, d->showPasswordBox->height() / 2));
                ticked = d->passwordEdit->echoMode();
            }
            if (close == QLatin1StringView("enter")) {
                QTest::keyClick(d->passwordEdit, Qt::Key_Return);
            } else if (close == QLatin1StringView("ok")) {
                QTest::mouseClick(d->okButton, Qt::LeftButton);
            } else if (close == QLatin1StringView("escape")) {
                QTest::keyClick(d->passwordEdit, Qt::Key_Escape);
            } else if (close == QLatin1StringView("cancel")) {
                QTest::mouseClick(d->cancelButton, Qt::LeftButton);
            } else {
                d->close();
            }
        });
        // AskPassword runs its own modal loop; the lambda above runs inside it from the timer, so
        // everything compared below was captured before AskPassword returned.
        const QString got = dialog->AskPassword(file);
        QCOMPARE(atShow, QStringLiteral("label=%1 edit= echo=%2 ticked=0 focus=1")
                             .arg(file)
                             .arg(int(QLineEdit::Password)));
        if (tick) {
            QCOMPARE(ticked, QLineEdit::Normal);
        }
        QCOMPARE(got, answer);
        // After any way of closing, the dialog must be hidden and its field emptied; the next
        // row's "edit=" part of atShow checks again that nothing carried over.
        QCOMPARE(dialog->LastShowingOk(), ok);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->passwordEdit->text(), QString());
    }

    void longPathIsShortenedInItsMiddle() {
        PasswordDialog* dialog = PasswordDialog::Instance();
        QString folder = QStringLiteral("/srv/dane");
        // Appends a fixed folder name until the path is at least 300 characters long, far wider
        // than the label.
        while (folder.size() < 300) {
            folder += QStringLiteral("/katalog-z-długą-nazwą");
        }
        const QString file = folder + QStringLiteral("/notatnik-domowy.vlm");
        QString shown;
        QObject guard;
        onModal(&guard, [&](QWidget* modal) {
            if (auto* d = qobject_cast<PasswordDialog*>(modal)) {
                shown = d->fileNameLabel->text();
            }
            modal->close();
        });
        dialog->AskPassword(file);
        // The shortened text keeps the start of the path and replaces its middle with "...",
        // ending with the last folder separator and the file name; it must fit the label's pixel
        // width and be shorter than the input.
        QVERIFY2(shown.startsWith(QStringLiteral("/srv/dane/kat")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral(".../notatnik-domowy.vlm")), qPrintable(shown));
        QVERIFY(dialog->fileNameLabel->fontMetrics().horizontalAdvance(shown) <=
                dialog->fileNameLabel->width());
        QVERIFY(shown.size() < file.size());

        // A name too long even for itself keeps its end; a short path stays whole.
        const QFontMetrics metrics = dialog->fileNameLabel->fontMetrics();
        // A single file name of 400 'n' characters is too wide even on its own for a width of 425
        // pixels; the result must still end with the name's end and fit that width. A short path
        // comes back unchanged.
        const QString hugeName = QStringLiteral("/a/") + QString(400, u'n') + QStringLiteral("-koniec.vlm");
        const QString cut = PasswordDialog::ShortenPath(hugeName, metrics, 425);
        QVERIFY(cut.endsWith(QStringLiteral("-koniec.vlm")));
        QVERIFY(metrics.horizontalAdvance(cut) <= 425);
        QCOMPARE(PasswordDialog::ShortenPath(QStringLiteral("/a/b.vlm"), metrics, 425),
                 QStringLiteral("/a/b.vlm"));
    }

    // The whole road with the program's own prompts: the real dialog asks, the typed password opens it.
    void protectedFileOpensThroughTheRealDialog() {
        const QString file = path(QStringLiteral("chroniony-prawdziwy.vlm"));
        QVERIFY(writeFile(file, protectedNotebook(QStringLiteral("Sejf"), QStringLiteral("tajne"))));
        // WidgetPrompts shows the program's real dialogs, owned by the form, instead of scripted
        // answers.
        WidgetPrompts prompts;
        MainWindow form(prompts);
        prompts.setOwner(&form);
        QString shownFor;
        QStringList unexpected;
        QObject guard;
        // Anything else that comes up (a message box after a failure) is noted and closed, not waited on.
        std::function<void(QWidget*)> closeOthers = [&](QWidget* modal) {
            unexpected << modal->metaObject()->className();
            modal->close();
            onModal(&guard, closeOthers);
        };
        onModal(&guard, [&](QWidget* modal) {
            auto* d = qobject_cast<PasswordDialog*>(modal);
            if (!d) {
                closeOthers(modal);
                return;
            }
            shownFor = d->fileNameLabel->text();
            typeText(d->passwordEdit, QStringLiteral("tajne"));
            QTest::keyClick(d->passwordEdit, Qt::Key_Return);
            // After Return, polling is armed once more, so a message box that follows a failed
            // read is listed in `unexpected` and closed instead of blocking OpenLocation.
            onModal(&guard, closeOthers);
        });
        // Runs synchronously; the password dialog is answered from inside its modal loop by the
        // timer armed above.
        form.Files().OpenLocation(file, QString());
        QCOMPARE(unexpected, QStringList());
        QCOMPARE(shownFor, file);
        QCOMPARE(form.Session().Location(), file);
        QCOMPARE(form.Session().Password(), QStringLiteral("tajne"));
        QCOMPARE(rootName(form), QStringLiteral("Sejf"));
        // The title shows only the file name, not the full path, followed by the program's name.
        QCOMPARE(form.windowTitle(), QStringLiteral("chroniony-prawdziwy.vlm - Vellumar"));
    }

    // ---- opening ------------------------------------------------------------------------------------------

    // Every bad file ends in its message, and the notebook open before stays exactly as it was.
    void badFilesLeaveTheNotebook_data() {
        // Each row is either a file written into the test folder, or a location that is opened as
        // it is.
        QTest::addColumn<QString>("name");      // file created in the test folder ("" = use `location`)
        QTest::addColumn<QByteArray>("bytes");  // its content
        QTest::addColumn<QString>("location");  // a location other than a created file
        QTest::addColumn<QStringList>("typed"); // scripted password answers ("<cancel>" = Anuluj)
        QTest::addColumn<QString>("message");   // "open error:<reason part>", the exact text, or "" for none
        QTest::addColumn<bool>("beep");

        const QString openError = QStringLiteral("open error:");
        const QByteArray xml = plainNotebook(QStringLiteral("Nowy"), QStringLiteral("notatka"));
        const QByteArray stored = protectedNotebook(QStringLiteral("Nowy"), QStringLiteral("tajne"));
        // Re-encodes the UTF-8 text by hand as UTF-16 little-endian without a byte order mark:
        // each code unit gives its low byte, then its high byte, so '<' (0x3C) becomes 3C 00.
        QByteArray utf16NoBom;
        for (const QChar c : QString::fromUtf8(xml)) {
            utf16NoBom += char(c.unicode() & 0xff);
            utf16NoBom += char(c.unicode() >> 8);
        }
        const QStringList none;
        const QStringList pw{QStringLiteral("tajne")};
        // A password that does not open the file brings the dialog back with the message; then Anuluj.
        const QStringList pwThenCancel{QStringLiteral("tajne"), QStringLiteral("<cancel>")};

        // The rows mark a boundary: files of 1 and 19 bytes get a reason that contains their size
        // ("1 B", "19 B"), while 20 bytes of the XML declaration already get a parse error that
        // names a position.
        QTest::newRow("1 byte") << "b1.vlm" << QByteArray("<") << "" << none << openError + "1 B" << true;
        QTest::newRow("19 bytes") << "b19.vlm" << xml.left(19) << "" << none << openError + "19 B" << true;
        QTest::newRow("exactly 20 bytes of <?xml")
            << "b20.vlm" << xml.left(20) << "" << none << openError + "pozycja" << true;
        QTest::newRow("XML that does not parse")
            << "zly.vlm" << QByteArray("<?xml version=\"1.0\"?><Root><Dir></Root>") << "" << none
            << openError + "pozycja" << true;
        // XML that is not UTF-8 or is preceded by whitespace is not taken as plain: a password is
        // asked, rejected and then cancelled, with no notice and no beep.
        QTest::newRow("UTF-16 without BOM") << "u16.vlm" << utf16NoBom << "" << pwThenCancel << "" << false;
        QTest::newRow("leading whitespace")
            << "spacja.vlm" << QByteArray("\n  ") + xml << "" << pwThenCancel << "" << false;
        // Dropping the last 30 bytes of a protected file lets the password be taken, after which
        // reading fails with a positioned error and a beep.
        QTest::newRow("truncated protected file")
            << "uciety.vlm" << stored.left(stored.size() - 30) << "" << pw << openError + "pozycja" << true;
        QTest::newRow("wrong password")
            << "haslo.vlm" << stored << "" << QStringList{QStringLiteral("zle"), QStringLiteral("<cancel>")}
            << "" << false;
        QTest::newRow("password dialog cancelled")
            << "anuluj.vlm" << stored << "" << QStringList{QStringLiteral("<cancel>")} << "" << false;
        QTest::newRow("Base64 garbage")
            << "smieci.vlm" << QByteArray(200, '%') << "" << pwThenCancel << "" << false;
        // An empty file shows nothing and does not beep, yet still leaves the open notebook as it
        // was.
        QTest::newRow("empty file") << "pusty.vlm" << QByteArray() << "" << none << "" << false;
        QTest::newRow("missing file") << "" << QByteArray() << path(QStringLiteral("nie-ma.vlm")) << none
                                      << openError + systemText(ENOENT) << false;
        // "*" accepts any non-empty reason (see the check on the reason below).
        QTest::newRow("a folder") << "" << QByteArray() << m_dir.path() << none << openError + "*" << false;
        // Opens, but reading it fails with an input/output error.
        QTest::newRow("a file that cannot be read")
            << "" << QByteArray() << "/proc/self/mem" << none << openError + systemText(EIO) << false;
        // Nothing listens on port 1: the transfer dialog reports the failure, then is closed.
        QTest::newRow("HTTP, connection refused")
            << "" << QByteArray() << "http://127.0.0.1:1/n.vlm" << none << "remote" << false;
    }
    void badFilesLeaveTheNotebook() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, location);
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(bool, beep);
        // With a file name the bytes are written into the test folder and `location` is replaced
        // by that path.
        if (!name.isEmpty()) {
            location = path(name);
            QVERIFY(writeFile(location, bytes));
        }
        // The notebook open before: protected, with a folder selected and an unsaved edit.
        const QString previous = path(QStringLiteral("poprzedni.vlm"));
        // The earlier notebook is protected with "stare", is modified and is snapshotted; clearing
        // passwordPrompts afterwards leaves only the prompts of the bad open to be counted.
        QVERIFY(writeFile(previous, protectedNotebook(QStringLiteral("Poprzedni"), QStringLiteral("stare"))));
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        prompts.passwords << QStringLiteral("stare");
        form.Files().OpenLocation(previous, QString());
        QCOMPARE(form.Session().Password(), QStringLiteral("stare"));
        typeNotes(form, QStringLiteral("niezapisana zmiana"));
        QVERIFY(form.Session().Modified());
        const Snapshot before = Snapshot::of(form);
        prompts.passwordPrompts.clear();

        for (const QString& t : std::as_const(typed)) {
            // "<cancel>" becomes a null QString, which the scripted prompts treat as Anuluj; every
            // other entry is passed as typed.
            prompts.passwords << (t == QLatin1StringView("<cancel>") ? QString() : t);
        }
        // A failed transfer leaves its dialog open for another try: close it once it has told.
        QTimer closer;
        // Polls every 20 ms while OpenLocation is in its loop, and closes the transfer dialog only
        // after a notice has been recorded, so the failure is reported before the dialog goes.
        connect(&closer, &QTimer::timeout, &closer, [&] {
            auto* dialog = form.findChild<TransferDialog*>(); // made for the first transfer
            if (dialog && dialog->isVisible() && !prompts.notices.isEmpty()) {
                dialog->close();
            }
        });
        closer.start(20);
        form.Files().OpenLocation(location, QString());
        closer.stop();

        // One prompt for each scripted answer, and one wrong-password message fewer: {"tajne",
        // "<cancel>"} gives 2 prompts and 1 message, while no answers give 0 and 0 because of the
        // max with 0.
        QCOMPARE(prompts.passwordPrompts.size(), typed.size());
        QCOMPARE(prompts.passwordMessages,
                 QStringList(std::max<qsizetype>(0, typed.size() - 1), kWrongPassword));
        if (message.isEmpty()) {
            QCOMPARE(prompts.notices, QStringList());
        } else {
            QCOMPARE(prompts.notices.size(), 1);
            const QString shown = prompts.notices.constFirst();
            if (message.startsWith(QLatin1StringView("open error:"))) {
                const QString head = kOpenError + location + u'\n';
                QVERIFY2(shown.startsWith(head), qPrintable(shown));
                // Drops the 11 characters of "open error:" to leave the part that must appear in
                // the reason.
                const QString reason = message.mid(11);
                QVERIFY2(shown.size() > head.size(), qPrintable(shown));
                if (reason != QLatin1StringView("*")) {
                    QVERIFY2(shown.mid(head.size()).contains(reason), qPrintable(shown));
                }
            } else if (message == QLatin1StringView("remote")) {
                // The head "Błąd pobierania pliku z HTTP:\n" is 30 characters long, so a length
                // above 30 means that at least one character of reason follows it.
                QVERIFY2(shown.startsWith(QStringLiteral("Błąd pobierania pliku z HTTP:\n")) &&
                             shown.size() > 30,
                         qPrintable(shown));
            } else {
                QCOMPARE(shown, message);
            }
        }
        QCOMPARE(prompts.beeps, beep ? 1 : 0);
        // The whole snapshot must match: the old location, the password "stare", the modified
        // flag, the recent list and the document bytes.
        compare(Snapshot::of(form), before);
        // The unsaved edit is still there to be saved.
        QCOMPARE(notesEditor(form)->toPlainText(), QStringLiteral("niezapisana zmiana"));
        // No save question was asked at any point, although the notebook had unsaved changes when
        // the bad open began.
        QVERIFY(prompts.questions.isEmpty());
    }

    // ---- saving -------------------------------------------------------------------------------------------

    void saveNewThenSaveAgain() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        typeNotes(form, QStringLiteral("pierwsza notatka"));
        QVERIFY(action(form, "saveAction")->isEnabled());
        const QString file = path(QStringLiteral("zapisany.vlm"));
        prompts.saveFiles << file;
        prompts.passwords << kEmptyOk; // protection is proposed: OK with an empty field saves plain
        action(form, "saveAction")->trigger();
        QCOMPARE(prompts.saveDialogs, 1);
        // A notebook that has never been saved proposes no name in the Save dialog.
        QCOMPARE(prompts.lastSaveProposal, QString()); // a new notebook proposes no name
        // The filter is given as pairs of caption and pattern, separated by '|'.
        QCOMPARE(prompts.lastFilter, QStringLiteral("Pliki VLM|*.vlm|Wszystkie pliki|*.*"));
        QCOMPARE(prompts.lastSaveSuffix, QStringLiteral("vlm"));
        QCOMPARE(prompts.passwordPrompts, QStringList({file}));
        QVERIFY(!form.Session().Modified());
        QVERIFY(!action(form, "saveAction")->isEnabled());
        QCOMPARE(form.Session().Location(), file);
        QCOMPARE(form.Session().SourceKind(), Locations::Kind::Local);
        QCOMPARE(form.windowTitle(), QStringLiteral("zapisany.vlm - Vellumar"));
        // The first status panel is empty once saved; while changes are unsaved it shows "*" (see
        // saveFaultsKeepTheOriginal).
        QCOMPARE(statusPanel(form, 0)->text(), QString());
        QCOMPARE(form.Files().RecentFileCaption(0), file);
        // A new notebook is written as UTF-16 with its byte order mark, the notes included.
        const QByteArray written = readFile(file);
        QVERIFY(written.startsWith("\xFF\xFE<\0?\0x\0m\0l\0"));
        // Decodes everything after the two byte-order-mark bytes as UTF-16 code units, of which
        // there are (size - 2) / 2.
        QVERIFY(QString::fromUtf16(reinterpret_cast<const char16_t*>(written.constData() + 2),
                                   (written.size() - 2) / 2)
                    .contains(QStringLiteral("pierwsza notatka")));

        // The file exists now: Save writes it in place without the file dialog. The notebook is plain, so
        // protection is proposed again.
        typeNotes(form, QStringLiteral("druga notatka"));
        prompts.passwords << kEmptyOk;
        action(form, "saveAction")->trigger();
        // The count is still 1: the existing file is written in place without the file dialog, but
        // the password question comes again.
        QCOMPARE(prompts.saveDialogs, 1);
        QCOMPARE(prompts.passwordPrompts, QStringList({file, file}));
        QVERIFY(!form.Session().Modified());
        NotebookDocument check;
        QVERIFY(
            LoadPlainBytes(check, readFile(file).constData(), std::size_t(readFile(file).size()), nullptr));
        QCOMPARE(NotebookDocument::ElementText(check.RootElement()).trimmed(),
                 QStringLiteral("druga notatka"));

        // Its file deleted meanwhile, Save behaves as Save as and proposes the old name.
        QVERIFY(QFile::remove(file));
        typeNotes(form, QStringLiteral("trzecia"));
        prompts.saveFiles << file;
        prompts.passwords << kEmptyOk;
        action(form, "saveAction")->trigger();
        // The file dialog appears a second time and proposes the bare file name of the lost file,
        // not its full path.
        QCOMPARE(prompts.saveDialogs, 2);
        QCOMPARE(prompts.lastSaveProposal, QStringLiteral("zapisany.vlm"));
        QVERIFY(QFile::exists(file));
        QVERIFY(prompts.notices.isEmpty());
    }

    // Save faults of real file systems: the old file stays byte for byte, the changes stay unsaved and
    // the system's reason is shown; once the fault is gone the same notebook saves.
    void saveFaultsKeepTheOriginal_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("error");
        QTest::newRow("full disk (tmpfs of 256 KiB)") << Fault::FullDisk << ENOSPC;
        QTest::newRow("read-only file system (tmpfs remounted ro)") << Fault::ReadOnlyFileSystem << EROFS;
        QTest::newRow("Save as into a path whose folder is a file") << Fault::ParentIsAFile << ENOTDIR;
        QTest::newRow("immutable file (chattr +i)") << Fault::ImmutableFile << EPERM;
        QTest::newRow("file-size limit (RLIMIT_FSIZE), write cut short") << Fault::FileSizeLimit << EFBIG;
    }
    void saveFaultsKeepTheOriginal() {
        QFETCH(Fault, fault);
        QFETCH(int, error);
        // The folder is named after the row: spaces become '_' and parentheses and '+' are
        // dropped, so "immutable file (chattr +i)" gives "immutable_file_chattr_i".
        QString folder =
            m_dir.filePath(QStringLiteral("zapis-%1").arg(QTest::currentDataTag()).replace(u' ', u'_'));
        folder.remove(u'(').remove(u')').remove(u'+');
        QVERIFY(QDir().mkpath(folder));
        std::unique_ptr<Tmpfs> tmpfs;
        // Only the full-disk and read-only rows need a file system of their own: a 256 KiB tmpfs
        // mounted on the row's folder; the test skips when it cannot be mounted.
        if (fault == Fault::FullDisk || fault == Fault::ReadOnlyFileSystem) {
            tmpfs = std::make_unique<Tmpfs>(folder, "size=256k,mode=0755");
            VELLUMAR_SKIP_UNLESS_MOUNTED(*tmpfs);
        }
        const QByteArray originalBytes =
            plainNotebook(QStringLiteral("Oryginał"), QStringLiteral("stara treść"));
        // Opens the original notebook from this folder; afterwards the folder must hold only that
        // file, notatnik.vlm, which w.path names.
        LoadedWindow w(folder, originalBytes);
        MainWindow& form = w.form;
        ScriptedPrompts& prompts = w.prompts;
        const QString& original = w.path;
        // With encryption not offered, each save here writes plainly and asks no password.
        form.State().Options.offerEncryption = false; // plain saves, no password question
        QCOMPARE(form.Session().Location(), original);
        // Far bigger than the tmpfs and the size limit.
        const QString big = QString(400000, u'ż');
        typeNotes(form, big);
        QVERIFY(form.Session().Modified());
        form.Editor().CommitRecordEditor(); // saving commits the edit first; the snapshot then holds it too
        const Snapshot before = Snapshot::of(form);

        QString target = original;
        std::unique_ptr<Immutable> immutable;
        std::unique_ptr<FileSizeLimit> limit;
        // Starts true, so a case that never reached a save would fail the check that follows the
        // switch.
        bool saved = true;
        switch (fault) {
        case Fault::FullDisk:
            saved = form.Files().onSaveTriggered();
            break;
        case Fault::ReadOnlyFileSystem:
            QVERIFY(tmpfs->remount(MS_RDONLY, "size=256k"));
            saved = form.Files().onSaveTriggered();
            break;
        case Fault::ParentIsAFile:
            // The Save as target lies under the original, which is a regular file, so the
            // directory part is not a directory and the write fails with ENOTDIR; the scripted
            // file dialog supplies this name.
            target = original + QStringLiteral("/kopia.vlm");
            prompts.saveFiles << target;
            saved = form.Files().onSaveAsTriggered();
            break;
        case Fault::ImmutableFile:
            immutable = std::make_unique<Immutable>(original);
            if (!immutable->set()) {
                QSKIP("chattr +i is not available here (no CAP_LINUX_IMMUTABLE or no such attribute)");
            }
            saved = form.Files().onSaveTriggered();
            break;
        case Fault::FileSizeLimit:
            // A 64 KiB limit is set just before the save and lifted right after it, so the reads
            // and the later save are not cut short.
            limit = std::make_unique<FileSizeLimit>(64 * 1024);
            QVERIFY(limit->set());
            saved = form.Files().onSaveTriggered();
            limit->lift();
            break;
        }

        // A failed save returns false; the original must be unchanged byte for byte and must be
        // the only entry in the folder; there must be exactly one notice, made of the save head,
        // the target and the system's text for the row's errno.
        QVERIFY(!saved);
        QCOMPARE(readFile(original), originalBytes);
        QCOMPARE(entriesOf(folder), QStringList({QStringLiteral("notatnik.vlm")})); // no new file left behind
        QCOMPARE(prompts.notices.size(), 1);
        const QString head = kSaveError + target + u'\n';
        QVERIFY2(prompts.notices.constFirst().startsWith(head), qPrintable(prompts.notices.constFirst()));
        QVERIFY2(prompts.notices.constFirst().mid(head.size()).contains(systemText(error)),
                 qPrintable(prompts.notices.constFirst()));
        // Everything visible stays as it was before the save: still modified, "*" in the status
        // bar and Save still enabled.
        compare(Snapshot::of(form), before);
        QCOMPARE(statusPanel(form, 0)->text(), QStringLiteral("*"));
        QVERIFY(action(form, "saveAction")->isEnabled());

        // The fault gone, the same notebook saves.
        switch (fault) {
        // Remounting writable at 4 MiB makes room for the roughly 800 KB notebook and also undoes
        // the read-only state; the two rows with nothing to undo were already restored, or never
        // changed the original file.
        case Fault::FullDisk:
            QVERIFY(tmpfs->remount(0, "size=4m"));
            break;
        case Fault::ReadOnlyFileSystem:
            QVERIFY(tmpfs->remount(0, "size=4m"));
            break;
        case Fault::ImmutableFile:
            immutable->lift();
            break;
        case Fault::ParentIsAFile:
        case Fault::FileSizeLimit:
            break;
        }
        // A plain Save to the original: after the failed Save as, the location is still the
        // original file.
        QVERIFY(form.Files().onSaveTriggered());
        QVERIFY(!form.Session().Modified());
        NotebookDocument check;
        const QByteArray now = readFile(original);
        QVERIFY(LoadPlainBytes(check, now.constData(), std::size_t(now.size()), nullptr));
        // The root text read back equals the whole 400,000-character edit, and the name is kept,
        // so nothing of the notebook was lost along the way.
        QCOMPARE(NotebookDocument::ElementText(check.RootElement()).trimmed(), big);
        QCOMPARE(NotebookDocument::AttributeText(check.RootElement(), "Name"), QStringLiteral("Oryginał"));
    }

    // The pending action (here: New) goes on only when the changes were saved or the user let them go.
    void saveQuestionStopsTheActionUnlessSaved_data() {
        // Each row gives the answer to "Czy zapisać zmiany?", what the save then meets, and the
        // expected outcome.
        QTest::addColumn<int>("answer");   // Prompts::Answer
        QTest::addColumn<QString>("how");  // what the save meets
        QTest::addColumn<bool>("goesOn");  // the new notebook replaces the changed one
        QTest::addColumn<bool>("written"); // a file was written
        QTest::newRow("No") << int(Prompts::Answer::No) << "" << true << false;
        QTest::newRow("Cancel") << int(Prompts::Answer::Cancel) << "" << false << false;
        QTest::newRow("Yes, saved") << int(Prompts::Answer::Yes) << "save as" << true << true;
        QTest::newRow("Yes, Save as cancelled") << int(Prompts::Answer::Yes) << "cancel" << false << false;
        QTest::newRow("Yes, password dialog cancelled")
            << int(Prompts::Answer::Yes) << "no password" << false << false;
        QTest::newRow("Yes, from HTTP: refused") << int(Prompts::Answer::Yes) << "http" << false << false;
        QTest::newRow("Yes, write fails") << int(Prompts::Answer::Yes) << "fail" << false << false;
    }
    void saveQuestionStopsTheActionUnlessSaved() {
        QFETCH(int, answer);
        QFETCH(QString, how);
        QFETCH(bool, goesOn);
        QFETCH(bool, written);
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        typeNotes(form, QStringLiteral("zmiana"));
        QVERIFY(form.Session().Modified());
        // One target per row, deleted first so that its existence afterwards shows whether this
        // row wrote it.
        const QString target = path(QStringLiteral("pytanie-%1.vlm").arg(QTest::currentDataTag()));
        QFile::remove(target);
        QVERIFY(scriptSaveAs(prompts, how, target, path(QStringLiteral("zwykly-plik"))));
        // The session is made to look as if the notebook had been downloaded over HTTP; saving is
        // then refused with a beep and a notice, without any file dialog.
        if (how == QLatin1StringView("http")) {
            form.Session().SetSourceKind(Locations::Kind::Http);
            form.Session().SetLocation(QStringLiteral("http://example.invalid/pobrany.vlm"));
        }
        // The single answer to the save question that New is expected to ask.
        prompts.answers << Prompts::Answer(answer);
        form.Editor().CommitRecordEditor(); // saving commits the edit first; the snapshot then holds it too
        const Snapshot before = Snapshot::of(form);

        // New asks about the unsaved changes; when it goes on, the result is an empty, unmodified
        // notebook with no location, titled "Nowy".
        action(form, "newAction")->trigger();

        QCOMPARE(prompts.questions, QStringList({QStringLiteral("Czy zapisać zmiany?")}));
        QCOMPARE(QFile::exists(target), written);
        if (goesOn) {
            QVERIFY(!form.Session().Modified());
            QCOMPARE(notesEditor(form)->toPlainText(), QString());
            QCOMPARE(form.Session().Location(), QString());
            QCOMPARE(form.windowTitle(), QStringLiteral("Nowy - Vellumar"));
        } else {
            compare(Snapshot::of(form), before);
            QCOMPARE(notesEditor(form)->toPlainText(), QStringLiteral("zmiana"));
        }
        if (how == QLatin1StringView("http")) {
            QCOMPARE(prompts.beeps, 1);
            QCOMPARE(prompts.notices,
                     QStringList({QStringLiteral(
                         "Dokument pobrany z HTTP.\nZapisz go na dysk lokalny lub wyślij na FTP.")}));
            QCOMPARE(prompts.saveDialogs, 0);
        }
        if (how == QLatin1StringView("fail")) {
            QCOMPARE(prompts.notices.size(), 1);
            // The failing row's single notice carries the text for ENOTDIR.
            QVERIFY(prompts.notices.constFirst().contains(systemText(ENOTDIR)));
        }
    }

    // Save as of a protected notebook: the password is asked only with protection proposed, and the copy
    // is read back from the disk with the password that protected it.
    void saveAsProtection_data() {
        QTest::addColumn<bool>("option");   // offerEncryption
        QTest::addColumn<QString>("typed"); // answer of the password dialog ("<none>": not asked, "<cancel>")
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("protectedForm");
        QTest::addColumn<QString>("password"); // Password afterwards
        // Each character is one answer in order: 'T' gives Yes and any other character gives No;
        // an empty string scripts no answers.
        QTest::addColumn<QString>("answers");  // the questions' answers in turn: T(ak), N(ie)
        // The dialog comes with the notebook's password in it whatever the option says; the compatible
        // form is asked once whether to become strong ("Nie" here).
        QTest::newRow("option off, password kept: protected, read back")
            << false << "tajne" << true << true << "tajne"
            << "N";
        QTest::newRow("option on, new password") << true << "nowe" << true << true << "nowe"
                                                 << "N";
        QTest::newRow("option on, emptied, plain confirmed: plain, password gone")
            << true << "" << true << false << ""
            << "T";
        QTest::newRow("option on, cancelled: nothing written")
            << true << "<cancel>" << false << false << "tajne"
            << "";
    }
    void saveAsProtection() {
        QFETCH(bool, option);
        QFETCH(QString, typed);
        QFETCH(bool, written);
        QFETCH(bool, protectedForm);
        QFETCH(QString, password);
        QFETCH(QString, answers);
        const QString source = path(QStringLiteral("zrodlo.vlm"));
        QVERIFY(writeFile(source, protectedNotebook(QStringLiteral("Sejf"), QStringLiteral("tajne"))));
        const QString copy =
            path(QStringLiteral("kopia-%1.vlm").arg(QTest::currentDataTag()).replace(u' ', u'_'));
        QFile::remove(copy);
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        // "tajne" opens the source; the prompt log is then cleared so that only the prompts of
        // Save as are counted.
        prompts.passwords << QStringLiteral("tajne");
        form.Files().OpenLocation(source, QString());
        QCOMPARE(form.Session().Password(), QStringLiteral("tajne"));
        prompts.passwordPrompts.clear();
        form.State().Options.offerEncryption = option;
        typeNotes(form, QStringLiteral("zmiana przed zapisem jako"));

        prompts.saveFiles << copy;
        if (typed != QLatin1StringView("<none>")) {
            prompts.passwords << (typed == QLatin1StringView("<cancel>") ? QString()
                                  : typed.isEmpty()                      ? kEmptyOk
                                                                         : typed);
        }
        for (const QChar a : answers) {
            prompts.answers << (a == u'T' ? Prompts::Answer::Yes : Prompts::Answer::No);
        }
        action(form, "saveAsAction")->trigger();

        // Every scripted question answer must have been used, so the expected number of questions
        // is exactly the length of `answers`.
        QVERIFY(prompts.answers.isEmpty());
        // The dialog was pre-filled with the notebook's current password, "tajne".
        QCOMPARE(prompts.newPasswordPrefills,
                 typed == QLatin1StringView("<none>") ? QStringList() : QStringList{QStringLiteral("tajne")});
        QCOMPARE(prompts.lastSaveProposal, QStringLiteral("zrodlo.vlm"));
        // At most the one question of the save: reading back never asks.
        QCOMPARE(prompts.passwordPrompts,
                 typed == QLatin1StringView("<none>") ? QStringList() : QStringList({copy}));
        QCOMPARE(QFile::exists(copy), written);
        QCOMPARE(form.Session().Password(), password);
        QVERIFY(prompts.notices.isEmpty());
        if (!written) {
            QCOMPARE(form.Session().Location(), source);
            QVERIFY(form.Session().Modified());
            return;
        }
        const QByteArray bytes = readFile(copy);
        // The form of the written bytes is detected straight from the disk, independently of the
        // window's state.
        QCOMPARE(DetectForm(bytes), protectedForm ? StoredForm::Protected : StoredForm::Plain);
        // A new notebook file is readable by its owner only.
        QCOMPARE(QFile::permissions(copy) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QCOMPARE(form.Session().Location(), copy);
        QVERIFY(!form.Session().Modified());
        QCOMPARE(form.Files().RecentFileCaption(0), copy);
        // What the window shows now is what was read from the copy.
        QCOMPARE(rootName(form), QStringLiteral("Sejf"));
        QCOMPARE(NotebookDocument::ElementText(form.document().RootElement()).trimmed(),
                 QStringLiteral("zmiana przed zapisem jako"));
        QCOMPARE(notesEditor(form)->toPlainText(), QStringLiteral("zmiana przed zapisem jako"));
        // The original is untouched.
        QCOMPARE(readFile(source), protectedNotebook(QStringLiteral("Sejf"), QStringLiteral("tajne")));

        // Saving the copy again keeps its form: a protected one without asking; a plain one is offered
        // protection again while the option is on.
        typeNotes(form, QStringLiteral("jeszcze raz"));
        // Only a plain copy saved with the option on is offered protection again; in this data
        // that is only the "emptied" row.
        const bool asksAgain = option && !protectedForm;
        if (asksAgain) {
            prompts.passwords << kEmptyOk;
        }
        // Counts the prompts so far, so that only those of this Save are compared afterwards.
        const qsizetype askedBefore = prompts.passwordPrompts.size();
        QVERIFY(form.Files().onSaveTriggered());
        QCOMPARE(DetectForm(readFile(copy)), protectedForm ? StoredForm::Protected : StoredForm::Plain);
        QCOMPARE(prompts.passwordPrompts.size(), askedBefore + (asksAgain ? 1 : 0));
    }

    // ---- recent files -------------------------------------------------------------------------------------

    void recentListOrder() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QStringList files;
        // Eleven files r0 to r10; opening r0 to r9 lists them newest first, r9 down to r0.
        for (int i = 0; i < 11; ++i) {
            files << path(QStringLiteral("r%1.vlm").arg(i));
            QVERIFY(writeFile(files.last(), plainNotebook(QStringLiteral("R%1").arg(i))));
        }
        for (int i = 0; i < 10; ++i) {
            form.Files().OpenLocation(files.at(i), QString());
        }
        QStringList expected;
        for (int i = 9; i >= 0; --i) {
            expected << files.at(i);
        }
        QCOMPARE(form.Files().RecentFileCaptions(), expected);
        // Opening the first entry again keeps the order.
        form.Files().OpenLocation(files.at(9), QString());
        QCOMPARE(form.Files().RecentFileCaptions(), expected);
        // The eleventh file pushes the tenth entry out.
        form.Files().OpenLocation(files.at(10), QString());
        expected.prepend(files.at(10));
        expected.removeLast();
        QCOMPARE(form.Files().RecentFileCaptions(), expected);
        QVERIFY(!form.Files().RecentFileCaptions().contains(files.at(0)));

        // Local paths that differ only in letter case are two notebooks: each keeps its own entry, and the
        // one opened last heads the list.
        const QString lower = path(QStringLiteral("wielkosc.vlm"));
        const QString upper = path(QStringLiteral("WIELKOSC.vlm"));
        QVERIFY(writeFile(lower, plainNotebook(QStringLiteral("mała"))));
        QVERIFY(writeFile(upper, plainNotebook(QStringLiteral("duża"))));
        // Opening lower, r3 and then upper gives the order [upper, r3, lower].
        form.Files().OpenLocation(lower, QString());
        form.Files().OpenLocation(files.at(3), QString());
        form.Files().OpenLocation(upper, QString());
        QCOMPARE(form.Session().Location(), upper);
        QCOMPARE(rootName(form), QStringLiteral("duża"));
        QCOMPARE(form.Files().RecentFileCaptions().mid(0, 3), QStringList({upper, files.at(3), lower}));
        // Its entry opens that file, not the other spelling.
        form.Files().onRecentFileClicked(2);
        QCOMPARE(form.Session().Location(), lower);
        QCOMPARE(rootName(form), QStringLiteral("mała"));
        QCOMPARE(form.Files().RecentFileCaptions().mid(0, 3), QStringList({lower, upper, files.at(3)}));

        // Over HTTP with rememberHttpFiles off: not in the menu, but at the top of RecentHttpFiles.
        form.Session().SetSourceKind(Locations::Kind::Http);
        form.State().Options.rememberHttpFiles = false;
        const QStringList menuBefore = form.Files().RecentFileCaptions();
        form.Files().RememberRecentFile(QStringLiteral("http://example.invalid/a.vlm"));
        QCOMPARE(form.Files().RecentFileCaptions(), menuBefore);
        QCOMPARE(form.Files().RecentHttpFiles(),
                 QStringList({QStringLiteral("http://example.invalid/a.vlm")}));
        // Addresses are matched without regard to letter case and keep their first spelling.
        form.Files().RememberRecentFile(QStringLiteral("http://EXAMPLE.invalid/A.vlm"));
        QCOMPARE(form.Files().RecentHttpFiles(),
                 QStringList({QStringLiteral("http://example.invalid/a.vlm")}));
    }

    void recentMenu() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        const QString a = path(QStringLiteral("menu-a.vlm"));
        const QString b = path(QStringLiteral("menu-b&c.vlm"));
        const QString gone = path(QStringLiteral("menu-usuniety.vlm"));
        for (const QString& f : {a, b, gone}) {
            QVERIFY(writeFile(f, plainNotebook(Locations::DisplayNameOf(f))));
        }
        const QString url = QStringLiteral("ftp://example.invalid/zdalny.vlm");
        // The list is a, gone, b and an FTP address; gone is deleted afterwards, and opening a
        // leaves a first.
        form.Files().SetRecentFileCaptions({a, gone, b, url});
        QVERIFY(QFile::remove(gone));
        form.Files().OpenLocation(a, QString());
        QCOMPARE(form.Files().RecentFileCaption(0), a);

        // The entries' state is read while the menu is shown; actions are numbered from 1, so
        // item(i) is "recentFileAction(i+1)".
        recentFilesMenu(form)->popup(QPoint(0, 0));
        const auto item = [&](int i) {
            return form.findChild<QAction*>(QStringLiteral("recentFileAction%1").arg(i + 1));
        };
        QVERIFY(item(0)->isVisible() && item(0)->isEnabled());
        QVERIFY(item(0)->isChecked()); // the open notebook
        QVERIFY(item(1)->isVisible());
        QVERIFY(!item(1)->isEnabled()); // its file is gone
        QVERIFY(item(2)->isEnabled());
        QVERIFY(item(3)->isEnabled()); // remote entries are always offered
        // Only four captions were set, so every later slot up to RecentFileCount stays hidden.
        for (int i = 4; i < NotebookFiles::RecentFileCount; ++i) {
            QVERIFY(!item(i)->isVisible());
        }
        // A single '&' in the path is doubled so that the menu shows it as a literal character
        // rather than a shortcut mark.
        QCOMPARE(item(2)->text(), QString(b).replace(u'&', QStringLiteral("&&"))); // shown verbatim
        recentFilesMenu(form)->hide();

        // Clicking an entry opens it; it then heads the list, and the check mark follows the open notebook.
        item(2)->trigger();
        QCOMPARE(form.Session().Location(), b);
        QCOMPARE(form.Files().RecentFileCaption(0), b);
        recentFilesMenu(form)->popup(QPoint(0, 0));
        QVERIFY(item(0)->isChecked());
        recentFilesMenu(form)->hide();
        // A spelling that differs from the entry only in letter case does not earn the check mark;
        // the location is set back to b afterwards.
        form.Session().SetLocation(path(QStringLiteral("MENU-B&C.vlm"))); // equal only without regard to case
        recentFilesMenu(form)->popup(QPoint(0, 0));
        QVERIFY(!item(0)->isChecked());
        recentFilesMenu(form)->hide();
        form.Session().SetLocation(b);

        // A missing file's entry opens nothing and says nothing, after the save question.
        typeNotes(form, QStringLiteral("zmiana"));
        prompts.answers << Prompts::Answer::No;
        // With the save question answered No, the entry of the deleted file opens nothing and
        // records no notice, so b stays open.
        form.Files().onRecentFileClicked(form.Files().RecentFileCaptions().indexOf(gone));
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(form.Session().Location(), b);
        QVERIFY(prompts.notices.isEmpty());
    }

    // With every entry empty, the arrow of the Open button shows the Open dialog instead of an empty menu.
    void emptyRecentListArrowOpensTheDialog() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        // With no entries, the arrow has no menu to show; the window is shown so that the button
        // has real geometry.
        form.Files().SetRecentFileCaptions({});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QString file = path(QStringLiteral("z-dialogu.vlm"));
        QVERIFY(writeFile(file, plainNotebook(QStringLiteral("Z dialogu"))));
        prompts.openFiles << file;

        QToolButton* button = openButton(form);
        // The arrow's rectangle is asked from the button's own style with the menu-popup features,
        // so the click lands on the arrow part and not on the main button.
        QStyleOptionToolButton option;
        option.initFrom(button);
        option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
        option.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
        const QRect arrow = button->style()->subControlRect(QStyle::CC_ToolButton, &option,
                                                            QStyle::SC_ToolButtonMenu, button);
        QVERIFY(arrow.isValid());
        QTest::mouseClick(button, Qt::LeftButton, {}, arrow.center());

        // QTRY_COMPARE keeps processing events until the count matches or its timeout passes, so
        // it waits for the dialog and for the file to open.
        QTRY_COMPARE(prompts.openDialogs, 1);
        QTRY_COMPARE(form.Session().Location(), file);
        QVERIFY(!recentFilesMenu(form)->isVisible());
        QCOMPARE(prompts.lastFilter, QStringLiteral("Pliki VLM|*.vlm|Wszystkie pliki|*.*"));
        // A file opened through the dialog also goes to the top of the recent list.
        QCOMPARE(form.Files().RecentFileCaption(0), file);
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestNotebookFiles)
#include "tst_notebookfiles.moc"
