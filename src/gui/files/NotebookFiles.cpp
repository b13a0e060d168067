/*
 * Carries out the notebook's file commands (new, open, save, save as, HTTP and FTP download, FTP
 * upload) and keeps the recent-files menu. Every command first refuses with a beep while the
 * worker is busy. Opening and saving go through a NotebookFileWorker owned here, and FileProgress
 * follows it. OpenLocation and saveWith are the two paths that change the session. Only on success
 * do they set the source kind, location, password, strong form and file stamp, remember the
 * location and clear the modified flag. Remote files are fetched and sent through RemoteFiles on
 * this thread, and the worker is handed or hands back the bytes.
 */
#include "gui/files/NotebookFiles.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <memory>

#include "core/contracts/OptionFlags.h"
#include "core/contracts/Prompts.h"
#include "core/format/NotebookFileWorker.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"
#include "core/remote/Locations.h"
#include "core/remote/RemoteAddress.h"
#include "core/remote/RemoteFiles.h"
#include "gui/files/FileProgress.h"

namespace {

const QString kHttpSaveRefused =
    QStringLiteral("Dokument pobrany z HTTP.\nZapisz go na dysk lokalny lub wyślij na FTP.");
const QString kSaveErrorPrefix = QStringLiteral("Błąd zapisu pliku:\n");
const QString kNoRemote = QStringLiteral("Przesyłanie plików przez sieć jest wyłączone:\n");
const QString kOpening = QStringLiteral("Otwieranie notatnika");
const QString kSaving = QStringLiteral("Zapisywanie notatnika");

bool isRemote(Locations::Kind kind) {
    return Locations::IsRemote(kind);
}

// A dialog's answer in the form the file format asks for it: no password unless it was confirmed.
NotebookFormat::PasswordAnswer answerOf(bool ok, QString& typed) {
    NotebookFormat::PasswordAnswer answer;
    answer.ok = ok;
    // A cancelled dialog leaves the answer's password empty; the typed text is moved out only when
    // it was confirmed.
    if (ok) {
        answer.password = std::move(typed);
    }
    return answer;
}

} // namespace

const QString NotebookFiles::kSavePlainQuestion =
    QStringLiteral("Zapisać notatnik bez szyfrowania? Każdy, kto ma plik, odczyta zapisane w nim hasła.");
const QString NotebookFiles::kLegacyUpgradeQuestion = QStringLiteral(
    "Ten notatnik jest chroniony starym sposobem, który nie szyfruje danych: każdy, kto ma plik, odczyta go "
    "bez hasła. Zapisać go z silnym szyfrowaniem? Starsze wersje programu go nie otworzą.");

const QString NotebookFiles::kChangedOnDiskQuestion =
    QStringLiteral("Plik został zmieniony na dysku po otwarciu. Nadpisać go?");

const QString NotebookFiles::kFileFilter = QStringLiteral("Pliki VLM|*.vlm|Wszystkie pliki|*.*");
const QString NotebookFiles::kDefaultExtension = QStringLiteral("vlm");

NotebookFiles::NotebookFiles(NotebookDocument& doc, NotebookSession& session, Prompts& prompts,
                             const OptionFlags& options, QMenu* recentFilesMenu, RemoteFiles* remote,
                             QWidget* progressWindow, QObject* parent)
    : QObject(parent), m_doc(doc), m_session(session), m_prompts(prompts), m_options(options),
      m_menu(recentFilesMenu), m_remote(remote), m_recentCaptions(RecentFileCount, QString()),
      m_worker(std::make_unique<NotebookFileWorker>()) {
    // FileProgress takes the worker as its QObject parent, so it goes with the worker when
    // m_worker is destroyed.
    m_progress = new FileProgress(*m_worker, progressWindow);
    // Makes the fixed RecentFileCount actions once. They stay hidden until a caption is set, and
    // each passes its own index to onRecentFileClicked.
    for (int i = 0; i < RecentFileCount; ++i) {
        m_items[i] = m_menu->addAction(QString());
        m_items[i]->setObjectName(QStringLiteral("recentFileAction%1").arg(i + 1));
        m_items[i]->setVisible(false);
        connect(m_items[i], &QAction::triggered, this, [this, i] { onRecentFileClicked(i); });
    }
    connect(m_menu, &QMenu::aboutToShow, this, &NotebookFiles::onRecentFilesMenuAboutToShow);
}

