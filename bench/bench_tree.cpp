// Notebook tree and record editor benchmark: the real main window under the offscreen platform opens a
// generated notebook through OpenLocation until the tree shows the root expanded, against pugixml's own
// load_file of the same file; selecting records and a folder with long notes; peak memory of
// opening against raw pugixml's. All figures come from one run on one machine, so only the ratios and
// the medians against a frame (16.7 ms at 60 Hz) mean anything.
//
//   bench_tree [--records N]               full run (default 100 000 records)
//   bench_tree --long-operations           "*" on 100 000 folders; expanding and deleting a folder of
//                                          100 000 records; each split into the model's part and
//                                          QTreeView's; the export; "Pobierz plik z HTTP" of both
//                                          notebooks from a loopback server (python3 -m http.server)
//                                          with the longest wait of the event loop; the same steps at
//                                          the sizes where the busy notice starts (each once)
//   bench_tree --peak raw|ours FILE        (internal) one open in a fresh process, prints its memory
#include "BenchPrompts.h"
#include "MainWindowParts.h"
#include "NotebookGenerator.h"
#include "ProcessStatus.h"
#include "app/MainWindow.h"
#include "core/contracts/Prompts.h"
#include "core/export/NotebookExport.h"
#include "core/interchange/NotebookInterchange.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"
#include "core/notebook/NotebookTreeModel.h"
#include "gui/files/NotebookFiles.h"
#include "gui/tree/NotebookTree.h"
#include "gui/tree/NotebookTreeView.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kOpenRuns = 7;
constexpr int kSelectRuns = 101;
constexpr double kFrameMs = 1000.0 / 60.0;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Steps timed twice: in wall time, and in this thread's processor time (everything here, painting
// included, runs on this thread). On a machine shared with other work the wall time also holds the
// waits for a processor; the processor time does not.
struct Timings {
    std::vector<double> wall;
    std::vector<double> cpu;
};

struct Span {
    Clock::time_point wall = Clock::now();
    double cpu = threadCpuSeconds();
    void stopInto(Timings& timings) const {
        timings.wall.push_back(secondsSince(wall));
        timings.cpu.push_back(threadCpuSeconds() - cpu);
    }
};

struct Figure {
    double wall = 0;
    double cpu = 0;
};

Figure medians(const Timings& timings) {
    return {median(timings.wall), median(timings.cpu)};
}

// Each process gets its own settings and runtime folders, so no copy meets another or the user's.
void isolate(QTemporaryDir& dir) {
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (dir.path() + QStringLiteral("/run")).toUtf8());
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// The window has shown the open notebook: the root expanded, its first level laid out and painted.
bool treeShown(MainWindow& form) {
    QCoreApplication::processEvents();
    QTreeView* view = notebookTree(form);
    view->viewport()->repaint();
    const QModelIndex root = view->model()->index(0, 0);
    return root.isValid() && view->isExpanded(root) &&
           view->visualRect(view->model()->index(0, 0, root)).isValid();
}

void repaintFrame(MainWindow& form) {
    notebookTree(form)->viewport()->repaint();
    editorArea(form)->currentWidget()->repaint();
}

int peakChild(const QString& mode, const QString& path) {
    long baseline = 0;
    bool reset = false;
    bool ok = false;
    if (mode == QStringLiteral("raw")) {
        baseline = statusKb("VmRSS");
        reset = resetPeak();
        // pugixml reading the file into its own buffer: no copy of the file beside the parser's.
        pugi::xml_document doc;
        ok = bool(doc.load_file(QFile::encodeName(path).constData()));
        std::printf("%ld %ld %d\n", baseline, statusKb("VmHWM"), int(reset));
    } else {
        int argc = 1;
        char name[] = "bench_tree";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        BenchPrompts prompts;
        MainWindow form(prompts);
        form.show();
        QCoreApplication::processEvents();
        baseline = statusKb("VmRSS");
        reset = resetPeak();
        form.Files().OpenLocation(path, QString());
        ok = treeShown(form);
        std::printf("%ld %ld %d\n", baseline, statusKb("VmHWM"), int(reset));
    }
    std::fflush(stdout);
    return ok ? 0 : 2;
}

// Every record of the document, in document order.
void collectRecords(pugi::xml_node node, std::vector<pugi::xml_node>& out) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        const QLatin1StringView name(child.name());
        if (name == QLatin1StringView("Key")) {
            out.push_back(child);
        } else if (name == QLatin1StringView("Dir")) {
            collectRecords(child, out);
        }
    }
}

// ---- big folders: 10 folders of 10 000 records each ----------------------------------------------

