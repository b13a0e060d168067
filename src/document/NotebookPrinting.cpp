/*
 * Turns the notebook's text into printed pages, preview pages, PDF files and exported text files.
 * Print shows the print dialog on one printer, made on first use and kept between calls, with an
 * added "Podgląd..." button. Once the dialog is accepted it emits aboutToPrint, builds the job
 * through the callback, and hands it to PrintLines. PrintLines measures the page with LayoutFor
 * and PrintFont, breaks the text with WrapLines (forEachLine, expandTabs), and paints the pages
 * with a footer. Export asks Prompts for a file name, writes it through NotebookExport and
 * remembers the name. The slots feed either the selected item or the whole document into these two
 * paths.
 */
#include "NotebookPrinting.h"

#include <QDesktopServices>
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
#include <QStringView>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "NotebookDocument.h"
#include "NotebookExport.h"
#include "NotebookSession.h"
#include "OptionFlags.h"
#include "Prompts.h"

const QString NotebookPrinting::kExportFilter = QStringLiteral("Pliki TXT|*.txt|Wszystkie pliki|*.*");

namespace {

const QString kPrintErrorPrefix = QStringLiteral("Błąd drukowania:\n");
const QString kSaveErrorPrefix = QStringLiteral("Błąd zapisu pliku:\n");

// Calls `line` for every line of `text`: LF, CR LF and a lone CR end a line; a final line break ends the
// last line rather than starting an empty one.
template <typename Fn> void forEachLine(QStringView text, Fn line) {
    // Example: "a\r\nb\rc\n" gives "a", "b", "c" and no fourth, empty line. "\n\n" gives two empty
    // lines, and empty text gives no line at all.
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            line(text.sliced(start, i - start));
            // CR LF is one break: the LF is skipped so it does not end a second, empty line.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    // Only characters left after the last break form a last line, so a final break adds nothing.
    if (start < n) {
        line(text.sliced(start));
    }
}

// The column is out.size(), the UTF-16 units written so far, so a tab pads to the next multiple of
// tabSize. With tabSize 2, "a\tb" becomes "a b" and "\tx" becomes "  x". tabSize must be at least
// 1; WrapLines makes sure of that.
QString expandTabs(QStringView line, int tabSize) {
    if (!line.contains(u'\t')) {
        return line.toString();
    }
    QString out;
    out.reserve(line.size() + tabSize * 4);
    for (const QChar c : line) {
        if (c == u'\t') {
            out += QString(tabSize - out.size() % tabSize, u' ');
        } else {
            out += c;
        }
    }
    return out;
}

// Why the PDF file cannot be written, found before the printer starts: the PDF engine only says that it
// could not begin.
bool checkPdfFile(const QPrinter& printer, QString* reason) {
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        return true;
    }
    QFile file(printer.outputFileName());
    const bool existed = file.exists();
    // Append opens without truncating, so an existing file keeps its content through the probe. A
    // file the probe created is removed again below.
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

} // namespace

QFont NotebookPrinting::PrintFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // 13 pixels at 96 dpi in points: 13 * 72 / 96 = 9.75 pt.
    font.setPointSizeF(13.0 * 72.0 / 96.0);
    return font;
}

NotebookPrinting::PageLayout NotebookPrinting::LayoutFor(QPrinter& printer) {
    // Measured against the printer, so every width and height below is in its device pixels.
    const QFontMetricsF metrics(PrintFont(), &printer);
    const int pageWidth = printer.width();
    const int pageHeight = printer.height();
    PageLayout layout;
    // Example: a page 4800 pixels wide gives a margin of 240.
    layout.margin = pageWidth / 20;
    // Rounded up, so that a full line never runs into the right margin.
    layout.charWidth = std::max(1, static_cast<int>(std::ceil(metrics.horizontalAdvance(u'X'))));
    // Continuing the example: (4800 - 480) / 60 = 72 columns for a "X" 60 pixels wide. The max
    // keeps a very narrow page at one column.
    layout.columns = std::max(1, (pageWidth - 2 * layout.margin) / layout.charWidth);
    layout.lineHeight = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
    // The two last lines of the printable height: a gap and the page number.
    layout.linesPerPage = std::max(1, (pageHeight - 2 * layout.margin) / layout.lineHeight - 2);
    return layout;
}

