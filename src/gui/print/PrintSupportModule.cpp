#include "gui/print/PrintSupportModule.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageRanges>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "gui/print/PrintLinePainter.h"
#include "gui/print/PrintText.h"

namespace {

const QString kPrintErrorPrefix = QStringLiteral("Błąd drukowania:\n");
// When the print's progress window shows: after this long, or at once for a text of this many characters
// or more (about a hundred pages).
constexpr qint64 kShowProgressAfterMs = 500;
constexpr qsizetype kShowProgressAtOnceFrom = 200000;

// Why the PDF file cannot be written, found before the printer starts: the PDF engine only says that it
// could not begin.
bool checkPdfFile(const QPrinter& printer, QString* reason) {
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        return true;
    }
    QFile file(printer.outputFileName());
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (reason) {
            *reason = printer.outputFileName() + u'\n' + file.errorString();
        }
        return false;
    }
    file.close();
    if (!existed) {
        file.remove();
    }
    return true;
}

// Raises the C library's thresholds for mapping and for giving back memory while it lives (glibc only).
struct MallocThresholdsRaised {
#if defined(__GLIBC__)
    MallocThresholdsRaised() {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
    }
    ~MallocThresholdsRaised() {
        // glibc's defaults.
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
    }
#endif
    MallocThresholdsRaised(const MallocThresholdsRaised&) = delete;
    MallocThresholdsRaised& operator=(const MallocThresholdsRaised&) = delete;
};

} // namespace

extern "C" Q_DECL_EXPORT PrintModule* vellumar_print_module() {
    return new PrintSupportModule;
}

PrintSupportModule::PageLayout PrintSupportModule::LayoutFor(QPrinter& printer) {
    const QFontMetricsF metrics(PrintText::Font(), &printer);
    const int pageWidth = printer.width();
    const int pageHeight = printer.height();
    PageLayout layout;
    layout.margin = pageWidth / 20;
    // Rounded up, so that a full line never runs into the right margin.
    layout.charWidth = std::max(1, static_cast<int>(std::ceil(metrics.horizontalAdvance(u'X'))));
    layout.columns = std::max(1, (pageWidth - 2 * layout.margin) / layout.charWidth);
    layout.lineHeight = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
    // The two last lines of the printable height: a gap and the page number.
    layout.linesPerPage = std::max(1, (pageHeight - 2 * layout.margin) / layout.lineHeight - 2);
    return layout;
}

bool PrintSupportModule::PrintLines(QPrinter& printer, const QString& lines, const QString& title,
                                    QString* reason, const Progress& progress, bool* stopped) {
    if (stopped) {
        *stopped = false;
    }
    printer.setDocName(title);
    const PageLayout layout = LayoutFor(printer);
    const QStringList wrapped = PrintText::WrapLines(lines, layout.columns);
    const int pages =
        std::max<int>(1, static_cast<int>((wrapped.size() + layout.linesPerPage - 1) / layout.linesPerPage));
    const QPageRanges ranges = printer.pageRanges();
    const bool someOnly = printer.printRange() == QPrinter::PageRange && !ranges.isEmpty();
    if (!checkPdfFile(printer, reason)) {
        return false;
    }
    int printedPages = 0;
    for (int page = 1; page <= pages; ++page) {
        printedPages += !someOnly || ranges.contains(page);
    }

    // A PDF file goes under a temporary name beside the one chosen, renamed over it once complete.
    // (Not for the preview, which paints through an engine of its own whatever the printer's file.)
    const bool toPdfFile = printer.outputFormat() == QPrinter::PdfFormat && printer.paintEngine() &&
                           printer.paintEngine()->type() == QPaintEngine::Pdf;
    const QString target = toPdfFile ? printer.outputFileName() : QString();
    std::unique_ptr<QTemporaryFile> partial;
    if (!target.isEmpty()) {
        const QFileInfo info(target);
        partial = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") +
                                                   info.fileName() + QStringLiteral(".XXXXXX"));
        if (!partial->open()) {
            if (reason) {
                *reason = target + u'\n' + partial->errorString();
            }
            return false;
        }
        partial->close();
        // As a file created there would be, or as the file it replaces.
        partial->setPermissions(info.exists() ? QFile::permissions(target)
                                              : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                    QFile::ReadOther);
        printer.setOutputFileName(partial->fileName());
    }
    const auto restoreTarget = qScopeGuard([&] {
        if (!target.isEmpty()) {
            printer.setOutputFileName(target);
        }
    });

    // Qt's PDF engine compresses every page with a fresh zlib stream, whose buffers are large enough for
    // the C library to map and unmap them each time, every page paying for new zeroed pages; held in the
    // heap meanwhile, they are reused. The usual thresholds come back when the print ends.
    const MallocThresholdsRaised mallocThresholds;

    QPainter painter;
    if (!painter.begin(&printer)) {
        if (reason) {
            *reason = !target.isEmpty() ? target : printer.printerName();
        }
        return false;
    }
    const QFont font = PrintText::Font();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font, &printer);
    const int ascent = static_cast<int>(std::ceil(metrics.ascent()));
    const int left = layout.margin;
    const int textWidth = printer.width() - 2 * layout.margin;
    const int footerTop = printer.height() - layout.margin - layout.lineHeight;
    PrintLinePainter lineDrawer(painter);
    bool firstPage = true;
    int done = 0;
    for (int page = 1; page <= pages; ++page) {
        if (someOnly && !ranges.contains(page)) {
            continue;
        }
        if (progress && !progress(++done, printedPages)) {
            // Nothing more is drawn; what the printer holds is thrown away.
            printer.abort();
            painter.end();
            if (stopped) {
                *stopped = true;
            }
            return false;
        }
        if (!firstPage) {
            printer.newPage();
        }
        firstPage = false;
        const qsizetype from = qsizetype(page - 1) * layout.linesPerPage;
        const qsizetype to = std::min<qsizetype>(wrapped.size(), from + layout.linesPerPage);
        int baseline = layout.margin + ascent;
        for (qsizetype i = from; i < to; ++i) {
            lineDrawer.Draw(left, baseline, wrapped.at(i));
            baseline += layout.lineHeight;
        }
        painter.drawText(QRect(left, footerTop, textWidth, layout.lineHeight),
                         Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Strona %1").arg(page));
    }
    if (!painter.end()) {
        if (reason) {
            *reason = !target.isEmpty() ? target : printer.printerName();
        }
        return false;
    }
    if (partial) {
        // rename() replaces the old file in one step: it is either the old one or the whole new one.
        if (::rename(QFile::encodeName(partial->fileName()).constData(),
                     QFile::encodeName(target).constData()) != 0) {
            if (reason) {
                *reason = target + u'\n' + QString::fromLocal8Bit(std::strerror(errno));
            }
            return false;
        }
        partial->setAutoRemove(false);
    }
    return true;
}

