#include "Unit1.h"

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

#include "AppIcons.h"
#include "FtpBar.h"
#include "KeyTemplates.h"
#include "Locations.h"
#include "NotebookFiles.h"
#include "NotebookPrinting.h"
#include "NotebookSession.h"
#include "NotebookTree.h"
#include "NotebookTreeView.h"
#include "NotesEditor.h"
#include "RecordContent.h"
#include "RecordEditor.h"
#include "RecordGrid.h"
#include "SearchBox.h"
#include "SettingsStore.h"
#include "SingleCopyGuard.h"
#include "TemplateStore.h"
#include "TrayIcon.h"
#include "Unit_minibox.h"
#include "Unit_opcje.h"
#include "Unit_oprogramie.h"
#include "Unit_szablonykluczy.h"
#include "Unit_zdalnyplik.h"

std::function<void(TForm_1VLM&, int)>& TForm_1VLM::CreationStepHook() {
    static std::function<void(TForm_1VLM&, int)> hook;
    return hook;
}

std::function<bool()>& TForm_1VLM::TrayAvailableCheck() {
    static std::function<bool()> check = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return check;
}

TForm_1VLM::TForm_1VLM(Prompts& prompts, QStringList commandLine, QWidget* parent)
    : QMainWindow(parent), m_prompts(prompts), m_commandLine(std::move(commandLine)) {
    setObjectName(QStringLiteral("Form_1VLM"));
    resize(898, 622);
    move(0, 0);
    CreateActions();
    CreateWidgets();
    CreateMenusAndBars();
    CreateTray();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TForm_1VLM::Timer1Timer);

    m_session = std::make_unique<NotebookSession>();
    m_templateStore = std::make_unique<TemplateStore>(
        TemplateStore::FileNameIn(SettingsStore::DefaultSettingsFolder()), RecordContent::DefaultRowHeight);
    m_templates = std::make_unique<KeyTemplates>(*m_templateStore, m_prompts);
    m_files = std::make_unique<NotebookFiles>(m_doc, *m_session, m_prompts, m_state.Options, popmenuOtworz,
                                              ToolBar2);
    m_settings = std::make_unique<SettingsStore>(*this, AdvSplitter1, SG1, aTylkoDoOdczytu, m_state, *m_files,
                                                 m_prompts);
    m_editor = std::make_unique<RecordEditor>(*m_session, m_prompts, EditorArea, SG1, AdvMemo1);
    m_tree = std::make_unique<NotebookTree>(m_doc, *m_session, m_prompts, TreeView1, *m_editor, *m_templates,
                                            popmenuDodajWpis);
    m_search = std::make_unique<SearchBox>(AdvEdit1, aSzukajWDol, aSzukajWGore, AdvMemo1, m_tree->Model(),
                                           TreeView1->selectionModel(), m_prompts);
    m_printing = std::make_unique<NotebookPrinting>(m_doc, *m_session, m_prompts, m_state.Options, this);
    m_guard = new SingleCopyGuard(m_prompts, SingleCopyGuard::DefaultFolder(), this);
    ConnectParts();
    FormCreate();
}

TForm_1VLM::~TForm_1VLM() {
    FormDestroy();
    // The parts hold references to widgets owned by this window: release them first.
    m_minibox.reset();
    m_printing.reset();
    m_search.reset();
    m_tree.reset();
    m_editor.reset();
    m_settings.reset();
    m_files.reset();
}

