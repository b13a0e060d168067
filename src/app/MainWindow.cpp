#include "app/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

#include "app/SettingsStore.h"
#include "app/SingleCopyGuard.h"
#include "app/TrayIcon.h"
#include "app/WindowLock.h"
#include "core/notebook/NotebookSession.h"
#include "core/notebook/NotebookTreeModel.h"
#include "core/notebook/RecordContent.h"
#include "core/remote/Locations.h"
#include "core/templates/TemplateStore.h"
#include "gui/common/AppIcons.h"
#include "gui/common/BusyNotice.h"
#include "gui/common/SecretClipboard.h"
#include "gui/dialogs/AboutWindow.h"
#include "gui/dialogs/OptionsDialog.h"
#include "gui/dialogs/PasswordGeneratorDialog.h"
#include "gui/editor/NotesEditor.h"
#include "gui/editor/RecordEditor.h"
#include "gui/editor/RecordGrid.h"
#include "gui/files/InterchangeCommands.h"
#include "gui/files/NotebookFiles.h"
#include "gui/minibox/MiniboxWindow.h"
#include "gui/print/NotebookPrinting.h"
#include "gui/remote/FtpBar.h"
#include "gui/remote/RemoteTransport.h"
#include "gui/search/SearchBox.h"
#include "gui/templates/KeyTemplates.h"
#include "gui/templates/KeyTemplatesDialog.h"
#include "gui/tree/NotebookTree.h"
#include "gui/tree/NotebookTreeView.h"

namespace {

// From how many items writing the export holds the window longer than a frame (bench_export: 100 000
// records in about 85 ms of processor time, 120 ms with the file's sync).
constexpr qsizetype kBigExport = 10000;

} // namespace

std::function<void(MainWindow&, MainWindow::CreationStep)>& MainWindow::CreationStepHook() {
    static std::function<void(MainWindow&, CreationStep)> hook;
    return hook;
}

std::function<bool()>& MainWindow::TrayAvailableCheck() {
    static std::function<bool()> check = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return check;
}

MainWindow::MainWindow(Prompts& prompts, QStringList commandLine, QWidget* parent)
    : QMainWindow(parent), m_prompts(prompts), m_commandLine(std::move(commandLine)) {
    setObjectName(QStringLiteral("mainWindow"));
    resize(898, 622);
    move(0, 0);
    CreateActions();
    CreateWidgets();
    CreateMenusAndBars();
    CreateTray();
    startupTimer = new QTimer(this);
    startupTimer->setObjectName(QStringLiteral("startupTimer"));
    startupTimer->setInterval(100);
    startupTimer->setSingleShot(true);
    connect(startupTimer, &QTimer::timeout, this, &MainWindow::onStartupTimeout);
    handedFilesTimer = new QTimer(this);
    handedFilesTimer->setObjectName(QStringLiteral("handedFilesTimer"));
    handedFilesTimer->setInterval(250);
    handedFilesTimer->setSingleShot(true);
    connect(handedFilesTimer, &QTimer::timeout, this, &MainWindow::openHandedFilesWhenFree);

    m_session = std::make_unique<NotebookSession>();
    m_templateStore = std::make_unique<TemplateStore>(
        TemplateStore::FileNameIn(SettingsStore::DefaultSettingsFolder()), RecordContent::DefaultRowHeight);
    m_templates = std::make_unique<KeyTemplates>(*m_templateStore, m_prompts);
    m_remote = std::make_unique<RemoteTransport>(m_prompts, this);
    m_files = std::make_unique<NotebookFiles>(m_doc, *m_session, m_prompts, m_state.Options, recentFilesMenu,
                                              m_remote.get(), this);
    m_settings = std::make_unique<SettingsStore>(*this, treeSplitter, recordGrid, readOnlyAction, m_state,
                                                 *m_files, m_prompts);
    m_editor = std::make_unique<RecordEditor>(*m_session, m_prompts, editorArea, recordGrid, notesEditor);
    m_tree = std::make_unique<NotebookTree>(m_doc, *m_session, m_prompts, notebookTree, *m_editor,
                                            *m_templates, newRecordMenu);
    m_search = std::make_unique<SearchBox>(searchBox, findNextAction, findPreviousAction, notesEditor,
                                           m_tree->Model(), notebookTree->selectionModel(), m_prompts);
    m_printing = std::make_unique<NotebookPrinting>(m_doc, *m_session, m_prompts, m_state.Options, this);
    m_interchange = std::make_unique<InterchangeCommands>(m_doc, *m_session, m_prompts);
    m_interchange->UseWorker(&m_files->Worker(), [this](const QString& caption, const QString& location) {
        m_files->LabelProgress(caption, location);
    });
    m_busy = std::make_unique<BusyNotice>(statusBar());
    m_guard = new SingleCopyGuard(m_prompts, SingleCopyGuard::DefaultFolder(), this);
    m_clipboard = new SecretClipboard(QApplication::clipboard(), this);
    m_lock = new WindowLock(this, *m_session, m_prompts, this);
    // The lock waits while a dialog is open or a file is being read or written; the Minibox is no such
    // dialog: the lock closes it.
    m_lock->SetBusyCheck([this] {
        const QWidget* modal = QApplication::activeModalWidget();
        return (modal && modal != m_minibox.Existing()) || m_files->Busy();
    });
    ConnectParts();
    createWindow();
}

