// Opening and saving off the GUI thread, through the real main window and real files: the window's event
// loop keeps turning while a large notebook is read or written, the busy cursor comes at once and the
// progress dialog only for a slow operation, the result is the one the synchronous format functions give,
// errors say what they always said, and nothing started meanwhile (a second open, a save, a key, closing
// the window) reaches the notebook.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "MainWindowParts.h"
#include "NotebookGenerator.h"
#include "NotebookTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Tmpfs.h"
#include "app/MainWindow.h"
#include "core/files/WholeFile.h"
#include "core/format/NotebookFileWorker.h"
#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookSession.h"
#include "core/notebook/NotebookTreeModel.h"
#include "gui/files/FileProgress.h"
#include "gui/files/NotebookFiles.h"
#include "gui/tree/NotebookTree.h"

using namespace NotebookFormat;
using Phase = NotebookFileWorker::Phase;

namespace {

const QString kOpenError = QStringLiteral("Błąd otwarcia pliku:\n");
const QString kSaveError = QStringLiteral("Błąd zapisu pliku:\n");
const QString kPassword = QStringLiteral("zażółć 🔑");

// A big notebook: some tens of megabytes, UTF-8 so the file and the document are about the same size.
const QByteArray& bigNotebook() {
    static const QByteArray bytes = [] {
        NotebookGeneratorOptions options;
        options.records = 60000;
        options.encoding = QStringLiteral("utf-8");
        return GenerateNotebookBytes(options);
    }();
    return bytes;
}

// A small notebook: the root and one folder.
QByteArray smallNotebook(const char* rootName) {
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><Root Name=\"") + rootName +
           QByteArrayLiteral("\"><Dir Name=\"A\"/></Root>");
}

QByteArray plainBytes(const NotebookDocument& doc) {
    QByteArray bytes;
    SavePlainBytes(doc, bytes, nullptr);
    return bytes;
}

// The synchronous road: what the format functions make of these bytes, as plain bytes.
QByteArray loadedSynchronously(QByteArray bytes, const QString& password) {
    NotebookDocument doc;
    const LoadResult result = LoadNotebookStream(doc, bytes, QStringLiteral("x"), password, {});
    return result.ok ? plainBytes(doc) : QByteArray();
}

// The captions of the tree's top level as the window shows them.
QStringList topCaptions(MainWindow& form) {
    NotebookTreeModel* model = form.Tree().Model();
    const QModelIndex root = model->RootIndex();
    QStringList captions{model->Caption(root)};
    for (int row = 0; row < model->rowCount(root); ++row) {
        captions << model->Caption(model->index(row, 0, root));
    }
    return captions;
}

// The same captions read from a document, in the tree's order.
QStringList topCaptions(const NotebookDocument& doc) {
    QList<std::pair<int, QString>> items;
    for (pugi::xml_node child = doc.RootElement().first_child(); child; child = child.next_sibling()) {
        if (NotebookDocument::KindIndex(child) > 0) {
            items.append(
                {NotebookDocument::KindIndex(child), NotebookDocument::AttributeText(child, "Name")});
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return NotebookTreeModel::Compare(a.first, a.second, b.first, b.second) < 0;
    });
    QStringList captions{NotebookDocument::AttributeText(doc.RootElement(), "Name")};
    for (const auto& item : items) {
        captions << item.second;
    }
    return captions;
}

