/*
 * Connects the main window's File actions and recent-files menu to the commands here, and keeps
 * the window's MainState (source kind, location, password, modified flag, current and root node)
 * in step with the document in XMLDoc1. Opening reads the whole file on the calling thread and
 * hands it to NotebookFormat::LoadNotebookStream. Saving goes SavePlainBytes, then ProtectStream,
 * then an atomic write. Every command that would replace or drop the document passes through
 * QuerySaveChanges first, and the save commands commit the record editor and tree edit before
 * serialising. Each operation ends in Refresh, so the caption, status bar and command state follow
 * the new state.
 */
#include "NotebookFiles.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

#include "Locations.h"
#include "NotebookTree.h"
#include "Unit1.h"
#include "WholeFile.h"

namespace {

// Shown when the current notebook came from HTTP, instead of trying to save back there.
const QString kHttpSaveRefused =
    QStringLiteral("Dokument pobrany z HTTP.\nZapisz go na dysk lokalny lub wyślij na FTP.");
const QString kSaveErrorPrefix = QStringLiteral("Błąd zapisu pliku:\n");
const QString kRemoteNotYet =
    QStringLiteral("Otwieranie i zapisywanie plików przez HTTP i FTP nie jest jeszcze dostępne:\n");

// Compares the kind string from Locations::SourceKindOf; anything else, such as "HDD", is treated
// as local.
bool isRemote(const QString& kind) {
    return kind == QLatin1StringView("HTTP") || kind == QLatin1StringView("FTP");
}

} // namespace

const QString NotebookFiles::kFileFilter = QStringLiteral("Pliki VLM|*.vlm|Wszystkie pliki|*.*");
const QString NotebookFiles::kDefaultExtension = QStringLiteral("vlm");

// Every connection uses m_form as its context object, so Qt drops them when the form is destroyed.
// The read-only action always passes true, and each recent-files item captures its own index.
NotebookFiles::NotebookFiles(TForm_1VLM& form) : m_form(form) {
    QObject::connect(m_form.aNowy, &QAction::triggered, &m_form, [this] { aNowyExecute(); });
    QObject::connect(m_form.aOtworz, &QAction::triggered, &m_form, [this] { aOtworzExecute(); });
    QObject::connect(m_form.aZapisz, &QAction::triggered, &m_form, [this] { aZapiszExecute(); });
    QObject::connect(m_form.aZapiszJako, &QAction::triggered, &m_form, [this] { aZapiszJakoExecute(); });
    QObject::connect(m_form.aTylkoDoOdczytu, &QAction::triggered, &m_form,
                     [this] { aTylkoDoOdczytuExecute(true); });
    QObject::connect(m_form.popmenuOtworz, &QMenu::aboutToShow, &m_form, [this] { popmenuOtworzPopup(); });
    for (int i = 0; i < TForm_1VLM::RecentFileCount; ++i) {
        QObject::connect(m_form.pmOtworzPlik[i], &QAction::triggered, &m_form,
                         [this, i] { pmOtworzPlikX_OnClick(i); });
    }
}

// Called after any change to the state, so the caption, status bar and enabled commands match it.
void NotebookFiles::Refresh() {
    m_form.UpdateCaption();
    m_form.UpdateStatusBar();
    m_form.UpdateCommandState();
}

// The returned function captures this and must not be called after this object is gone. A
// cancelled dialog yields ok false with an empty password, which the format code treats the same
// as no password at all.
NotebookFormat::AskPasswordFn NotebookFiles::PasswordAsker() {
    return [this](const QString& location) {
        NotebookFormat::PasswordAnswer answer;
        answer.ok = m_form.prompts().askPassword(location, answer.password);
        if (!answer.ok) {
            answer.password.clear();
        }
        return answer;
    };
}

// Returns true after showing the notice, so the caller stops without touching the state.
bool NotebookFiles::RefuseRemote(const QString& kind, const QString& location) {
    if (!isRemote(kind)) {
        return false;
    }
    m_form.prompts().notice(kRemoteNotYet + location);
    return true;
}

// ---- commands --------------------------------------------------------------------------------------

void NotebookFiles::aNowyExecute() {
    // Runs before anything is cleared; a cancel or a failed save leaves the current notebook as it
    // is.
    if (!QuerySaveChanges()) {
        return;
    }
    MainState& state = m_form.State();
    // Cleared before NewNotebook, because the node belongs to the document about to be replaced.
    state.CurrentNode = pugi::xml_node();
    m_form.XMLDoc1().NewNotebook();
    state.SourceKind.clear();
    state.Location.clear();
    state.Password.clear();
    state.RootNode = m_form.XMLDoc1().RootElement();
    m_form.RebuildTree();
    // Cleared last, after the tree is rebuilt, so the new empty notebook counts as unchanged.
    state.Modified = false;
    Refresh();
}