NotebookFiles::~NotebookFiles() = default;

bool NotebookFiles::Busy() const {
    return m_worker->Busy();
}

void NotebookFiles::LabelProgress(const QString& caption, const QString& location) {
    m_progress->SetOperation(caption, location);
}

bool NotebookFiles::refuseWhileBusy() {
    if (!m_worker->Busy()) {
        return false;
    }
    m_prompts.beep();
    return true;
}

// The counter is shared by every call of one returned asker. Within one open the first call shows
// the plain password dialog and every later call the wrong-password dialog. OpenLocation makes a
// new asker each time, so each open starts again at zero.
NotebookFormat::AskPasswordFn NotebookFiles::PasswordAsker() {
    // Asked again after a wrong password, the dialog says so.
    auto asked = std::make_shared<int>(0);
    return [this, asked](const QString& location) {
        QString typed;
        const bool ok = (*asked)++ == 0 ? m_prompts.askPassword(location, typed)
                                        : m_prompts.askPasswordAgain(location, typed,
                                                                     NotebookFormat::kWrongPasswordMessage);
        return answerOf(ok, typed);
    };
}

// No counting: each call asks for a new password.
NotebookFormat::AskPasswordFn NotebookFiles::NewPasswordAsker() {
    return [this](const QString& location) {
        QString typed;
        const bool ok = m_prompts.askNewPassword(location, typed);
        return answerOf(ok, typed);
    };
}

// Refuses, with a notice naming the location, only a remote kind when no RemoteFiles was given;
// local locations always pass.
bool NotebookFiles::refuseRemote(Locations::Kind kind, const QString& location) {
    if (!isRemote(kind) || m_remote) {
        return false;
    }
    m_prompts.notice(kNoRemote + location);
    return true;
}

// ---- commands --------------------------------------------------------------------------------------

void NotebookFiles::onNewTriggered() {
    if (refuseWhileBusy()) {
        return;
    }
    // Unsaved changes are offered for saving first. A cancel, or a save that does not happen,
    // keeps the current notebook.
    if (!QuerySaveChanges()) {
        return;
    }
    // The current node is cleared before the document is replaced, since it points into the old
    // tree.
    m_session.CurrentNode = pugi::xml_node();
    m_doc.NewNotebook();
    m_session.ClearSource();
    // A new notebook has no file stamp to compare against, and the weak-form question is reset so
    // it will be asked afresh.
    m_stamp = FileStamp();
    m_legacyAsked = false;
    m_legacyUpgrade = false;
    m_session.RootNode = m_doc.RootElement();
    // The document and root are set first, then notebookReplaced, then the modified flag is
    // cleared, then refreshNeeded.
    emit notebookReplaced();
    m_session.SetModified(false);
    emit refreshNeeded();
}

void NotebookFiles::onOpenTriggered() {
    if (refuseWhileBusy()) {
        return;
    }
    if (!QuerySaveChanges()) {
        return;
    }
    const QString chosen = m_prompts.chooseOpenFile(QString(), kFileFilter, QString());
    if (!chosen.isEmpty()) {
        OpenLocation(chosen, QString());
    }
}