// Medians of changes to one record in an open folder of 10 000.
struct RecordChanges {
    Figure add;    // a new record, sorted into place and painted
    Figure rename; // the record renamed, sorted into place and painted
    Figure move;   // the record moved into another open folder, sorted and painted
    Figure remove; // the record deleted and the view painted
    // For reference, with nothing changed: what each change above holds at least once.
    Figure relayout; // the view laying out every shown row again (QTreeView::doItemsLayout)
    Figure repaint;  // the view painted
};

struct BigFolderFigures {
    Figure expand;         // first expansion of a folder, laid out and painted
    RecordChanges allOpen; // every folder open: 110 000 rows shown
    RecordChanges twoOpen; // only the two folders changed open: 30 000 rows shown
    Figure removeFolder;   // a folder of 10 000 records deleted and the view painted
    // Rows inserted, removed or moved in the model while records and the folders changed, and how many
    // of those the view took in place instead of laying out every shown row again.
    qsizetype rowChanges = 0;
    qsizetype inPlace = 0;
    bool ok = true;
};

BigFolderFigures bigFolders(MainWindow& form, const QString& folderPath) {
    BigFolderFigures f;
    NotebookGeneratorOptions options;
    options.topFolders = 10;
    options.subFolders = 0;
    options.records = 11 * 10000; // spread over the ten folders and the root
    const QString path = folderPath + QStringLiteral("/big-folders.vlm");
    {
        QFile file(path);
        const QByteArray bytes = GenerateNotebookBytes(options);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            f.ok = false;
            return f;
        }
    }
    action(form, "newAction")->trigger();
    form.Files().OpenLocation(path, QString());
    f.ok = treeShown(form);
    NotebookTreeModel* model = form.Tree().Model();
    QTreeView* view = notebookTree(form);
    auto* treeView = qobject_cast<NotebookTreeView*>(view);
    const QModelIndex root = model->RootIndex();
    form.Tree().SelectItem(root); // no record of the folders below is in the editor
    const auto paint = [&] { view->viewport()->repaint(); };
    std::vector<QPersistentModelIndex> folders;
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (model->Kind(index) == 1) {
            folders.emplace_back(index);
        }
    }
    f.ok = f.ok && folders.size() == 10;
    if (!f.ok) {
        return f;
    }

    Timings expand;
    for (const QPersistentModelIndex& folder : folders) {
        QCoreApplication::processEvents();
        const Span span;
        view->expand(folder);
        paint();
        span.stopInto(expand);
        f.ok = f.ok && model->rowCount(folder) == 10000;
    }
    f.expand = medians(expand);

    const QModelIndex into = folders[0];
    const QModelIndex other = folders[1];
    const qsizetype inPlaceBefore = treeView ? treeView->RowChangesInPlace() : 0;
    const auto countChange = [&f] { ++f.rowChanges; };
    const QMetaObject::Connection counted[] = {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, view, countChange),
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, countChange),
        QObject::connect(model, &QAbstractItemModel::rowsMoved, view, countChange)};
    const auto changeRecords = [&](RecordChanges& figures) {
        Timings add;
        Timings rename;
        Timings move;
        Timings remove;
        for (int i = 0; i < 21; ++i) {
            Span span;
            QPersistentModelIndex added =
                model->AppendChild(into, "Key", QStringLiteral("Nowy wpis %1").arg((i * 7919) % 10007));
            model->SortTree();
            paint();
            span.stopInto(add);

            span = Span();
            model->setData(added, QStringLiteral("Zmieniony %1").arg((i * 104729) % 10007));
            model->SortTree();
            paint();
            span.stopInto(rename);

            span = Span();
            f.ok = f.ok && model->MoveItem(added, other);
            model->SortTree();
            paint();
            span.stopInto(move);

            span = Span();
            model->RemoveItem(added);
            paint();
            span.stopInto(remove);
        }
        Timings relayout;
        Timings repaint;
        for (int i = 0; i < 21; ++i) {
            Span span;
            view->doItemsLayout();
            span.stopInto(relayout);
            span = Span();
            paint();
            span.stopInto(repaint);
        }
        figures = {medians(add),    medians(rename),   medians(move),
                   medians(remove), medians(relayout), medians(repaint)};
        f.ok = f.ok && model->rowCount(into) == 10000 && model->rowCount(other) == 10000;
    };
    changeRecords(f.allOpen);
    for (std::size_t i = 2; i < folders.size(); ++i) {
        view->collapse(folders[i]);
    }
    QCoreApplication::processEvents();
    changeRecords(f.twoOpen);

    const int rootRows = model->rowCount(root);
    Timings removeFolder;
    for (std::size_t i = folders.size(); i-- > 5;) {
        QCoreApplication::processEvents();
        const Span span;
        model->RemoveItem(folders[i]);
        paint();
        span.stopInto(removeFolder);
    }
    f.removeFolder = medians(removeFolder);
    f.ok = f.ok && model->rowCount(root) == rootRows - 5;
    for (const QMetaObject::Connection& connection : counted) {
        QObject::disconnect(connection);
    }
    f.inPlace = treeView ? treeView->RowChangesInPlace() - inPlaceBefore : 0;
    return f;
}

