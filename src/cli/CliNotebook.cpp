/*
 * Gets passwords and reads and writes notebook files for the command-line commands.
 * CurrentPassword tries a descriptor, then the environment, then the terminal, and keeps the first
 * answer for the rest of the run. OpenNotebook asks for a password only when DetectForm reports a
 * protected or strong file. NotebookBytes turns a document back into file bytes and loads them
 * again before returning them, and WriteNotebookFile then replaces the local file atomically.
 * While the terminal prompt has echo off, QuietTerminal and a signal handler share two globals, so
 * an ending signal can still put the terminal's settings back.
 */
#include "cli/CliNotebook.h"

#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "core/files/WholeFile.h"
#include "core/notebook/NotebookDocument.h"
#include "core/remote/RemoteTransfer.h"

namespace Cli {

using NotebookFormat::StoredForm;

namespace {

// No password is longer; a descriptor that gives more (a file, /dev/zero) is refused, not read on.
constexpr qsizetype kMaxPasswordBytes = 4096;

// Reads one line from a file descriptor; a final LF (or CR LF) is not part of the password.
QString readPasswordFd(int fd) {
    // The loop reads one byte at a time, so it stops exactly at the newline and reads nothing
    // beyond it from the descriptor.
    QByteArray bytes;
    char c = 0;
    for (;;) {
        // The check comes before each read. Once 4096 bytes are held it throws, even if the next
        // byte would be the newline, so at most 4095 bytes make a password.
        if (bytes.size() >= kMaxPasswordBytes) {
            // The partial password is overwritten before the throw, so it does not stay in this
            // buffer.
            bytes.fill('\0');
            throw Failure{kUsage, QStringLiteral("Hasło z deskryptora %1 jest dłuższe niż 4 KiB.").arg(fd)};
        }
        const ssize_t n = ::read(fd, &c, 1);
        // A read interrupted by a signal is retried and not reported.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw Failure{kIoError, QStringLiteral("Nie można czytać hasła z deskryptora %1: %2")
                                        .arg(fd)
                                        .arg(QString::fromLocal8Bit(std::strerror(errno)))};
        }
        // End of input without a newline also ends the password. An empty descriptor gives an
        // empty password, which callers reject.
        if (n == 0 || c == '\n') {
            break;
        }
        bytes += c;
    }
    // A line such as "abc\r\n" ends the loop as "abc\r" and becomes "abc" here.
    if (bytes.endsWith('\r')) {
        bytes.chop(1);
    }
    QString password = QString::fromUtf8(bytes);
    // The raw bytes are wiped once the QString holds the password.
    bytes.fill('\0');
    return password;
}

// The terminal's settings while echo is off, for a signal that ends the program meanwhile.
int g_quietTerminal = -1;
// tcgetattr fills this in QuietTerminal. g_quietTerminal holds the tty descriptor while echo is
// off and is -1 otherwise, and the handler uses it to tell the two cases apart.
termios g_savedTerminal{};
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Ctrl+C (or another ending signal) at the prompt: the terminal gets its echo back, then the signal
// ends the program as it would have.
void restoreTerminalAndEnd(int signal) {
    // The terminal is restored only while a QuietTerminal is active. The handler then resets the
    // signal to its default action and raises it again, so the program ends as that signal would
    // have ended it.
    if (g_quietTerminal >= 0) {
        tcsetattr(g_quietTerminal, TCSAFLUSH, &g_savedTerminal);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Echo off for the life of the object, back on however it ends: return, exception or signal.
class QuietTerminal {
public:
    // The order matters: save the settings, record the descriptor, install the handlers, and only
    // then turn echo off, so a signal at any later point can restore the terminal. If tcgetattr
    // fails, nothing is changed and the destructor does nothing.
    explicit QuietTerminal(int tty) {
        if (tcgetattr(tty, &g_savedTerminal) != 0) {
            return;
        }
        g_quietTerminal = tty;
        struct sigaction action {};
        action.sa_handler = restoreTerminalAndEnd;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], &action, &m_previous[i]);
        }
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the newline, so the cursor moves on after Enter while the typed
        // characters stay hidden.
        quiet.c_lflag |= ECHONL;
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;
    // The terminal's settings come back first, then the marker is cleared, then the earlier signal
    // handlers are reinstalled.
    ~QuietTerminal() {
        if (g_quietTerminal < 0) {
            return;
        }
        tcsetattr(g_quietTerminal, TCSAFLUSH, &g_savedTerminal);
        g_quietTerminal = -1;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], &m_previous[i], nullptr);
        }
    }