MainWindow::~MainWindow() {
    // A caption still being renamed is written now, while the document is here: the window's own hiding
    // at the end of its destruction would write it after the document has gone.
    m_tree->FinishTreeEdit();
    destroyWindow();
    // Before the session they follow: the lock, and the clipboard guard, which takes a secret still on
    // the clipboard away with the window.
    delete m_lock;
    m_lock = nullptr;
    delete m_clipboard;
    m_clipboard = nullptr;
    SecretClipboard::SetSecret(false);
    // The parts hold references to widgets owned by this window: release them first.
    delete m_minibox.Existing(); // a window of its own, without a parent
    m_interchange.reset();
    m_printing.reset();
    m_search.reset();
    m_tree.reset();
    m_editor.reset();
    m_settings.reset();
    m_files.reset();
}

void MainWindow::ConnectParts() {
    // What the parts announce, into the refresh operations.
    connect(m_session.get(), &NotebookSession::modifiedChanged, this, &MainWindow::UpdateStatusBar);
    connect(m_session.get(), &NotebookSession::sourceKindChanged, this, &MainWindow::UpdateStatusBar);
    connect(m_session.get(), &NotebookSession::locationChanged, this, [this] {
        UpdateCaption();
        UpdateStatusBar();
    });
    connect(m_files.get(), &NotebookFiles::refreshNeeded, this, [this] {
        UpdateCaption();
        UpdateStatusBar();
        UpdateCommandState();
    });
    connect(m_files.get(), &NotebookFiles::aboutToSave, this, [this] {
        // A search ending while the save's work reads the document would select an item meanwhile.
        m_search->Runner().Cancel();
        m_editor->CommitRecordEditor();
        m_tree->FinishTreeEdit();
    });
    connect(m_files.get(), &NotebookFiles::notebookReplaced, m_tree.get(), &NotebookTree::RebuildTree);
    connect(m_files.get(), &NotebookFiles::locationUsed, m_remote.get(), &RemoteTransport::LocationUsed);
    connect(m_remote.get(), &RemoteTransport::loginInUse, ftpBar, &FtpBar::ShowLogin);
    connect(m_remote.get(), &RemoteTransport::loginDiscarded, ftpBar, &FtpBar::HideLogin);
    connect(m_tree.get(), &NotebookTree::commandStateChanged, this, &MainWindow::UpdateCommandState);
    connect(m_editor.get(), &RecordEditor::commandStateChanged, this, &MainWindow::UpdateCommandState);
    connect(m_editor.get(), &RecordEditor::cellEditorMenuRequested, this,
            [this](const QPoint& pos) { textEditMenu->popup(pos); });
    connect(searchBox, &QLineEdit::textChanged, m_search.get(), &SearchBox::onSearchTextChanged);
    connect(m_search.get(), &SearchBox::selectItem, m_tree.get(), &NotebookTree::SelectItem);
    connect(m_search.get(), &SearchBox::busyChanged, this, [this](bool busy) {
        if (busy) {
            statusBar()->showMessage(QStringLiteral("Szukam…"));
        } else {
            statusBar()->clearMessage();
        }
    });
    connect(m_tree.get(), &NotebookTree::busyStarted, this,
            [this](const QString& text) { m_busy->Begin(text); });
    connect(m_tree.get(), &NotebookTree::busyEnded, this, [this] { m_busy->End(); });
    connect(m_interchange.get(), &InterchangeCommands::busyStarted, this,
            [this](const QString& text) { m_busy->Begin(text); });
    connect(m_interchange.get(), &InterchangeCommands::busyEnded, this, [this] { m_busy->End(); });
    connect(m_printing.get(), &NotebookPrinting::aboutToPrint, this, [this] {
        m_editor->CommitRecordEditor();
        m_tree->FinishTreeEdit();
        // The export writes the file at once, in one step.
        const QModelIndex root = m_tree->Model()->RootIndex();
        if (m_exporting && !m_exportBusy &&
            m_tree->Model()->CountBelow(root, true, kBigExport) >= kBigExport) {
            m_exportBusy = true;
            m_busy->Begin(QStringLiteral("Eksportowanie…"));
            // Gone before a message about a failed write is painted: its loop runs this first.
            QTimer::singleShot(0, this, &MainWindow::endExportBusy);
        }
    });
    connect(m_interchange.get(), &InterchangeCommands::aboutToUse, this, [this] {
        m_editor->CommitRecordEditor();
        m_tree->FinishTreeEdit();
    });
    // The imported folder is shown at once, selected.
    connect(m_interchange.get(), &InterchangeCommands::imported, this, [this](pugi::xml_node folder) {
        m_tree->RebuildTree();
        const QModelIndex item = m_tree->Model()->IndexOfElement(folder);
        if (item.isValid()) {
            m_tree->SelectItem(item);
        }
        UpdateCaption();
        UpdateStatusBar();
        UpdateCommandState();
    });
    connect(trayIcon, &TrayIcon::restoreRequested, this, &MainWindow::RestoreFromTray);
    connect(m_guard, &SingleCopyGuard::restoreRequested, this, &MainWindow::RestoreFromTray);
    connect(m_guard, &SingleCopyGuard::openRequested, this, &MainWindow::OpenHandedFiles);
    connect(m_session.get(), &NotebookSession::passwordChanged, this, &MainWindow::onProtectionChanged);
    connect(m_lock, &WindowLock::lockedChanged, this, &MainWindow::onLockedChanged);
}