void printBigFolders(const BigFolderFigures& big) {
    const auto row = [](const char* what, const Figure& figure, const char* limit) {
        std::printf("%-56s %8.3f %8.3f %7s\n", what, figure.wall * 1e3, figure.cpu * 1e3, limit);
    };
    std::printf("\n%-56s %8s %8s %7s\n", "10 folders of 10 000 records (medians)", "wall ms", "cpu ms",
                "limit");
    row("first expansion of a folder, painted", big.expand, "20");
    const auto changes = [&](const char* title, const RecordChanges& c) {
        std::printf("%s\n", title);
        row("  add a record, sorted into place, painted", c.add, "2");
        row("  rename a record, sorted into place, painted", c.rename, "2");
        row("  move a record to another folder, sorted, painted", c.move, "2");
        row("  delete a record, painted", c.remove, "2");
        row("  for reference: the view lays out every shown row again", c.relayout, "-");
        row("  for reference: the view painted", c.repaint, "-");
    };
    changes("every folder open (110 000 rows shown):", big.allOpen);
    changes("only the two folders changed open (30 000 rows shown):", big.twoOpen);
    row("delete a folder of 10 000 records, painted", big.removeFolder, "50");
    std::printf(
        "  (rows inserted, removed or moved in the model: %lld, taken in place by the view: %lld;\n"
        "   the others make the view lay out every shown row again, as Qt's tree view does after each;\n"
        "   cpu: this thread's processor time, which leaves out waiting for a processor)\n",
        static_cast<long long>(big.rowChanges), static_cast<long long>(big.inPlace));
}

// ---- long operations on a huge notebook, each measured once ---------------------------------------

struct LongFigures {
    Figure expandEverything;      // "*" on the root of 100 000 folders: every folder expanded, painted
    Figure expandEverythingAgain; // the same on the notebook opened again
    Figure fillEverything;        // the model alone: the items of every one of those folders made and sorted
    Figure expandEverythingMade;  // "*" again on a fresh open whose items were made beforehand
    Figure expandRecursively;     // QTreeView::expandRecursively(root) alone, items made, painted
    Figure countEverything;       // counting the items below the root from the document (the busy check)
    Figure expandHugeFolder;      // first expansion of one folder of 100 000 records, painted
    Figure fillHugeFolder;        // the model alone: its 100 000 items made and sorted
    Figure layoutHugeFolder;      // expanding it with its items made: QTreeView's layout, painted
    Figure expandAgain;           // collapsed and expanded again, painted
    Figure removeHugeFolder;      // that folder deleted, painted
    double freeAfterRemoval = 0;  // the longest wait of the event loop while its items are freed after
    double freeAfterRemovalTotal = 0;
    Figure exportHuge;         // the export file of the 200 000-record notebook written
    Figure exportKeePass;      // "Eksportuj do..." KeePass 2 XML of the 100 000 records left
    Figure exportCsv;          // the same as CSV
    Figure importKeePass;      // "Importuj..." of that XML into the root folder
    Figure rebuildAfterImport; // the tree rebuilt afterwards (the root's 100 001 items laid out)
    // "Pobierz plik z HTTP" over loopback until the tree shows: the whole of it, and the longest time the
    // window's thread went without running its event loop meanwhile.
    Figure downloadFolders;
    double downloadFoldersStall = 0;
    Figure downloadHuge;
    double downloadHugeStall = 0;
    Figure expandAtThreshold; // first expansion of a folder of NotebookTree::kBigExpansion records
    Figure removeAtThreshold; // deleting a folder of NotebookTree::kBigRemoval records, items made
    bool busyShown = true;    // the busy message was in the status bar during each big step
    bool ok = true;
};

bool openGenerated(MainWindow& form, const QString& path, const NotebookGeneratorOptions& options) {
    if (!QFile::exists(path)) {
        QFile file(path);
        const QByteArray bytes = GenerateNotebookBytes(options);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            return false;
        }
    }
    action(form, "newAction")->trigger();
    form.Files().OpenLocation(path, QString());
    const bool shown = treeShown(form);
    // The notebook before it freed, as the event loop does within milliseconds once the window is idle.
    while (form.Tree().Model()->FreeingRemoved()) {
        QCoreApplication::processEvents();
    }
    return shown;
}

