#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `script` once the dialog is on screen, while its modal loop runs. Whatever the script leaves
// undone, the dialog is closed after a while so a failing test cannot hang.
class WhenShown {
public:
    WhenShown(QWidget& dialog, std::function<void()> script)
        : WhenShown([&dialog] { return &dialog; }, std::move(script)) {}
    // For a dialog its window makes when it is first needed: `dialog` finds it, or gives null before then.
    WhenShown(std::function<QWidget*()> dialog, std::function<void()> script)
        : m_dialog(std::move(dialog)), m_script(std::move(script)) {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (QWidget* dialog = m_dialog(); dialog && dialog->isVisible()) {
                m_poll.stop();
                m_script();
                ran = true;
            }
        });
        m_poll.start();
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
            if (QWidget* dialog = m_dialog(); dialog && dialog->isVisible()) {
                timedOut = true;
                dialog->close();
            }
        });
        m_watchdog.start(30000);
    }
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;

    bool ran = false;
    bool timedOut = false;

private:
    std::function<QWidget*()> m_dialog;
    std::function<void()> m_script;
    QTimer m_poll;
    QTimer m_watchdog;
};