void MainWindow::ApplyProtectionOptions() {
    m_clipboard->setClearDelay(std::chrono::seconds(m_state.Options.clearClipboardSeconds));
    m_lock->SetIdleMinutes(m_state.Options.lockAfterMinutes);
}

// What is copied out of the notebook is secret while it has a password.
void MainWindow::onProtectionChanged() {
    SecretClipboard::SetSecret(m_session->HasPassword());
}

void MainWindow::onLockedChanged(bool locked) {
    if (locked) {
        // The Minibox shows the notebook outside the window: it goes, and its command returns. A secret
        // still on the clipboard goes too: whoever finds the window locked should not paste it.
        if (MiniboxWindow* minibox = m_minibox.Existing(); minibox && minibox->isVisible()) {
            minibox->reject();
        }
        m_clipboard->clearNow();
        m_enabledBeforeLock.clear();
        for (QAction* command : std::as_const(actionList)) {
            m_enabledBeforeLock.insert(command, command->isEnabled());
        }
    } else {
        for (auto it = m_enabledBeforeLock.cbegin(); it != m_enabledBeforeLock.cend(); ++it) {
            it.key()->setEnabled(it.value());
        }
        m_enabledBeforeLock.clear();
    }
    UpdateCommandState();
}

// Applies the ticked state of `readOnlyAction` to the tree and the notes editor. A user's click has
// already flipped the check; at start-up the loaded state is applied as it is.
void MainWindow::onReadOnlyTriggered() {
    const bool readOnly = readOnlyAction->isChecked();
    m_tree->SetReadOnly(readOnly);
    notesEditor->setReadOnly(readOnly);
    UpdateCommandState();
}