// The longest gap between two turns of the event loop while it runs, from a timer due every millisecond.
class StallWatch : public QObject {
public:
    StallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start() {
        m_longest = 0;
        m_last = Clock::now();
        m_timer.start();
    }
    double stop() {
        tick();
        m_timer.stop();
        return m_longest;
    }

private:
    void tick() {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, std::chrono::duration<double>(now - m_last).count());
        m_last = now;
    }
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

// Python's plain HTTP server on 127.0.0.1 serving `folder`, on a free port it picks; stopped when it goes.
class LoopbackHttp {
public:
    explicit LoopbackHttp(const QString& folder) {
        m_server.start(QStringLiteral("python3"),
                       {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                        QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                        QStringLiteral("--directory"), folder});
        // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..." once it listens.
        const QRegularExpression port(QStringLiteral(" port (\\d+) "));
        QByteArray said;
        for (int i = 0; i < 100 && m_port == 0 && m_server.state() != QProcess::NotRunning; ++i) {
            m_server.waitForReadyRead(100);
            said += m_server.readAllStandardOutput();
            const QRegularExpressionMatch match = port.match(QString::fromLatin1(said));
            m_port = match.hasMatch() ? match.captured(1).toInt() : 0;
        }
    }
    ~LoopbackHttp() {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    bool Ready() const { return m_port > 0; }
    QString Url(const QString& file) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(file);
    }

private:
    QProcess m_server;
    int m_port = 0;
};

// The first folder below the root.
QPersistentModelIndex firstFolder(NotebookTreeModel* model) {
    const QModelIndex root = model->RootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (model->Kind(index) == 1) {
            return index;
        }
    }
    return {};
}

// Every item below `index` made, as a view expanding all of it asks for them.
void makeAll(NotebookTreeModel* model, const QModelIndex& index) {
    const int rows = model->rowCount(index);
    for (int row = 0; row < rows; ++row) {
        makeAll(model, model->index(row, 0, index));
    }
}

