#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "core/files/FileStamp.h"
#include "core/format/NotebookFormat.h"
#include "core/remote/Locations.h"

class FileProgress;
class NotebookDocument;
class NotebookFileWorker;
class NotebookSession;
class Prompts;
class QAction;
class QMenu;
class QWidget;
class RemoteFiles;
struct OptionFlags;

// The road between a location and the notebook: the File commands, the recent-files lists and the
// operations the rest of the program calls to open or save a notebook.
//
// Needs: the document, the session it keeps up to date, `Prompts`, the option flags (read only), the
// menu `recentFilesMenu`, whose ten items it makes and keeps, and the remote side that moves the bytes of
// "http://", "https://" and "ftp://" locations (without it such locations are refused), and the window
// the progress dialog of long opens and saves belongs to (none: a window of its own).
// Announces: `aboutToSave` (pending edits belong in the document now), `notebookReplaced` (a new or
// opened notebook: views are rebuilt), `refreshNeeded` (caption, status bar and commands) and
// `locationUsed` (a notebook was opened from or saved to a location of that kind).
//
// Local files are read, parsed, serialised and written by a NotebookFileWorker off the GUI thread, the
// window repainting meanwhile (FileProgress shows the busy cursor and, after half a second, a progress
// dialog). The operations still return only when done, so their callers read as before; while one runs,
// every command here refuses with a beep and the user's input is held off.
class NotebookFiles : public QObject {
    Q_OBJECT

public:
    NotebookFiles(NotebookDocument& doc, NotebookSession& session, Prompts& prompts,
                  const OptionFlags& options, QMenu* recentFilesMenu, RemoteFiles* remote = nullptr,
                  QWidget* progressWindow = nullptr, QObject* parent = nullptr);
    ~NotebookFiles() override;

    // "Pliki VLM|*.vlm|Wszystkie pliki|*.*", the filter of both file dialogs.
    static const QString kFileFilter;
    static const QString kDefaultExtension;
    // The main recent-files list: the captions of the ten items of `recentFilesMenu`, shown verbatim.
    static constexpr int RecentFileCount = 10;

    // False when the user cancels, or when the save the user asked for did not take place, so that
    // the pending action never drops unsaved changes.
    bool QuerySaveChanges();
    void OpenLocation(const QString& location, const QString& password);
    // True when the notebook was written; on failure the file on disk and the state stay as they were.
    // A notebook with a password keeps its protection and its form: an empty `password` then means the
    // session's. A plain or new notebook is protected as the options propose.
    bool SaveToLocation(const QString& location, const QString& password);
    void RememberRecentFile(const QString& location);
    // An open or save is under way (the window must not close, nothing may start).
    bool Busy() const;
    NotebookFileWorker& Worker() { return *m_worker; }
    // Titles the progress window for another operation run through the worker (an import or export).
    void LabelProgress(const QString& caption, const QString& location);

    QString RecentFileCaption(int index) const;
    void SetRecentFileCaption(int index, const QString& caption);
    QStringList RecentFileCaptions() const { return m_recentCaptions; }
    void SetRecentFileCaptions(const QStringList& captions);
    // Locations opened from HTTP and FTP, newest first.
    QStringList& RecentHttpFiles() { return m_recentHttpFiles; }
    QStringList& RecentFtpFiles() { return m_recentFtpFiles; }

    // What the password dialog gives, in the form the file format asks for it.
    NotebookFormat::AskPasswordFn PasswordAsker();
    // The same for a new password (typed twice), asked when a save protects a notebook the first time.
    NotebookFormat::AskPasswordFn NewPasswordAsker();

    // The questions a save may put.
    static const QString kSavePlainQuestion;
    static const QString kLegacyUpgradeQuestion;
    static const QString kChangedOnDiskQuestion;

public slots:
    void onNewTriggered();
    void onOpenTriggered();
    // True only when the notebook was written.
    bool onSaveTriggered();
    bool onSaveAsTriggered();
    // The recent-files menu is about to drop down.
    void onRecentFilesMenuAboutToShow();
    // A recent-files item (0 … 9) was clicked.
    void onRecentFileClicked(int index);
    // The remote commands: download over HTTP or FTP (the dialog starts from the bare prefix), and
    // upload to FTP from a proposed address.
    void onDownloadHttpTriggered();
    void onDownloadFtpTriggered();
    bool onUploadFtpTriggered();

signals:
    void aboutToSave();
    void notebookReplaced();
    void refreshNeeded();
    void locationUsed(Locations::Kind sourceKind);

private:
    // How a save protects the notebook: with `password`, in the strong or the compatible form, or, when
    // it is empty, plain or with the password the dialog brings when `askForPassword`.
    struct SaveProtection {
        bool go = true; // false: the user cancelled
        QString password;
        bool askForPassword = false;
        bool strong = false;
    };
    // Save, the FTP upload and closing with "Tak": a notebook with a password keeps it and its form.
    SaveProtection protectionForSave();
    // Save as: a notebook with a password shows it in the new-password dialog; emptying it is asked
    // about before the copy is written plain.
    SaveProtection protectionForSaveAs(const QString& location);
    // The form a notebook with a password is saved in: a strong one stays strong; a compatible one stays
    // so unless the user, asked once per notebook, chooses the strong form.
    bool keepsOrUpgradesToStrong();
    bool saveWith(const QString& location, const SaveProtection& protection);
    // Before Save writes over its own file: when someone else has changed it since it was read or
    // written here, the user chooses. True: go on and overwrite.
    enum class ChangedFileAnswer { Overwrite, SaveAs, Cancel };
    ChangedFileAnswer askAboutChangedFile();
    // Without a remote side, HTTP and FTP locations are refused with a message.
    bool refuseRemote(Locations::Kind kind, const QString& location);
    // While an open or save runs: beeps and says true.
    bool refuseWhileBusy();
    QStringList& recentFor(Locations::Kind kind) {
        return kind == Locations::Kind::Ftp ? m_recentFtpFiles : m_recentHttpFiles;
    }

    NotebookDocument& m_doc;
    NotebookSession& m_session;
    Prompts& m_prompts;
    const OptionFlags& m_options;
    QMenu* m_menu;
    RemoteFiles* m_remote;
    QAction* m_items[RecentFileCount] = {};
    QStringList m_recentCaptions;
    QStringList m_recentHttpFiles;
    QStringList m_recentFtpFiles;
    std::unique_ptr<NotebookFileWorker> m_worker;
    FileProgress* m_progress = nullptr; // owned by the worker
    // The local file the notebook was last read from or written to, as it was then.
    FileStamp m_stamp;
    // The answer to the compatible form's question for the open notebook, once asked.
    bool m_legacyAsked = false;
    bool m_legacyUpgrade = false;
    bool m_readingBack = false; // Save as opens the copy it wrote
};
