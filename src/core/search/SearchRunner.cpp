#include "core/search/SearchRunner.h"

#include <QThread>
#include <QTimer>

#include <chrono>

SearchRunner::SearchRunner(QObject* parent) : QObject(parent) {
    m_nextStep.setSingleShot(true);
    m_nextStep.setInterval(0);
    connect(&m_nextStep, &QTimer::timeout, this, &SearchRunner::step);
}

SearchRunner::~SearchRunner() {
    Cancel();
    waitForScan();
}

void SearchRunner::waitForScan() {
    if (m_cancelScan) {
        m_cancelScan->store(true);
    }
    for (const QPointer<QThread>& thread : m_threads) {
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    }
    m_threads.clear();
    m_scan = nullptr;
}

void SearchRunner::Start(NotebookTreeModel* model, const QString& needle, Done done) {
    ++m_request;
    if (m_cancelScan) {
        m_cancelScan->store(true);
    }
    m_model = model;
    m_needle = SearchIndex::FoldNeedle(needle);
    m_done = std::move(done);
    if (!model || m_needle.isEmpty()) {
        finish({});
        return;
    }
    step();
}

void SearchRunner::Cancel() {
    ++m_request;
    if (m_cancelScan) {
        m_cancelScan->store(true);
    }
    m_done = {};
    setBusy(false);
}

void SearchRunner::setBusy(bool busy) {
    if (m_busy != busy) {
        m_busy = busy;
        emit busyChanged(busy);
    }
}

void SearchRunner::step() {
    m_nextStep.stop();
    if (!m_done) {
        return;
    }
    if (!m_model) {
        finish({});
        return;
    }
    SearchIndex& index = m_model->Index();
    if (!index.BuildUntil(SearchIndex::Clock::now() + std::chrono::milliseconds(kSliceMs))) {
        // More to read: the rest after a round of events, so typing goes on meanwhile.
        setBusy(true);
        m_nextStep.start();
        return;
    }
    if (index.TextUnits() < m_backgroundFrom) {
        const SearchIndex::Snapshot snapshot = index.TakeSnapshot();
        finish(index.Resolve(snapshot, SearchIndex::Scan(snapshot, m_needle), m_needle));
        return;
    }
    setBusy(true);
    if (m_scan) {
        // A cancelled scan is still ending: its end starts this one.
        return;
    }
    ++m_backgroundScans;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancelScan = cancel;
    const std::uint64_t request = m_request;
    auto snapshot = std::make_shared<const SearchIndex::Snapshot>(index.TakeSnapshot());
    const QString needle = m_needle;
    QThread* thread = QThread::create([this, request, snapshot, needle, cancel] {
        auto hits = std::make_shared<const std::vector<SearchIndex::Hit>>(
            SearchIndex::Scan(*snapshot, needle, cancel.get()));
        QMetaObject::invokeMethod(
            this, [this, request, snapshot, hits] { scanned(request, *snapshot, *hits); },
            Qt::QueuedConnection);
    });
    // Gone by itself once ended; this object waits only for threads still alive when it goes.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    std::erase_if(m_threads, [](const QPointer<QThread>& t) { return t.isNull(); });
    m_threads.emplace_back(thread);
    m_scan = thread;
    thread->start();
}

void SearchRunner::scanned(std::uint64_t request, const SearchIndex::Snapshot& snapshot,
                           const std::vector<SearchIndex::Hit>& hits) {
    // The scan has posted its last word: its thread is ending, and deletes itself.
    m_scan = nullptr;
    if (request != m_request) {
        // Cancelled: a search that came since may be waiting for this thread.
        step();
        return;
    }
    if (!m_model) {
        finish({});
        return;
    }
    bool stale = false;
    const std::vector<pugi::xml_node> found = m_model->Index().Resolve(snapshot, hits, m_needle, &stale);
    if (stale) {
        // The index was rebuilt or compacted meanwhile: its positions mean nothing now.
        step();
        return;
    }
    finish(found);
}

void SearchRunner::finish(const std::vector<pugi::xml_node>& found) {
    setBusy(false);
    const Done done = std::move(m_done);
    m_done = {};
    if (done) {
        done(found);
    }
}