private:
    struct sigaction m_previous[std::size(kEndingSignals)]{};
};

// Asks on the terminal with echo off. Nothing when there is no terminal.
std::optional<QString> askTerminal(const QString& prompt) {
    // /dev/tty is the controlling terminal, so the prompt works even when standard input and
    // output are redirected. O_CLOEXEC keeps the descriptor out of child processes. With no
    // controlling terminal the result is nullopt.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        return std::nullopt;
    }
    QString password;
    try {
        // Echo goes off before the prompt shows, so nothing typed after the prompt is ever echoed.
        const QuietTerminal quiet(tty);
        const QByteArray p = prompt.toUtf8();
        // A failed prompt write is ignored, and the read goes ahead anyway.
        [[maybe_unused]] ssize_t ignored = ::write(tty, p.constData(), std::size_t(p.size()));
        password = readPasswordFd(tty);
    } catch (...) {
        ::close(tty);
        throw;
    }
    ::close(tty);
    return password;
}

const QString kNoPassword = QStringLiteral(
    "Brak hasła: podaj je w terminalu, przez --password-fd N albo w zmiennej VELLUMAR_PASSWORD.");

} // namespace

QString CurrentPassword(const Args& a, const QString& location) {
    // This is function-static, so the first answer is returned for the rest of the run. `location`
    // only shapes the prompt text.
    static std::optional<QString> cached;
    if (cached) {
        return *cached;
    }
    // The sources are tried in this order: --password-fd, then VELLUMAR_PASSWORD, then the
    // terminal. Only when all are missing is it a usage error.
    if (a.passwordFd >= 0) {
        cached = readPasswordFd(a.passwordFd);
    } else if (qEnvironmentVariableIsSet("VELLUMAR_PASSWORD")) {
        cached = qEnvironmentVariable("VELLUMAR_PASSWORD");
    } else if (auto typed = askTerminal(QStringLiteral("Hasło do %1: ").arg(location))) {
        cached = *typed;
    } else {
        throw Failure{kUsage, kNoPassword};
    }
    // An empty password is treated as a wrong password (exit 3), not as a usage error.
    if (cached->isEmpty()) {
        throw Failure{kBadPassword, NotebookFormat::kWrongPasswordMessage};
    }
    return *cached;
}

// Unlike CurrentPassword this is not cached, so each call asks again. Only the terminal path asks
// twice.
QString NewPassword(const Args& a) {
    QString password;
    if (a.newPasswordFd >= 0) {
        password = readPasswordFd(a.newPasswordFd);
    } else if (qEnvironmentVariableIsSet("VELLUMAR_NEW_PASSWORD")) {
        password = qEnvironmentVariable("VELLUMAR_NEW_PASSWORD");
    } else {
        const auto first = askTerminal(QStringLiteral("Nowe hasło: "));
        if (!first) {
            throw Failure{kUsage,
                          QStringLiteral("Brak nowego hasła: podaj je w terminalu, przez "
                                         "--new-password-fd N albo w zmiennej VELLUMAR_NEW_PASSWORD.")};
        }
        const auto second = askTerminal(QStringLiteral("Powtórz nowe hasło: "));
        // A missing second answer counts as a mismatch.
        if (!second || *second != *first) {
            throw Failure{kUsage, QStringLiteral("Hasła nie są takie same.")};
        }
        password = *first;
    }
    if (password.isEmpty()) {
        throw Failure{kUsage, QStringLiteral("Nowe hasło nie może być puste.")};
    }
    return password;
}

bool IsRemote(const QString& location) {
    return location.startsWith(QStringLiteral("http://")) ||
           location.startsWith(QStringLiteral("https://")) || location.startsWith(QStringLiteral("ftp://"));
}

