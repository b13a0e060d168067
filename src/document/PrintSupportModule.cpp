/*
 * Prints plain text as fixed-width lines onto a QPrinter or PDF file, and is exported as a module
 * through a C-linkage factory. Print shows the print dialog, with an added preview button, on one
 * printer object that is reused between calls. It then builds the job and either opens a preview
 * or calls PrintLines. PrintLines takes its page geometry from LayoutFor, wraps the text to that
 * many columns and paints each selected page with a centred page number. Failures come back as
 * false plus a reason, which Print passes to hooks.notice.
 */
#include "PrintSupportModule.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageRanges>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

#include "PrintText.h"

namespace {

const QString kPrintErrorPrefix = QStringLiteral("Błąd drukowania:\n");

// Why the PDF file cannot be written, found before the printer starts: the PDF engine only says that it
// could not begin.
bool checkPdfFile(const QPrinter& printer, QString* reason) {
    // Only PDF output to a named file is probed; real printers and an empty name pass through and
    // are left for QPainter::begin to judge.
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        return true;
    }
    QFile file(printer.outputFileName());
    const bool existed = file.exists();
    // Append mode creates a missing file without truncating an existing one, so the probe never
    // destroys what is already there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (reason) {
            *reason = printer.outputFileName() + u'\n' + file.errorString();
        }
        return false;
    }
    file.close();
    // A file that the probe itself created is removed again, so a failed print leaves no empty PDF
    // behind.
    if (!existed) {
        file.remove();
    }
    return true;
}

} // namespace

// C linkage keeps the symbol name unmangled so it can be looked up by that name; the caller
// receives the new object and becomes responsible for it.
extern "C" Q_DECL_EXPORT PrintModule* vellumar_print_module() {
    return new PrintSupportModule;
}

// Derives all sizes in printer device units from the print font. Example: width 4000 gives margin
// 200; an advance of 49.3 rounds to 50, giving (4000 - 400) / 50 = 72 columns. Height 5600 with
// line spacing 80 gives (5600 - 400) / 80 - 2 = 63 lines per page. Every field is at least 1, so
// PrintLines never divides by zero.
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
                                    QString* reason) {
    printer.setDocName(title);
    const PageLayout layout = LayoutFor(printer);
    const QStringList wrapped = PrintText::WrapLines(lines, layout.columns);
    // Ceiling division with a floor of one: 130 lines at 63 per page make 3 pages, and empty text
    // still prints one page carrying its number.
    const int pages =
        std::max<int>(1, static_cast<int>((wrapped.size() + layout.linesPerPage - 1) / layout.linesPerPage));
    const QPageRanges ranges = printer.pageRanges();
    const bool someOnly = printer.printRange() == QPrinter::PageRange && !ranges.isEmpty();
    // Checked before QPainter::begin, because a failed begin only yields the file or printer name
    // as the reason.
    if (!checkPdfFile(printer, reason)) {
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (reason) {
            *reason = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                    : printer.printerName();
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
    bool firstPage = true;
    for (int page = 1; page <= pages; ++page) {
        if (someOnly && !ranges.contains(page)) {
            continue;
        }
        // A new page goes only between printed pages; calling it before the first one would emit a
        // blank sheet.
        if (!firstPage) {
            printer.newPage();
        }
        firstPage = false;
        const qsizetype from = qsizetype(page - 1) * layout.linesPerPage;
        const qsizetype to = std::min<qsizetype>(wrapped.size(), from + layout.linesPerPage);
        // drawText takes a baseline, so the first line sits one ascent below the top margin.
        int baseline = layout.margin + ascent;
        for (qsizetype i = from; i < to; ++i) {
            painter.drawText(left, baseline, wrapped.at(i));
            baseline += layout.lineHeight;
        }
        // The footer box is one line high and sits one margin above the bottom edge, in the two
        // lines that LayoutFor kept free.
        painter.drawText(QRect(left, footerTop, textWidth, layout.lineHeight),
                         Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Strona %1").arg(page));
    }
    // end() is what flushes the output, so its result decides success even after every page has
    // been drawn.
    return painter.end();
}

PrintSupportModule::PrintSupportModule() = default;
PrintSupportModule::~PrintSupportModule() = default;

QPrinter& PrintSupportModule::Printer() {
    // Made when first needed: asking the print system for its printers can take a while.
    if (!m_printer) {
        // HighResolution fixes device units at the printer's resolution; the same object is kept
        // so the dialog's choices carry over to the next print.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *m_printer;
}

bool PrintSupportModule::Print(QWidget* window, const std::function<Job()>& makeJob, const QString& title,
                               const Hooks& hooks) {
    QPrinter& printer = Printer();
    // An empty output name on PDF output means no file has been proposed yet; once one is set,
    // later calls keep whatever the user last chose.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        // With no printer the dialog offers only a PDF file; propose one named after the title rather
        // than a bare folder.
        QString name = title;
        // A slash in the title would be read as a folder separator in the proposed path.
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
    // The preview button is added only if the dialog exposes a button box; otherwise the dialog
    // offers plain printing and preview stays false.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* button = buttons->addButton(QStringLiteral("Podgląd..."), QDialogButtonBox::ActionRole);
        button->setObjectName(QStringLiteral("podglad"));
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
    // The hook runs before makeJob, so the job is built after whatever the hook does.
    hooks.aboutToPrint();
    const Job job = makeJob();
    if (preview) {
        QPrintPreviewDialog previewDialog(&printer, window);
        previewDialog.setWindowTitle(QStringLiteral("Podgląd wydruku"));
        // The preview dialog can ask for painting more than once, for example after a page setting
        // changes, and each request lays out and paints the job afresh on the printer it passes
        // in.
        QObject::connect(&previewDialog, &QPrintPreviewDialog::paintRequested, &previewDialog,
                         [&hooks, &job](QPrinter* printer) {
                             QString reason;
                             if (!PrintLines(*printer, job.lines, job.title, &reason)) {
                                 hooks.notice(kPrintErrorPrefix + reason);
                             }
                         });
        previewDialog.exec();
        // After the preview the result is true whether or not anything was printed from it.
        return true;
    }
    QString reason;
    if (!PrintLines(printer, job.lines, job.title, &reason)) {
        hooks.notice(kPrintErrorPrefix + reason);
        return false;
    }
    return true;
}
