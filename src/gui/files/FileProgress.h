#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include "core/format/NotebookFileWorker.h"

class QWidget;

// What the user sees while NotebookFileWorker opens or saves a notebook: the busy cursor at once, after
// half a second a modal progress dialog naming the file and the stage, and no click, key, wheel turn,
// shortcut or drop reaching any window until the work is done (they are dropped, not kept for later, so
// nothing the user did while waiting acts on the notebook afterwards) but the dialog's own "Anuluj", which
// calls the operation off (greyed once a save is replacing its file). All of it steps aside while the
// password dialog is up.
//
// Needs: the worker it follows and the window the dialog belongs to (none: a window of its own).
class FileProgress : public QObject {
    Q_OBJECT

public:
    FileProgress(NotebookFileWorker& worker, QWidget* window);
    ~FileProgress() override;

    // Before each operation: the dialog's caption and the file it works on.
    void SetOperation(const QString& caption, const QString& location);

    // The progress dialog, once it has been made (it is made the first time an operation is slow).
    QProgressDialog* Dialog() const { return m_dialog; }

    static QString PhaseText(NotebookFileWorker::Phase phase);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void holdInput();
    void releaseInput();
    void showDialog();
    void hideDialog();
    void updateLabel();
    void setCancelEnabled(bool enabled);

    NotebookFileWorker& m_worker;
    QPointer<QWidget> m_window;
    QPointer<QProgressDialog> m_dialog;
    QString m_caption;
    QString m_location;
    NotebookFileWorker::Phase m_phase = NotebookFileWorker::Phase::Reading;
    bool m_holding = false;
};
