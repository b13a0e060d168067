#pragma once

#include <csignal>
#include <sys/resource.h>

// Limits the size of the files this process may write, so that a write fails part way (EFBIG) even for
// root; SIGXFSZ, which would end the process, is ignored meanwhile. Both are undone by lift() or when
// this goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool set() const { return m_set; }
    void lift() {
        if (m_lifted) {
            return;
        }
        if (m_set) {
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        }
        std::signal(SIGXFSZ, m_oldHandler);
        m_set = false;
        m_lifted = true;
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
    bool m_lifted = false;
};
