// Strong form benchmark: saving and opening a notebook in the strong form against the plain form of the
// same notebook, with the key derivation timed on its own and left out of the ratios (the derivation costs
// the same for any notebook and is tuned separately). All figures come from one run on one machine.
//
//   bench_strong [--records N]     (default 100 000 records)
//
// Plain save:  the document serialised (SavePlainBytes).
// Strong save: the same, then sealed under an already derived key (SealWithKey, in place).
// Plain open:  the plain bytes read into a document (LoadNotebookStream).
// Strong open: the stored bytes opened under the derived key (OpenWithKey, in place), then read
//              (LoadPlainBytes).
// Each open starts from its own copy of the file's bytes, made untimed, as a file read gives it.
// Times are the best of five runs; plain and strong run in turn so a change in load hits both alike.
#include "NotebookGenerator.h"
#include "core/format/NotebookFormat.h"
#include "core/format/StrongFormat.h"
#include "core/notebook/NotebookDocument.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

constexpr int kRepeats = 5;

double wallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Best wall and processor times of two contenders run in turn. On a shared machine the processor time of
// this one thread is the steadier figure; both are shown.
struct Pair {
    double wallA = 1e30, wallB = 1e30, cpuA = 1e30, cpuB = 1e30;
};

void timeOne(const std::function<void()>& run, double& wall, double& cpu) {
    const double w = wallNow();
    const double c = cpuNow();
    run();
    cpu = std::min(cpu, cpuNow() - c);
    wall = std::min(wall, wallNow() - w);
}

// `prepare` runs untimed before each run.
Pair bestOfPair(const std::function<void()>& prepare, const std::function<void()>& a,
                const std::function<void()>& b) {
    Pair best;
    for (int i = 0; i < kRepeats; ++i) {
        prepare();
        timeOne(a, best.wallA, best.cpuA);
        prepare();
        timeOne(b, best.wallB, best.cpuB);
    }
    return best;
}

void printRow(const char* what, const Pair& p) {
    std::printf("%-30s %8.3f %8.3f %6.2fx   %8.3f %8.3f %6.2fx\n", what, p.cpuA, p.cpuB, p.cpuB / p.cpuA,
                p.wallA, p.wallB, p.wallB / p.wallA);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_strong: %s failed\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int records = 100000;
    if (args.size() == 3 && args[1] == QStringLiteral("--records")) {
        records = args[2].toInt();
    }
    NotebookGeneratorOptions options;
    options.records = records;
    const QByteArray plainFile = GenerateNotebookBytes(options);
    NotebookDocument doc;
    if (!doc.LoadFromBuffer(plainFile.constData(), std::size_t(plainFile.size()))) {
        fail("loading the generated notebook");
    }
    std::printf("Notebook: %d records, %.1f MB plain (UTF-16); best of %d runs\n\n", records,
                double(plainFile.size()) / 1e6, kRepeats);

    // Key derivation at the default cost, on its own.
    const StrongFormat::KdfParams params = StrongFormat::kDefaultParams;
    const std::array<unsigned char, StrongFormat::kSaltSize> salt{7, 7, 7};
    const QString password = QStringLiteral("Zażółć gęślą jaźń 🔑");
    SecretBytes key;
    double kdfWall = 1e30;
    double kdfCpu = 1e30;
    for (int i = 0; i < kRepeats; ++i) {
        const double w = wallNow();
        const double c = cpuNow();
        if (!StrongFormat::DeriveKey(password, params, salt.data(), key)) {
            fail("key derivation");
        }
        kdfCpu = std::min(kdfCpu, cpuNow() - c);
        kdfWall = std::min(kdfWall, wallNow() - w);
    }
    std::printf("Key derivation (Argon2id, %u passes, %u MiB): %.3f s wall, %.3f s processor\n\n",
                params.opsLimit, params.memLimitKiB / 1024, kdfWall, kdfCpu);

    QByteArray plainOut;
    QByteArray strongOut;
    const Pair save = bestOfPair([] {},
                                 [&] {
                                     if (!NotebookFormat::SavePlainBytes(doc, plainOut, nullptr)) {
                                         fail("plain save");
                                     }
                                 },
                                 [&] {
                                     if (!NotebookFormat::SavePlainBytes(doc, strongOut, nullptr) ||
                                         !StrongFormat::SealWithKey(strongOut, key, params, salt.data())) {
                                         fail("strong save");
                                     }
                                 });
    if (plainOut != plainFile) {
        fail("plain save reproducing the file");
    }

    QByteArray plainInput;
    QByteArray strongInput;
    const Pair open = bestOfPair(
        [&] {
            plainInput = QByteArray(plainFile.constData(), plainFile.size());
            strongInput = QByteArray(strongOut.constData(), strongOut.size());
        },
        [&] {
            NotebookDocument d;
            if (!NotebookFormat::LoadNotebookStream(d, plainInput, QString(), QString(), {}).ok) {
                fail("plain open");
            }
        },
        [&] {
            NotebookDocument d;
            if (!StrongFormat::OpenWithKey(strongInput, key) ||
                !NotebookFormat::LoadPlainBytes(d, strongInput.constData(), std::size_t(strongInput.size()),
                                                nullptr)) {
                fail("strong open");
            }
        });

    // The whole strong path once, derivation included, as the user meets it.
    double fullOpen = wallNow();
    {
        NotebookDocument d;
        QByteArray buffer = strongOut;
        if (!NotebookFormat::LoadNotebookStream(d, buffer, QString(), password, {}).ok) {
            fail("strong open with derivation");
        }
    }
    fullOpen = wallNow() - fullOpen;

    std::printf("%-30s %8s %8s %7s   %8s %8s %7s\n", "goal: strong/plain <= 1.30x", "plain", "strong",
                "ratio", "plain", "strong", "ratio");
    std::printf("%-30s %25s   %25s\n", "", "processor s", "wall s");
    printRow("save (without derivation)", save);
    printRow("open (without derivation)", open);
    std::printf("\nStrong file: %.1f MB; whole strong open with derivation, once: %.3f s wall\n",
                double(strongOut.size()) / 1e6, fullOpen);
    return 0;
}
