#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include <pugixml.hpp>

class NotebookDocument;
class NotebookFileWorker;
class NotebookSession;
class Prompts;

// The window's "Importuj..." and "Eksportuj do..." (File menu): records in from a password keeper's
// KeePass 2 XML or CSV file, and the whole notebook out to one (NotebookInterchange does the work).
//
// Import: an open dialog, then the file is read into a new last folder of the root ("Import z <file>"),
// so nothing already in the notebook changes; the notebook is marked modified and not saved. A file
// that cannot be read changes nothing and says what and where.
// Export: for a notebook with a password, first a warning that the file will hold every password in
// the clear (Tak/Nie); then a save dialog, the format by the file's extension (".csv": CSV, anything
// else KeePass XML); for CSV, what it has no place for, asked before writing. The file is written
// atomically and readable by its owner only.
//
// The file is read, or the export made and written, on the thread of a NotebookFileWorker: its own, or
// the one given by `UseWorker` (the window's, under the same progress window as opening and saving, whose
// "Anuluj" calls it off). A called-off import changes nothing; a called-off export leaves no file and an
// old one as it was, until the moment the new file replaces it. While the worker is busy (a file being
// opened or saved), both commands are refused with a beep.
//
// Needs: the document, the session (`RootNode`, `Password`, `Modified`), `Prompts`.
// Announces: `aboutToUse` before the notebook is read or changed, so the editors' pending edits and a
// half-done rename get into the document first; `imported` with the new folder, for the tree to show it;
// `busyStarted` (with a short text) and `busyEnded` around adding a big import to the notebook and the
// tree, which holds the window for longer than a frame.
class InterchangeCommands : public QObject {
    Q_OBJECT

public:
    InterchangeCommands(NotebookDocument& doc, NotebookSession& session, Prompts& prompts,
                        QObject* parent = nullptr);

    static const QString kImportFilter;
    static const QString kExportFilter;
    // From how big a file adding its import holds the window longer than a frame (bench_tree
    // --long-operations).
    static constexpr qsizetype kBigImportBytes = 256 * 1024;

    // The worker to read and write through instead of this one's own, and how to title its progress
    // window (the command's caption and the file).
    using ProgressLabel = std::function<void(const QString& caption, const QString& location)>;
    void UseWorker(NotebookFileWorker* worker, ProgressLabel label);

public slots:
    // True when something was imported.
    bool onImportTriggered();
    // True when the file was written.
    bool onExportTriggered();

signals:
    void aboutToUse();
    void imported(pugi::xml_node folder);
    void busyStarted(const QString& text);
    void busyEnded();

private:
    bool refuseWhileBusy();

    NotebookDocument& m_doc;
    NotebookSession& m_session;
    Prompts& m_prompts;
    NotebookFileWorker* m_worker; // this one's own until UseWorker
    ProgressLabel m_label;
    QString m_lastImport;
    QString m_lastExport;
};
