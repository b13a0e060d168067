#pragma once

#include <QPointer>
#include <QString>

class QStatusBar;

// What the window shows while a step that cannot let the event loop run takes longer than a frame
// (expanding or deleting a huge folder, exporting a big notebook): the busy cursor and a short message
// in the status bar, both on screen before the step begins, since nothing is painted while it runs.
// Afterwards the cursor comes back and the status bar shows again the message it had before.
//
// Begin and End come in pairs; pairs may nest, and only the outermost one shows and clears.
class BusyNotice {
public:
    explicit BusyNotice(QStatusBar* bar);
    ~BusyNotice();
    BusyNotice(const BusyNotice&) = delete;
    BusyNotice& operator=(const BusyNotice&) = delete;

    void Begin(const QString& text);
    void End();
    bool Shown() const { return m_depth > 0; }

private:
    QPointer<QStatusBar> m_bar;
    QString m_previous;
    int m_depth = 0;
};