void TForm_1VLM::ConnectParts() {
    // What the parts announce, into the refresh operations.
    connect(m_session.get(), &NotebookSession::modifiedChanged, this, &TForm_1VLM::UpdateStatusBar);
    connect(m_session.get(), &NotebookSession::sourceKindChanged, this, &TForm_1VLM::UpdateStatusBar);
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
    connect(m_files.get(), &NotebookFiles::locationUsed, ToolBar2, &FtpBar::ShowFtpBar);
    connect(m_tree.get(), &NotebookTree::commandStateChanged, this, &TForm_1VLM::UpdateCommandState);
    connect(m_editor.get(), &RecordEditor::commandStateChanged, this, &TForm_1VLM::UpdateCommandState);
    connect(m_editor.get(), &RecordEditor::cellEditorMenuRequested, this,
            [this](const QPoint& pos) { popmenuMemo->popup(pos); });
    connect(AdvEdit1, &QLineEdit::textChanged, m_search.get(), &SearchBox::AdvEdit1Change);
    connect(m_search.get(), &SearchBox::selectItem, m_tree.get(), &NotebookTree::SelectItem);
    connect(m_search.get(), &SearchBox::busyChanged, this, [this](bool busy) {
        if (busy) {
            statusBar()->showMessage(QStringLiteral("Szukam…"));
        } else {
            statusBar()->clearMessage();
        }
    });
    connect(m_printing.get(), &NotebookPrinting::aboutToPrint, this, [this] {
        m_editor->CommitRecordEditor();
        m_tree->FinishTreeEdit();
    });
    connect(TrayIcon1, &TrayIcon::restoreRequested, this, &TForm_1VLM::PrzywrocZTraya);
    connect(m_guard, &SingleCopyGuard::restoreRequested, this, &TForm_1VLM::PrzywrocZTraya);
}

// Applies the ticked state of `aTylkoDoOdczytu` to the tree and the notes editor. A user's click has
// already flipped the check; at start-up the loaded state is applied as it is.
void TForm_1VLM::aTylkoDoOdczytuExecute() {
    const bool readOnly = aTylkoDoOdczytu->isChecked();
    m_tree->SetReadOnly(readOnly);
    AdvMemo1->setReadOnly(readOnly);
    UpdateCommandState();
}

TForm_Minibox* TForm_1VLM::Form_Minibox() {
    if (!m_minibox) {
        m_minibox = std::make_unique<TForm_Minibox>();
    }
    return m_minibox.get();
}

TForm_ZdalnyPlik& TForm_1VLM::TransferDialog() {
    if (!Form_ZdalnyPlik) {
        Form_ZdalnyPlik = new TForm_ZdalnyPlik(m_prompts, this);
    }
    return *Form_ZdalnyPlik;
}