LongFigures longOperations(MainWindow& form, const QString& folderPath) {
    LongFigures f;
    QTreeView* view = notebookTree(form);
    NotebookTreeModel* model = form.Tree().Model();
    QStatusBar* bar = form.statusBar();
    const auto paint = [&] { view->viewport()->repaint(); };
    // One step, painted, timed once.
    const auto timed = [&](const auto& step) {
        Timings once;
        const Span span;
        step();
        paint();
        span.stopInto(once);
        return medians(once);
    };
    // Whether the status bar said `text` while the step ran (seen from a signal sent during it).
    bool sawBusy = false;
    QString busyText;
    const auto watchBusy = [&] { sawBusy = sawBusy || bar->currentMessage() == busyText; };
    QObject::connect(view, &QTreeView::expanded, bar, watchBusy);
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, bar, watchBusy);
    const auto expectBusy = [&](const QString& text) {
        busyText = text;
        sawBusy = false;
    };
    const auto sendKey = [&](Qt::Key key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &press);
    };

    // ---- "*" on 100 000 folders ----
    NotebookGeneratorOptions folders;
    folders.topFolders = 1000;
    folders.subFolders = 99;
    folders.records = 0;
    const QString manyFolders = folderPath + QStringLiteral("/many-folders.vlm");
    const auto openFolders = [&] {
        f.ok = f.ok && openGenerated(form, manyFolders, folders);
        form.Tree().SelectItem(model->RootIndex());
        view->setFocus();
        QCoreApplication::processEvents();
        return f.ok;
    };
    if (!openFolders()) {
        return f;
    }
    expectBusy(QStringLiteral("Rozwijanie…"));
    f.expandEverything = timed([&] { sendKey(Qt::Key_Asterisk, QStringLiteral("*")); });
    f.busyShown = f.busyShown && sawBusy && bar->currentMessage().isEmpty();
    const auto allOpen = [&] {
        const QModelIndex root = model->RootIndex();
        return view->isExpanded(model->index(model->rowCount(root) - 1, 0, root));
    };
    f.ok = f.ok && allOpen();

    if (!openFolders()) {
        return f;
    }
    f.expandEverythingAgain = timed([&] { sendKey(Qt::Key_Asterisk, QStringLiteral("*")); });
    f.ok = f.ok && allOpen();

    if (!openFolders()) {
        return f;
    }
    f.countEverything = timed([&] {
        f.ok = f.ok && model->CountBelow(model->RootIndex(), true, NotebookTree::kBigExpansion) ==
                           NotebookTree::kBigExpansion;
    });
    f.fillEverything = timed([&] { makeAll(model, model->RootIndex()); });
    f.expandEverythingMade = timed([&] { sendKey(Qt::Key_Asterisk, QStringLiteral("*")); });
    f.ok = f.ok && allOpen();

    if (!openFolders()) {
        return f;
    }
    makeAll(model, model->RootIndex());
    f.expandRecursively = timed([&] { view->expandRecursively(model->RootIndex()); });
    f.ok = f.ok && allOpen();

    // ---- a folder of 100 000 records (and as many in the root) ----
    NotebookGeneratorOptions records;
    records.topFolders = 1;
    records.subFolders = 0;
    records.records = 2 * 100000; // half in the folder, half in the root
    const QString hugeFolder = folderPath + QStringLiteral("/huge-folder.vlm");
    f.ok = f.ok && openGenerated(form, hugeFolder, records);
    QPersistentModelIndex folder = firstFolder(model);
    f.ok = f.ok && folder.isValid();
    if (!f.ok) {
        return f;
    }
    form.Tree().SelectItem(folder);
    view->setFocus();
    QCoreApplication::processEvents();
    expectBusy(QStringLiteral("Rozwijanie…"));
    f.expandHugeFolder = timed([&] { sendKey(Qt::Key_Plus, QStringLiteral("+")); });
    f.busyShown = f.busyShown && sawBusy && bar->currentMessage().isEmpty();
    f.ok = f.ok && view->isExpanded(folder) && model->rowCount(folder) == 100000;
    view->collapse(folder);
    QCoreApplication::processEvents();
    f.expandAgain = timed([&] { view->expand(folder); });

    const int rootRows = model->rowCount(model->RootIndex());
    QCoreApplication::processEvents();
    expectBusy(QStringLiteral("Usuwanie…"));
    f.removeHugeFolder = timed([&] { action(form, "deleteAction")->trigger(); });
    f.busyShown = f.busyShown && sawBusy && bar->currentMessage().isEmpty();
    f.ok = f.ok && model->rowCount(model->RootIndex()) == rootRows - 1;
    form.Session().SetModified(false); // the next open asks nothing
    {
        // Its items' memory goes back afterwards, a slice at a time between the event loop's turns.
        StallWatch watch;
        const auto start = Clock::now();
        watch.start();
        while (model->FreeingRemoved()) {
            QCoreApplication::processEvents();
        }
        f.freeAfterRemoval = watch.stop();
        f.freeAfterRemovalTotal = secondsSince(start);
    }

    const QString exportFile = folderPath + QStringLiteral("/export.txt");
    f.exportHuge = timed([&] {
        QString reason;
        f.ok = f.ok && NotebookExport::WriteExportFile(exportFile, form.document(), &reason);
    });

    // "Eksportuj do..." (KeePass 2 XML, CSV) and "Importuj..." of that XML, as the commands do them after
    // their dialogs, the tree then rebuilt as after an import.
    QByteArray keepass;
    f.exportKeePass = timed([&] {
        keepass = NotebookInterchange::Export(form.document(), NotebookInterchange::Format::KeePassXml);
    });
    f.exportCsv = timed([&] {
        f.ok =
            f.ok && !NotebookInterchange::Export(form.document(), NotebookInterchange::Format::Csv).isEmpty();
    });
    f.importKeePass = timed([&] {
        const NotebookInterchange::ImportResult result = NotebookInterchange::Import(
            form.document().RootElement(), keepass, NotebookInterchange::Format::KeePassXml,
            QStringLiteral("eksport.xml"));
        f.ok = f.ok && result.ok;
    });
    f.rebuildAfterImport = timed([&] { form.Tree().RebuildTree(); });
    f.ok = f.ok &&
           model->rowCount(model->RootIndex()) == rootRows; // the imported folder in place of the one gone
    form.Session().SetModified(false);

    // ---- downloads ----
    {
        LoopbackHttp http(folderPath);
        f.ok = f.ok && http.Ready();
        StallWatch watch;
        const auto download = [&](const QString& file, double* stall) {
            action(form, "newAction")->trigger();
            form.Session().SetModified(false);
            const QString url = http.Url(file);
            QCoreApplication::processEvents();
            watch.start();
            const Figure figure = timed([&] {
                form.Files().OpenLocation(url, QString());
                f.ok = f.ok && treeShown(form) && form.Session().Location() == url;
            });
            *stall = watch.stop();
            return figure;
        };
        if (f.ok) {
            f.downloadFolders = download(QStringLiteral("many-folders.vlm"), &f.downloadFoldersStall);
            f.downloadHuge = download(QStringLiteral("huge-folder.vlm"), &f.downloadHugeStall);
        }
    }

    // The split: the model's making and sorting, then QTreeView's layout with the items made.
    f.ok = f.ok && openGenerated(form, hugeFolder, records);
    folder = firstFolder(model);
    f.ok = f.ok && folder.isValid();
    if (!f.ok) {
        return f;
    }
    f.fillHugeFolder = timed([&] { f.ok = f.ok && model->rowCount(folder) == 100000; });
    f.layoutHugeFolder = timed([&] { view->expand(folder); });

    // ---- at the thresholds ----
    NotebookGeneratorOptions atExpansion;
    atExpansion.topFolders = 1;
    atExpansion.subFolders = 0;
    atExpansion.records = 2 * int(NotebookTree::kBigExpansion);
    f.ok = f.ok && openGenerated(form, folderPath + QStringLiteral("/at-expansion.vlm"), atExpansion);
    folder = firstFolder(model);
    f.ok = f.ok && folder.isValid();
    if (!f.ok) {
        return f;
    }
    f.expandAtThreshold = timed([&] { view->expand(folder); });
    NotebookGeneratorOptions atRemoval = atExpansion;
    atRemoval.records = 2 * int(NotebookTree::kBigRemoval);
    f.ok = f.ok && openGenerated(form, folderPath + QStringLiteral("/at-removal.vlm"), atRemoval);
    folder = firstFolder(model);
    f.ok = f.ok && folder.isValid();
    if (!f.ok) {
        return f;
    }
    view->expand(folder);
    form.Tree().SelectItem(folder);
    QCoreApplication::processEvents();
    f.removeAtThreshold = timed([&] { action(form, "deleteAction")->trigger(); });
    return f;
}