bool NotebookFiles::onSaveTriggered() {
    if (refuseWhileBusy()) {
        return false;
    }
    emit aboutToSave();
    // A notebook that came from HTTP is never saved back there; the notice sends the user to a
    // local save or an FTP upload.
    if (m_session.SourceKind() == Locations::Kind::Http) {
        m_prompts.beep();
        m_prompts.notice(kHttpSaveRefused);
        return false;
    }
    bool saved = false;
    const Locations::Kind kind = m_session.SourceKind();
    // FTP is saved straight back. A local file is saved in place only if its location is still
    // available, and then only after the changed-on-disk check.
    if (kind == Locations::Kind::Ftp ||
        (kind == Locations::Kind::Local && Locations::LocationAvailable(m_session.Location()))) {
        // Example: a local file whose stamp no longer matches shows the three-way choice. FTP
        // always counts as Overwrite, since it keeps no stamp.
        switch (kind == Locations::Kind::Local ? askAboutChangedFile() : ChangedFileAnswer::Overwrite) {
        case ChangedFileAnswer::Overwrite:
            saved = saveWith(m_session.Location(), protectionForSave());
            break;
        case ChangedFileAnswer::SaveAs:
            saved = onSaveAsTriggered();
            break;
        case ChangedFileAnswer::Cancel:
            break;
        }
    } else {
        // A new notebook, or a local file that has disappeared.
        saved = onSaveAsTriggered();
    }
    emit refreshNeeded();
    return saved;
}

bool NotebookFiles::onSaveAsTriggered() {
    if (refuseWhileBusy()) {
        return false;
    }
    emit aboutToSave();
    const QString chosen = m_prompts.chooseSaveFile(
        QString(), kFileFilter, Locations::DisplayNameOf(m_session.Location()), kDefaultExtension);
    if (chosen.isEmpty()) {
        return false;
    }
    // For a protected notebook this asks for the password again, filled in. Declining returns go
    // false and nothing is saved.
    const SaveProtection protection = protectionForSaveAs(chosen);
    if (!protection.go || !saveWith(chosen, protection)) {
        return false;
    }
    // Read back what was written, with the password that protected it, so the dialog is not shown again.
    m_readingBack = true;
    OpenLocation(chosen, m_session.Password());
    m_readingBack = false;
    return true;
}

void NotebookFiles::onDownloadHttpTriggered() {
    if (refuseWhileBusy()) {
        return;
    }
    if (QuerySaveChanges()) {
        OpenLocation(QStringLiteral("http://"), QString());
    }
}

void NotebookFiles::onDownloadFtpTriggered() {
    if (refuseWhileBusy()) {
        return;
    }
    if (QuerySaveChanges()) {
        OpenLocation(QStringLiteral("ftp://"), QString());
    }
}

bool NotebookFiles::onUploadFtpTriggered() {
    if (refuseWhileBusy()) {
        return false;
    }
    emit aboutToSave();
    // The user writes the host and folders where the "*" stands, in the upload dialog.
    const QString proposal =
        RemoteAddress::ProposeFtpUploadAddress(m_session.SourceKind(), m_session.Location());
    return saveWith(proposal, protectionForSave());
}

// ---- operations ------------------------------------------------------------------------------------

bool NotebookFiles::QuerySaveChanges() {
    if (refuseWhileBusy()) {
        return false;
    }
    if (!m_session.Modified()) {
        return true;
    }
    // Yes saves through onSaveTriggered, whose result decides. No goes on without saving. Cancel,
    // or any other answer, stops the pending action.
    switch (m_prompts.question(QStringLiteral("Czy zapisać zmiany?"), true)) {
    case Prompts::Answer::Yes:
        // A save that did not happen (cancelled, refused, failed) stops the pending action.
        return onSaveTriggered();
    case Prompts::Answer::No:
        return true;
    case Prompts::Answer::Cancel:
        break;
    }
    return false;
}

