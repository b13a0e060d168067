// Notebook file benchmark: our open and save paths against raw pugixml on the
// same bytes, the protected form's coders in GB/s, and the peak memory of
// opening. All figures come from one run on one machine, so only the ratios
// mean anything.
//
//   bench_files [--records N]            full run (default 100 000 records)
//   bench_files --peak raw|ours FILE     (internal) one load in a fresh
//   process, prints its memory
//
// Times are the best of five runs; raw and ours run in turn. The floors are
// what pugixml alone does with the same file: opening is `load_file` against
// the program's read and load; saving is `save_file` in the same encoding
// followed by fdatasync against the program's plain save to a local file (WritePlainFile: serialised
// straight into the verified atomic write). Peak
// memory of opening is measured in a fresh child process per contender:
// resident memory (VmRSS) before the file is read, then the file opened, then
// the high-water mark (VmHWM); the figure is VmHWM - VmRSS. The floor is
// `load_file`, which holds no copy of the file beside its own. As a cross-check
// the child also counts pugixml's own allocations
// (pugi::set_memory_management_functions).
//
// The coders' speed is given twice: per second of the thread's own processor
// time (the limit: a single thread's speed, not disturbed by other programs on
// a shared machine) and per second of wall time.
#include "NotebookGenerator.h"
#include "ProcessStatus.h"
#include "core/files/WholeFile.h"
#include "core/format/Base64.h"
#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepeats = 5;

// Best times of two contenders run in turn, so a change in the machine's load
// hits both alike.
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

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Best wall time and best thread processor time of kRepeats runs.
struct Timing {
    double wall = 1e30;
    double cpu = 1e30;
};
Timing bestTiming(const std::function<void()>& prepare, const std::function<void()>& run) {
    Timing best;
    for (int i = 0; i < kRepeats; ++i) {
        prepare();
        const double cpuStart = threadSeconds();
        const auto start = Clock::now();
        run();
        best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - start).count());
        best.cpu = std::min(best.cpu, threadSeconds() - cpuStart);
    }
    return best;
}

// Our opening of a notebook file, as the program does it: the whole file read,
// then loaded.
bool openOurs(NotebookDocument& doc, const QString& path) {
    QByteArray bytes;
    return WholeFile::Read(path, bytes, nullptr) &&
           NotebookFormat::LoadNotebookStream(doc, bytes, path, {}, {}).ok;
}

// pugixml's own save of the document in the program's encoding, made durable
// the cheapest way.
bool saveRaw(const pugi::xml_document& doc, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (!doc.save_file(name.constData(), "", pugi::format_raw | pugi::format_write_bom,
                       pugi::encoding_utf16_le)) {
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY);
    const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return synced;
}

struct StringWriter : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
};

// ---- peak memory
// -------------------------------------------------------------------------------------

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

// Child process: baseline resident memory, then read the file and load it; the
// high-water mark minus the baseline is what the input buffer and the load
// took.
int peakChild(const QString& mode, const QString& path) {
    pugi::set_memory_management_functions(countingAllocate, countingDeallocate);
    const long long size = QFileInfo(path).size();
    const long baseline = statusKb("VmRSS");
    bool ok = false;
    if (mode == QStringLiteral("raw")) {
        pugi::xml_document doc;
        ok = bool(doc.load_file(QFile::encodeName(path).constData()));
        const long hwm = statusKb("VmHWM");
        std::printf("%ld %ld %zu %lld\n", baseline, hwm, g_pugiPeak, size);
    } else {
        NotebookDocument doc;
        ok = openOurs(doc, path);
        const long hwm = statusKb("VmHWM");
        std::printf("%ld %ld %zu %lld\n", baseline, hwm, g_pugiPeak, size);
    }
    return ok ? 0 : 2;
}