// Holds the work on its own thread as it reaches `phase`, until released (or a minute has gone, so a
// fault never hangs the test). Records every stage the work went through.
class HeldWork {
public:
    explicit HeldWork(std::optional<Phase> phase) : m_phase(phase) {
        NotebookFileWorker::PhaseHook() = [this](Phase reached) {
            {
                std::lock_guard lock(m_mutex);
                m_phases << reached;
            }
            if (m_phase && reached == *m_phase) {
                m_reached = true;
                QElapsedTimer clock;
                clock.start();
                while (!m_released && clock.elapsed() < 60000) {
                    QThread::msleep(2);
                }
            }
        };
    }
    ~HeldWork() {
        m_released = true;
        NotebookFileWorker::PhaseHook() = nullptr;
    }
    bool reached() const { return m_reached; }
    void release() { m_released = true; }
    QList<Phase> phases() {
        std::lock_guard lock(m_mutex);
        return m_phases;
    }

private:
    std::optional<Phase> m_phase;
    std::atomic<bool> m_reached{false};
    std::atomic<bool> m_released{false};
    std::mutex m_mutex;
    QList<Phase> m_phases;
};

// Counts the events of given kinds that reach widgets, application-wide.
class EventCounter : public QObject {
public:
    explicit EventCounter(QList<QEvent::Type> types) : m_types(std::move(types)) {
        qApp->installEventFilter(this);
    }
    ~EventCounter() override { qApp->removeEventFilter(this); }
    std::function<bool(QObject*)> which = [](QObject*) { return true; };
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_types.contains(event->type()) && which(watched)) {
            ++count;
        }
        return false;
    }

private:
    QList<QEvent::Type> m_types;
};

// What the test saw while the work was held.
struct Seen {
    bool reached = false;
    int ticksWhileHeld = 0;
    int formPaints = 0;
    bool dialogVisible = false;
    bool dialogModal = false;
    QString dialogTitle;
    QString dialogLabel;
    int cursor = -1; // the override cursor's shape, -1 for none
    int beepsBefore = 0;
    int beepsAfter = 0;
    int openDialogs = 0;
    bool closed = true;
    bool keyReachedNotes = true;
    bool secondOpenRefused = false;
};

// While the work is held: waits (turning the loop) until the window has ticked and repainted and the
// dialog, when `expectDialog`, is up; then tries what a user could and releases the work. A tick is a
// turn of the GUI thread's loop, counted by a 5 ms timer that runs from now on.
void watchHeld(MainWindow& window, ScriptedPrompts& scripted, HeldWork& work, Seen& seenHere,
               bool expectDialog, const std::function<void()>& meanwhile) {
    MainWindow* form = &window;
    ScriptedPrompts* prompts = &scripted;
    HeldWork* held = &work;
    Seen* seen = &seenHere;
    auto ticks = std::make_shared<int>(0);
    auto ticker = std::make_shared<QTimer>();
    ticker->setInterval(5);
    QObject::connect(ticker.get(), &QTimer::timeout, [ticks] { ++*ticks; });
    ticker->start();
    auto clock = std::make_shared<QElapsedTimer>();
    auto ticksAtReach = std::make_shared<int>(-1);
    auto paints = std::make_shared<EventCounter>(QList<QEvent::Type>{QEvent::Paint});
    paints->which = [form](QObject* o) { return o == form; };
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=] {
        if (!held->reached()) {
            QTimer::singleShot(5, form, *poll);
            return;
        }
        if (*ticksAtReach < 0) {
            *ticksAtReach = *ticks;
            clock->start();
            paints->count = 0;
            form->update();
        }
        QProgressDialog* dialog = form->findChild<QProgressDialog*>(QStringLiteral("FileProgress"));
        const bool dialogUp = dialog && dialog->isVisible();
        const bool ready = *ticks - *ticksAtReach >= 20 && paints->count > 0 && (dialogUp || !expectDialog);
        if (!ready && clock->elapsed() < 30000) {
            QTimer::singleShot(5, form, *poll);
            return;
        }
        seen->reached = true;
        seen->ticksWhileHeld = *ticks - *ticksAtReach;
        seen->formPaints = paints->count;
        seen->dialogVisible = dialogUp;
        seen->dialogModal = dialog && dialog->isModal();
        seen->dialogTitle = dialog ? dialog->windowTitle() : QString();
        seen->dialogLabel = dialog ? dialog->labelText() : QString();
        seen->cursor = QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1;
        seen->beepsBefore = prompts->beeps;
        const int openDialogs = prompts->openDialogs;
        // What a user or another part of the program could start meanwhile: a key typed into the notes,
        // the File commands, closing the window.
        const QString notes = notesEditor(*form)->toPlainText();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(notesEditor(*form), &press);
        seen->keyReachedNotes = notesEditor(*form)->toPlainText() != notes;
        form->Files().onOpenTriggered();
        form->Files().onSaveTriggered();
        form->Files().onNewTriggered();
        seen->openDialogs = prompts->openDialogs - openDialogs;
        seen->closed = form->close();
        if (meanwhile) {
            meanwhile();
        }
        seen->beepsAfter = prompts->beeps;
        ticker->stop();
        held->release();
        // The watcher holds itself; let it go once it has returned.
        QTimer::singleShot(0, qApp, [poll] { *poll = nullptr; });
    };
    QTimer::singleShot(0, form, *poll);
}

