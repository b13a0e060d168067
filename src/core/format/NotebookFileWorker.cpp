#include "core/format/NotebookFileWorker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "core/files/WholeFile.h"

NotebookFileWorker::NotebookFileWorker(QObject* parent) : QObject(parent), m_slowTimer(new QTimer(this)) {
    m_slowTimer->setSingleShot(true);
    m_slowTimer->setInterval(kSlowAfterMs);
    connect(m_slowTimer, &QTimer::timeout, this, &NotebookFileWorker::slow);
}

std::function<void(NotebookFileWorker::Phase)>& NotebookFileWorker::PhaseHook() {
    static std::function<void(Phase)> hook;
    return hook;
}

void NotebookFileWorker::enterPhase(Phase phase) {
    emit phaseChanged(phase);
    if (const auto& hook = PhaseHook()) {
        hook(phase);
    }
}

struct NotebookFileWorker::Operation {
    enum State { Running, Cancelled, Committing };
    std::atomic<int> state{Running};
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    bool abandonable = false;
    QEventLoop* loop = nullptr; // the caller's, while it waits
    bool cancelled() const { return state.load() == Cancelled; }
};

namespace {

std::atomic<int> g_abandonedRunning{0};

// Overwrites the characters of a password this copy holds before letting it go.
void wipe(QString& text) {
    if (!text.isEmpty()) {
        text.detach();
        std::fill(text.begin(), text.end(), QChar(u'\0'));
    }
    text.clear();
}

} // namespace

int NotebookFileWorker::AbandonedRunning() {
    return g_abandonedRunning.load();
}

void NotebookFileWorker::Cancel() {
    const std::shared_ptr<Operation> op = m_operation;
    if (!op) {
        return;
    }
    int running = Operation::Running;
    if (!op->state.compare_exchange_strong(running, Operation::Cancelled)) {
        return; // already called off, or a save replacing its file
    }
    if (op->abandonable && op->loop) {
        op->loop->quit();
    }
}

bool NotebookFileWorker::CanCancel() const {
    return m_operation && m_operation->state.load() == Operation::Running;
}

void NotebookFileWorker::Run(const std::function<void()>& work) {
    runOperation(std::make_shared<Operation>(), work);
}

bool NotebookFileWorker::Control::Cancelled() const {
    return m_op->cancelled();
}

void NotebookFileWorker::Control::EnterPhase(Phase phase) {
    m_worker->enterPhase(phase);
}

void NotebookFileWorker::gateCommits(const std::shared_ptr<Operation>& op) {
    WholeFile::SetCommitGate([this, op] {
        int running = Operation::Running;
        if (!op->state.compare_exchange_strong(running, Operation::Committing)) {
            return false;
        }
        QMetaObject::invokeMethod(this, &NotebookFileWorker::committing, Qt::QueuedConnection);
        enterPhase(Phase::Replacing);
        return true;
    });
}

bool NotebookFileWorker::RunCancellable(const std::function<void(Control&)>& work) {
    auto op = std::make_shared<Operation>();
    runOperation(op, [&] {
        gateCommits(op);
        const auto noGate = qScopeGuard([] { WholeFile::SetCommitGate({}); });
        Control control(this, op.get());
        if (!op->cancelled()) {
            work(control);
        }
    });
    return !op->cancelled();
}

bool NotebookFileWorker::RunAbandonable(Phase phase, const std::function<void()>& work) {
    auto op = std::make_shared<Operation>();
    op->abandonable = true;
    // Announced from here: the work, which may outlive this worker, touches nothing of it.
    emit phaseChanged(phase);
    return runOperation(op,
                        [work, phase] {
                            if (const auto& hook = PhaseHook()) {
                                hook(phase);
                            }
                            work();
                        }) &&
           !op->cancelled();
}

bool NotebookFileWorker::runOperation(const std::shared_ptr<Operation>& op, std::function<void()> work) {
    // One operation at a time: the callers refuse a second one while Busy().
    Q_ASSERT(!m_busy);
    m_busy = true;
    m_operation = op;
    QEventLoop loop;
    QThread* thread = QThread::create([op, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            op->failure = std::current_exception();
        }
        op->done = true;
    });
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    emit started();
    m_slowTimer->start();
    thread->start();
    op->loop = &loop;
    loop.exec();
    op->loop = nullptr;
    const bool abandoned = op->abandonable && op->cancelled() && !op->done;
    if (abandoned) {
        // Left to end alone; the thread deletes itself then.
        ++g_abandonedRunning;
        connect(thread, &QThread::finished, thread, [thread] {
            --g_abandonedRunning;
            thread->deleteLater();
        });
        if (thread->isFinished() && g_abandonedRunning > 0) {
            // Ended between the look above and the connection: nothing will call it now.
            thread->disconnect(thread);
            --g_abandonedRunning;
            thread->wait();
            delete thread;
        }
    } else {
        // Something asked every event loop to end (the program is quitting): the work still runs and may
        // still need this thread for a question, so events are turned by hand until it is done.
        while (!op->done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(1);
        }
        thread->wait();
        delete thread;
    }
    m_slowTimer->stop();
    m_busy = false;
    m_operation.reset();
    emit finished();
    if (!abandoned && op->failure) {
        std::rethrow_exception(op->failure);
    }
    return !abandoned;
}