MiniboxWindow* MainWindow::miniboxWindow() {
    return m_minibox.Get([] { return new MiniboxWindow(); });
}

PasswordGeneratorDialog* MainWindow::passwordGeneratorDialog() {
    if (auto* existing = findChild<PasswordGeneratorDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new PasswordGeneratorDialog(this);
}

void MainWindow::onGeneratePasswordTriggered() {
    // Taken first: the dialog takes the focus, which ends a cell's editing.
    const RecordEditor::PasswordTarget target = m_editor->GeneratedPasswordTarget();
    if (target.row < 0) {
        return;
    }
    QString password;
    if (passwordGeneratorDialog()->Ask(password)) {
        m_editor->InsertGeneratedPassword(target, password);
    }
    password.fill(QChar(0));
    UpdateCommandState();
}

OptionsDialog* MainWindow::optionsDialog() {
    return m_optionsDialog.Get([this] { return new OptionsDialog(this, m_state.Options); });
}

KeyTemplatesDialog* MainWindow::templatesDialog() {
    return m_templatesDialog.Get(
        [this] { return new KeyTemplatesDialog(this, *m_templates, m_prompts, recordGrid); });
}

// Confirming the options writes the whole settings file (options, geometry, read-only switch and recent
// lists as they are now); any other way out changes nothing.
void MainWindow::onOptionsTriggered() {
    if (optionsDialog()->exec() == QDialog::Accepted) {
        ApplyProtectionOptions();
        m_settings->SaveSettings();
    }
}

void MainWindow::onExportAllTriggered() {
    m_exporting = true;
    m_printing->onExportAllTriggered();
    m_exporting = false;
    endExportBusy();
}

void MainWindow::endExportBusy() {
    if (m_exportBusy) {
        m_exportBusy = false;
        m_busy->End();
    }
}

// Nothing follows the templates dialog: the store is read again whenever it is used.
void MainWindow::onKeyTemplatesTriggered() {
    templatesDialog()->exec();
}

void MainWindow::createWindow() {
    const auto step = [this](CreationStep next) {
        if (auto& hook = CreationStepHook()) {
            hook(*this, next);
        }
    };
    try {
        step(CreationStep::ReplaceAll);
        m_state.ReplaceAll = true;
        step(CreationStep::AcceptDrops);
        // The window takes files dropped on it; the filter claims them over its widgets too, so a text
        // field under the mouse cannot take a file's address as text.
        setAcceptDrops(true);
        qApp->installEventFilter(this);
        step(CreationStep::ClearRemoteLists);
        m_files->RecentHttpFiles().clear();
        m_files->RecentFtpFiles().clear();
        step(CreationStep::ShowRecordGrid);
        editorArea->setCurrentWidget(recordGrid);
        step(CreationStep::ClearKindNames);
        m_state.KindNames.clear();
        step(CreationStep::SettingsFolder);
        m_settings->InitSettingsFolder();
        step(CreationStep::LoadSettings);
        m_settings->LoadSettings();
        ApplyProtectionOptions();
        step(CreationStep::CheckSingleCopy);
        CheckSingleCopy();
        step(CreationStep::KindNames);
        m_state.KindNames = NotebookDocument::StandardKindNames();
        step(CreationStep::ReadOnly);
        onReadOnlyTriggered();
        step(CreationStep::Search);
        m_search->onSearchTextChanged();
        step(CreationStep::GridFocus);
        m_editor->onGridFocusOut();
    } catch (const std::exception& e) {
        m_prompts.notice(QStringLiteral("Błąd FC:\n") + QString::fromUtf8(e.what()));
    } catch (...) {
        m_prompts.notice(QStringLiteral("Błąd FC:\n"));
    }
    m_session->SetModified(false);
    m_files->onNewTriggered();
}

void MainWindow::destroyWindow() {
    try {
        setAcceptDrops(false);
        qApp->removeEventFilter(this);
        m_files->RecentHttpFiles().clear();
        m_files->RecentFtpFiles().clear();
        m_state.KindNames.clear();
    } catch (const std::exception& e) {
        m_prompts.notice(QStringLiteral("Błąd FD:\n") + QString::fromUtf8(e.what()));
    }
}

// A copy ended by the guard neither shows itself nor writes settings; the program ends once start-up
// returns to the event loop.
void MainWindow::CheckSingleCopy() {
    // The copy that takes the notebooks over runs in a folder of its own.
    QStringList handed;
    for (const QString& location : std::as_const(m_commandLine)) {
        handed << Locations::AbsoluteLocation(location);
    }
    if (m_guard->CheckSingleCopy(m_state.Options.blockSecondCopy, handed)) {
        m_terminatedByGuard = true;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
}

// ---- life cycle -----------------------------------------------------------------------------------

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        onShown();
    }
}

