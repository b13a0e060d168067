#include "NotebookFileWorker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>

#include "WholeFile.h"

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

void NotebookFileWorker::Run(const std::function<void()>& work) {
    // One operation at a time: the callers refuse a second one while Busy().
    Q_ASSERT(!m_busy);
    m_busy = true;
    m_done = false;
    std::exception_ptr failure;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        m_done = true;
    }));
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    emit started();
    m_slowTimer->start();
    thread->start();
    loop.exec();
    // Something asked every event loop to end (the program is quitting): the work still runs and may still
    // need this thread for a question, so events are turned by hand until it is done.
    while (!m_done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(1);
    }
    thread->wait();
    m_slowTimer->stop();
    m_busy = false;
    emit finished();
    if (failure) {
        std::rethrow_exception(failure);
    }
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
NotebookFormat::AskPasswordFn
NotebookFileWorker::askOnCallerThread(const NotebookFormat::AskPasswordFn& askPassword) {
    return [this, &askPassword](const QString& where) {
        NotebookFormat::PasswordAnswer answer;
        if (askPassword) {
            OnCallerThread([&] { answer = askPassword(where); });
        }
        return answer;
    };
}

void NotebookFileWorker::Open(const QString& location, bool readLocal, const QString& password,
                              const NotebookFormat::AskPasswordFn& askPassword, OpenOutcome& out) {
    const NotebookFormat::AskPasswordFn ask = askOnCallerThread(askPassword);
    Run([&] {
        if (readLocal) {
            enterPhase(Phase::Reading);
            out.readOk = WholeFile::Read(location, out.bytes, &out.readError);
            if (!out.readOk) {
                return;
            }
        }
        if (out.bytes.isEmpty()) {
            return;
        }
        enterPhase(Phase::Loading);
        out.attempted = true;
        out.load = NotebookFormat::LoadNotebookStream(out.document, out.bytes, location, password, ask);
        // The bytes are not needed any more; they go here rather than on the calling thread.
        out.bytes = QByteArray();
    });
}

void NotebookFileWorker::Save(const NotebookDocument& doc, const SaveRequest& request,
                              const NotebookFormat::AskPasswordFn& askPassword, SaveOutcome& out) {
    const NotebookFormat::AskPasswordFn ask = askOnCallerThread(askPassword);
    Run([&] {
        enterPhase(Phase::Serialising);
        if (request.writeFile && request.password.isEmpty() && !request.szyfrowaniePlikow) {
            // Plain, into a local file: serialised straight into the atomic write, never held whole in
            // memory, so both stages run at once.
            enterPhase(Phase::Writing);
            out.protection.ok = true;
            out.prepared = true;
            out.written =
                NotebookFormat::WritePlainFile(doc, request.location, &out.error, request.ownerOnlyIfNew);
            return;
        }
        if (!NotebookFormat::SavePlainBytes(doc, out.bytes, &out.error)) {
            return;
        }
        // Past this point the document is no longer read.
        out.protection = NotebookFormat::ProtectStream(out.bytes, request.location, request.password,
                                                       request.szyfrowaniePlikow, ask, request.strong);
        out.error = out.protection.message;
        // Not ok: the password dialog was cancelled (or the key could not be made), nothing is stored.
        out.prepared = out.protection.ok;
        if (!out.prepared || !request.writeFile) {
            return;
        }
        enterPhase(Phase::Writing);
        out.written =
            WholeFile::WriteAtomically(request.location, out.bytes, &out.error, request.ownerOnlyIfNew);
        out.bytes = QByteArray();
    });
}