void printLongOperations(const LongFigures& f) {
    const auto row = [](const char* what, const Figure& figure) {
        std::printf("%-66s %9.1f %9.1f %7.1f\n", what, figure.wall * 1e3, figure.cpu * 1e3,
                    figure.cpu * 1e3 / kFrameMs);
    };
    std::printf("\n%-66s %9s %9s %7s\n", "long operations (one run each)", "wall ms", "cpu ms", "frames");
    row("\"*\" on the root of 100 000 folders: all expanded, painted", f.expandEverything);
    row("  the same on the notebook opened again", f.expandEverythingAgain);
    row("  the model alone: items of every folder made and sorted", f.fillEverything);
    row("  \"*\" with the items made: QTreeView marks, lays out, paints", f.expandEverythingMade);
    row("  QTreeView::expandRecursively(root) alone, items made, painted", f.expandRecursively);
    row("  counting the items below the root (bounded: the busy check)", f.countEverything);
    row("first expansion (\"+\") of a folder of 100 000 records, painted", f.expandHugeFolder);
    row("  the model alone: its 100 000 items made and sorted", f.fillHugeFolder);
    row("  expanding it with the items made: QTreeView's layout, painted", f.layoutHugeFolder);
    row("  collapsed and expanded again, painted", f.expandAgain);
    row("delete a folder of 100 000 records (items made), painted", f.removeHugeFolder);
    std::printf("  %-64s %9.1f\n", "its items freed afterwards, in slices: all of it (ms)",
                f.freeAfterRemovalTotal * 1e3);
    std::printf("  %-64s %9.1f\n", "  the longest the event loop waited meanwhile (ms)",
                f.freeAfterRemoval * 1e3);
    row("export file of the 100 000 records left (\"Eksportuj wszystko\")", f.exportHuge);
    row("\"Eksportuj do...\" KeePass 2 XML of the 100 000 records", f.exportKeePass);
    row("\"Eksportuj do...\" CSV of the 100 000 records", f.exportCsv);
    row("\"Importuj...\" of that KeePass 2 XML (100 000 records)", f.importKeePass);
    row("  the tree rebuilt after the import, painted", f.rebuildAfterImport);
    row("\"Pobierz plik z HTTP\" (loopback) of the 100 000 folders, tree shown", f.downloadFolders);
    std::printf("  %-64s %9.1f\n", "longest the window's event loop waited meanwhile (ms)",
                f.downloadFoldersStall * 1e3);
    row("\"Pobierz plik z HTTP\" (loopback) of the 200 000 records, tree shown", f.downloadHuge);
    std::printf("  %-64s %9.1f\n", "longest the window's event loop waited meanwhile (ms)",
                f.downloadHugeStall * 1e3);
    std::printf("at the thresholds of the busy notice (cursor and status message):\n");
    const QByteArray expansion = QStringLiteral("  first expansion of a folder of %1 records")
                                     .arg(NotebookTree::kBigExpansion)
                                     .toUtf8();
    row(expansion.constData(), f.expandAtThreshold);
    const QByteArray removal = QStringLiteral("  delete a folder of %1 records (items made)")
                                   .arg(NotebookTree::kBigRemoval)
                                   .toUtf8();
    row(removal.constData(), f.removeAtThreshold);
    std::printf("  (frames: processor time against one frame of %.1f ms)\n", kFrameMs);
    std::printf("busy message shown during each big step and gone after: %s\n", f.busyShown ? "yes" : "NO");
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir isolation;
    isolate(isolation);
    if (argc == 4 && QByteArray(argv[1]) == "--peak") {
        return peakChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int records = 100000;
    if (args.size() == 3 && args[1] == QStringLiteral("--records")) {
        records = args[2].toInt();
    }
    if (args.size() == 2 && args[1] == QStringLiteral("--long-operations")) {
        BenchPrompts prompts;
        prompts.answers.insert(QStringLiteral("Na pewno usunąć wybrany wpis"), Prompts::Answer::Yes);
        MainWindow form(prompts);
        form.show();
        QCoreApplication::processEvents();
        const LongFigures figures = longOperations(form, isolation.path());
        printLongOperations(figures);
        std::printf("\nresults checked: %s\n",
                    figures.ok ? "yes" : "NO - a step did not show what it should");
        return figures.ok && figures.busyShown ? 0 : 1;
    }
    if (args.size() == 2 && args[1] == QStringLiteral("--big-folders")) {
        BenchPrompts prompts;
        MainWindow form(prompts);
        form.show();
        QCoreApplication::processEvents();
        const BigFolderFigures big = bigFolders(form, isolation.path());
        printBigFolders(big);
        std::printf("\nresults checked: %s\n", big.ok ? "yes" : "NO - a step did not show what it should");
        return big.ok ? 0 : 1;
    }

    NotebookGeneratorOptions options;
    options.records = records;
    const QByteArray bytes = GenerateNotebookBytes(options);
    const std::size_t n = std::size_t(bytes.size());
    const QString path = isolation.path() + QStringLiteral("/bench.vlm");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != qint64(n)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("Notebook: %d records, %.1f MB of UTF-16; medians\n\n", records, double(n) / 1e6);

    // Peak memory first, in fresh processes, before this one has grown.
    bool resetWorked = true;
    const double rawPeak = childPeakGrowthMb(QStringLiteral("raw"), path, &resetWorked);
    const double ourPeak = childPeakGrowthMb(QStringLiteral("ours"), path, &resetWorked);

    BenchPrompts prompts;
    MainWindow form(prompts);
    form.show();
    QCoreApplication::processEvents();

    // ---- opening: raw parse against OpenLocation until the tree is shown ----
    bool allOk = true;
    std::vector<double> raw;
    std::vector<double> ours;
    for (int i = 0; i < kOpenRuns; ++i) {
        {
            pugi::xml_document doc;
            const auto start = Clock::now();
            allOk = doc.load_file(QFile::encodeName(path).constData()) && allOk;
            raw.push_back(secondsSince(start));
        }
        action(form, "newAction")->trigger(); // the previous notebook goes untimed
        const auto start = Clock::now();
        form.Files().OpenLocation(path, QString());
        allOk = allOk && treeShown(form);
        ours.push_back(secondsSince(start));
        allOk = allOk && form.Session().Location() == path;
    }
    NotebookTreeModel* model = form.Tree().Model();
    const qsizetype itemsAfterOpen = model->ItemCount();

    // ---- selecting records: each one's folder open, as a user would see it before clicking ----
    std::vector<pugi::xml_node> all;
    collectRecords(form.document().RootElement(), all);
    std::vector<QPersistentModelIndex> picks;
    for (int i = 0; i < kSelectRuns; ++i) {
        const QModelIndex index = model->IndexOfElement(all[std::size_t(i) * all.size() / kSelectRuns]);
        notebookTree(form)->expand(index.parent());
        picks.emplace_back(index);
    }
    std::vector<double> selectRecord;
    for (const QPersistentModelIndex& index : picks) {
        notebookTree(form)->scrollTo(index);
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        form.Tree().SelectItem(index);
        repaintFrame(form);
        selectRecord.push_back(secondsSince(start));
        allOk = allOk && editorArea(form)->currentWidget() == recordGrid(form) &&
                recordGrid(form)->rowCount() == 3;
    }

    // ---- selecting a folder with long notes, coming from a record each time ----
    // Against a bare plain-text editor of the same size and font taking the same text: Qt's own cost of
    // building a text document of that many lines, which no notebook code can go below.
    struct NotesFigures {
        int lines = 0;
        double kb = 0;
        double select = 0;
        double bare = 0;
    };
    std::vector<NotesFigures> notesFigures;
    const QModelIndex folder = model->index(0, 0, model->RootIndex());
    for (const int lines : {200, 2000}) {
        QString notes;
        for (int line = 0; line < lines; ++line) {
            notes += QStringLiteral("Wiersz %1: konto, hasło, pytanie pomocnicze, źródło i żółta gęś.\r\n")
                         .arg(line);
        }
        NotebookDocument::SetElementText(model->Element(folder), notes);
        std::vector<double> selectFolder;
        for (int i = 0; i < kSelectRuns; ++i) {
            form.Tree().SelectItem(picks[std::size_t(i)]);
            notebookTree(form)->scrollTo(folder);
            QCoreApplication::processEvents();
            const auto start = Clock::now();
            form.Tree().SelectItem(folder);
            repaintFrame(form);
            selectFolder.push_back(secondsSince(start));
            allOk = allOk && editorArea(form)->currentWidget() == notesEditor(form) &&
                    notesEditor(form)->blockCount() == lines;
        }
        QPlainTextEdit bare;
        bare.setFont(notesEditor(form)->font());
        bare.resize(notesEditor(form)->size());
        bare.show();
        const QString plain = QString(notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).chopped(1);
        std::vector<double> bareSet;
        for (int i = 0; i < kSelectRuns; ++i) {
            bare.clear();
            QCoreApplication::processEvents();
            const auto start = Clock::now();
            bare.setPlainText(plain);
            bare.repaint();
            bareSet.push_back(secondsSince(start));
        }
        notesFigures.push_back(
            {lines, double(notes.toUtf8().size()) / 1000.0, median(selectFolder), median(bareSet)});
    }

    const double rawOpen = median(raw);
    const double ourOpen = median(ours);
    std::printf("%-52s %9s %9s %7s %7s\n", "operation", "raw ms", "ours ms", "ratio", "limit");
    std::printf("%-52s %9.1f %9.1f %7.3f %7s\n", "open until the tree shows the root expanded", rawOpen * 1e3,
                ourOpen * 1e3, ourOpen / rawOpen, "1.3");
    std::printf(
        "  (raw: pugixml load_file of the same file; ours: OpenLocation from the file,\n"
        "   tree rebuilt, root expanded, laid out and painted; %lld tree items made of %zu records)\n\n",
        static_cast<long long>(itemsAfterOpen), all.size());
    std::printf("%-52s %9s %9s %9s\n", "selection (the editor loaded and painted)", "median ms", "frame ms",
                "of frame");
    std::printf("%-52s %9.3f %9.1f %8.1f%%\n", "select a record (3 rows into the grid)",
                median(selectRecord) * 1e3, kFrameMs, median(selectRecord) * 1e3 / kFrameMs * 100);
    for (const NotesFigures& f : notesFigures) {
        const QByteArray what = QStringLiteral("select a folder with notes of %1 lines (%2 kB)")
                                    .arg(f.lines)
                                    .arg(f.kb, 0, 'f', 0)
                                    .toUtf8();
        std::printf("%-52s %9.3f %9.1f %8.1f%%\n", what.constData(), f.select * 1e3, kFrameMs,
                    f.select * 1e3 / kFrameMs * 100);
        std::printf("%-52s %9.3f\n", "  the same text into a bare plain-text editor", f.bare * 1e3);
    }
    std::printf("\n%-52s %9s %9s %7s %7s\n", "peak memory of opening (MB)", "raw", "ours", "ratio", "limit");
    std::printf("%-52s %9.1f %9.1f %7.3f %7s\n", "VmHWM growth over VmRSS before opening", rawPeak, ourPeak,
                ourPeak / rawPeak, "1.2");
    std::printf("  (fresh process each; raw: pugixml load_file; ours: the window already shown,\n"
                "   then OpenLocation until the tree is shown; high-water mark reset before: %s)\n",
                resetWorked ? "yes" : "NO, figures include start-up");
    const BigFolderFigures big = bigFolders(form, isolation.path());
    allOk = allOk && big.ok;
    printBigFolders(big);

    std::printf("\nresults checked: %s\n", allOk ? "yes" : "NO - a step did not show what it should");
    return allOk ? 0 : 1;
}