void MainWindow::onShown() {
    startupTimer->start();
}

void MainWindow::onStartupTimeout() {
    startupTimer->stop();
    OpenCommandLineFiles();
    OpenLastFile();
}

void MainWindow::OpenCommandLineFiles() {
    for (const QString& parameter : std::as_const(m_commandLine)) {
        if (Locations::LocationAvailable(parameter)) {
            m_files->OpenLocation(parameter, QString());
        }
    }
}

void MainWindow::OpenLastFile() {
    if (!m_state.Options.loadLastFileOnStart || !m_session->Location().isEmpty()) {
        return;
    }
    const QString newest = m_files->RecentFileCaption(0);
    if (Locations::LocationAvailable(newest)) {
        m_files->OpenLocation(newest, QString());
    }
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
    if (isMinimized() && !wasMinimized) {
        // Without a notification area the icon could never bring the window back: stay on the task bar.
        // A window that starts minimised (from the settings) is not the user's minimise command either.
        if (m_shownOnce && m_state.Options.minimizeToTray && TrayAvailableCheck()()) {
            if (QApplication::activeModalWidget()) {
                // A dialog waits for the user (a transfer under way, a question): the window manager
                // takes it down with the window, and in the notification area it would be out of
                // reach, the icon blocked by it until it ends. The window stays with its dialog.
                QTimer::singleShot(0, this, &MainWindow::keepWindowWithItsDialog);
                return;
            }
            trayIcon->show();
            QTimer::singleShot(0, this, [this] {
                if (isMinimized()) {
                    hide();
                }
            });
        }
    } else if (wasMinimized && !isMinimized()) {
        OnRestore();
    }
}

void MainWindow::keepWindowWithItsDialog() {
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    }
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
    }
}

void MainWindow::RestoreFromTray() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    trayIcon->hide();
}

void MainWindow::OnRestore() {
    trayIcon->hide();
}

namespace {

// The local files a drag carries; other addresses are not files to open.
QStringList droppedFiles(const QMimeData* data) {
    QStringList paths;
    if (data && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                paths << url.toLocalFile();
            }
        }
    }
    return paths;
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_lock->IsLocked() && !droppedFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // Opening may ask questions; let the drag source finish first.
    QTimer::singleShot(0, this, [this, paths] { DropFiles(paths); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && trayIcon->isVisible() && !isVisible()) {
        // A modal dialog coming up while the window is in the notification area (the Minibox aside,
        // which is shown from there on purpose) would block the icon until it ends: the window comes
        // back under it instead, and the icon goes.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->isWindow() && widget->isModal() && widget != m_minibox.Existing()) {
            RestoreFromTray();
        }
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return QMainWindow::eventFilter(watched, event);
    }
    // Only drags over this window's own widgets; the window itself takes them in its handlers.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget == this || widget->window() != this || !acceptDrops()) {
        return QMainWindow::eventFilter(watched, event);
    }
    auto* drag = static_cast<QDropEvent*>(event); // enter and move events are drop events too
    if (droppedFiles(drag->mimeData()).isEmpty()) {
        return QMainWindow::eventFilter(watched, event); // text and tree items go where they fall
    }
    if (type == QEvent::Drop) {
        dropEvent(drag);
    } else {
        drag->acceptProposedAction();
    }
    return true;
}

