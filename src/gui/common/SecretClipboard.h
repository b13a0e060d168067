#pragma once

#include <QClipboard>
#include <QObject>
#include <QTimer>

#include <chrono>

class QMimeData;

// Text copied out of a notebook with a password is a secret: the copied data carries the hint clipboard
// managers honour ("x-kde-passwordManagerHint: secret") so they keep no history of it, and after a
// while it is taken off the clipboard and off the X11 primary selection, if they still hold it. Text
// copied out of a plain notebook is left alone, as before.
//
// The editors mark what they copy (MarkIfSecret, CopyText); one guard, made by the main window, follows
// the clipboard and clears it. Whether copies are secret is one switch for the whole program, since a
// program holds one notebook at a time.
class SecretClipboard : public QObject {
    Q_OBJECT
public:
    // The format clipboard managers look for, and its value.
    static const QString kHintFormat;
    static const QByteArray kHintValue;

    // Whether what is copied now is secret (the open notebook has a password).
    static void SetSecret(bool secret);
    static bool Secret();
    // Adds the hint to data about to be copied out of the notebook, while copies are secret.
    static void MarkIfSecret(QMimeData* data);
    // Puts text copied out of the notebook on the clipboard (marked while copies are secret).
    static void CopyText(const QString& text, QClipboard::Mode mode = QClipboard::Clipboard);
    // Whether the data carries the hint.
    static bool IsMarked(const QMimeData* data);

    // The guard follows `clipboard` (the application's) from now on.
    explicit SecretClipboard(QClipboard* clipboard, QObject* parent = nullptr);
    // A secret still on the clipboard goes with the program: handed to a clipboard manager at exit, it
    // would outlive the delay.
    ~SecretClipboard() override;

    // How long a secret stays on the clipboard; zero or less keeps it there.
    void setClearDelay(std::chrono::milliseconds delay);
    std::chrono::milliseconds clearDelay() const { return m_delay; }

    // Takes every secret of ours off the clipboard and the selection now.
    void clearNow();

signals:
    // A secret of ours was taken off the clipboard or the selection.
    void cleared(QClipboard::Mode mode);

private:
    struct Watch {
        QTimer timer;
        const QMimeData* data = nullptr; // compared, never read through: the clipboard owns it
    };

    void onChanged(QClipboard::Mode mode);
    void clearIfOurs(QClipboard::Mode mode);
    Watch* watchFor(QClipboard::Mode mode);

    QClipboard* m_clipboard;
    std::chrono::milliseconds m_delay{0};
    Watch m_clipboardWatch;
    Watch m_selectionWatch;
};