Opened OpenNotebook(const Args& a, const QString& location, NotebookDocument& doc) {
    QByteArray bytes;
    QString reason;
    if (IsRemote(location)) {
        if (!RemoteTransfer::Download(location, QString(), QString(), bytes, reason)) {
            throw Failure{kIoError, NotebookFormat::kOpenErrorPrefix + location + u'\n' + reason};
        }
    } else {
        if (!QFileInfo::exists(location)) {
            throw Failure{kNotFound, QStringLiteral("Nie ma takiego pliku: %1").arg(location)};
        }
        // A FIFO would block for ever and a device would never end: notebooks are regular files.
        struct stat info {};
        // stat follows symbolic links, so a link to a regular file is accepted.
        if (::stat(QFile::encodeName(location).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
            throw Failure{kIoError, NotebookFormat::kOpenErrorPrefix + location +
                                        QStringLiteral("\nTo nie jest zwykły plik.")};
        }
        if (!WholeFile::Read(location, bytes, &reason)) {
            throw Failure{kIoError, NotebookFormat::kOpenErrorPrefix + location + u'\n' + reason};
        }
    }
    // An empty file, local or downloaded, is refused before its form is detected, with exit 3.
    if (bytes.isEmpty()) {
        throw Failure{kBadPassword,
                      NotebookFormat::kOpenErrorPrefix + location + QStringLiteral("\nPlik jest pusty.")};
    }
    Opened opened;
    opened.form = NotebookFormat::DetectForm(bytes);
    // A plain notebook never causes a prompt, and opened.password stays empty for it.
    if (opened.form == StoredForm::Protected || opened.form == StoredForm::Strong) {
        opened.password = CurrentPassword(a, location);
    }
    const NotebookFormat::LoadResult result =
        NotebookFormat::LoadNotebookStream(doc, bytes, location, opened.password, {});
    if (!result.ok) {
        // When the loader gives no message of its own, the generic wrong-password message is used.
        throw Failure{kBadPassword,
                      result.message.isEmpty() ? NotebookFormat::kWrongPasswordMessage : result.message};
    }
    if (!doc.RootElement()) {
        throw Failure{kBadPassword,
                      NotebookFormat::kOpenErrorPrefix + location + QStringLiteral("\nBrak korzenia.")};
    }
    return opened;
}

QByteArray NotebookBytes(const NotebookDocument& doc, StoredForm form, const QString& password,
                         const QString& location) {
    QByteArray bytes;
    QString error;
    if (!NotebookFormat::SavePlainBytes(doc, bytes, &error)) {
        throw Failure{kIoError, QStringLiteral("Błąd zapisu pliku:\n") + location + u'\n' + error};
    }
    // `plain` keeps the unprotected serialization so the round trip below can be compared with it
    // byte for byte.
    const QByteArray plain = bytes;
    if (form != StoredForm::Plain) {
        const NotebookFormat::ProtectResult r =
            NotebookFormat::ProtectStream(bytes, location, password, false, {}, form == StoredForm::Strong);
        if (!r.ok || !r.isProtected) {
            throw Failure{kIoError, QStringLiteral("Błąd zapisu pliku:\n") + location + u'\n' + r.message};
        }
    }
    // Verified before anything is written: the bytes read back give the same document.
    NotebookDocument check;
    QByteArray copy = bytes;
    QByteArray again;
    // The check needs four things: the output bytes are detected as the requested form, they load
    // with the same password, and the loaded copy serializes again to the same plain bytes. If any
    // of these fails, it throws before the caller writes anything.
    if (NotebookFormat::DetectForm(copy) != form ||
        !NotebookFormat::LoadNotebookStream(check, copy, location, password, {}).ok ||
        !NotebookFormat::SavePlainBytes(check, again, nullptr) || again != plain) {
        throw Failure{kIoError, QStringLiteral("Błąd zapisu pliku:\n") + location +
                                    QStringLiteral("\nZapisany notatnik nie odczytuje się tak samo.")};
    }
    return bytes;
}

void WriteNotebookFile(const QString& location, const QByteArray& bytes) {
    if (IsRemote(location)) {
        throw Failure{kUsage,
                      QStringLiteral("Zapis na serwer nie jest jeszcze obsługiwany: %1").arg(location)};
    }
    QString reason;
    // The file is replaced as a whole or left as it was.
    if (!WholeFile::WriteAtomically(location, bytes, &reason, true)) {
        throw Failure{kIoError, QStringLiteral("Błąd zapisu pliku:\n") + location + u'\n' + reason};
    }
}

std::optional<StoredForm> FormOf(const QString& name) {
    // The names are matched exactly and case-sensitively. Any other name gives nullopt, which
    // callers turn into a usage error.
    if (name == u"plain") {
        return StoredForm::Plain;
    }
    if (name == u"protected") {
        return StoredForm::Protected;
    }
    if (name == u"strong") {
        return StoredForm::Strong;
    }
    return std::nullopt;
}

} // namespace Cli
