#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "core/notebook/NotebookTreeModel.h"
#include "core/notebook/SearchIndex.h"

class QThread;

// Looks a text up in the search index of a tree model without ever holding the calling thread for long:
// the index is built a slice at a time between the thread's events, and a large index is scanned on a
// thread of its own. A new search cancels the one under way, so a burst of keystrokes ends in one search
// for the last text; a search that ends within its first slice answers at once, before Start returns.
//
// Widget-free. Announces `busyChanged` while a search waits for more slices or for its scan.
class SearchRunner : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(const std::vector<pugi::xml_node>& found)>;
    // Longest slice of the build between two rounds of events.
    static constexpr int kSliceMs = 6;
    // Indexes of this many code units and more are scanned on a thread of their own.
    static constexpr qsizetype kBackgroundFromUnits = qsizetype(2) << 20;

    explicit SearchRunner(QObject* parent = nullptr);
    // Cancels what runs and waits for the threads not yet ended.
    ~SearchRunner() override;

    // Looks up `needle` in the model's index; `done` gets the elements whose own text holds it, on this
    // thread, unless another Start or a Cancel comes first. A needle that cannot match answers at once
    // with nothing.
    void Start(NotebookTreeModel* model, const QString& needle, Done done);
    void Cancel();
    bool Busy() const { return m_busy; }
    // Scans of an index of at least `units` code units go to a thread of their own (tests lower it).
    void SetBackgroundFrom(qsizetype units) { m_backgroundFrom = units; }
    // How many scans went to a thread, ended or not (for the tests and the benchmark).
    int BackgroundScans() const { return m_backgroundScans; }

signals:
    void busyChanged(bool busy);

private:
    void step();
    void scanned(std::uint64_t request, const SearchIndex::Snapshot& snapshot,
                 const std::vector<SearchIndex::Hit>& hits);
    void finish(const std::vector<pugi::xml_node>& found);
    void setBusy(bool busy);
    void waitForScan();

    QPointer<NotebookTreeModel> m_model;
    QString m_needle; // folded
    Done m_done;
    std::uint64_t m_request = 0; // the search under way; answers for earlier ones are dropped
    // The next slice: a zero timer rather than a posted call, so that the slices of a long build take
    // turns with the other timers and input instead of running back to back in one round of posted
    // events.
    QTimer m_nextStep;
    bool m_busy = false;
    qsizetype m_backgroundFrom = kBackgroundFromUnits;
    int m_backgroundScans = 0;
    // The scan thread (one at a time) and its cancel flag; the threads not yet deleted.
    QThread* m_scan = nullptr;
    std::vector<QPointer<QThread>> m_threads;
    std::shared_ptr<std::atomic<bool>> m_cancelScan;
};