void NotebookFiles::OpenLocation(const QString& location, const QString& password) {
    if (refuseWhileBusy()) {
        return;
    }
    const Locations::Kind kind = Locations::SourceKindOf(location);
    if (refuseRemote(kind, location)) {
        emit refreshNeeded();
        return;
    }
    NotebookFileWorker::OpenOutcome outcome;
    // The transfer dialog may change the address; the kind stays the one of the address passed in.
    QString used = location;
    if (isRemote(kind)) {
        // A transfer that failed or was cut short hands over nothing, not a part of a file.
        if (!m_remote->Download(used, outcome.bytes, recentFor(kind))) {
            outcome.bytes.clear();
        }
    }
    // Titles the progress dialog before the worker starts, since the dialog takes its caption and
    // location when it first shows.
    m_progress->SetOperation(kOpening, used);
    m_worker->Open(used, !isRemote(kind), password, PasswordAsker(), outcome);
    // Called off during reading or the password dialog: no message, and the session is left as it
    // was.
    if (outcome.cancelled) {
        // Called off: the notebook open stays as it was.
        emit refreshNeeded();
        return;
    }
    if (!outcome.readOk) {
        // Nothing was read, so nothing changes.
        m_prompts.notice(NotebookFormat::kOpenErrorPrefix + location + u'\n' + outcome.readError);
        return;
    }
    const NotebookFormat::LoadResult& result = outcome.load;
    // Only when a load was attempted are its messages shown; a result that was not attempted says
    // nothing here.
    if (outcome.attempted) {
        // On failure the previous document stays, and with it the tree and the whole state.
        NotebookFormat::ShowLoadResult(result, m_prompts);
    }
    if (result.ok) {
        // Moves the worker's new document into the live one. The root and current node are set
        // afresh right after, because they pointed into the old document.
        m_doc = std::move(outcome.document);
        m_session.CurrentNode = pugi::xml_node(); // its element went with the previous document
        m_session.SetPassword(result.password);
        m_session.SetStrongForm(result.form == NotebookFormat::StoredForm::Strong);
        m_session.SetSourceKind(kind);
        m_session.SetLocation(used);
        // A remote file keeps an empty stamp; the changed-on-disk check is only made for local
        // files in onSaveTriggered.
        m_stamp = isRemote(kind) ? FileStamp() : outcome.stamp;
        m_session.RootNode = m_doc.RootElement();
        // Save as reads its copy back: the same notebook, whose form was already asked about.
        if (!m_readingBack) {
            m_legacyAsked = false;
            m_legacyUpgrade = false;
        }
        RememberRecentFile(used);
        emit notebookReplaced();
        emit locationUsed(kind);
        m_session.SetModified(false);
    }
    emit refreshNeeded();
}

// A matching stamp saves silently. Otherwise button 0 overwrites, button 1 goes to Save as, and
// anything else cancels.
NotebookFiles::ChangedFileAnswer NotebookFiles::askAboutChangedFile() {
    if (m_stamp.Matches(m_session.Location())) {
        return ChangedFileAnswer::Overwrite;
    }
    switch (m_prompts.choose(kChangedOnDiskQuestion, QStringLiteral("Nadpisz"),
                             QStringLiteral("Zapisz jako..."), QStringLiteral("Anuluj"))) {
    case 0:
        return ChangedFileAnswer::Overwrite;
    case 1:
        return ChangedFileAnswer::SaveAs;
    default:
        return ChangedFileAnswer::Cancel;
    }
}

// A notebook not in the strong form asks whether to upgrade only once. The answer is kept in
// m_legacyUpgrade until a new notebook is made or another file is opened, but not when Save as
// reads its own copy back.
bool NotebookFiles::keepsOrUpgradesToStrong() {
    if (m_session.StrongForm()) {
        return true;
    }
    if (!m_legacyAsked) {
        m_legacyUpgrade = m_prompts.question(kLegacyUpgradeQuestion) == Prompts::Answer::Yes;
        m_legacyAsked = true;
    }
    return m_legacyUpgrade;
}

NotebookFiles::SaveProtection NotebookFiles::protectionForSave() {
    SaveProtection protection;
    // With a password, that password is kept and the form follows the upgrade answer. Without one,
    // encryption is only offered if the option says so.
    if (m_session.HasPassword()) {
        protection.password = m_session.Password();
        protection.strong = keepsOrUpgradesToStrong();
    } else {
        // Protected for the first time: the options decide whether to ask, and the form.
        protection.askForPassword = m_options.offerEncryption;
        protection.strong = m_options.strongEncryption;
    }
    return protection;
}

