// Text export benchmark: exporting a whole notebook to the UTF-16 text file against writing the same
// number of bytes with one write() call. All figures come from one run on one machine; only the ratio
// means anything.
//
//   bench_export [--records N]     (default 100 000 records)
//
// The notebook is generated, saved and opened again from those bytes, so its nodes lie in memory as in an
// opened file. Times are the best of five runs, wall-clock and CPU; the export and the plain write run in
// turn, into the same folder. The export is what the command does after its dialog: WriteExportFile(file,
// document) walks the items in tree order and writes their blocks through a small buffer with the verified
// atomic write, which ends with fdatasync() and a rename; so the plain write is also timed followed by
// fdatasync(). The whole-text path the command-line tool uses (ExportText, EncodeUtf16Crlf, one atomic write)
// is timed part by part.
#include "NotebookGenerator.h"
#include "core/export/NotebookExport.h"
#include "core/files/WholeFile.h"
#include "core/notebook/NotebookDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepeats = 5;

double cpuNow() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Best wall-clock and best CPU time (user + system of this thread) of a contender. On a shared machine
// the CPU time is the steadier figure: waiting for a core does not count, while the system's work of a
// write() does. Waiting for the disk (fdatasync) counts only in the wall-clock time.
struct Best {
    double wall = 1e30;
    double cpu = 1e30;
    void run(const std::function<void()>& work) {
        const double cpu0 = cpuNow();
        const auto start = Clock::now();
        work();
        wall = std::min(wall, std::chrono::duration<double>(Clock::now() - start).count());
        cpu = std::min(cpu, cpuNow() - cpu0);
    }
};

bool writeOnce(const QByteArray& path, const QByteArray& bytes, bool sync) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
    if (sync) {
        ok = ::fdatasync(fd) == 0 && ok;
    }
    return ::close(fd) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int records = 100000;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--records")); i >= 0 && i + 1 < args.size()) {
        records = args.at(i + 1).toInt();
    }
    NotebookGeneratorOptions options;
    options.records = records;
    // Opened from its file, as the program holds a notebook it exports: the nodes lie in file order.
    NotebookDocument doc;
    QString error;
    if (!doc.LoadFromBytes(GenerateNotebookBytes(options), &error)) {
        std::fprintf(stderr, "cannot load the notebook: %s\n", qPrintable(error));
        return 1;
    }

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_export-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder here\n");
        return 1;
    }
    const QString exportPath = dir.filePath(QStringLiteral("eksport.txt"));
    const QByteArray plainPath = QFile::encodeName(dir.filePath(QStringLiteral("zwykly.txt")));

    // The file keeps a note's own line breaks; the whole text at once ends every line with CR LF.
    const QByteArray expected = NotebookExport::ExportFileBytes(doc);
    const QByteArray expectedWhole = NotebookExport::EncodeUtf16Crlf(NotebookExport::ExportText(doc));
    bool ok = true;
    Best exportFile, plainWrite, plainWriteSync, text, encode, atomic;
    for (int i = 0; i < kRepeats; ++i) {
        exportFile.run([&] { ok = NotebookExport::WriteExportFile(exportPath, doc, nullptr) && ok; });
        plainWrite.run([&] { ok = writeOnce(plainPath, expected, false) && ok; });
        plainWriteSync.run([&] { ok = writeOnce(plainPath, expected, true) && ok; });
    }
    QFile written(exportPath);
    ok = ok && written.open(QIODevice::ReadOnly) && written.readAll() == expected;
    written.close();
    for (int i = 0; i < kRepeats; ++i) {
        QString whole;
        text.run([&] { whole = NotebookExport::ExportText(doc); });
        QByteArray bytes;
        encode.run([&] { bytes = NotebookExport::EncodeUtf16Crlf(whole); });
        ok = ok && bytes == expectedWhole;
        atomic.run([&] { ok = WholeFile::WriteAtomically(exportPath, bytes, nullptr) && ok; });
    }

    std::printf("%d records, export file %.1f MB\n\n", records, double(expected.size()) / 1e6);
    std::printf("%-50s %8s %7s %8s %7s %6s\n", "operation", "wall ms", "ratio", "CPU ms", "ratio", "goal");
    const auto line = [](const char* name, const Best& b, const Best& base, const char* goal) {
        std::printf("%-50s %8.1f %7.2f %8.1f %7.2f %6s\n", name, b.wall * 1e3, b.wall / base.wall,
                    b.cpu * 1e3, b.cpu / base.cpu, goal);
    };
    line("one write() of the same bytes", plainWrite, plainWrite, "");
    line("export (WriteExportFile, block by block)", exportFile, plainWrite, "<= 3");
    std::printf("\nthe export ends with fdatasync(), so against a write() that does too:\n");
    line("one write() + fdatasync()", plainWriteSync, plainWriteSync, "");
    line("export (WriteExportFile, block by block)", exportFile, plainWriteSync, "");
    std::printf(
        "\nthe export is written atomically (new file, fdatasync, rename), so against that write of the "
        "finished bytes:\n");
    line("WholeFile::WriteAtomically of the same bytes", atomic, atomic, "");
    line("export (WriteExportFile, block by block)", exportFile, atomic, "");
    std::printf("\nwhole text at once (the command-line path), against one write():\n");
    line("  ExportText", text, plainWrite, "");
    line("  EncodeUtf16Crlf", encode, plainWrite, "");
    line("  WholeFile::WriteAtomically", atomic, plainWrite, "");
    std::printf("\nresult check: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