TForm_Opcje* TForm_1VLM::OptionsDialog() {
    if (auto* existing = findChild<TForm_Opcje*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new TForm_Opcje(this, m_state.Options);
}

TForm_SzablonyKluczy* TForm_1VLM::TemplatesDialog() {
    if (auto* existing = findChild<TForm_SzablonyKluczy*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new TForm_SzablonyKluczy(this, *m_templates, m_prompts, SG1);
}

// Confirming the options writes the whole settings file (options, geometry, read-only switch and recent
// lists as they are now); any other way out changes nothing.
void TForm_1VLM::aOpcjeExecute() {
    if (OptionsDialog()->exec() == QDialog::Accepted) {
        m_settings->SaveSettings();
    }
}

// Nothing follows the templates dialog: the store is read again whenever it is used.
void TForm_1VLM::aSzablonyExecute() {
    TemplatesDialog()->exec();
}

void TForm_1VLM::FormCreate() {
    const auto step = [this](int n) {
        if (auto& hook = CreationStepHook()) {
            hook(*this, n);
        }
    };
    try {
        step(1);
        m_state.ReplaceAll = true;
        step(2);
        // The window takes files dropped on it; the filter claims them over its widgets too, so a text
        // field under the mouse cannot take a file's address as text.
        setAcceptDrops(true);
        qApp->installEventFilter(this);
        step(3); // every event already passes through this window's event handlers
        step(4);
        m_files->RecentHttpFiles().clear();
        m_files->RecentFtpFiles().clear();
        step(5);
        EditorArea->setCurrentWidget(SG1);
        step(6); // restoring from the minimised state is seen in changeEvent (OnRestore)
        step(7);
        m_state.KindNames.clear();
        step(8);
        m_settings->InitSettingsFolder();
        step(9);
        m_settings->LoadSettings();
        step(10);
        CheckSingleCopy();
        step(11);
        m_state.KindNames = NotebookDocument::StandardKindNames();
        step(12);
        aTylkoDoOdczytuExecute();
        step(13);
        m_search->AdvEdit1Change();
        step(14);
        m_editor->SG1Exit();
    } catch (const std::exception& e) {
        m_prompts.notice(QStringLiteral("Błąd FC:\n") + QString::fromUtf8(e.what()));
    } catch (...) {
        m_prompts.notice(QStringLiteral("Błąd FC:\n"));
    }
    m_session->SetModified(false);
    m_files->aNowyExecute();
}

void TForm_1VLM::FormDestroy() {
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
void TForm_1VLM::CheckSingleCopy() {
    if (m_guard->CheckSingleCopy(m_state.Options.BlokujKopieProgramu)) {
        m_terminatedByGuard = true;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
}

// ---- life cycle -----------------------------------------------------------------------------------

void TForm_1VLM::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TForm_1VLM::FormShow() {
    Timer1->start();
}

void TForm_1VLM::Timer1Timer() {
    Timer1->stop();
    OpenCommandLineFiles();
    OpenLastFile();
}

void TForm_1VLM::OpenCommandLineFiles() {
    for (const QString& parameter : std::as_const(m_commandLine)) {
        if (Locations::LocationAvailable(parameter)) {
            m_files->OpenLocation(parameter, QString());
        }
    }
}

void TForm_1VLM::OpenLastFile() {
    if (!m_state.Options.WczytajOstatniPlik || !m_session->Location().isEmpty()) {
        return;
    }
    const QString newest = m_files->RecentFileCaption(0);
    if (Locations::LocationAvailable(newest)) {
        m_files->OpenLocation(newest, QString());
    }
}

void TForm_1VLM::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
    if (isMinimized() && !wasMinimized) {
        // Without a notification area the icon could never bring the window back: stay on the task bar.
        // A window that starts minimised (from the settings) is not the user's minimise command either.
        if (m_shownOnce && m_state.Options.MinimalizujDoTraya && TrayAvailableCheck()()) {
            TrayIcon1->show();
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

void TForm_1VLM::PrzywrocZTraya() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    TrayIcon1->hide();
}

void TForm_1VLM::OnRestore() {
    TrayIcon1->hide();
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

void TForm_1VLM::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TForm_1VLM::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // Opening may ask questions; let the drag source finish first.
    QTimer::singleShot(0, this, [this, paths] { DropFiles(paths); });
}

bool TForm_1VLM::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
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

QMenu* TForm_1VLM::createPopupMenu() {
    return nullptr;
}

void TForm_1VLM::DropFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.exists() && info.isFile() && m_files->QuerySaveChanges()) {
            m_files->OpenLocation(path, QString());
        }
    }
}

void TForm_1VLM::closeEvent(QCloseEvent* event) {
    if (m_terminatedByGuard) {
        event->accept();
        return;
    }
    // A notebook is being read or written: the window stays until that is done.
    if (m_files->Busy()) {
        event->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    TrayIcon1->hide();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

bool TForm_1VLM::FormCloseQuery() {
    return m_files->QuerySaveChanges();
}

void TForm_1VLM::FormClose() {
    m_settings->SaveSettings();
}

void TForm_1VLM::aZakonczExecute() {
    // A window hidden in the notification area still takes the close request (and its save question)
    // without being brought back first, so it is written as a minimised window.
    close();
}

void TForm_1VLM::aQuorimExecute() {
    QDesktopServices::openUrl(QUrl(TForm_OProgramie::WebAddress()));
}

void TForm_1VLM::aOProgramieExecute() {
    TForm_OProgramie::Instance(this)->aOProgramieExecute();
}

// ---- Minibox ----------------------------------------------------------------------------------------

void TForm_1VLM::aMiniboxExecute() {
    // Taken first: minimising moves the focus away, which would close an open cell editor.
    const QString text = m_editor->MiniboxText();
    const bool toTray = m_state.Options.MinimalizujDoTraya;
    // Without a notification area nothing could bring a hidden window back: it stays on the task bar.
    if (toTray && TrayAvailableCheck()()) {
        // Straight into the notification area. Asking the window manager to minimise a window that is
        // hidden at once races with the hiding: its late answer could minimise the window again after
        // it has been brought back.
        hide();
        TrayIcon1->show();
    } else {
        setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
    }
    Form_Minibox()->ShowText(text);
    if (m_state.Options.PrzywrocPoMiniboxie) {
        TrayIcon1->hide();
        if (toTray) {
            PrzywrocZTraya();
        }
    }
}
