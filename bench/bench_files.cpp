// Notebook file benchmark: our open and save paths against raw pugixml on the same bytes, the protected
// form's coders in GB/s, and the peak memory of opening. All figures come from one run on one machine,
// so only the ratios mean anything.
//
//   bench_files [--records N]            full run (default 100 000 records)
//   bench_files --peak raw|ours FILE     (internal) one load in a fresh process, prints its memory
//
// Times are the best of five runs; raw and ours run in turn. Peak memory of opening is measured in a
// fresh child process per contender: resident memory (VmRSS) before the file is read, then the file read
// into a buffer and loaded, then the high-water mark (VmHWM); the figure is VmHWM - VmRSS, so it holds the
// input buffer, the parser's copy and the document. As a cross-check the child also counts pugixml's own
// allocations (pugi::set_memory_management_functions) and adds the input buffer.
#include "Base64.h"
#include "NotebookDocument.h"
#include "NotebookFormat.h"
#include "NotebookGenerator.h"
#include "ProcessStatus.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepeats = 5;

// Best of kRepeats runs in seconds; `prepare` runs untimed before each run.
double bestOf(const std::function<void()>& prepare, const std::function<void()>& run) {
    double best = 1e30;
    for (int i = 0; i < kRepeats; ++i) {
        prepare();
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Best times of two contenders run in turn, so a change in the machine's load hits both alike.
std::pair<double, double> bestOfPair(const std::function<void()>& prepareA, const std::function<void()>& runA,
                                     const std::function<void()>& prepareB,
                                     const std::function<void()>& runB) {
    double bestA = 1e30;
    double bestB = 1e30;
    for (int i = 0; i < kRepeats; ++i) {
        prepareA();
        auto start = Clock::now();
        runA();
        bestA = std::min(bestA, std::chrono::duration<double>(Clock::now() - start).count());
        prepareB();
        start = Clock::now();
        runB();
        bestB = std::min(bestB, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return {bestA, bestB};
}

struct StringWriter : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
};

// ---- peak memory -------------------------------------------------------------------------------------

// Bytes pugixml holds at its peak, counted through its allocation hooks.
std::size_t g_pugiNow = 0;
std::size_t g_pugiPeak = 0;
constexpr std::size_t kHeader = 16;

void* countingAllocate(size_t size) {
    auto* p = static_cast<char*>(std::malloc(size + kHeader));
    if (!p) {
        return nullptr;
    }
    std::memcpy(p, &size, sizeof size);
    g_pugiNow += size;
    g_pugiPeak = std::max(g_pugiPeak, g_pugiNow);
    return p + kHeader;
}

void countingDeallocate(void* ptr) {
    if (!ptr) {
        return;
    }
    char* p = static_cast<char*>(ptr) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, p, sizeof size);
    g_pugiNow -= size;
    std::free(p);
}

// Child process: baseline resident memory, then read the file and load it; the high-water mark minus the
// baseline is what the input buffer and the load took.
int peakChild(const QString& mode, const QString& path) {
    pugi::set_memory_management_functions(countingAllocate, countingDeallocate);
    const long baseline = statusKb("VmRSS");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 1;
    }
    QByteArray bytes = file.readAll();
    bool ok = false;
    if (mode == QStringLiteral("raw")) {
        pugi::xml_document doc;
        ok = bool(doc.load_buffer(bytes.constData(), std::size_t(bytes.size())));
        const long hwm = statusKb("VmHWM");
        std::printf("%ld %ld %zu %lld\n", baseline, hwm, g_pugiPeak, static_cast<long long>(bytes.size()));
    } else {
        NotebookDocument doc;
        ok = NotebookFormat::LoadNotebookStream(doc, bytes, path, {}, {}).ok;
        const long hwm = statusKb("VmHWM");
        std::printf("%ld %ld %zu %lld\n", baseline, hwm, g_pugiPeak, static_cast<long long>(bytes.size()));
    }
    return ok ? 0 : 2;
}

struct Peak {
    long kb = 0;          // high-water mark minus baseline
    std::size_t pugi = 0; // pugixml's own peak, bytes
    long long input = 0;  // input buffer, bytes
};

Peak runPeakChild(const QString& mode, const QString& path) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), mode, path});
    child.waitForFinished(-1);
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || parts.size() != 4) {
        std::fprintf(stderr, "peak child '%s' failed (%d)\n", qPrintable(mode), child.exitCode());
        std::exit(1);
    }
    return {parts[1].toLong() - parts[0].toLong(), std::size_t(parts[2].toULongLong()),
            parts[3].toLongLong()};
}

