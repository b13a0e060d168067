#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

#include "core/files/FileStamp.h"
#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"

class QTimer;

// Opens and saves notebooks on a thread of its own, so the window keeps repainting while a large file is
// read, parsed, serialised or written. Each operation returns only once it has finished; meanwhile the
// calling thread turns its event loop, and the caller keeps the user's input away (FileProgress does).
//
// The document never has two threads working on it: a notebook being opened is parsed into a document of
// the operation's own, which the caller takes over once the work is done; a notebook being saved is only
// read by the work, while the calling thread, with the user's input held off, does not change it.
// The password dialog is put on the calling thread, the work waiting for the answer.
//
// An operation can be called off (`Cancel`). An open is left at once, whatever stage it is in: its work,
// which may be deriving a key that nothing can interrupt, goes on alone and its result is thrown away (the
// password in it wiped) when it ends; the caller's notebook never changes. A save, whose work reads the
// document, stops at its next stage and at the latest just before its new file would replace the old one;
// from there on (`committing`) it is too late and the save completes.
//
// Widget-free. Announces: `started` (at once), `slow` (still running after kSlowAfterMs), `phaseChanged`
// (from the work, as each stage begins), `paused` and `resumed` (around a question put to the user, which
// restarts the half second), `committing` (a save is about to replace the file), `finished`.
class NotebookFileWorker : public QObject {
    Q_OBJECT

public:
    static constexpr int kSlowAfterMs = 500;
    // Replacing: a save's new file is complete and replaces the old one; too late to call it off.
    enum class Phase { Reading, Loading, Serialising, Writing, Replacing };
    Q_ENUM(Phase)

    struct Operation;

    explicit NotebookFileWorker(QObject* parent = nullptr);

    struct OpenOutcome {
        QByteArray bytes;       // in: the fetched bytes of a remote file; then the file as read
        bool readOk = true;     // false: the local file could not be read (`readError` says why)
        QString readError;      // the system's reason
        bool attempted = false; // there were bytes to load (an empty file loads nothing, says nothing)
        NotebookFormat::LoadResult load; // what loading said, as LoadNotebookStream gives it
        NotebookDocument document;       // the notebook, when `load.ok`
        bool cancelled = false;          // called off: nothing else here holds anything
        FileStamp stamp;                 // the local file as read
    };
    // Reads the local file `location` (when `readLocal`; otherwise `out.bytes` holds the fetched file) and
    // loads it into `out.document`, with `password` or what `askPassword` brings (asked on this thread).
    void Open(const QString& location, bool readLocal, const QString& password,
              const NotebookFormat::AskPasswordFn& askPassword, OpenOutcome& out);

    struct SaveRequest {
        QString location;
        bool writeFile = true; // false: only make the bytes (an upload sends them)
        QString password;
        bool offerEncryption = false;
        bool strong = false;
        bool ownerOnlyIfNew = true;
    };
    struct SaveOutcome {
        bool prepared = false; // `bytes` hold what is to be stored
        NotebookFormat::ProtectResult protection;
        QByteArray bytes;
        bool written = false;
        QString error;          // why nothing was stored, when it was not a cancelled password dialog
        bool cancelled = false; // called off before the file was replaced: nothing was stored
        FileStamp stamp;        // the local file as written
    };
    // Serialises `doc`, protects the bytes as asked (the password dialog asked on this thread) and, when
    // `writeFile`, writes them atomically. `doc` is only read.
    void Save(const NotebookDocument& doc, const SaveRequest& request,
              const NotebookFormat::AskPasswordFn& askPassword, SaveOutcome& out);

    bool Busy() const { return m_busy; }
    // Calls off the operation under way (see above); nothing when none runs or a save is committing.
    void Cancel();
    // An operation runs and can still be called off.
    bool CanCancel() const;
    // Works of opens called off that are still running alone (the tests wait for them).
    static int AbandonedRunning();

    // Runs `work` on a thread of its own and returns when it is done, this thread's events turning
    // meanwhile. An exception thrown by `work` is thrown again here.
    void Run(const std::function<void()>& work);

    // What a work run by RunCancellable sees of its operation, on the work's thread.
    class Control {
    public:
        // Called off: the work is to stop as soon as it can.
        bool Cancelled() const;
        // Announces the stage the work begins (`phaseChanged`, the phase hook).
        void EnterPhase(Phase phase);

    private:
        friend class NotebookFileWorker;
        Control(NotebookFileWorker* worker, const Operation* op) : m_worker(worker), m_op(op) {}
        NotebookFileWorker* m_worker;
        const Operation* m_op;
    };
    // Runs `work` as Run does, for work that reads the document (as a save does) and may write a file:
    // called off, the work sees it through `Cancelled` and stops; a file it writes with the atomic write is
    // not put in place once called off, and from the moment it is (`committing`) it can no longer be
    // called off. False when it was called off.
    bool RunCancellable(const std::function<void(Control&)>& work);
    // Runs `work` as Run does, for work that touches nothing of the caller's (it holds all it uses), in
    // the one stage `phase`: called off, this returns at once, false, and the work goes on alone, what it
    // made thrown away when it ends (as an open's is).
    bool RunAbandonable(Phase phase, const std::function<void()>& work);
    // From the work: runs `fn` on the thread that called Run and waits for it. An exception from `fn`
    // is thrown again in the work.
    void OnCallerThread(const std::function<void()>& fn);

    // Called on the work's thread as each stage begins; tests hold the work there.
    static std::function<void(Phase)>& PhaseHook();

signals:
    void started();
    void slow();
    void phaseChanged(NotebookFileWorker::Phase phase);
    void paused();
    void resumed();
    void committing();
    void finished();

private:
    // Lets the atomic write of this thread put its file in place only while `op` is not called off, and
    // then makes `op` too late to call off.
    void gateCommits(const std::shared_ptr<Operation>& op);
    // Runs `work` as Run does; an operation that may be left (`op->abandonable`) returns as soon as it is
    // called off, false then, its work going on alone.
    bool runOperation(const std::shared_ptr<Operation>& op, std::function<void()> work);
    // Asks through `askPassword` on the calling thread, from the work's thread; an operation called off
    // asks nothing more.
    NotebookFormat::AskPasswordFn askOnCallerThread(NotebookFormat::AskPasswordFn askPassword,
                                                    std::shared_ptr<Operation> op);
    void enterPhase(Phase phase);

    bool m_busy = false;
    std::shared_ptr<Operation> m_operation;
    QTimer* m_slowTimer;
};
