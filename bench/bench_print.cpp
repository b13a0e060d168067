// Print benchmark: printing a whole generated notebook (default 100 000 records) to a PDF file, as
// "Drukuj wszystko..." does after its dialog, against exporting the same notebook to a text file. Also
// the parts of the print: building the text, breaking it into lines, and painting the pages. All figures
// come from one run on one machine; only the ratios mean anything.
//
//   bench_print [--records N]
#include <QApplication>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "NotebookGenerator.h"
#include "core/export/NotebookExport.h"
#include "core/notebook/NotebookDocument.h"
#include "gui/print/PrintSupportModule.h"
#include "gui/print/PrintText.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the processor time this process has used so far, counting all its threads, in seconds.
// Set beside the wall clock, it shows how much of the print was spent waiting rather than working.
double cpuNow() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Returns wall-clock seconds on the steady clock, which does not jump when the system clock is
// set.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads the integer after a named flag, so "--records 500" gives 500. A flag that is absent or
// last gives def, and a non-number after it gives 0 through toInt.
int argValue(const QStringList& args, const QString& name, int def) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : def;
}

} // namespace

int main(int argc, char** argv) {
    // Runs without a display unless the environment already names a platform, which is then kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    NotebookGeneratorOptions options;
    options.records = argValue(app.arguments(), QStringLiteral("--records"), 100000);
    options.topFolders = 100;
    options.subFolders = 9;
    NotebookDocument doc;
    GenerateNotebook(doc, options);
    QTemporaryDir dir;

    // The reference side of the ratio: writing the export file of the same generated document.
    auto start = Clock::now();
    QString reason;
    if (!NotebookExport::WriteExportFile(dir.filePath(QStringLiteral("eksport.txt")), doc, &reason)) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(reason));
        return 2;
    }
    const double exportS = secondsSince(start);

    // The printer is fully set up before LayoutFor and PrintLines read it, so the timed wrapping
    // uses the printer the print uses.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("wydruk.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));

    start = Clock::now();
    // Text building and wrapping are timed apart only to split the print's time into parts.
    // PrintLines is given the same text again, and the wrapped list serves only for the printed
    // line count.
    const QString text = NotebookExport::ExportText(doc);
    const double textS = secondsSince(start);
    start = Clock::now();
    const PrintSupportModule::PageLayout layout = PrintSupportModule::LayoutFor(printer);
    const QStringList wrapped = PrintText::WrapLines(text, layout.columns);
    const double wrapS = secondsSince(start);
    start = Clock::now();
    const double cpuStart = cpuNow();
    int pages = 0;
    // The callback keeps the total page count it is handed and returns true for any page number
    // not below zero.
    if (!PrintSupportModule::PrintLines(printer, text, QStringLiteral("Moje wpisy"), &reason,
                                        [&](int page, int total) {
                                            pages = total;
                                            return page >= 0;
                                        })) {
        std::fprintf(stderr, "print failed: %s\n", qPrintable(reason));
        return 2;
    }
    const double printS = secondsSince(start);
    // Processor time is read right after the wall time, so both cover the same print.
    const double printCpuS = cpuNow() - cpuStart;

    std::printf("notebook: %d records, %lld printed lines, %d pages\n", options.records,
                static_cast<long long>(wrapped.size()), pages);
    std::printf("%-48s %9s %9s %7s %7s\n", "operation", "ref s", "ours s", "ratio", "goal s");
    // The ratio is print time over export time. The goal "5" is only printed and never checked:
    // main returns 0 whatever the ratio.
    std::printf("%-48s %9.2f %9.2f %7.2f %7s\n", "print everything to PDF, against the export", exportS,
                printS, printS / exportS, "5");
    std::printf("%-48s %9s %9.2f %7s %7s\n", "  the same in processor time", "", printCpuS, "", "");
    std::printf("  parts: the text %.2f s, broken into lines %.2f s, the rest is painting the pages\n", textS,
                wrapS);
    return 0;
}
