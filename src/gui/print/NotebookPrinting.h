#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "gui/print/PrintModule.h"
#include "gui/print/PrintText.h"

class NotebookDocument;
class NotebookSession;
class Prompts;
struct OptionFlags;
class QPrinter;
class QWidget;

// Printing and exporting the notebook's text (built by NotebookExport): the commands `printAction`,
// `printAllAction` and `exportAllAction`.
//
// Print: the print dialog (`PrintDialog1`), its "Podgląd..." and the printer live in the print module
// (PrintModule.h), a library of our own loaded on the first print from a fixed place beside the program
// (the build folder) or under its library folder once installed, so that starting the program does not
// load Qt's print support. When the module cannot be loaded, the print command says so and nothing else
// is affected.
//
// Export: the save dialog (`SaveDialog2`, through Prompts), then the text file, then, with the option
// `openAfterExport`, the desktop's default application for it.
//
// Needs: the document, the session (`CurrentNode`, the selected item), `Prompts`, the option flags and
// the window that owns the dialogs.
// Announces: `aboutToPrint` once a dialog has been confirmed and before the text is built, so that the
// editors' pending edits get into the document first. A cancelled dialog changes nothing.
class NotebookPrinting : public QObject {
    Q_OBJECT

public:
    static constexpr int kTabSize = PrintText::kTabSize;

    static QFont PrintFont() { return PrintText::Font(); }
    static QStringList WrapLines(const QString& lines, int columns, int tabSize = kTabSize) {
        return PrintText::WrapLines(lines, columns, tabSize);
    }

    using PrintJob = PrintModule::Job;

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

    // The printer of the print dialog, kept between showings; nullptr when the print module cannot be
    // loaded.
    QPrinter* Printer();

    // The print module file to load instead of the one placed with the program (the tests' build
    // folder). Takes effect for the next print part that loads the module.
    static void UseModuleFile(const QString& file);

    static const QString kExportFilter;

public slots:
    // The selected item's block, under its caption; nothing when no item is selected.
    void onPrintTriggered();
    // Every item of the tree in tree order, under the root folder's caption.
    void onPrintAllTriggered();
    void onExportAllTriggered();

signals:
    void aboutToPrint();

private:
    const NotebookDocument& m_doc;
    const NotebookSession& m_session;
    Prompts& m_prompts;
    const OptionFlags& m_options;
    QPointer<QWidget> m_window;
    // The print module, loaded on the first print; nullptr and `reason` when it cannot be.
    PrintModule* Module(QString* reason);

    std::unique_ptr<PrintModule> m_module;
    QString m_lastExport;
};
