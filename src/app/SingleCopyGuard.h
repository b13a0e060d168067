#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class Prompts;
class QSocketNotifier;

// The single-copy guard: a copy of the program started while another runs asks whether to switch to
// it. Every running copy listens, however it came to run (first, allowed after the question, or started
// with the guard off), each at a socket of its own in one folder per user, so a later copy finds any of
// them.
//
// The sockets are plain local stream sockets watched by the event loop: a later copy connects, and when
// told to switch sends a line "open <location>" for each notebook it was started with (the location's
// UTF-8 percent-encoded, so no line end or space can hide in it) and then the line "restore". A copy
// answers only peers of its own user, reads lines of bounded length from each, keeps a bounded number of
// notebooks and never waits for one, so a peer that sends garbage or nothing cannot hold it up.
//
// Needs: `Prompts` (the question) and the folder where the copies meet (empty: this copy neither finds
// others nor is found). Announces: `restoreRequested` (a later copy asks this one to come to the front),
// then `openRequested` with the notebooks that copy handed over, when there are any.
class SingleCopyGuard : public QObject {
    Q_OBJECT

public:
    SingleCopyGuard(Prompts& prompts, QString folder, QObject* parent = nullptr);
    // Stops listening; the socket goes with it.
    ~SingleCopyGuard() override;

    // The folder, one per user, where every running copy listens; empty when no folder safe for it can
    // be had (one that others may enter, or not ours).
    static QString DefaultFolder();

    // With `blockCopies`, a running copy found in the folder is offered: true when the user switches to
    // it (it has been handed `notebooks` and asked to come to the front; this copy should end, and it does
    // not listen). Otherwise this copy listens for later ones from now on and the answer is false.
    // The locations go as they are: a relative path means nothing to the other copy, so the caller makes
    // local paths absolute (Locations::AbsoluteLocation).
    bool CheckSingleCopy(bool blockCopies, const QStringList& notebooks = {});
    // Whether this copy answers later ones.
    bool Listening() const { return m_listener >= 0; }

    // Later copies connected at once; more are turned away until one of them is done.
    static constexpr int MaxPeers = 16;
    // The longest line a peer may send; a longer one ends its connection. It holds the longest path
    // Linux takes (4096 bytes), percent-encoded.
    static constexpr int MaxLineLength = 16 * 1024;
    // The most notebooks one peer hands over; the rest are not taken.
    static constexpr int MaxNotebooks = 256;

    // The lines a later copy sends to hand over `notebooks` and ask for the front (those too long for a
    // line and those past MaxNotebooks left out).
    static QByteArray SwitchRequest(const QStringList& notebooks);

signals:
    void restoreRequested();
    // The notebooks a later copy was started with, in its order, to be opened as this copy's own command
    // line would be. Follows that copy's restoreRequested.
    void openRequested(const QStringList& notebooks);

private:
    struct Peer;

    void listenForOtherCopies();
    void acceptPeers();
    void readPeer(Peer* peer);
    void dropPeer(Peer* peer);

    Prompts& m_prompts;
    QString m_folder;
    int m_listener = -1;
    QSocketNotifier* m_listenerNotifier = nullptr;
    QByteArray m_socketPath; // where this copy listens, as the file system spells it
    quint64 m_socketDevice = 0;
    quint64 m_socketInode = 0; // removed at the end only while the name is still this copy's socket
    std::vector<std::unique_ptr<Peer>> m_peers;
};