void NotebookFiles::aOtworzExecute() {
    if (!QuerySaveChanges()) {
        return;
    }
    const QString chosen = m_form.prompts().chooseOpenFile(QString(), kFileFilter, QString());
    // An empty result means the dialog was cancelled.
    if (!chosen.isEmpty()) {
        OpenLocation(chosen, QString());
    }
}

bool NotebookFiles::aZapiszExecute() {
    // Pending edits go into the document first, or the saved file would miss them.
    m_form.CommitRecordEditor();
    m_form.FinishTreeEdit();
    const MainState& state = m_form.State();
    // An HTTP source cannot be saved back: the user gets a beep and a notice, and the result is
    // false.
    if (state.SourceKind == QLatin1StringView("HTTP")) {
        m_form.prompts().beep();
        m_form.prompts().notice(kHttpSaveRefused);
        return false;
    }
    bool saved = false;
    if (state.SourceKind == QLatin1StringView("FTP") ||
        (state.SourceKind == QLatin1StringView("HDD") && Locations::LocationAvailable(state.Location))) {
        // FTP goes through SaveToLocation as well, where RefuseRemote turns it back with a notice.
        saved = SaveToLocation(state.Location, state.Password);
    } else {
        // A new notebook, or a local file that has disappeared.
        saved = aZapiszJakoExecute();
    }
    // Updated even when nothing was saved, because the save dialog or a notice may have changed
    // the displayed state.
    m_form.UpdateStatusBar();
    m_form.UpdateCommandState();
    return saved;
}

bool NotebookFiles::aZapiszJakoExecute() {
    m_form.CommitRecordEditor();
    m_form.FinishTreeEdit();
    // The file name of the current location is offered as the suggestion, with the vlm extension
    // by default.
    const QString chosen = m_form.prompts().chooseSaveFile(
        QString(), kFileFilter, Locations::DisplayNameOf(m_form.State().Location), kDefaultExtension);
    if (chosen.isEmpty()) {
        return false;
    }
    // No password passed: with protection proposed the dialog asks for one, otherwise the copy is plain.
    if (!SaveToLocation(chosen, QString())) {
        return false;
    }
    // Read back what was written, with the password that protected it, so the dialog is not shown again.
    OpenLocation(chosen, m_form.State().Password);
    return true;
}

void NotebookFiles::aTylkoDoOdczytuExecute(bool /*fromUser*/) {
    // A user's click has already flipped the check; without a sender the loaded state is applied as is.
    const bool readOnly = m_form.aTylkoDoOdczytu->isChecked();
    m_form.Tree().SetReadOnly(readOnly);
    m_form.AdvMemo1->setReadOnly(readOnly);
    m_form.UpdateCommandState();
}

// ---- operations ------------------------------------------------------------------------------------

bool NotebookFiles::QuerySaveChanges() {
    // Nothing unsaved means there is nothing to ask.
    if (!m_form.State().Modified) {
        return true;
    }
    // The true argument asks for a dialog that includes a Cancel choice; Cancel falls through to
    // false.
    switch (m_form.prompts().question(QStringLiteral("Czy zapisać zmiany?"), true)) {
    case Prompts::Answer::Yes:
        // A save that did not happen (cancelled, refused, failed) stops the pending action.
        return aZapiszExecute();
    case Prompts::Answer::No:
        return true;
    case Prompts::Answer::Cancel:
        break;
    }
    return false;
}

void NotebookFiles::OpenLocation(const QString& location, const QString& password) {
    // The kind is worked out before anything is read, so remote locations are refused without
    // touching the document.
    const QString kind = Locations::SourceKindOf(location);
    if (RefuseRemote(kind, location)) {
        Refresh();
        return;
    }
    QByteArray buffer;
    QString reason;
    // A failed read only shows a notice and returns, skipping even Refresh.
    if (!WholeFile::Read(location, buffer, &reason)) {
        // Nothing was read, so nothing changes.
        m_form.prompts().notice(NotebookFormat::kOpenErrorPrefix + location + u'\n' + reason);
        return;
    }
    NotebookFormat::LoadResult result;
    // An empty file is not loaded and shows no message, and the state stays as it was.
    if (!buffer.isEmpty()) {
        // On failure the previous document stays, and with it the tree and the whole state.
        result =
            NotebookFormat::LoadNotebookStream(m_form.XMLDoc1(), buffer, location, password, PasswordAsker());
        NotebookFormat::ShowLoadResult(result, m_form.prompts());
    }
    if (result.ok) {
        MainState& state = m_form.State();
        state.CurrentNode = pugi::xml_node(); // its element went with the previous document
        state.Password = result.password;
        // SourceKind is set before RememberRecentFile, which reads it from the state to choose the
        // menu and list.
        state.SourceKind = kind;
        state.Location = location;
        state.RootNode = m_form.XMLDoc1().RootElement();
        RememberRecentFile(location);
        m_form.RebuildTree();
        // Cleared after the tree is rebuilt, so the freshly loaded notebook counts as unchanged.
        state.Modified = false;
    }
    Refresh();
}