QStringList NotebookPrinting::WrapLines(const QString& lines, int columns, int tabSize) {
    // The clamps keep the cutting loop moving and keep expandTabs from dividing by zero.
    columns = std::max(1, columns);
    tabSize = std::max(1, tabSize);
    QStringList out;
    forEachLine(QStringView(lines), [&](QStringView raw) {
        const QString expanded = expandTabs(raw, tabSize);
        QStringView rest(expanded);
        while (rest.size() > columns) {
            // The last space that leaves at most `columns` characters before it.
            qsizetype cut = columns;
            // rest[columns] exists because rest is longer than columns. A space exactly there
            // yields a full piece of `columns` characters. A space at index 0 is never used, since
            // it would make an empty piece.
            while (cut > 0 && rest[cut] != u' ') {
                --cut;
            }
            // Example, columns 5: "ab cdefg" breaks at index 2 into "ab", leaving "cdefg". That is
            // not longer than 5, so it becomes the next line.
            if (cut > 0) {
                out << rest.first(cut).toString();
                rest = rest.sliced(cut + 1);
                continue;
            }
            // One word longer than a line; never split a surrogate pair.
            qsizetype take = columns;
            // Keeps a high surrogate together with its low one on the next line. With take 1 the
            // unit is taken anyway, so the loop still advances.
            if (take > 1 && rest[take - 1].isHighSurrogate()) {
                --take;
            }
            out << rest.first(take).toString();
            rest = rest.sliced(take);
        }
        // The remainder, which is empty for an empty source line, so blank lines stay in the
        // printout.
        out << rest.toString();
    });
    return out;
}

bool NotebookPrinting::PrintLines(QPrinter& printer, const QString& lines, const QString& title,
                                  QString* reason) {
    printer.setDocName(title);
    const PageLayout layout = LayoutFor(printer);
    const QStringList wrapped = WrapLines(lines, layout.columns);
    // Rounded-up division, at least one page, so empty text still prints a page with its footer.
    // Example: 130 lines at 61 per page make 3 pages.
    const int pages =
        std::max<int>(1, static_cast<int>((wrapped.size() + layout.linesPerPage - 1) / layout.linesPerPage));
    const QPageRanges ranges = printer.pageRanges();
    // Page numbers count over the whole text, so printing only page 3 still shows "Strona 3".
    const bool someOnly = printer.printRange() == QPrinter::PageRange && !ranges.isEmpty();
    // Done before painter.begin, whose failure on a PDF file carries no reason.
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
    const QFont font = PrintFont();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font, &printer);
    const int ascent = static_cast<int>(std::ceil(metrics.ascent()));
    const int left = layout.margin;
    const int textWidth = printer.width() - 2 * layout.margin;
    // The bottom line of the printable area. The gap line above it is the second of the two lines
    // LayoutFor takes off.
    const int footerTop = printer.height() - layout.margin - layout.lineHeight;
    bool firstPage = true;
    for (int page = 1; page <= pages; ++page) {
        if (someOnly && !ranges.contains(page)) {
            continue;
        }
        // A new page comes only between pages actually printed, so a page range starts without a
        // blank sheet.
        if (!firstPage) {
            printer.newPage();
        }
        firstPage = false;
        const qsizetype from = qsizetype(page - 1) * layout.linesPerPage;
        const qsizetype to = std::min<qsizetype>(wrapped.size(), from + layout.linesPerPage);
        // drawText with a point takes y as the baseline, hence margin plus ascent for the first
        // line.
        int baseline = layout.margin + ascent;
        for (qsizetype i = from; i < to; ++i) {
            painter.drawText(left, baseline, wrapped.at(i));
            baseline += layout.lineHeight;
        }
        painter.drawText(QRect(left, footerTop, textWidth, layout.lineHeight),
                         Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Strona %1").arg(page));
    }
    return painter.end();
}

NotebookPrinting::NotebookPrinting(const NotebookDocument& doc, const NotebookSession& session,
                                   Prompts& prompts, const OptionFlags& options, QWidget* window,
                                   QObject* parent)
    : QObject(parent), m_doc(doc), m_session(session), m_prompts(prompts), m_options(options),
      m_window(window) {}

QPrinter& NotebookPrinting::Printer() {
    // Made when first needed: asking the print system for its printers can take a while, and most
    // sessions never print.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *m_printer;
}