PrintSupportModule::PrintSupportModule() = default;
PrintSupportModule::~PrintSupportModule() = default;

QPrinter& PrintSupportModule::Printer() {
    // Made when first needed: asking the print system for its printers can take a while.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *m_printer;
}

bool PrintSupportModule::Print(QWidget* window, const std::function<Job()>& makeJob, const QString& title,
                               const Hooks& hooks) {
    QPrinter& printer = Printer();
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        // With no printer the dialog offers only a PDF file; propose one named after the title rather
        // than a bare folder.
        QString name = title;
        name.replace(u'/', u'_');
        if (name.trimmed().isEmpty()) {
            name = QStringLiteral("wydruk");
        }
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            folder = QDir::homePath();
        }
        printer.setOutputFileName(QDir(folder).filePath(name + QStringLiteral(".pdf")));
    }
    QPrintDialog dialog(&printer, window);
    bool preview = false;
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* button = buttons->addButton(QStringLiteral("Podgląd..."), QDialogButtonBox::ActionRole);
        button->setObjectName(QStringLiteral("previewButton"));
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &preview] {
            // Accepting takes over the dialog's choices into the printer, as OK does; it may refuse
            // (a bad page range) and leave the dialog open.
            preview = true;
            dialog.accept();
            if (dialog.isVisible()) {
                preview = false;
            }
        });
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    hooks.aboutToPrint();
    const Job job = makeJob();
    if (preview) {
        QPrintPreviewDialog previewDialog(&printer, window);
        previewDialog.setWindowTitle(QStringLiteral("Podgląd wydruku"));
        QObject::connect(&previewDialog, &QPrintPreviewDialog::paintRequested, &previewDialog,
                         [&hooks, &job](QPrinter* printer) {
                             QString reason;
                             if (!PrintLines(*printer, job.lines, job.title, &reason)) {
                                 hooks.notice(kPrintErrorPrefix + reason);
                             }
                         });
        previewDialog.exec();
        return true;
    }
    // The pages with a progress window that can stop them. It shows after half a second, or at once for
    // a text long enough that breaking it into lines alone takes that long.
    QProgressDialog progress(window);
    progress.setWindowTitle(QStringLiteral("Drukowanie"));
    progress.setLabelText(QStringLiteral("Drukowanie…"));
    progress.setCancelButtonText(QStringLiteral("Anuluj"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(std::numeric_limits<int>::max()); // shown by hand below
    progress.setRange(0, 0);
    QElapsedTimer clock;
    clock.start();
    qint64 lastEvents = 0;
    const auto turnEvents = [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        lastEvents = clock.elapsed();
    };
    if (job.lines.size() >= kShowProgressAtOnceFrom) {
        progress.show();
        turnEvents();
    }
    const Progress onPage = [&](int page, int pages) {
        if (!progress.isVisible() && clock.elapsed() >= kShowProgressAfterMs) {
            progress.show();
        }
        if (progress.isVisible()) {
            progress.setMaximum(pages);
            progress.setValue(page - 1);
            progress.setLabelText(QStringLiteral("Drukowanie… strona %1 z %2").arg(page).arg(pages));
        }
        // Often enough that "Anuluj" answers at once, seldom enough to cost nothing; only while the window
        // shows, which keeps the user's input from every other window.
        if (progress.isVisible() && clock.elapsed() - lastEvents >= 30) {
            turnEvents();
        }
        return !progress.wasCanceled();
    };
    QString reason;
    bool stopped = false;
    const bool printed = PrintLines(printer, job.lines, job.title, &reason, onPage, &stopped);
    progress.hide();
    if (!printed && !stopped) {
        hooks.notice(kPrintErrorPrefix + reason);
    }
    return printed;
}
