// Text export benchmark: exporting a whole notebook to the UTF-16 text file against writing the same
// number of bytes with one write() call. All figures come from one run on one machine; only the ratio
// means anything.
//
//   bench_export [--records N]     (default 100 000 records)
//
// Times are the best of five runs; the export and the plain write run in turn, into the same folder. The
// export is what the command does after its dialog: build the text (ExportText), encode it
// (EncodeUtf16Crlf) and write it with the verified atomic write (WriteExportFile). Its parts are timed
// apart as well.
#include "NotebookDocument.h"
#include "NotebookExport.h"
#include "NotebookGenerator.h"
#include "WholeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepeats = 5;

double seconds(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool writeOnce(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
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
    NotebookDocument doc;
    GenerateNotebook(doc, options);

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_export-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder here\n");
        return 1;
    }
    const QString exportPath = dir.filePath(QStringLiteral("eksport.txt"));
    const QByteArray plainPath = QFile::encodeName(dir.filePath(QStringLiteral("zwykly.txt")));

    const QByteArray expected = NotebookExport::EncodeUtf16Crlf(NotebookExport::ExportText(doc));
    bool ok = true;
    double bestExport = 1e30, bestWrite = 1e30, bestText = 1e30, bestEncode = 1e30, bestAtomic = 1e30;
    for (int i = 0; i < kRepeats; ++i) {
        bestExport = std::min(bestExport, seconds([&] {
                                  QString reason;
                                  ok = NotebookExport::WriteExportFile(
                                           exportPath, NotebookExport::ExportText(doc), &reason) &&
                                       ok;
                              }));
        bestWrite = std::min(bestWrite, seconds([&] { ok = writeOnce(plainPath, expected) && ok; }));
        QString text;
        bestText = std::min(bestText, seconds([&] { text = NotebookExport::ExportText(doc); }));
        QByteArray bytes;
        bestEncode = std::min(bestEncode, seconds([&] { bytes = NotebookExport::EncodeUtf16Crlf(text); }));
        bestAtomic = std::min(
            bestAtomic, seconds([&] { ok = WholeFile::WriteAtomically(exportPath, bytes, nullptr) && ok; }));
    }
    QFile written(exportPath);
    ok = ok && written.open(QIODevice::ReadOnly) && written.readAll() == expected;

    std::printf("%d records, export file %.1f MB\n\n", records, expected.size() / 1e6);
    std::printf("%-52s %9s %7s %7s\n", "operation", "ms", "ratio", "goal");
    std::printf("%-52s %9.1f %7s %7s\n", "one write() of the same bytes", bestWrite * 1e3, "1", "");
    std::printf("%-52s %9.1f %7.2f %7s\n", "export: text + encoding + verified atomic write",
                bestExport * 1e3, bestExport / bestWrite, "<= 3");
    std::printf("%-52s %9.1f %7.2f\n", "  ExportText (tree order, blocks)", bestText * 1e3,
                bestText / bestWrite);
    std::printf("%-52s %9.1f %7.2f\n", "  EncodeUtf16Crlf", bestEncode * 1e3, bestEncode / bestWrite);
    std::printf("%-52s %9.1f %7.2f\n", "  WholeFile::WriteAtomically", bestAtomic * 1e3,
                bestAtomic / bestWrite);
    std::printf("\nresult check: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