struct Peak {
    long kb = 0;          // high-water mark minus baseline
    std::size_t pugi = 0; // pugixml's own peak, bytes
    long long input = 0;  // file size, bytes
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
    std::printf("Notebook: %d records, %.1f MB of UTF-16 (%zu bytes); best of %d "
                "runs\n\n",
                records, double(n) / 1e6, n, kRepeats);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.vlm"));
    const QString rawPath = dir.filePath(QStringLiteral("raw.vlm"));
    const QString ourPath = dir.filePath(QStringLiteral("ours.vlm"));
    if (!WholeFile::WriteAtomically(path, bytes, nullptr)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray nativePath = QFile::encodeName(path);

    // ---- open: load_file against our read and load of the same file ----
    bool allOk = true;
    std::unique_ptr<pugi::xml_document> rawDoc;
    std::unique_ptr<NotebookDocument> ourDoc;
    const auto [rawLoad, ourLoad] =
        bestOfPair([&] { rawDoc = std::make_unique<pugi::xml_document>(); },
                   [&] { allOk = rawDoc->load_file(nativePath.constData()) && allOk; },
                   [&] { ourDoc = std::make_unique<NotebookDocument>(); },
                   [&] { allOk = openOurs(*ourDoc, path) && allOk; });

    // ---- save: save_file of the same document + fdatasync, against our serialise and atomic write ----
    // Each step runs whatever came before it, so one wrong result does not stop later timings.
    const auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "wrong result: %s\n", what);
            allOk = false;
        }
    };
    const auto [rawSave, ourSave] =
        bestOfPair([] {}, [&] { check(saveRaw(ourDoc->Doc(), rawPath), "save_file"); }, [] {},
                   [&] { check(NotebookFormat::WritePlainFile(*ourDoc, ourPath, nullptr), "our save"); });
    QByteArray rawSaved;
    QByteArray ourSaved;
    check(WholeFile::Read(rawPath, rawSaved, nullptr) && WholeFile::Read(ourPath, ourSaved, nullptr) &&
              ourSaved == bytes && rawSaved == bytes,
          "saved files differ from the notebook");
    rawDoc.reset();
    ourDoc.reset();

    std::printf("%-52s %9s %9s %7s %7s\n", "operation", "floor ms", "ours ms", "ratio", "limit");
    std::printf("%-52s %9.1f %9.1f %7.3f %7s\n", "open file (load_file | read + LoadNotebookStream)",
                rawLoad * 1e3, ourLoad * 1e3, ourLoad / rawLoad, "1.3");
    std::printf("%-52s %9.1f %9.1f %7.3f %7s\n", "save file (save_file+fdatasync | ours, atomic)",
                rawSave * 1e3, ourSave * 1e3, ourSave / rawSave, "1.3");

    // ---- protected form coders ----
    const auto deepCopy = [](const QByteArray& b) { return QByteArray(b.constData(), b.size()); };
    const std::size_t textSize = Base64::EncodedSize(n);
    QByteArray text(qsizetype(textSize), '\0');
    const Timing encode = bestTiming([] {}, [&] { Base64::Encode(bytes.constData(), n, text.data()); });
    const QByteArray encoded = deepCopy(text);
    // An odd number of runs leaves `text` scrambled.
    static_assert(kRepeats % 2 == 1);
    const Timing scramble = bestTiming([] {}, [&] { NotebookFormat::ScrambleBytes(text.data(), textSize); });
    const QByteArray stored = deepCopy(text);
    QByteArray work = deepCopy(stored);
    const Timing unscramble = bestTiming([&] { std::memcpy(work.data(), stored.constData(), textSize); },
                                         [&] { NotebookFormat::ScrambleBytes(work.data(), textSize); });
    check(work == encoded, "scrambler");
    const Timing decode = bestTiming(
        [&] {
            work.resize(qsizetype(textSize));
            std::memcpy(work.data(), encoded.constData(), textSize);
        },
        [&] { Base64::DecodeInPlace(work); });
    check(work == bytes, "Base64 decode");

    const QString password = QStringLiteral("Zażółć gęślą jaźń");
    QByteArray protectedBytes;
    const Timing protect =
        bestTiming([&] { protectedBytes = deepCopy(bytes); },
                   [&] { NotebookFormat::ProtectStream(protectedBytes, {}, password, true, {}); });
    QByteArray opened;
    const Timing unprotect = bestTiming(
        [&] { opened = deepCopy(protectedBytes); },
        [&] { check(NotebookFormat::UnprotectStream(opened, {}, password, {}).ok, "UnprotectStream"); });
    check(opened == bytes, "protected round trip");
    QByteArray qtText;
    const Timing qtEncode = bestTiming([&] { qtText = QByteArray(); }, [&] { qtText = bytes.toBase64(); });
    QByteArray qtPlain;
    const Timing qtDecode =
        bestTiming([&] { qtPlain = QByteArray(); }, [&] { qtPlain = QByteArray::fromBase64(qtText); });
    check(qtPlain == bytes && qtText == encoded, "Qt's Base64");

    std::printf("\n%-52s %9s %9s %9s %7s\n", "protected form (plain bytes per second)", "cpu ms", "GB/s cpu",
                "GB/s wall", "limit");
    const auto line = [&](const char* name, const Timing& t, const char* limit) {
        std::printf("%-52s %9.1f %9.2f %9.2f %7s\n", name, t.cpu * 1e3, gbps(n, t.cpu), gbps(n, t.wall),
                    limit);
    };
    line("Base64 encode", encode, ">= 1.5");
    line("ScrambleBytes", scramble, ">= 1.5");
    line("ScrambleBytes (undoing)", unscramble, ">= 1.5");
    line("Base64 decode in place", decode, ">= 1.5");
    std::printf("as called, new buffers and their page faults included:\n");
    line("  ProtectStream (check block, encode, scramble)", protect, "");
    line("  UnprotectStream (in place)", unprotect, "");
    line("  for comparison: QByteArray::toBase64", qtEncode, "");
    line("  for comparison: QByteArray::fromBase64", qtDecode, "");

    // ---- peak memory of opening ----
    const Peak rawPeak = runPeakChild(QStringLiteral("raw"), path);
    const Peak ourPeak = runPeakChild(QStringLiteral("ours"), path);
    std::printf("\n%-52s %9s %9s %7s %7s\n", "peak memory of opening a file (MB)", "load_file", "ours",
                "ratio", "limit");
    std::printf("%-52s %9.1f %9.1f %7.3f %7s\n", "VmHWM - baseline VmRSS (fresh process)",
                rawPeak.kb / 1024.0, ourPeak.kb / 1024.0, double(ourPeak.kb) / double(rawPeak.kb), "1.2");
    std::printf("%-52s %9.1f %9.1f %7.3f\n", "pugixml's own allocations at their peak",
                rawPeak.pugi / 1048576.0, ourPeak.pugi / 1048576.0,
                double(ourPeak.pugi) / double(rawPeak.pugi));

    std::printf("\nresults checked: %s\n", allOk ? "yes" : "NO - a path gave wrong bytes");
    return allOk ? 0 : 1;
}
