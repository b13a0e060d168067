#pragma once

#include <QObject>
#include <QString>

class Prompts;
class QLocalServer;

// The single-copy guard: a copy of the program started while another runs asks whether to switch to
// it. Every running copy listens, however it came to run (first, allowed after the question, or started
// with the guard off), each at a socket of its own in one folder per user, so a later copy finds any of
// them.
//
// Needs: `Prompts` (the question) and the folder where the copies meet (empty: this copy neither finds
// others nor is found). Announces: `restoreRequested` (a later copy asks this one to come to the front).
class SingleCopyGuard : public QObject {
    Q_OBJECT

public:
    SingleCopyGuard(Prompts& prompts, QString folder, QObject* parent = nullptr);

    // The folder, one per user, where every running copy listens; empty when no folder safe for it can
    // be had (one that others may enter, or not ours).
    static QString DefaultFolder();

    // With `blockCopies`, a running copy found in the folder is offered: true when the user switches to
    // it (it has been asked to come to the front; this copy should end, and it does not listen).
    // Otherwise this copy listens for later ones from now on and the answer is false.
    bool CheckSingleCopy(bool blockCopies);
    // Whether this copy answers later ones.
    bool Listening() const { return m_server != nullptr; }

signals:
    void restoreRequested();

private:
    void listenForOtherCopies();

    Prompts& m_prompts;
    QString m_folder;
    QLocalServer* m_server = nullptr;
};
