// vellumar-cli benchmark: `ls -R` and `search` on a large notebook, each a whole run of the tool as a child
// process (start, read, parse, walk, print), against the raw pugixml parse of the same file in this
// process. All figures come from one run on one machine, so only the ratios mean anything.
//
//   bench_cli [--records N]     (default 100 000 records)
//
// Times are the best of five runs, processor time (user + system; the children's from getrusage) and
// wall time.
#include "NotebookGenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sys/resource.h>

#include <pugixml.hpp>

namespace {

// Each figure is the minimum over this many runs.
constexpr int kRepeats = 5;

// Only differences between two readings are used, so the clock's epoch does not matter.
double wallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Counts user and system time of every thread in this process, for the parse run in-process.
double selfCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Counts only children that have ended and been waited for. waitForFinished reaps the child before
// the second reading, so the difference is that one run.
double childrenCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Best {
    // Starts huge so that the first run's time always replaces it.
    double cpu = 1e30;
    double wall = 1e30;
};

Best rawParse(const QString& file) {
    Best best;
    const QByteArray name = QFile::encodeName(file);
    for (int i = 0; i < kRepeats; ++i) {
        const double w = wallNow();
        const double c = selfCpu();
        // The document is destroyed after the times are taken, so freeing the tree is left out of
        // the figure.
        pugi::xml_document doc;
        if (!doc.load_file(name.constData())) {
            std::fprintf(stderr, "bench_cli: raw parse failed\n");
            std::exit(1);
        }
        best.cpu = std::min(best.cpu, selfCpu() - c);
        best.wall = std::min(best.wall, wallNow() - w);
    }
    return best;
}

// Runs the tool kRepeats times and counts the bytes it prints. Output is read as it arrives and
// again after exit; *outputBytes keeps the count of the last run.
Best runCli(const QStringList& args, qint64* outputBytes) {
    Best best;
    for (int i = 0; i < kRepeats; ++i) {
        QProcess p;
        // Standard error stays apart from the count, so it can be shown if the run fails.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        qint64 bytes = 0;
        QObject::connect(&p, &QProcess::readyReadStandardOutput,
                         [&] { bytes += p.readAllStandardOutput().size(); });
        const double w = wallNow();
        const double c = childrenCpu();
        // VELLUMAR_CLI is a preprocessor macro, so the tool's path is fixed when this program is
        // built.
        p.start(QStringLiteral(VELLUMAR_CLI), args);
        p.waitForFinished(-1);
        bytes += p.readAllStandardOutput().size();
        const double wall = wallNow() - w;
        // A crash or a nonzero exit code ends the whole benchmark with status 1.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "bench_cli: vellumar-cli %s failed: %s\n", qPrintable(args.join(u' ')),
                         p.readAllStandardError().constData());
            std::exit(1);
        }
        best.cpu = std::min(best.cpu, childrenCpu() - c);
        best.wall = std::min(best.wall, wall);
        *outputBytes = bytes;
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int records = 100000;
    // Only the exact form "--records N" is read; a non-numeric N makes toInt return 0.
    if (args.size() == 3 && args[1] == QStringLiteral("--records")) {
        records = args[2].toInt();
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("duzy.vlm"));
    NotebookGeneratorOptions options;
    options.records = records;
    {
        QFile out(file);
        // Uses the default options apart from the record count, so the file is plain UTF-16.
        const QByteArray bytes = GenerateNotebookBytes(options);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "bench_cli: cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("Notebook: %d records, %.1f MB plain (UTF-16); best of %d runs\n\n", records,
                    double(bytes.size()) / 1e6, kRepeats);
    }

    // The contenders run one after another, each through all its repeats, rather than in turn.
    const Best raw = rawParse(file);
    qint64 lsBytes = 0;
    qint64 searchBytes = 0;
    const Best ls = runCli({QStringLiteral("ls"), file, QStringLiteral("-R")}, &lsBytes);
    const Best search = runCli({QStringLiteral("search"), file, QStringLiteral("pin")}, &searchBytes);

    // The 1.50x goal is only printed and is not checked.
    std::printf("%-34s %9s %7s   %9s %7s\n", "goal: tool/raw parse <= 1.50x", "proc s", "ratio", "wall s",
                "ratio");
    std::printf("%-34s %9.3f %7s   %9.3f %7s\n", "raw pugixml parse (load_file)", raw.cpu, "", raw.wall, "");
    std::printf("%-34s %9.3f %6.2fx   %9.3f %6.2fx   (%lld bytes out)\n", "vellumar-cli ls -R", ls.cpu,
                ls.cpu / raw.cpu, ls.wall, ls.wall / raw.wall, static_cast<long long>(lsBytes));
    std::printf("%-34s %9.3f %6.2fx   %9.3f %6.2fx   (%lld bytes out)\n", "vellumar-cli search pin",
                search.cpu, search.cpu / raw.cpu, search.wall, search.wall / raw.wall,
                static_cast<long long>(searchBytes));
    // Returns 0 whatever the ratios are; only a failed write, parse or tool run gives status 1.
    return 0;
}
