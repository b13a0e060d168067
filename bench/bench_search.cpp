// Search benchmark: on a generated notebook (default 100 000 records and 100 000 folders with notes), the
// search index's build against the raw pugixml parse of the same bytes and its memory against the notes'
// own UTF-16 size; a search that finds nothing — the whole notebook, through folders never opened —
// against the raw parse, and a search that finds its text in the next folder against a frame (16.7 ms at
// 60 Hz); both first on the core alone, then through the real main window under the offscreen platform
// (the search box's search: notes editor, index, tree walk, selecting the folder, loading its notes, one
// round of events). Also how many tree items the searches made. All figures come from one run on one
// machine, so only the ratios mean anything.
//
//   bench_search [--records N] [--folders N]
#include "MainWindowParts.h"
#include "NotebookGenerator.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "app/MainWindow.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookTreeModel.h"
#include "core/notebook/SearchIndex.h"
#include "core/search/NotebookSearch.h"
#include "core/search/SearchRunner.h"
#include "gui/search/SearchBox.h"
#include "gui/tree/NotebookTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 15;
constexpr double kFrameMs = 1000.0 / 60.0;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int argValue(const QStringList& args, const QString& name, int def) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : def;
}

} // namespace

int main(int argc, char** argv) {
    IsolateTestEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    NotebookGeneratorOptions options;
    options.records = argValue(args, QStringLiteral("--records"), 100000);
    // Top folders with 9 folders inside each.
    const int folders = argValue(args, QStringLiteral("--folders"), 100000);
    options.topFolders = std::max(1, folders / 10);
    options.subFolders = std::max(0, folders / options.topFolders - 1);
    const QByteArray bytes = GenerateNotebookBytes(options);
    std::printf("notebook: %d records, %d folders, %.1f MB\n", options.records,
                options.topFolders * (1 + options.subFolders), double(bytes.size()) / 1e6);

    std::vector<double> raw;
    for (int i = 0; i < kRuns; ++i) {
        pugi::xml_document doc;
        const auto start = Clock::now();
        if (!doc.load_buffer(bytes.constData(), std::size_t(bytes.size()))) {
            std::fprintf(stderr, "raw parse failed\n");
            return 2;
        }
        raw.push_back(secondsSince(start));
    }

    NotebookDocument doc;
    if (!doc.LoadFromBuffer(bytes.constData(), std::size_t(bytes.size()))) {
        std::fprintf(stderr, "load failed\n");
        return 2;
    }
    NotebookTreeModel model;
    model.Reset(doc.RootElement());
    const QModelIndex root = model.RootIndex();
    model.rowCount(root); // the root shown expanded, as after opening
    const qsizetype itemsOpen = model.ItemCount();

    // The notes' own size: every item's own text as UTF-16.
    qsizetype noteUnits = 0;
    for (pugi::xml_node node = doc.RootElement(); node;) {
        noteUnits += NotebookDocument::ElementText(node).size();
        pugi::xml_node next = node.first_child();
        while (next && next.type() != pugi::node_element) {
            next = next.next_sibling();
        }
        if (!next || std::strcmp(next.name(), "Row") == 0) {
            next = {};
            for (pugi::xml_node up = node; up && !next; up = up.parent()) {
                for (pugi::xml_node sibling = up.next_sibling(); sibling; sibling = sibling.next_sibling()) {
                    if (sibling.type() == pugi::node_element && std::strcmp(sibling.name(), "Row") != 0) {
                        next = sibling;
                        break;
                    }
                }
            }
        }
        node = next;
    }

    std::vector<double> build;
    for (int i = 0; i < 5; ++i) {
        model.Index().Reset(doc.RootElement());
        const auto start = Clock::now();
        model.Index().Build();
        build.push_back(secondsSince(start));
    }
    const double indexBytes = double(model.Index().MemoryBytes());
    // The build as the search box makes it: slices of SearchRunner::kSliceMs, the longest measured.
    double longestSlice = 0;
    model.Index().Reset(doc.RootElement());
    for (bool done = false; !done;) {
        const auto start = Clock::now();
        done = model.Index().BuildUntil(start + std::chrono::milliseconds(SearchRunner::kSliceMs));
        longestSlice = std::max(longestSlice, secondsSince(start) * 1e3);
    }

    // Typing a text that occurs nowhere: each keystroke walks the whole tree.
    const QString missing = QStringLiteral("żadnegotakiegosłowa");
    std::vector<double> walk;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        const pugi::xml_node found = NotebookSearch::FindInTree(
            model, root, missing.left(1 + i % missing.size()).append(u'#'), NotebookSearch::Direction::Down);
        walk.push_back(secondsSince(start));
        if (found) {
            std::fprintf(stderr, "found a text that is nowhere\n");
            return 2;
        }
    }
    const qsizetype itemsAfterMiss = model.ItemCount();
    // The same with a text of common letters only, each of which occurs everywhere.
    std::vector<double> commonMiss;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        const pugi::xml_node found = NotebookSearch::FindInTree(model, root, QStringLiteral("konto ostatnie"),
                                                                NotebookSearch::Direction::Down);
        commonMiss.push_back(secondsSince(start));
        if (found) {
            std::fprintf(stderr, "found a text that is nowhere\n");
            return 2;
        }
    }

    // A text in the notes of the folder that comes right after the selected one: the first folder of the
    // root gets a word of its own, the search starts at the root.
    const QModelIndex first = model.index(0, 0, root);
    pugi::xml_node next = model.Element(first);
    NotebookDocument::SetElementText(next,
                                     NotebookDocument::ElementText(next) + QStringLiteral("\nZnacznik"));
    model.Index().TextChanged(next);
    std::vector<double> hit;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        const pugi::xml_node found = NotebookSearch::FindInTree(model, root, QStringLiteral("znacznik"),
                                                                NotebookSearch::Direction::Down);
        const QModelIndex index = model.IndexOfElement(found);
        hit.push_back(secondsSince(start));
        if (index != first) {
            std::fprintf(stderr, "the next folder was not found\n");
            return 2;
        }
    }

    // ---- the same through the main window ----
    ScriptedPrompts prompts;
    MainWindow form(prompts);
    form.show();
    QCoreApplication::processEvents();
    if (!form.document().LoadFromBuffer(bytes.constData(), std::size_t(bytes.size()))) {
        std::fprintf(stderr, "load into the window failed\n");
        return 2;
    }
    form.Tree().RebuildTree();
    NotebookTreeModel* windowModel = form.Tree().Model();
    const QModelIndex windowRoot = windowModel->RootIndex();
    const pugi::xml_node firstOfWindow = windowModel->Element(windowModel->index(0, 0, windowRoot));
    NotebookDocument::SetElementText(firstOfWindow, NotebookDocument::ElementText(firstOfWindow) +
                                                        QStringLiteral("\nZnacznik"));
    windowModel->Index().TextChanged(firstOfWindow);
    QCoreApplication::processEvents();
    std::vector<double> windowMiss;
    std::vector<double> windowHit;
    for (int i = 0; i < kRuns; ++i) {
        form.Tree().SelectItem(windowRoot);
        QCoreApplication::processEvents();
        auto start = Clock::now();
        const bool foundMissing = form.Search().SearchText(missing + u'#', NotebookSearch::Direction::Down);
        QCoreApplication::processEvents();
        windowMiss.push_back(secondsSince(start));
        start = Clock::now();
        const bool foundNext =
            form.Search().SearchText(QStringLiteral("znacznik"), NotebookSearch::Direction::Down);
        QCoreApplication::processEvents();
        windowHit.push_back(secondsSince(start));
        if (foundMissing || !foundNext ||
            notebookTree(form)->currentIndex() != windowModel->index(0, 0, windowRoot)) {
            std::fprintf(stderr, "the window's search went wrong\n");
            return 2;
        }
    }

    // Typing ten letters 40 ms apart into the real search box, the index not built yet (as after opening):
    // a timer due every 2 ms records how late it fires, which is how long the window's thread was held.
    const auto typingStall = [&](const QString& word, int* backgroundScans) {
        form.Tree().SelectItem(windowRoot);
        QCoreApplication::processEvents();
        searchBox(form)->clear();
        windowModel->Index().Reset(windowModel->Element(windowRoot));
        const int scansBefore = form.Search().Runner().BackgroundScans();
        QElapsedTimer clock;
        clock.start();
        double worst = 0;
        qint64 due = 2;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed() / 1000;
            worst = std::max(worst, double(now - due * 1000) / 1000.0);
            due = now / 1000 + 2;
        });
        int typed = 0;
        QTimer typist;
        typist.setInterval(40);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            if (typed == word.size()) {
                typist.stop();
                return;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(word.at(typed)));
            QCoreApplication::sendEvent(searchBox(form), &press);
            ++typed;
        });
        ticker.start();
        typist.start();
        while (typed < word.size() || form.Search().Runner().Busy()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        ticker.stop();
        *backgroundScans = form.Search().Runner().BackgroundScans() - scansBefore;
        return worst;
    };
    int scansMissing = 0;
    int scansFound = 0;
    const double stallMissing = typingStall(QStringLiteral("qxqxqxqxqx"), &scansMissing);
    const double stallFound = typingStall(QStringLiteral("pomocnicze"), &scansFound);

    const double rawMs = median(raw) * 1e3;
    const double walkMs = median(walk) * 1e3;
    const double hitMs = median(hit) * 1e3;
    const double buildMs = median(build) * 1e3;
    std::printf("%-52s %9s %9s %7s %7s\n", "operation", "raw ms", "ours ms", "ratio", "goal");
    std::printf("%-52s %9.1f %9.2f %7.3f %7s\n", "building the search index", rawMs, buildMs, buildMs / rawMs,
                "0.2");
    std::printf("%-52s %9.1f %9.2f %7.3f %7s\n", "longest slice of the index's build, vs a frame", kFrameMs,
                longestSlice, longestSlice / kFrameMs, "1");
    std::printf("%-52s %9.1f %9.2f %7.3f %7s\n", "search finding nothing (whole notebook)", rawMs, walkMs,
                walkMs / rawMs, "0.05");
    const double commonMs = median(commonMiss) * 1e3;
    std::printf("%-52s %9.1f %9.2f %7.3f %7s\n", "search finding nothing, common letters only", rawMs,
                commonMs, commonMs / rawMs, "0.05");
    std::printf("%-52s %9.1f %9.3f %7.3f %7s\n", "search finding the next folder, against a frame", kFrameMs,
                hitMs, hitMs / kFrameMs, "1");
    const double windowMissMs = median(windowMiss) * 1e3;
    const double windowHitMs = median(windowHit) * 1e3;
    std::printf("%-52s %9.1f %9.2f %7.3f %7s\n", "window: search finding nothing (beeps)", rawMs,
                windowMissMs, windowMissMs / rawMs, "0.05");
    std::printf("%-52s %9.1f %9.3f %7.3f %7s\n", "window: search finding the next folder, vs a frame",
                kFrameMs, windowHitMs, windowHitMs / kFrameMs, "1");
    std::printf("%-52s %9.1f %9.2f %7.3f %7s\n", "window: longest stall typing 10 letters found nowhere",
                kFrameMs, stallMissing, stallMissing / kFrameMs, "1");
    std::printf("%-52s %9.1f %9.2f %7.3f %7s\n", "window: longest stall typing 10 letters of a word",
                kFrameMs, stallFound, stallFound / kFrameMs, "1");
    std::printf(
        "  (typing 40 ms apart, the index built meanwhile; scans on a thread of their own: %d and %d)\n",
        scansMissing, scansFound);
    std::printf("  (raw: pugixml load_buffer of the bytes in memory; medians of %d runs; window figures\n"
                "   include one round of events after the search)\n",
                kRuns);
    std::printf("%-52s %9s %9s %7s %7s\n", "", "notes MB", "index MB", "ratio", "goal");
    std::printf("%-52s %9.1f %9.1f %7.3f %7s\n", "search index memory vs the notes' UTF-16 size",
                double(noteUnits) * 2 / 1e6, indexBytes / 1e6, indexBytes / (double(noteUnits) * 2), "1.2");
    std::printf("tree items: %lld after opening, %lld after the searches finding nothing\n",
                static_cast<long long>(itemsOpen), static_cast<long long>(itemsAfterMiss));
    return 0;
}
