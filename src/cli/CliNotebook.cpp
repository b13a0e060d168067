#include "CliNotebook.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "NotebookDocument.h"
#include "RemoteTransfer.h"
#include "WholeFile.h"

namespace Cli {

using NotebookFormat::StoredForm;

namespace {

// Reads one line from a file descriptor; a final LF (or CR LF) is not part of the password.
QString readPasswordFd(int fd) {
    QByteArray bytes;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw Failure{kIoError, QStringLiteral("Nie można czytać hasła z deskryptora %1: %2")
                                        .arg(fd)
                                        .arg(QString::fromLocal8Bit(std::strerror(errno)))};
        }
        if (n == 0 || c == '\n') {
            break;
        }
        bytes += c;
    }
    if (bytes.endsWith('\r')) {
        bytes.chop(1);
    }
    QString password = QString::fromUtf8(bytes);
    bytes.fill('\0');
    return password;
}

// Asks on the terminal with echo off. Nothing when there is no terminal.
std::optional<QString> askTerminal(const QString& prompt) {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        return std::nullopt;
    }
    // Echo goes off before the prompt shows, so nothing typed after the prompt is ever echoed.
    termios old{};
    const bool haveTermios = tcgetattr(tty, &old) == 0;
    if (haveTermios) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    const QByteArray p = prompt.toUtf8();
    [[maybe_unused]] ssize_t ignored = ::write(tty, p.constData(), std::size_t(p.size()));
    QString password;
    try {
        password = readPasswordFd(tty);
    } catch (...) {
        if (haveTermios) {
            tcsetattr(tty, TCSAFLUSH, &old);
        }
        ::close(tty);
        throw;
    }
    if (haveTermios) {
        tcsetattr(tty, TCSAFLUSH, &old);
    }
    ::close(tty);
    return password;
}

const QString kNoPassword = QStringLiteral(
    "Brak hasła: podaj je w terminalu, przez --password-fd N albo w zmiennej VELLUMAR_PASSWORD.");

} // namespace

QString CurrentPassword(const Args& a, const QString& location) {
    static std::optional<QString> cached;
    if (cached) {
        return *cached;
    }
    if (a.passwordFd >= 0) {
        cached = readPasswordFd(a.passwordFd);
    } else if (qEnvironmentVariableIsSet("VELLUMAR_PASSWORD")) {
        cached = qEnvironmentVariable("VELLUMAR_PASSWORD");
    } else if (auto typed = askTerminal(QStringLiteral("Hasło do %1: ").arg(location))) {
        cached = *typed;
    } else {
        throw Failure{kUsage, kNoPassword};
    }
    if (cached->isEmpty()) {
        throw Failure{kBadPassword, NotebookFormat::kWrongPasswordMessage};
    }
    return *cached;
}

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
        if (!WholeFile::Read(location, bytes, &reason)) {
            throw Failure{kIoError, NotebookFormat::kOpenErrorPrefix + location + u'\n' + reason};
        }
    }
    if (bytes.isEmpty()) {
        throw Failure{kBadPassword,
                      NotebookFormat::kOpenErrorPrefix + location + QStringLiteral("\nPlik jest pusty.")};
    }
    Opened opened;
    opened.form = NotebookFormat::DetectForm(bytes);
    if (opened.form == StoredForm::Protected || opened.form == StoredForm::Strong) {
        opened.password = CurrentPassword(a, location);
    }
    const NotebookFormat::LoadResult result =
        NotebookFormat::LoadNotebookStream(doc, bytes, location, opened.password, {});
    if (!result.ok) {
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
    if (!WholeFile::WriteAtomically(location, bytes, &reason, true)) {
        throw Failure{kIoError, QStringLiteral("Błąd zapisu pliku:\n") + location + u'\n' + reason};
    }
}

std::optional<StoredForm> FormOf(const QString& name) {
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