double gbps(std::size_t bytes, double seconds) {
    return double(bytes) / seconds / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QStringLiteral("--peak")) {
        return peakChild(args[2], args[3]);
    }
    int records = 100000;
    if (args.size() == 3 && args[1] == QStringLiteral("--records")) {
        records = args[2].toInt();
    }

    NotebookGeneratorOptions options;
    options.records = records;
    QByteArray bytes = GenerateNotebookBytes(options);
    const std::size_t n = std::size_t(bytes.size());
    std::printf("Notebook: %d records, %.1f MB of UTF-16 (%zu bytes); best of %d runs\n\n", records,
                double(n) / 1e6, n, kRepeats);

    // ---- load ----
    bool allOk = true;
    std::unique_ptr<pugi::xml_document> rawDoc;
    std::unique_ptr<NotebookDocument> ourDoc;
    const auto [rawLoad, ourLoad] = bestOfPair(
        [&] { rawDoc = std::make_unique<pugi::xml_document>(); },
        [&] { allOk = allOk && rawDoc->load_buffer(bytes.constData(), n); },
        [&] { ourDoc = std::make_unique<NotebookDocument>(); },
        [&] {
            allOk = allOk &&
                    NotebookFormat::LoadNotebookStream(*ourDoc, bytes, QStringLiteral("bench"), {}, {}).ok;
        });
    rawDoc.reset();

    // ---- save ----
    std::size_t rawSize = 0;
    QByteArray saved;
    const auto [rawSave, ourSave] =
        bestOfPair([] {},
                   [&] {
                       StringWriter writer;
                       ourDoc->Doc().save(writer, "", pugi::format_raw | pugi::format_write_bom,
                                          pugi::encoding_utf16_le);
                       rawSize = writer.bytes.size();
                   },
                   [&] { saved = QByteArray(); },
                   [&] { allOk = allOk && NotebookFormat::SavePlainBytes(*ourDoc, saved, nullptr); });
    allOk = allOk && saved == bytes && rawSize == n;
    ourDoc.reset();

    std::printf("%-48s %9s %9s %7s %7s\n", "operation", "raw ms", "ours ms", "ratio", "limit");
    std::printf("%-48s %9.1f %9.1f %7.3f %7s\n", "load bytes -> document (LoadNotebookStream)", rawLoad * 1e3,
                ourLoad * 1e3, ourLoad / rawLoad, "1.3");
    std::printf("%-48s %9.1f %9.1f %7.3f %7s\n", "document -> UTF-16 bytes (SavePlainBytes)", rawSave * 1e3,
                ourSave * 1e3, ourSave / rawSave, "1.5");

    // ---- protected form coders ----
    // This machine's first touch of a freshly mapped page is expensive, so the coders are timed twice: on
    // buffers already in memory (the coders' own speed) and as the program calls them, where the new
    // buffers' page faults count too.
    const auto deepCopy = [](const QByteArray& b) { return QByteArray(b.constData(), b.size()); };
    const std::size_t textSize = Base64::EncodedSize(n);
    QByteArray text(qsizetype(textSize), '\0');
    const double encode = bestOf([] {}, [&] { Base64::Encode(bytes.constData(), n, text.data()); });
    const QByteArray encoded = deepCopy(text);
    // An odd number of runs leaves `text` scrambled.
    static_assert(kRepeats % 2 == 1);
    const double scrambleOut = bestOf([] {}, [&] { NotebookFormat::ScrambleBytes(text.data(), textSize); });
    const QByteArray stored = deepCopy(text);
    QByteArray work = deepCopy(stored);
    const double scrambleIn = bestOf([&] { std::memcpy(work.data(), stored.constData(), textSize); },
                                     [&] { NotebookFormat::ScrambleBytes(work.data(), textSize); });
    allOk = allOk && work == encoded;
    const double decode = bestOf(
        [&] {
            work.resize(qsizetype(textSize));
            std::memcpy(work.data(), encoded.constData(), textSize);
        },
        [&] { Base64::DecodeInPlace(work); });
    allOk = allOk && work == bytes;

    const QString password = QStringLiteral("Zażółć gęślą jaźń");
    QByteArray protectedBytes;
    const double protect =
        bestOf([&] { protectedBytes = deepCopy(bytes); },
               [&] { NotebookFormat::ProtectStream(protectedBytes, {}, password, true, {}); });
    QByteArray opened;
    const double unprotect =
        bestOf([&] { opened = deepCopy(protectedBytes); },
               [&] { allOk = allOk && NotebookFormat::UnprotectStream(opened, {}, password, {}).ok; });
    allOk = allOk && opened == bytes;
    QByteArray qtText;
    const double qtEncode = bestOf([&] { qtText = QByteArray(); }, [&] { qtText = bytes.toBase64(); });
    QByteArray qtPlain;
    const double qtDecode =
        bestOf([&] { qtPlain = QByteArray(); }, [&] { qtPlain = QByteArray::fromBase64(qtText); });
    allOk = allOk && qtPlain == bytes && qtText == encoded;

    std::printf("\n%-48s %9s %9s %7s\n", "protected form (plain bytes per second)", "ms", "GB/s", "limit");
    const auto line = [&](const char* name, double seconds, const char* limit) {
        std::printf("%-48s %9.1f %9.2f %7s\n", name, seconds * 1e3, gbps(n, seconds), limit);
    };
    std::printf("buffers already in memory:\n");
    line("  Base64 encode", encode, "");
    line("  ScrambleBytes", scrambleOut, "");
    line("  writing: encode + scramble", encode + scrambleOut, ">= 1");
    line("  ScrambleBytes (undoing)", scrambleIn, "");
    line("  Base64 decode in place", decode, "");
    line("  reading: unscramble + decode", scrambleIn + decode, ">= 1");
    std::printf("as called, new buffers and their page faults included:\n");
    line("  ProtectStream (check block, encode, scramble)", protect, "");
    line("  UnprotectStream (in place)", unprotect, "");
    line("  for comparison: QByteArray::toBase64", qtEncode, "");
    line("  for comparison: QByteArray::fromBase64", qtDecode, "");

    // ---- peak memory of opening ----
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.vlm"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    file.close();
    const Peak rawPeak = runPeakChild(QStringLiteral("raw"), path);
    const Peak ourPeak = runPeakChild(QStringLiteral("ours"), path);
    std::printf("\n%-48s %9s %9s %7s %7s\n", "peak memory of opening (MB)", "raw", "ours", "ratio", "limit");
    std::printf("%-48s %9.1f %9.1f %7.3f %7s\n", "VmHWM - baseline VmRSS (fresh process)",
                rawPeak.kb / 1024.0, ourPeak.kb / 1024.0, double(ourPeak.kb) / double(rawPeak.kb), "1.5");
    const double rawCounted = double(rawPeak.pugi + std::size_t(rawPeak.input));
    const double ourCounted = double(ourPeak.pugi + std::size_t(ourPeak.input));
    std::printf("%-48s %9.1f %9.1f %7.3f\n", "pugixml allocations + input buffer", rawCounted / 1048576.0,
                ourCounted / 1048576.0, ourCounted / rawCounted);

    std::printf("\nresults checked: %s\n", allOk ? "yes" : "NO - a path gave wrong bytes");
    return allOk ? 0 : 1;
}
