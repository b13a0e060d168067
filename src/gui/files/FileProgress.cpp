#include "gui/files/FileProgress.h"

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

FileProgress::FileProgress(NotebookFileWorker& worker, QWidget* window)
    : QObject(&worker), m_worker(worker), m_window(window) {
    connect(&worker, &NotebookFileWorker::started, this, [this] {
        m_phase = NotebookFileWorker::Phase::Reading;
        holdInput();
    });
    connect(&worker, &NotebookFileWorker::slow, this, &FileProgress::showDialog);
    connect(&worker, &NotebookFileWorker::phaseChanged, this, [this](NotebookFileWorker::Phase phase) {
        m_phase = phase;
        updateLabel();
    });
    connect(&worker, &NotebookFileWorker::paused, this, [this] {
        hideDialog();
        releaseInput();
    });
    connect(&worker, &NotebookFileWorker::resumed, this, &FileProgress::holdInput);
    // The file is being replaced: too late to call the save off.
    connect(&worker, &NotebookFileWorker::committing, this, [this] { setCancelEnabled(false); });
    connect(&worker, &NotebookFileWorker::finished, this, [this] {
        hideDialog();
        releaseInput();
    });
}

FileProgress::~FileProgress() {
    releaseInput();
    delete m_dialog;
}

void FileProgress::SetOperation(const QString& caption, const QString& location) {
    m_caption = caption;
    m_location = location;
}

QString FileProgress::PhaseText(NotebookFileWorker::Phase phase) {
    switch (phase) {
    case NotebookFileWorker::Phase::Reading:
        return QStringLiteral("Odczyt pliku…");
    case NotebookFileWorker::Phase::Loading:
        return QStringLiteral("Wczytywanie notatnika…");
    case NotebookFileWorker::Phase::Serialising:
        return QStringLiteral("Przygotowanie notatnika do zapisu…");
    case NotebookFileWorker::Phase::Writing:
    case NotebookFileWorker::Phase::Replacing:
        return QStringLiteral("Zapis pliku…");
    }
    return {};
}

void FileProgress::holdInput() {
    if (m_holding) {
        return;
    }
    m_holding = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

void FileProgress::releaseInput() {
    if (!m_holding) {
        return;
    }
    m_holding = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

void FileProgress::showDialog() {
    if (!m_dialog) {
        m_dialog = new QProgressDialog(m_window);
        m_dialog->setObjectName(QStringLiteral("FileProgress"));
        m_dialog->setCancelButtonText(QStringLiteral("Anuluj"));
        // Calls the operation off; the dialog goes when the worker says it has ended.
        disconnect(m_dialog, &QProgressDialog::canceled, m_dialog, nullptr);
        connect(m_dialog, &QProgressDialog::canceled, this, [this] {
            m_worker.Cancel();
            setCancelEnabled(false);
        });
        m_dialog->setRange(0, 0); // how long parsing takes cannot be told: the bar just moves
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // No close button: closing it would stop nothing.
        m_dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        m_dialog->setMinimumWidth(420);
        m_dialog->hide();
    }
    m_dialog->setWindowTitle(m_caption);
    updateLabel();
    setCancelEnabled(m_worker.CanCancel());
    m_dialog->show();
}

void FileProgress::setCancelEnabled(bool enabled) {
    if (m_dialog) {
        if (auto* button = m_dialog->findChild<QPushButton*>()) {
            button->setEnabled(enabled);
        }
    }
}

void FileProgress::hideDialog() {
    if (m_dialog) {
        m_dialog->hide();
    }
}

void FileProgress::updateLabel() {
    if (m_dialog) {
        m_dialog->setLabelText(m_location + u'\n' + PhaseText(m_phase));
    }
}

bool FileProgress::eventFilter(QObject* watched, QEvent* event) {
    // The progress dialog itself takes its input: its "Anuluj" calls the operation off. The input comes
    // to the dialog's window before its widgets, and must pass there too.
    if (m_dialog && m_dialog->isVisible()) {
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == m_dialog || m_dialog->isAncestorOf(widget)) {
                return event->type() == QEvent::Close && widget == m_dialog; // closing it would stop nothing
            }
        } else if (watched->isWindowType() && watched == m_dialog->windowHandle()) {
            return event->type() == QEvent::Close;
        }
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken as wanted by the focus widget, so no shortcut fires; the key itself is dropped below.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
        return true;
    case QEvent::Close:
        // The dialog stays while the work runs.
        return watched == m_dialog;
    default:
        return QObject::eventFilter(watched, event);
    }
}