NotebookPrinting::~NotebookPrinting() = default;

bool NotebookPrinting::Print(const std::function<PrintJob()>& makeJob, const QString& title) {
    QPrinter& printer = Printer();
    // Only when no file is named yet; a name chosen earlier, here or in the dialog, stays.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        // With no printer the dialog offers only a PDF file; propose one named after the title rather
        // than a bare folder.
        QString name = title;
        // A '/' in a caption would otherwise turn part of the name into folders.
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
    QPrintDialog dialog(&printer, m_window);
    bool preview = false;
    // Without a button box found there is no preview button, and printing works as before.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* button = buttons->addButton(QStringLiteral("Podgląd..."), QDialogButtonBox::ActionRole);
        button->setObjectName(QStringLiteral("podglad"));
        connect(button, &QPushButton::clicked, &dialog, [&dialog, &preview] {
            // Accepting takes over the dialog's choices into the printer, as OK does; it may refuse
            // (a bad page range) and leave the dialog open.
            preview = true;
            dialog.accept();
            // Still visible means accept refused, for example a bad page range. Clearing the flag
            // lets a later OK print instead of previewing.
            if (dialog.isVisible()) {
                preview = false;
            }
        });
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // Emitted before makeJob, so the text is built from the document after pending edits are in.
    emit aboutToPrint();
    const PrintJob job = makeJob();
    if (preview) {
        QPrintPreviewDialog previewDialog(&printer, m_window);
        previewDialog.setWindowTitle(QStringLiteral("Podgląd wydruku"));
        // The preview can ask to repaint more than once; each time the same job is laid out anew
        // for the printer it passes. `job` lives until exec returns.
        connect(&previewDialog, &QPrintPreviewDialog::paintRequested, &previewDialog,
                [this, &job](QPrinter* printer) {
                    QString reason;
                    if (!PrintLines(*printer, job.lines, job.title, &reason)) {
                        m_prompts.notice(kPrintErrorPrefix + reason);
                    }
                });
        previewDialog.exec();
        // True once the preview was shown, whether or not it was printed from there.
        return true;
    }
    QString reason;
    if (!PrintLines(printer, job.lines, job.title, &reason)) {
        m_prompts.notice(kPrintErrorPrefix + reason);
        return false;
    }
    return true;
}

bool NotebookPrinting::Export(const NotebookDocument& doc, bool openAfter) {
    // m_lastExport, empty on the first export, is the proposed file.
    const QString fileName =
        m_prompts.chooseSaveFile(QString(), kExportFilter, m_lastExport, QStringLiteral("txt"));
    if (fileName.isEmpty()) {
        return false;
    }
    emit aboutToPrint();
    QString reason;
    // On failure m_lastExport keeps the previous name.
    if (!NotebookExport::WriteExportFile(fileName, doc, &reason)) {
        m_prompts.notice(kSaveErrorPrefix + fileName + u'\n' + reason);
        return false;
    }
    // The dialog proposes the same file next time, as a dialog kept between showings does.
    m_lastExport = fileName;
    if (openAfter) {
        // A failure of the desktop to open it is not reported.
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    }
    return true;
}

void NotebookPrinting::aDrukujExecute() {
    if (!m_session.CurrentNode) {
        return;
    }
    // The caption is read twice: once now to name a proposed PDF, and again inside the job, after
    // aboutToPrint has brought pending edits in.
    Print(
        [this] {
            return PrintJob{NotebookExport::ItemText(m_session.CurrentNode),
                            NotebookDocument::AttributeText(m_session.CurrentNode, "Name")};
        },
        NotebookDocument::AttributeText(m_session.CurrentNode, "Name"));
}

void NotebookPrinting::aDrukujWszystkoExecute() {
    // Read now only for the proposed PDF name; the job reads the caption again after aboutToPrint.
    const QString root = NotebookDocument::AttributeText(m_doc.RootElement(), "Name");
    Print(
        [this] {
            return PrintJob{NotebookExport::ExportText(m_doc),
                            NotebookDocument::AttributeText(m_doc.RootElement(), "Name")};
        },
        root);
}

void NotebookPrinting::aEksportujWszystkoExecute() {
    // The option is read at each export, so a change takes effect at once.
    Export(m_doc, m_options.OtworzPoEksporcie);
}
