#pragma once

#include <QPrinter>
#include <QString>

#include <memory>

#include "gui/print/PrintModule.h"

// The print module's own side (built into libvellumar-print only, with Qt's print support): the printer,
// the print dialog with "Podgląd...", the preview, and the pages drawn on any printer.
//
// The print dialog keeps one printer between showings, so the printer, paper and output file chosen
// once stay chosen. Besides printing it offers "Podgląd..." (the pages as they will come out, printable
// from there) and, through the dialog's "Print to File (PDF)" entry, a PDF file; both work on a machine
// with no printer at all. Preview, PDF and paper all go through PrintLines.
class PrintSupportModule : public PrintModule {
public:
    // How the text sits on the pages of a printer, in its device pixels.
    struct PageLayout {
        int margin = 0;       // each of the four: a twentieth of the page width
        int charWidth = 0;    // width of "X" in the print font
        int columns = 1;      // right margin in characters: word wrap fills the width between the margins
        int lineHeight = 1;   // distance between base lines
        int linesPerPage = 1; // text lines above the page number line
    };

    static PageLayout LayoutFor(QPrinter& printer);
    // Told before each page is drawn: its number among the pages printed (from 1) and how many there are.
    // Returning false stops the print.
    using Progress = std::function<bool(int page, int pages)>;
    // Prints `lines` on `printer` under the job name `title`, with "Strona N" at the foot of every page;
    // honours a page range chosen in the print dialog. A PDF file is written under a temporary name in its
    // folder and renamed only once complete, so a failed or stopped print leaves no half-written file and
    // an older file as it was. False when the printer cannot start (`reason` then says why as far as it is
    // known) or when `progress` stopped it (`stopped` is set then).
    static bool PrintLines(QPrinter& printer, const QString& lines, const QString& title,
                           QString* reason = nullptr, const Progress& progress = {}, bool* stopped = nullptr);

    PrintSupportModule();
    ~PrintSupportModule() override;

    bool Print(QWidget* window, const std::function<Job()>& makeJob, const QString& title,
               const Hooks& hooks) override;
    QPrinter& Printer() override;

private:
    std::unique_ptr<QPrinter> m_printer;
};