// What every operation held halfway shows: the window ticked and repainted, the modal progress dialog
// with its title and label and the busy cursor were up, the key did not reach the notes, the window did
// not close, and each of openAction, saveAction, newAction and the operation tried meanwhile was refused with
// a beep.
void checkHeld(const Seen& seen, const QString& title, const QString& label) {
    QVERIFY(seen.reached);
    QVERIFY2(seen.ticksWhileHeld >= 20, qPrintable(QString::number(seen.ticksWhileHeld)));
    QVERIFY(seen.formPaints > 0);
    QVERIFY(seen.dialogVisible);
    QVERIFY(seen.dialogModal);
    QCOMPARE(seen.dialogTitle, title);
    QCOMPARE(seen.dialogLabel, label);
    QCOMPARE(seen.cursor, int(Qt::WaitCursor));
    QVERIFY(!seen.keyReachedNotes);
    QVERIFY(!seen.closed);
    QCOMPARE(seen.beepsAfter - seen.beepsBefore, 4);
}

} // namespace

class TestBackgroundFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(bigNotebook().size() > 10 * 1024 * 1024);
    }

    // A big notebook opened with the work held halfway: the window ticks and repaints, the busy cursor and
    // then the modal progress dialog are up, nothing can be started, and the notebook comes out as the
    // synchronous reader makes it.
    void openKeepsWindowAlive_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("heldAt");
        QTest::newRow("plain, held while parsing") << "plain" << int(Phase::Loading);
        QTest::newRow("plain, held while reading") << "plain" << int(Phase::Reading);
        QTest::newRow("protected, held while parsing") << "protected" << int(Phase::Loading);
        QTest::newRow("strong, held while parsing") << "strong" << int(Phase::Loading);
    }
    void openKeepsWindowAlive() {
        QFETCH(QString, form);
        QFETCH(int, heldAt);
        QByteArray bytes = bigNotebook();
        if (form != u"plain") {
            ProtectStream(bytes, QStringLiteral("x"), kPassword, true, {}, form == u"strong");
        }
        const QString file = path(form + QStringLiteral(".vlm"));
        QVERIFY(writeFile(file, bytes));
        const QString other = path(QStringLiteral("other.vlm"));
        QVERIFY(writeFile(other, bigNotebook().left(2000))); // not even well-formed: must never be read

        ScriptedPrompts prompts;
        MainWindow window(prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (form != u"plain") {
            prompts.passwords.enqueue(kPassword);
        }
        HeldWork held{Phase(heldAt)};
        Seen seen;
        watchHeld(window, prompts, held, seen, true, [&] {
            window.Files().OpenLocation(other, QString());
            seen.secondOpenRefused = window.Session().Location().isEmpty() && prompts.notices.isEmpty();
        });
        window.Files().OpenLocation(file, QString());

        checkHeld(seen, QStringLiteral("Otwieranie notatnika"),
                  file + u'\n' + FileProgress::PhaseText(Phase(heldAt)));
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(seen.openDialogs, 0);
        QVERIFY(seen.secondOpenRefused);

        // Done: the dialog and the cursor are gone, and the notebook is the one the synchronous reader gives.
        QProgressDialog* dialog = window.findChild<QProgressDialog*>(QStringLiteral("FileProgress"));
        QVERIFY(dialog && !dialog->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(prompts.notices, QStringList());
        QCOMPARE(prompts.passwordPrompts, form == u"plain" ? QStringList() : QStringList{file});
        QCOMPARE(window.Session().Location(), file);
        QCOMPARE(window.Session().Password(), form == u"plain" ? QString() : kPassword);
        QVERIFY(!window.Session().Modified());
        QCOMPARE(window.Files().RecentFileCaption(0), file);
        QCOMPARE(plainBytes(window.document()), loadedSynchronously(bytes, kPassword));
        QCOMPARE(topCaptions(window), topCaptions(window.document()));
        QCOMPARE(readFile(other), bigNotebook().left(2000));
        QVERIFY(window.close());
    }

    // The password dialog comes between reading and parsing, on the GUI thread, with the busy cursor and
    // the progress dialog out of its way; both come back for the rest of the work.
    void passwordAskedBetween() {
        QByteArray bytes = bigNotebook();
        ProtectStream(bytes, QStringLiteral("x"), kPassword, true, {});
        const QString file = path(QStringLiteral("asked.vlm"));
        QVERIFY(writeFile(file, bytes));

        struct Recording : ScriptedPrompts {
            MainWindow* window = nullptr;
            QThread* thread = nullptr;
            bool cursor = true;
            bool dialogUp = true;
            bool askPassword(const QString& location, QString& password) override {
                thread = QThread::currentThread();
                cursor = QApplication::overrideCursor() != nullptr;
                auto* dialog = window->findChild<QProgressDialog*>(QStringLiteral("FileProgress"));
                dialogUp = dialog && dialog->isVisible();
                // Long enough for the progress dialog to have come, were it not kept away.
                QTest::qWait(NotebookFileWorker::kSlowAfterMs + 200);
                dialogUp = dialogUp || (dialog && dialog->isVisible());
                return ScriptedPrompts::askPassword(location, password);
            }
        } prompts;
        MainWindow window(prompts);
        window.show();
        prompts.window = &window;
        prompts.passwords.enqueue(kPassword);
        HeldWork held(Phase::Reading);
        Seen seen;
        // Held while reading, so the dialog is up before the question comes.
        watchHeld(window, prompts, held, seen, true, {});
        window.Files().OpenLocation(file, QString());
        QVERIFY(seen.dialogVisible);
        QCOMPARE(prompts.thread, qApp->thread());
        QVERIFY(!prompts.cursor);
        QVERIFY(!prompts.dialogUp);
        QCOMPARE(held.phases(), (QList<Phase>{Phase::Reading, Phase::Loading}));
        QCOMPARE(window.Session().Password(), kPassword);
        QCOMPARE(plainBytes(window.document()), loadedSynchronously(bytes, kPassword));
    }

    // "Anuluj" in the progress dialog at each stage. An open returns at once, its work still held (as a key
    // derivation would be), and leaves the window's notebook as it was; a save stops before its new file
    // replaces the old one, which stays byte for byte, the notebook still modified. No message either way.
    void cancelledAtEachStage_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("heldAt");
        QTest::newRow("open, reading") << false << "plain" << int(Phase::Reading);
        QTest::newRow("open, parsing") << false << "plain" << int(Phase::Loading);
        QTest::newRow("open strong, before its key") << false << "strong" << int(Phase::Loading);
        QTest::newRow("save, serialising") << true << "plain" << int(Phase::Serialising);
        QTest::newRow("save, writing") << true << "plain" << int(Phase::Writing);
        QTest::newRow("save protected, writing") << true << "protected" << int(Phase::Writing);
    }
    void cancelledAtEachStage() {
        QFETCH(bool, save);
        QFETCH(QString, form);
        QFETCH(int, heldAt);
        QByteArray bytes = bigNotebook();
        if (!save && form != u"plain") {
            ProtectStream(bytes, QStringLiteral("x"), kPassword, true, {}, form == u"strong");
        }
        const QString file = path(QStringLiteral("anulowany-") + form + QStringLiteral(".vlm"));
        const QByteArray old = QByteArrayLiteral("the old content of the target");
        QVERIFY(writeFile(file, save ? old : bytes));
        const QString source = path(QStringLiteral("zrodlo.vlm"));
        QVERIFY(writeFile(source, bigNotebook()));

        ScriptedPrompts prompts;
        MainWindow window(prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.State().Options.strongEncryption = false;
        window.State().Options.offerEncryption = false;
        QString locationBefore;
        if (save) {
            window.Files().OpenLocation(source, QString());
            locationBefore = window.Session().Location();
            QCOMPARE(locationBefore, source);
            window.Session().SetModified(true);
        } else if (form != u"plain") {
            prompts.passwords.enqueue(kPassword);
        }
        const QByteArray docBefore = plainBytes(window.document());

        HeldWork held{Phase(heldAt)};
        bool clicked = false;
        QString buttonText;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("FileProgress"));
            if (!held.reached() || !dialog || !dialog->isVisible()) {
                return;
            }
            auto* button = dialog->findChild<QPushButton*>();
            QVERIFY(button);
            buttonText = button->text();
            // Through the dialog's window, as a real click comes: the window sees it before the button.
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                              button->mapTo(dialog, button->rect().center()));
            clicked = true;
            poll.stop();
            if (save) {
                held.release(); // a save ends its stage and stops there
            }
        });
        poll.start();
        QElapsedTimer clock;
        clock.start();
        const bool saved =
            save ? window.Files().SaveToLocation(file, form == u"plain" ? QString() : kPassword) : false;
        if (!save) {
            window.Files().OpenLocation(file, QString());
        }
        const qint64 took = clock.elapsed();
        const bool stillHeld = !save && held.reached() && NotebookFileWorker::AbandonedRunning() > 0;
        held.release();
        QTRY_COMPARE_WITH_TIMEOUT(NotebookFileWorker::AbandonedRunning(), 0, 60000);

        QVERIFY(clicked);
        QCOMPARE(buttonText, QStringLiteral("Anuluj"));
        QVERIFY2(took < 30000, qPrintable(QString::number(took)));
        QCOMPARE(prompts.notices, QStringList());
        QVERIFY(!window.Files().Busy());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(plainBytes(window.document()), docBefore);
        QCOMPARE(window.Session().Location(), locationBefore);
        if (save) {
            QVERIFY(!saved);
            QCOMPARE(readFile(file), old);
            QVERIFY(window.Session().Modified());
            QCOMPARE(
                QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QFileInfo(file).fileName()),
                QStringList{QFileInfo(file).fileName()});
        } else {
            // Left while its work was still held: the open did not wait for it.
            QVERIFY(stillHeld);
            QVERIFY(!window.Session().Modified());
        }
        // The next operation runs as usual.
        prompts.passwords.enqueue(kPassword);
        window.Files().OpenLocation(source, QString());
        QCOMPARE(window.Session().Location(), source);
        window.Session().SetModified(false);
        QVERIFY(window.close());
    }

    // Once the new file replaces the old one it is too late: "Anuluj" greys, and pressing it then neither
    // stops the save nor loses it.
    void cancelGreysWhenTheFileIsReplaced_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QString();
        QTest::newRow("protected") << kPassword;
    }
    void cancelGreysWhenTheFileIsReplaced() {
        QFETCH(QString, password);
        const QString source = path(QStringLiteral("zrodlo-podmiana.vlm"));
        QVERIFY(writeFile(source, bigNotebook()));
        const QString target = path(QStringLiteral("podmieniany.vlm"));
        QVERIFY(writeFile(target, QByteArrayLiteral("the old content of the target")));

        ScriptedPrompts prompts;
        MainWindow window(prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.State().Options.strongEncryption = false;
        window.State().Options.offerEncryption = false;
        window.Files().OpenLocation(source, QString());
        window.Session().SetModified(true);
        QByteArray expected = plainBytes(window.document());
        if (!password.isEmpty()) {
            ProtectStream(expected, target, password, true, {});
        }

        // Held while writing until the dialog is up with "Anuluj" enabled, then again while replacing.
        std::atomic<bool> shownWhileWriting{false};
        std::atomic<bool> replacing{false};
        std::atomic<bool> released{false};
        const auto waitFor = [](const std::atomic<bool>& flag) {
            QElapsedTimer clock;
            clock.start();
            while (!flag && clock.elapsed() < 60000) {
                QThread::msleep(2);
            }
        };
        NotebookFileWorker::PhaseHook() = [&](Phase reached) {
            if (reached == Phase::Writing) {
                waitFor(shownWhileWriting);
            } else if (reached == Phase::Replacing) {
                replacing = true;
                waitFor(released);
            }
        };
        const auto noHook = qScopeGuard([&] {
            shownWhileWriting = true;
            released = true;
            NotebookFileWorker::PhaseHook() = nullptr;
        });
        bool greyed = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("FileProgress"));
            auto* button = dialog ? dialog->findChild<QPushButton*>() : nullptr;
            if (!button || !dialog->isVisible()) {
                return;
            }
            if (!shownWhileWriting) {
                QVERIFY(button->isEnabled());
                shownWhileWriting = true;
                return;
            }
            if (!replacing || button->isEnabled()) {
                return; // the news that the file is being replaced is still on its way
            }
            greyed = true;
            QTest::mouseClick(button, Qt::LeftButton);
            poll.stop();
            released = true;
        });
        poll.start();
        QVERIFY(window.Files().SaveToLocation(target, password));
        released = true;

        QVERIFY(replacing);
        QVERIFY(greyed);
        QCOMPARE(readFile(target), expected);
        QCOMPARE(prompts.notices, QStringList());
        QVERIFY(!window.Session().Modified());
        QVERIFY(window.close());
    }

    // Saving held while the file is written: the window lives, nothing else starts, closing waits; the
    // bytes on disk are the ones the synchronous functions make.
    void saveKeepsWindowAlive_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("heldAt");
        QTest::newRow("plain, held while serialising") << QString() << int(Phase::Serialising);
        QTest::newRow("plain, held while writing") << QString() << int(Phase::Writing);
        QTest::newRow("protected, held while writing") << kPassword << int(Phase::Writing);
    }
    void saveKeepsWindowAlive() {
        QFETCH(QString, password);
        QFETCH(int, heldAt);
        const QString source = path(QStringLiteral("source.vlm"));
        QVERIFY(writeFile(source, bigNotebook()));
        const QString target = path(QStringLiteral("target.vlm"));
        const QByteArray before = QByteArrayLiteral("the old content of the target");
        QVERIFY(writeFile(target, before));

        ScriptedPrompts prompts;
        MainWindow window(prompts);
        window.show();
        window.State().Options.strongEncryption = false;
        window.State().Options.offerEncryption = false;
        window.Files().OpenLocation(source, QString());
        QCOMPARE(window.Session().Location(), source);
        // An edit, so the notebook is Modified and closing would ask.
        NotebookDocument::SetAttributeText(window.document().RootElement(), "Name",
                                           QStringLiteral("Zmieniony"));
        window.Session().SetModified(true);
        QByteArray expected = plainBytes(window.document());
        if (!password.isEmpty()) {
            ProtectStream(expected, target, password, true, {});
        }

        HeldWork held{Phase(heldAt)};
        Seen seen;
        bool targetUntouched = false;
        watchHeld(window, prompts, held, seen, true, [&] {
            window.Files().SaveToLocation(path(QStringLiteral("second.vlm")), QString());
            targetUntouched = readFile(target) == before;
        });
        QVERIFY(window.Files().SaveToLocation(target, password));

        checkHeld(seen, QStringLiteral("Zapisywanie notatnika"),
                  target + u'\n' + FileProgress::PhaseText(Phase(heldAt)));
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(targetUntouched);
        QVERIFY(!QFile::exists(path(QStringLiteral("second.vlm"))));

        QCOMPARE(readFile(target), expected);
        QCOMPARE(prompts.notices, QStringList());
        QVERIFY(!window.Session().Modified());
        QCOMPARE(window.Session().Location(), target);
        QCOMPARE(window.Session().Password(), password);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).filter(QStringLiteral("target")),
                 QStringList{QStringLiteral("target.vlm")});
        // Nothing to ask any more: the window closes.
        QVERIFY(window.close());
    }

    // A small notebook: the busy cursor at once, but no progress dialog.
    void fastOperationShowsNoDialog() {
        const QString file = path(QStringLiteral("small.vlm"));
        QVERIFY(writeFile(file, smallNotebook("Mały")));
        ScriptedPrompts prompts;
        MainWindow window(prompts);
        window.State().Options.offerEncryption = false;
        window.show();
        EventCounter shown({QEvent::Show});
        shown.which = [](QObject* o) { return qobject_cast<QProgressDialog*>(o) != nullptr; };
        QList<int> cursors;
        connect(&window.Files().Worker(), &NotebookFileWorker::started, [&cursors] {
            cursors << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1);
        });
        HeldWork phases(std::nullopt);
        QElapsedTimer clock;
        clock.start();
        window.Files().OpenLocation(file, QString());
        QVERIFY(window.Files().SaveToLocation(path(QStringLiteral("small-copy.vlm")), QString()));
        const qint64 took = clock.elapsed();
        QCOMPARE(cursors, (QList<int>{int(Qt::WaitCursor), int(Qt::WaitCursor)}));
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(phases.phases(), (QList<Phase>{Phase::Reading, Phase::Loading, Phase::Serialising,
                                                Phase::Writing, Phase::Replacing}));
        QCOMPARE(readFile(path(QStringLiteral("small-copy.vlm"))), plainBytes(window.document()));
        // Only when the machine was not so loaded that the two took half a second after all.
        if (took < NotebookFileWorker::kSlowAfterMs) {
            QCOMPARE(shown.count, 0);
        } else {
            qInfo("the two operations took %lld ms: no conclusion about the dialog", took);
        }
    }

    // The progress dialog goes with the operation and does not come back by itself afterwards (a
    // QProgressDialog shows itself a few seconds after it is made unless told otherwise).
    void dialogStaysGoneAfterwards() {
        const QString file = path(QStringLiteral("briefly.vlm"));
        QVERIFY(writeFile(file, bigNotebook()));
        ScriptedPrompts prompts;
        MainWindow window(prompts);
        window.show();
        HeldWork held{Phase::Loading};
        bool seenUp = false;
        std::function<void()> poll = [&] {
            auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("FileProgress"));
            if (dialog && dialog->isVisible()) {
                seenUp = true;
                held.release();
            } else {
                QTimer::singleShot(5, &window, poll);
            }
        };
        QTimer::singleShot(0, &window, poll);
        window.Files().OpenLocation(file, QString());
        QVERIFY(seenUp);
        QCOMPARE(window.Session().Location(), file);
        auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("FileProgress"));
        QVERIFY(dialog && !dialog->isVisible());
        QTest::qWait(5000);
        QVERIFY(!dialog->isVisible());
    }

    // Errors through the worker give the messages the synchronous functions give, and change nothing.
    void errorsSayTheSame_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("bad XML at the end of a big file") << "badxml";
        QTest::newRow("wrong password") << "password";
        QTest::newRow("full disk") << "fulldisk";
    }
    void errorsSayTheSame() {
        QFETCH(QString, kind);
        NotebookTestSupport::LoadedWindow loaded(m_dir.path(), smallNotebook("Dobry"));
        MainWindow& window = loaded.form;
        ScriptedPrompts& prompts = loaded.prompts;
        const QString& good = loaded.path;
        window.State().Options.offerEncryption = false;
        QCOMPARE(window.Session().Location(), good);
        const QByteArray document = plainBytes(window.document());

        QString expected;
        std::unique_ptr<Tmpfs> tmpfs;
        if (kind == u"missing" || kind == u"folder") {
            const QString file =
                path(kind == u"missing" ? QStringLiteral("nie ma.vlm") : QStringLiteral("folder"));
            if (kind == u"folder") {
                QDir().mkpath(file);
            }
            QByteArray bytes;
            QString reason;
            QVERIFY(!WholeFile::Read(file, bytes, &reason));
            expected = kOpenError + file + u'\n' + reason;
            window.Files().OpenLocation(file, QString());
        } else if (kind == u"badxml" || kind == u"password") {
            QByteArray bytes = bigNotebook();
            if (kind == u"badxml") {
                bytes.chop(3); // "</Root>" cut short
            } else {
                ProtectStream(bytes, QStringLiteral("x"), kPassword, true, {});
                prompts.passwords.enqueue(QStringLiteral("nie to"));
                prompts.passwords.enqueue(QString()); // asked again with the message: Anuluj
            }
            const QString file = path(kind + QStringLiteral(".vlm"));
            QVERIFY(writeFile(file, bytes));
            NotebookDocument doc;
            QByteArray copy = bytes;
            const LoadResult result = LoadNotebookStream(doc, copy, file, QStringLiteral("nie to"), {});
            QVERIFY(!result.ok);
            expected = result.message;
            window.Files().OpenLocation(file, QString());
            QCOMPARE(prompts.beeps, result.beep ? 1 : 0);
            if (kind == u"password") {
                // The window says it in the dialog it shows again, not in a box after it.
                QCOMPARE(prompts.passwordMessages, QStringList{expected});
                expected.clear();
            }
        } else {
            const QString folder = path(QStringLiteral("full"));
            tmpfs = std::make_unique<Tmpfs>(folder, "size=1m,mode=0755");
            VELLUMAR_SKIP_UNLESS_MOUNTED(*tmpfs);
            const QString file = folder + QStringLiteral("/duży.vlm");
            QVERIFY(writeFile(file, QByteArrayLiteral("old")));
            const QString source = path(QStringLiteral("big-source.vlm"));
            QVERIFY(writeFile(source, bigNotebook()));
            window.Files().OpenLocation(source, QString());
            QCOMPARE(window.Session().Location(), source);
            window.Session().SetModified(true);
            QVERIFY(!window.Files().SaveToLocation(file, QString()));
            expected = kSaveError + file + u'\n' + QString::fromLocal8Bit(std::strerror(ENOSPC));
            QCOMPARE(readFile(file), QByteArrayLiteral("old"));
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("duży.vlm")});
            QVERIFY(window.Session().Modified());
            QCOMPARE(window.Session().Location(), source);
            QCOMPARE(prompts.notices, QStringList{expected});
            return;
        }
        QCOMPARE(prompts.notices, expected.isEmpty() ? QStringList() : QStringList{expected});
        QCOMPARE(window.Session().Location(), good);
        QCOMPARE(plainBytes(window.document()), document);
        QVERIFY(!QApplication::overrideCursor());
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestBackgroundFiles)
#include "tst_backgroundfiles.moc"