void NotebookFileWorker::OnCallerThread(const std::function<void()>& fn) {
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        this,
        [&] {
            m_slowTimer->stop();
            emit paused();
            try {
                fn();
            } catch (...) {
                failure = std::current_exception();
            }
            emit resumed();
            m_slowTimer->start();
        },
        Qt::BlockingQueuedConnection);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The password dialog belongs to the calling thread; the work waits for its answer.
NotebookFormat::AskPasswordFn NotebookFileWorker::askOnCallerThread(NotebookFormat::AskPasswordFn askPassword,
                                                                    std::shared_ptr<Operation> op) {
    return [this, askPassword = std::move(askPassword), op = std::move(op)](const QString& where) {
        NotebookFormat::PasswordAnswer answer;
        if (askPassword && !op->cancelled()) {
            OnCallerThread([&] {
                // Called off while this question waited its turn: nothing is asked.
                if (!op->cancelled()) {
                    answer = askPassword(where);
                }
            });
        }
        return answer;
    };
}

void NotebookFileWorker::Open(const QString& location, bool readLocal, const QString& password,
                              const NotebookFormat::AskPasswordFn& askPassword, OpenOutcome& out) {
    // Everything the work uses is its own: when the open is called off, the work goes on alone.
    auto op = std::make_shared<Operation>();
    op->abandonable = true;
    auto result = std::make_shared<OpenOutcome>();
    result->bytes = std::move(out.bytes);
    out.bytes = QByteArray();
    const NotebookFormat::AskPasswordFn ask = askOnCallerThread(askPassword, op);
    const bool completed = runOperation(op, [this, op, result, location, readLocal, password, ask] {
        const auto discardIfCalledOff = qScopeGuard([&] {
            if (op->cancelled()) {
                wipe(result->load.password);
            }
        });
        if (readLocal) {
            enterPhase(Phase::Reading);
            result->readOk = WholeFile::Read(location, result->bytes, &result->readError);
            if (!result->readOk) {
                return;
            }
            result->stamp = FileStamp::Of(location, result->bytes);
        }
        if (result->bytes.isEmpty() || op->cancelled()) {
            return;
        }
        enterPhase(Phase::Loading);
        result->attempted = true;
        // The user is asked again after a wrong password, until the right one or Anuluj.
        result->load = NotebookFormat::LoadNotebookStream(result->document, result->bytes, location, password,
                                                          ask, true);
        // The bytes are not needed any more; they go here rather than on the calling thread.
        result->bytes = QByteArray();
    });
    if (!completed || op->cancelled()) {
        out.cancelled = true;
        out.attempted = false;
        return;
    }
    out.readOk = result->readOk;
    out.readError = result->readError;
    out.attempted = result->attempted;
    out.load = std::move(result->load);
    out.document = std::move(result->document);
    out.stamp = result->stamp;
}

void NotebookFileWorker::Save(const NotebookDocument& doc, const SaveRequest& request,
                              const NotebookFormat::AskPasswordFn& askPassword, SaveOutcome& out) {
    // The work reads the document, so it is never left: called off, it stops at its next stage, at the
    // latest just before the new file replaces the old one.
    auto op = std::make_shared<Operation>();
    const NotebookFormat::AskPasswordFn ask = askOnCallerThread(askPassword, op);
    runOperation(op, [&] {
        gateCommits(op);
        const auto noGate = qScopeGuard([] { WholeFile::SetCommitGate({}); });
        if (op->cancelled()) {
            return;
        }
        enterPhase(Phase::Serialising);
        if (request.writeFile && request.password.isEmpty() && !request.offerEncryption) {
            // Plain, into a local file: serialised straight into the atomic write, never held whole in
            // memory, so both stages run at once.
            enterPhase(Phase::Writing);
            out.protection.ok = true;
            out.prepared = true;
            QByteArray sha256;
            out.written = NotebookFormat::WritePlainFile(doc, request.location, &out.error,
                                                         request.ownerOnlyIfNew, &sha256);
            if (out.written) {
                out.stamp = FileStamp::OfHashed(request.location, sha256); // hashed as it was written
            }
            return;
        }
        if (!NotebookFormat::SavePlainBytes(doc, out.bytes, &out.error)) {
            return;
        }
        if (op->cancelled()) {
            return;
        }
        // Past this point the document is no longer read.
        out.protection = NotebookFormat::ProtectStream(out.bytes, request.location, request.password,
                                                       request.offerEncryption, ask, request.strong);
        out.error = out.protection.message;
        // Not ok: the password dialog was cancelled (or the key could not be made), nothing is stored.
        out.prepared = out.protection.ok;
        if (!out.prepared || !request.writeFile || op->cancelled()) {
            return;
        }
        enterPhase(Phase::Writing);
        out.written =
            WholeFile::WriteAtomically(request.location, out.bytes, &out.error, request.ownerOnlyIfNew);
        if (out.written) {
            out.stamp = FileStamp::Of(request.location, out.bytes);
        }
        out.bytes = QByteArray();
    });
    if (op->cancelled()) {
        // Nothing replaced the file: nothing was stored, and no message is due.
        out = SaveOutcome();
        out.cancelled = true;
    }
}
