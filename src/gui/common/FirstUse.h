#pragma once

#include <QPointer>

// How every window made on first use is kept: made by `make` the first time it is asked for, handed out
// again after, and made anew when it has been deleted meanwhile (a QPointer watches it). The owner says
// who deletes it: its Qt parent, or the owner itself through Existing().
template <class Window> class FirstUse {
public:
    template <class Make> Window* Get(Make make) {
        if (!m_window) {
            m_window = make();
        }
        return m_window;
    }
    // The window when it was made and still lives; nullptr otherwise.
    Window* Existing() const { return m_window; }

private:
    QPointer<Window> m_window;
};
