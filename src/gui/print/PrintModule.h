#pragma once

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

// The print support module (libvellumar-print): the print dialog, the preview and the printer, built
// as a library of its own so that the program does not link Qt's print support and pays for it only
// on the first print. NotebookPrinting loads it; nothing here needs a print support header.
class PrintModule {
public:
    // A print job: the lines and the name the job gets.
    struct Job {
        QString lines;
        QString title;
    };

    // What the module tells the program while it prints.
    struct Hooks {
        // A dialog has been confirmed and the text is about to be built.
        std::function<void()> aboutToPrint;
        // A failure, as the user is to read it.
        std::function<void(const QString&)> notice;
    };

    virtual ~PrintModule() = default;

    // Shows the print dialog owned by `window`; if it is confirmed, `hooks.aboutToPrint` is called,
    // `makeJob` builds the text and it is printed; "Podgląd..." shows the preview instead. `title` names
    // the PDF file proposed when there is none yet. Cancelling changes nothing and builds nothing. True
    // when something was printed or previewed.
    virtual bool Print(QWidget* window, const std::function<Job()>& makeJob, const QString& title,
                       const Hooks& hooks) = 0;

    // The printer of the print dialog, kept between showings.
    virtual QPrinter& Printer() = 0;
};

// The module's one entry point: a new print module, owned by the caller.
using PrintModuleFactory = PrintModule* (*)();
inline constexpr char kPrintModuleEntry[] = "vellumar_print_module";