// Loops until the dialog is declined or a decision is made. An empty password brings the
// plain-save question, whose default is No. A No shows the password dialog again, now empty.
NotebookFiles::SaveProtection NotebookFiles::protectionForSaveAs(const QString& location) {
    if (!m_session.HasPassword()) {
        return protectionForSave();
    }
    SaveProtection protection;
    QString typed = m_session.Password();
    for (;;) {
        if (!m_prompts.askNewPassword(location, typed)) {
            protection.go = false;
            return protection;
        }
        if (!typed.isEmpty()) {
            // The same password keeps the notebook as it is; another one changes it, in the same form.
            protection.password = typed;
            protection.strong = keepsOrUpgradesToStrong();
            return protection;
        }
        if (m_prompts.question(kSavePlainQuestion, false, {}, Prompts::Answer::No) == Prompts::Answer::Yes) {
            // Returned with no password set, so the copy is written unencrypted.
            return protection; // plain, by the user's word
        }
    }
}

// A given password replaces the session's and turns off the new-password dialog. An empty one
// keeps what protectionForSave chose.
bool NotebookFiles::SaveToLocation(const QString& location, const QString& password) {
    SaveProtection protection = protectionForSave();
    if (!password.isEmpty()) {
        protection.password = password;
        protection.askForPassword = false;
    }
    return saveWith(location, protection);
}

bool NotebookFiles::saveWith(const QString& location, const SaveProtection& protection) {
    if (refuseWhileBusy()) {
        return false;
    }
    const Locations::Kind kind = Locations::SourceKindOf(location);
    bool ok = false;
    NotebookFileWorker::SaveOutcome outcome;
    // The upload dialog may change the address.
    QString used = location;
    // HTTP is refused here as well, so Save as or a passed location cannot send anything there.
    if (kind == Locations::Kind::Http) {
        // Nothing is ever sent over HTTP.
        m_prompts.beep();
        m_prompts.notice(kHttpSaveRefused);
    } else if (!refuseRemote(kind, location)) {
        NotebookFileWorker::SaveRequest request;
        request.location = location;
        // For FTP the worker only prepares the bytes; they are uploaded here through RemoteFiles
        // afterwards.
        request.writeFile = kind != Locations::Kind::Ftp;
        request.password = protection.password;
        request.offerEncryption = protection.askForPassword;
        request.strong = protection.strong;
        // A notebook holds passwords: a new file is for its owner's eyes only.
        request.ownerOnlyIfNew = true;
        m_progress->SetOperation(kSaving, location);
        m_worker->Save(m_doc, request, NewPasswordAsker(), outcome);
        // The error is shown on its own; ok still comes only from the write or the upload below.
        if (!outcome.error.isEmpty()) {
            m_prompts.notice(kSaveErrorPrefix + location + u'\n' + outcome.error);
        }
        // Upload may change `used` through its dialog, and the session then records the changed
        // address.
        if (outcome.prepared && !request.writeFile) {
            ok = m_remote->Upload(used, outcome.bytes, m_recentFtpFiles);
        } else {
            ok = outcome.written;
        }
    }
    // Example: Save as of a protected notebook, answered Yes to the plain question, stores
    // isProtected false. The session's password becomes empty, so later saves take
    // protectionForSave's no-password branch.
    const NotebookFormat::ProtectResult& stored = outcome.protection;
    if (ok) {
        m_session.SetSourceKind(kind);
        m_session.SetLocation(used);
        m_stamp = kind == Locations::Kind::Local ? outcome.stamp : FileStamp();
        // The session's password and form follow what was stored: a plain copy is written only when the
        // notebook had none or the user said so.
        m_session.SetPassword(stored.isProtected ? stored.password : QString());
        m_session.SetStrongForm(stored.isStrong);
        RememberRecentFile(used);
        emit locationUsed(kind);
        m_session.SetModified(false);
    }
    emit refreshNeeded();
    return ok;
}