// An empty password lets ProtectStream ask for one when the SzyfrowaniePlikow option is set.
// Without that option the file is written plain.
bool NotebookFiles::SaveToLocation(const QString& location, const QString& password) {
    MainState& state = m_form.State();
    const QString kind = Locations::SourceKindOf(location);
    bool ok = false;
    NotebookFormat::ProtectResult protection;
    if (!RefuseRemote(kind, location)) {
        QByteArray buffer;
        QString error;
        // A serialising failure shows its reason, and the protection step is skipped.
        if (!NotebookFormat::SavePlainBytes(m_form.XMLDoc1(), buffer, &error)) {
            m_form.prompts().notice(kSaveErrorPrefix + location + u'\n' + error);
        } else {
            protection = NotebookFormat::ProtectStream(buffer, location, password,
                                                       state.Options.SzyfrowaniePlikow, PasswordAsker());
            // Not ok: the password dialog was cancelled, nothing is written.
            if (protection.ok) {
                // A notebook holds passwords: a new file is for its owner's eyes only.
                ok = WholeFile::WriteAtomically(location, buffer, &error, true);
                if (!ok) {
                    m_form.prompts().notice(kSaveErrorPrefix + location + u'\n' + error);
                }
            }
        }
    }
    // Every failure path leaves ok false, so the source, location, password and modified flag are
    // kept and only Refresh runs.
    if (ok) {
        state.SourceKind = kind;
        state.Location = location;
        if (protection.isProtected) {
            state.Password = protection.password; // a plain save keeps the password as it was
        }
        // Called after SourceKind is updated, since it reads the kind from the state.
        RememberRecentFile(location);
        state.Modified = false;
    }
    Refresh();
    return ok;
}

void NotebookFiles::RememberRecentFile(const QString& location) {
    MainState& state = m_form.State();
    const QString& kind = state.SourceKind;
    // Local files always go into the menu; HTTP and FTP ones only when their options allow.
    const bool intoMenu = kind == QLatin1StringView("HDD") ||
                          (kind == QLatin1StringView("HTTP") && state.Options.ZapamietajPlikiHTTP) ||
                          (kind == QLatin1StringView("FTP") && state.Options.ZapamietajPlikiFTP);
    if (intoMenu) {
        QStringList captions = m_form.RecentFileCaptions();
        Locations::MoveToTop(captions, location);
        // The menu list is cut back to RecentFileCount entries after the move.
        m_form.SetRecentFileCaptions(captions.mid(0, TForm_1VLM::RecentFileCount));
    }
    // The per-protocol lists are updated whatever the menu options say.
    if (kind == QLatin1StringView("HTTP")) {
        Locations::MoveToTop(state.RecentHttpFiles, location);
    } else if (kind == QLatin1StringView("FTP")) {
        Locations::MoveToTop(state.RecentFtpFiles, location);
    }
}

// ---- recent-files menu -----------------------------------------------------------------------------

void NotebookFiles::popmenuOtworzPopup() {
    // An item with an empty caption is hidden; one whose location is not available is shown but
    // disabled.
    bool anyVisible = false;
    for (int i = 0; i < TForm_1VLM::RecentFileCount; ++i) {
        const QString caption = m_form.RecentFileCaption(i);
        QAction* item = m_form.pmOtworzPlik[i];
        item->setEnabled(Locations::LocationAvailable(caption));
        item->setVisible(!caption.isEmpty());
        anyVisible = anyVisible || !caption.isEmpty();
    }
    QAction* first = m_form.pmOtworzPlik[0];
    // Checkable only while it carries the mark, so the other states show no empty check box.
    const bool current = m_form.XMLDoc1().Active() && m_form.State().Location == m_form.RecentFileCaption(0);
    first->setCheckable(current);
    first->setChecked(current);
    if (!anyVisible) {
        // The empty menu is already on its way to the screen: take it away as soon as it is there, then
        // show the Open dialog in its place.
        QMenu* menu = m_form.popmenuOtworz;
        // Both calls are queued with a zero delay, so they run after the menu has appeared: first
        // it is hidden, then the Open dialog is shown.
        QTimer::singleShot(0, menu, [menu] { menu->hide(); });
        QTimer::singleShot(0, &m_form, [this] { aOtworzExecute(); });
    }
}

void NotebookFiles::pmOtworzPlikX_OnClick(int index) {
    const QString caption = m_form.RecentFileCaption(index);
    // Unsaved changes are asked about before the location is checked; an unavailable location then
    // does nothing, without a message.
    if (QuerySaveChanges() && Locations::LocationAvailable(caption)) {
        OpenLocation(caption, QString());
    }
}
