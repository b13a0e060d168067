#pragma once

#include <QObject>
#include <QPointer>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class NotebookDocument;
class NotebookSession;
class Prompts;
struct OptionFlags;
class QFont;
class QWidget;

// Printing and exporting the notebook's text (built by NotebookExport): the commands `aDrukuj`,
// `aDrukujWszystko` and `aEksportujWszystko`.
//
// Print: the print dialog (`PrintDialog1`) keeps one printer between showings, so the printer, paper and
// output file chosen once stay chosen. Besides printing it offers "Podgląd..." (the pages as they will
// come out, printable from there) and, through the dialog's "Print to File (PDF)" entry, a PDF file; both
// work on a machine with no printer at all. Preview, PDF and paper all go through PrintLines.
//
// Export: the save dialog (`SaveDialog2`, through Prompts), then the text file, then, with the option
// `OtworzPoEksporcie`, the desktop's default application for it.
//
// Needs: the document, the session (`CurrentNode`, the selected item), `Prompts`, the option flags and
// the window that owns the dialogs.
// Announces: `aboutToPrint` once a dialog has been confirmed and before the text is built, so that the
// editors' pending edits get into the document first. A cancelled dialog changes nothing.
class NotebookPrinting : public QObject {
    Q_OBJECT

public:
    // How the text sits on the pages of a printer, in its device pixels.
    struct PageLayout {
        int margin = 0;       // each of the four: a twentieth of the page width
        int charWidth = 0;    // width of "X" in the print font
        int columns = 1;      // right margin in characters: word wrap fills the width between the margins
        int lineHeight = 1;   // distance between base lines
        int linesPerPage = 1; // text lines above the page number line
    };

    static constexpr int kTabSize = 2;

    // The print font: monospaced, 13 pixels high on a 96 dpi screen (Courier New, Liberation Mono here),
    // given in points so that the printout has the same size on every printer.
    static QFont PrintFont();
    static PageLayout LayoutFor(QPrinter& printer);
    // The lines as printed: tabs expanded to the next multiple of `tabSize`, then every line broken into
    // pieces of at most `columns` characters, at the last space that allows it (the space is dropped at
    // the break) or, in a word longer than a line, after `columns` characters. Trailing spaces stay.
    static QStringList WrapLines(const QString& lines, int columns, int tabSize = kTabSize);
    // Prints `lines` on `printer` under the job name `title`, with "Strona N" at the foot of every page;
    // honours a page range chosen in the print dialog. False when the printer cannot start; `reason` then
    // says why as far as it is known.
    static bool PrintLines(QPrinter& printer, const QString& lines, const QString& title,
                           QString* reason = nullptr);

    // A print job: the lines and the name the job gets.
    struct PrintJob {
        QString lines;
        QString title;
    };

    NotebookPrinting(const NotebookDocument& doc, const NotebookSession& session, Prompts& prompts,
                     const OptionFlags& options, QWidget* window, QObject* parent = nullptr);
    ~NotebookPrinting() override;

    // Shows the print dialog; if it is confirmed, `aboutToPrint` is announced, `makeJob` builds the text
    // and it is printed; "Podgląd..." shows the preview instead. `title` names the PDF file proposed when
    // there is none yet. Cancelling changes nothing and builds nothing. True when something was printed
    // or previewed.
    bool Print(const std::function<PrintJob()>& makeJob, const QString& title);

    // Shows the save dialog; if a file is chosen, `aboutToPrint` is announced and the whole notebook's text
    // is written there as the export file (a failure is shown with the system's reason and leaves an existing
    // file as it was); with `openAfter` the desktop's default application opens it. True when the file was
    // written.
    bool Export(const NotebookDocument& doc, bool openAfter);

    // The printer of the print dialog, kept between showings.
    QPrinter& Printer();

    static const QString kExportFilter;

public slots:
    // The selected item's block, under its caption; nothing when no item is selected.
    void aDrukujExecute();
    // Every item of the tree in tree order, under the root folder's caption.
    void aDrukujWszystkoExecute();
    void aEksportujWszystkoExecute();

signals:
    void aboutToPrint();

private:
    const NotebookDocument& m_doc;
    const NotebookSession& m_session;
    Prompts& m_prompts;
    const OptionFlags& m_options;
    QPointer<QWidget> m_window;
    std::unique_ptr<QPrinter> m_printer;
    QString m_lastExport;
};