// Reads the kind from the session, so it is called after SetSourceKind. Local files always go into
// the menu, HTTP and FTP only when their option is on. HTTP and FTP locations also go into their
// own lists either way.
void NotebookFiles::RememberRecentFile(const QString& location) {
    const Locations::Kind kind = m_session.SourceKind();
    const bool intoMenu = kind == Locations::Kind::Local ||
                          (kind == Locations::Kind::Http && m_options.rememberHttpFiles) ||
                          (kind == Locations::Kind::Ftp && m_options.rememberFtpFiles);
    if (intoMenu) {
        QStringList captions = RecentFileCaptions();
        Locations::MoveToTop(captions, location);
        // MoveToTop followed by cutting to RecentFileCount drops the oldest caption when the menu
        // is full.
        SetRecentFileCaptions(captions.mid(0, RecentFileCount));
    }
    if (kind == Locations::Kind::Http) {
        Locations::MoveToTop(m_recentHttpFiles, location);
    } else if (kind == Locations::Kind::Ftp) {
        Locations::MoveToTop(m_recentFtpFiles, location);
    }
}

// ---- recent-files menu -----------------------------------------------------------------------------

void NotebookFiles::onRecentFilesMenuAboutToShow() {
    bool anyVisible = false;
    for (int i = 0; i < RecentFileCount; ++i) {
        const QString caption = RecentFileCaption(i);
        QAction* item = m_items[i];
        // An unavailable location stays listed but greyed; empty slots are hidden.
        item->setEnabled(Locations::LocationAvailable(caption));
        item->setVisible(!caption.isEmpty());
        anyVisible = anyVisible || !caption.isEmpty();
    }
    QAction* first = m_items[0];
    // Checkable only while it carries the mark, so the other states show no empty check box.
    const bool current = m_doc.Active() && m_session.Location() == RecentFileCaption(0);
    first->setCheckable(current);
    first->setChecked(current);
    if (!anyVisible) {
        // The empty menu is already on its way to the screen: take it away as soon as it is there, then
        // show the Open dialog in its place.
        QMenu* menu = m_menu;
        // Both are queued, so the hide happens once the menu is up and the Open dialog follows it.
        QTimer::singleShot(0, menu, [menu] { menu->hide(); });
        QTimer::singleShot(0, this, [this] { onOpenTriggered(); });
    }
}

void NotebookFiles::onRecentFileClicked(int index) {
    if (refuseWhileBusy()) {
        return;
    }
    const QString caption = RecentFileCaption(index);
    // The location is checked again at click time, since it may have gone since the menu was
    // shown.
    if (QuerySaveChanges() && Locations::LocationAvailable(caption)) {
        OpenLocation(caption, QString());
    }
}

// ---- recent files ----------------------------------------------------------------------------------

QString NotebookFiles::RecentFileCaption(int index) const {
    // An index out of range gives an empty caption instead of failing.
    return index >= 0 && index < RecentFileCount ? m_recentCaptions.at(index) : QString();
}

void NotebookFiles::SetRecentFileCaption(int index, const QString& caption) {
    if (index < 0 || index >= RecentFileCount) {
        return;
    }
    m_recentCaptions[index] = caption;
    // Captions are the locations exactly: an "&" is shown, not taken as a shortcut mark.
    m_items[index]->setText(QString(caption).replace(u'&', QStringLiteral("&&")));
    m_items[index]->setData(caption);
    m_items[index]->setVisible(!caption.isEmpty());
}

void NotebookFiles::SetRecentFileCaptions(const QStringList& captions) {
    for (int i = 0; i < RecentFileCount; ++i) {
        // Slots past the end of the given list are cleared, which also hides their actions.
        SetRecentFileCaption(i, i < captions.size() ? captions.at(i) : QString());
    }
}