QMenu* MainWindow::createPopupMenu() {
    return nullptr;
}

void MainWindow::DropFiles(const QStringList& paths) {
    if (m_lock->IsLocked()) {
        m_prompts.beep(); // nothing replaces a locked notebook
        return;
    }
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.exists() && info.isFile() && m_files->QuerySaveChanges()) {
            m_files->OpenLocation(path, QString());
        }
    }
}

void MainWindow::OpenHandedFiles(const QStringList& locations) {
    m_handedFiles += locations;
    openHandedFilesWhenFree();
}

void MainWindow::openHandedFilesWhenFree() {
    if (m_handedFiles.isEmpty()) {
        return;
    }
    // Not from inside a dialog's own event loop (a question, a transfer, the password), nor while a
    // notebook is being read or written: the notebooks wait until the user is done there.
    if (QApplication::activeModalWidget() || m_files->Busy()) {
        handedFilesTimer->start();
        return;
    }
    const QStringList handed = std::exchange(m_handedFiles, {});
    if (m_lock->IsLocked()) {
        m_prompts.beep(); // nothing replaces a locked notebook, as with dropped files
        return;
    }
    for (const QString& location : handed) {
        if (!Locations::LocationAvailable(location)) {
            continue; // skipped without a word, as on the command line
        }
        // Only while there are changes; after the first notebook opens there are none. Cancel keeps
        // this notebook and opens none of the rest.
        if (!m_files->QuerySaveChanges()) {
            break;
        }
        m_files->OpenLocation(location, QString());
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_terminatedByGuard) {
        event->accept();
        return;
    }
    // A notebook is being read or written: the window stays until that is done.
    if (m_files->Busy()) {
        event->ignore();
        return;
    }
    if (!queryClose()) {
        event->ignore();
        return;
    }
    onClosed();
    event->accept();
    trayIcon->hide();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

bool MainWindow::queryClose() {
    // Closing a locked window may write the notebook: only with its password.
    if (m_lock->IsLocked() && m_session->Modified() && !m_lock->AskToUnlock()) {
        return false;
    }
    return m_files->QuerySaveChanges();
}

void MainWindow::onClosed() {
    m_settings->SaveSettings();
}

void MainWindow::onQuitTriggered() {
    // A window hidden in the notification area still takes the close request (and its save question)
    // without being brought back first, so it is written as a minimised window.
    close();
}

void MainWindow::onQuorimTriggered() {
    QDesktopServices::openUrl(QUrl(AboutWindow::WebAddress()));
}

void MainWindow::onAboutTriggered() {
    AboutWindow::Instance(this)->onAboutTriggered();
}

// ---- Minibox ----------------------------------------------------------------------------------------

void MainWindow::onMiniboxTriggered() {
    // Taken first: minimising moves the focus away, which would close an open cell editor.
    const QString text = m_editor->MiniboxText();
    const bool toTray = m_state.Options.minimizeToTray;
    // Without a notification area nothing could bring a hidden window back: it stays on the task bar.
    if (toTray && TrayAvailableCheck()()) {
        // Straight into the notification area. Asking the window manager to minimise a window that is
        // hidden at once races with the hiding: its late answer could minimise the window again after
        // it has been brought back.
        hide();
        trayIcon->show();
    } else {
        setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
    }
    miniboxWindow()->ShowText(text);
    if (m_state.Options.restoreAfterMinibox) {
        trayIcon->hide();
        if (toTray) {
            RestoreFromTray();
        }
    }
}
