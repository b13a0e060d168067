// vellumar-cli: the notebook from a terminal and from scripts. Data goes to standard output, messages in
// Polish to standard error. Exit codes: 0 done, 1 not found, 2 usage, 3 wrong password or damaged file,
// 4 input/output error.
#include "CliTree.h"
#include "NotebookDocument.h"
#include "NotebookExport.h"
#include "NotebookFormat.h"
#include "RecordContent.h"
#include "RemoteTransfer.h"
#include "WholeFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace {

using NotebookFormat::StoredForm;

enum Exit { kDone = 0, kNotFound = 1, kUsage = 2, kBadPassword = 3, kIoError = 4 };

// A failure that ends the command with its exit code and message.
struct Failure {
    int code;
    QString message;
};

void writeErr(const QString& text) {
    const QByteArray bytes = (QStringLiteral("vellumar-cli: ") + text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
}

bool writeOut(const QByteArray& bytes) {
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size());
}

// ---- help ----------------------------------------------------------------------------------------------

const char* const kGeneralHelp =
    "Użycie: vellumar-cli POLECENIE NOTATNIK [ARGUMENTY] [OPCJE]\n"
    "\n"
    "Polecenia:\n"
    "  ls NOTATNIK [ŚCIEŻKA]        drzewo katalogów i wpisów (-R: wszystkie poziomy)\n"
    "  show NOTATNIK ŚCIEŻKA        wiersze wpisu albo notatki katalogu\n"
    "  search NOTATNIK TEKST        katalogi, których notatki zawierają tekst (--records: także wpisy)\n"
    "  export NOTATNIK [-o PLIK]    tekst \"Eksportuj wszystko\" (UTF-16 LE z BOM, CR LF; --utf8)\n"
    "  convert NOTATNIK --to plain|protected|strong (-o PLIK | --in-place)\n"
    "  passwd NOTATNIK              zmiana hasła notatnika chronionego\n"
    "  new NOTATNIK                 nowy, pusty notatnik\n"
    "\n"
    "NOTATNIK to ścieżka pliku albo adres http://, https:// lub ftp:// (tylko do odczytu).\n"
    "ŚCIEŻKA to nazwy spod korzenia połączone \"/\"; \"/\" w nazwie zapisuje się \"\\/\", \"\\\" jako "
    "\"\\\\\".\n"
    "Hasło: z terminala (bez echa), z deskryptora --password-fd N albo ze zmiennej VELLUMAR_PASSWORD;\n"
    "nowe hasło: z terminala, --new-password-fd N albo VELLUMAR_NEW_PASSWORD. Nigdy z argumentu.\n"
    "\n"
    "Kody wyjścia: 0 gotowe, 1 nie znaleziono, 2 błędne użycie, 3 błędne hasło lub uszkodzony plik,\n"
    "4 błąd wejścia/wyjścia. Pomoc polecenia: vellumar-cli POLECENIE --help\n";

const std::map<QString, const char*>& commandHelp() {
    static const std::map<QString, const char*> help = {
        {QStringLiteral("ls"), "Użycie: vellumar-cli ls NOTATNIK [ŚCIEŻKA] [-R] [--json]\n"
                               "Pokazuje katalogi (z \"/\" na końcu) i wpisy pod ŚCIEŻKĄ (domyślnie pod\n"
                               "korzeniem) w kolejności drzewa okna, z wcięciem dwóch spacji na poziom.\n"
                               "  -R        wszystkie poziomy\n"
                               "  --json    tablica obiektów {name, kind, path[, children]}\n"},
        {QStringLiteral("show"), "Użycie: vellumar-cli show NOTATNIK ŚCIEŻKA [--json]\n"
                                 "Wpis: jeden wiersz \"Nazwa: wartość\" na wiersz wpisu; dalsze linie\n"
                                 "wartości są wcięte. Katalog (albo \"/\": korzeń): jego notatki.\n"},
        {QStringLiteral("search"), "Użycie: vellumar-cli search NOTATNIK TEKST [--records] [--json]\n"
                                   "Ścieżki katalogów, których notatki zawierają TEKST (wielkość liter bez\n"
                                   "znaczenia), po jednej w wierszu; korzeń to \"/\".\n"
                                   "  --records  także wpisy, których wartości wierszy zawierają TEKST\n"
                                   "Kod 1, gdy nic nie znaleziono.\n"},
        {QStringLiteral("export"),
         "Użycie: vellumar-cli export NOTATNIK [-o PLIK] [--utf8]\n"
         "Tekst całego notatnika jak \"Eksportuj wszystko\": UTF-16 LE z BOM i CR LF,\n"
         "na standardowe wyjście albo do PLIKU.\n"
         "  --utf8    UTF-8 z LF, dla terminala\n"},
        {QStringLiteral("convert"),
         "Użycie: vellumar-cli convert NOTATNIK --to plain|protected|strong\n"
         "                          (-o PLIK | --in-place)\n"
         "Zapisuje notatnik w innej postaci: plain (XML), protected (zgodna ze\n"
         "starszymi wersjami), strong (silne szyfrowanie). Zapis jest atomowy i\n"
         "sprawdzany odczytem. Hasło postaci chronionej: nowe hasło, jeśli podane,\n"
         "inaczej dotychczasowe, inaczej pytanie o nowe.\n"},
        {QStringLiteral("passwd"), "Użycie: vellumar-cli passwd NOTATNIK\n"
                                   "Zmienia hasło notatnika w postaci protected albo strong, w tej samej\n"
                                   "postaci. Nowe hasło z terminala (dwa razy), --new-password-fd N albo\n"
                                   "VELLUMAR_NEW_PASSWORD.\n"},
        {QStringLiteral("new"), "Użycie: vellumar-cli new NOTATNIK [--to plain|protected|strong]\n"
                                "Zapisuje nowy, pusty notatnik (korzeń \"Moje wpisy\") tak jak polecenie\n"
                                "\"Nowy\" okna; nie zastępuje istniejącego pliku.\n"},
    };
    return help;
}

// ---- arguments -----------------------------------------------------------------------------------------

struct Args {
    QString command;
    QStringList positional;
    bool recursive = false;
    bool json = false;
    bool records = false;
    bool utf8 = false;
    bool inPlace = false;
    bool help = false;
    QString output;
    QString to;
    int passwordFd = -1;
    int newPasswordFd = -1;
};

int parseFd(const QString& text) {
    bool ok = false;
    const int fd = text.toInt(&ok);
    if (!ok || fd < 0) {
        throw Failure{kUsage, QStringLiteral("Błędny numer deskryptora: %1").arg(text)};
    }
    return fd;
}

Args parseArgs(const QStringList& argv) {
    Args a;
    bool onlyPositional = false;
    for (qsizetype i = 1; i < argv.size(); ++i) {
        const QString& arg = argv.at(i);
        const auto value = [&](const QString& name) {
            if (i + 1 >= argv.size()) {
                throw Failure{kUsage, QStringLiteral("Opcja %1 wymaga wartości.").arg(name)};
            }
            return argv.at(++i);
        };
        if (onlyPositional || !arg.startsWith(u'-') || arg == u"-") {
            if (a.command.isEmpty()) {
                a.command = arg;
            } else {
                a.positional << arg;
            }
        } else if (arg == u"--") {
            onlyPositional = true;
        } else if (arg == u"-h" || arg == u"--help") {
            a.help = true;
        } else if (arg == u"-R" || arg == u"--recursive") {
            a.recursive = true;
        } else if (arg == u"--json") {
            a.json = true;
        } else if (arg == u"--records") {
            a.records = true;
        } else if (arg == u"--utf8") {
            a.utf8 = true;
        } else if (arg == u"--in-place") {
            a.inPlace = true;
        } else if (arg == u"-o" || arg == u"--output") {
            a.output = value(arg);
        } else if (arg == u"--to") {
            a.to = value(arg);
        } else if (arg == u"--password-fd") {
            a.passwordFd = parseFd(value(arg));
        } else if (arg == u"--new-password-fd") {
            a.newPasswordFd = parseFd(value(arg));
        } else if (arg.startsWith(QStringLiteral("--password")) ||
                   arg.startsWith(QStringLiteral("--new-password"))) {
            throw Failure{kUsage,
                          QStringLiteral("Hasła nie podaje się w argumencie (widać je na liście procesów): "
                                         "użyj terminala, --password-fd N albo VELLUMAR_PASSWORD.")};
        } else {
            throw Failure{kUsage, QStringLiteral("Nieznana opcja: %1").arg(arg)};
        }
    }
    return a;
}

// ---- passwords -----------------------------------------------------------------------------------------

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

QString currentPassword(const Args& a, const QString& location) {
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

QString newPassword(const Args& a) {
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

// ---- reading and writing notebooks ----------------------------------------------------------------------

bool isRemote(const QString& location) {
    return location.startsWith(QStringLiteral("http://")) ||
           location.startsWith(QStringLiteral("https://")) || location.startsWith(QStringLiteral("ftp://"));
}

struct Opened {
    StoredForm form = StoredForm::Plain;
    QString password; // empty for a plain file
};

Opened openNotebook(const Args& a, const QString& location, NotebookDocument& doc) {
    QByteArray bytes;
    QString reason;
    if (isRemote(location)) {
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
        opened.password = currentPassword(a, location);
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

// The document as file bytes in the given form; checked by reading them back.
QByteArray notebookBytes(const NotebookDocument& doc, StoredForm form, const QString& password,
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

void writeNotebookFile(const QString& location, const QByteArray& bytes) {
    if (isRemote(location)) {
        throw Failure{kUsage,
                      QStringLiteral("Zapis na serwer nie jest jeszcze obsługiwany: %1").arg(location)};
    }
    QString reason;
    if (!WholeFile::WriteAtomically(location, bytes, &reason, true)) {
        throw Failure{kIoError, QStringLiteral("Błąd zapisu pliku:\n") + location + u'\n' + reason};
    }
}

std::optional<StoredForm> formOf(const QString& name) {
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

// ---- commands ------------------------------------------------------------------------------------------

void needPositional(const Args& a, qsizetype min, qsizetype max) {
    if (a.positional.size() < min || a.positional.size() > max) {
        throw Failure{kUsage, QStringLiteral("Błędna liczba argumentów. %1")
                                  .arg(QString::fromUtf8(commandHelp().at(a.command)).section(u'\n', 0, 0))};
    }
}

QByteArray jsonBytes(const QJsonValue& value) {
    const QJsonDocument doc =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return doc.toJson(QJsonDocument::Indented);
}

int cmdLs(const Args& a) {
    needPositional(a, 1, 2);
    NotebookDocument doc;
    openNotebook(a, a.positional.at(0), doc);
    const QString path = a.positional.value(1);
    const pugi::xml_node start = CliTree::Resolve(doc.RootElement(), path);
    if (!start) {
        throw Failure{kNotFound, QStringLiteral("Nie znaleziono: %1").arg(path)};
    }
    if (NotebookDocument::KindIndex(start) == 2) {
        throw Failure{kUsage, QStringLiteral("To jest wpis, nie katalog: %1 (użyj show)").arg(path)};
    }
    const QStringList segments = CliTree::SplitPath(path);
    QStringList escaped;
    for (const QString& s : segments) {
        escaped << CliTree::EscapeSegment(s);
    }
    const QString base = escaped.join(u'/');
    if (a.json) {
        // Nested arrays, built bottom-up with a stack of the arrays being filled.
        std::vector<QJsonArray> stack(1);
        std::vector<QJsonObject> open;
        CliTree::Walk(start, base, a.recursive,
                      [&](const CliTree::Item& item, const QString& itemPath, int depth) {
                          while (int(open.size()) > depth) {
                              QJsonObject done = open.back();
                              open.pop_back();
                              done.insert(QStringLiteral("children"), stack.back());
                              stack.pop_back();
                              stack.back().append(done);
                          }
                          QJsonObject o{{QStringLiteral("name"), item.caption},
                                        {QStringLiteral("kind"), item.kind == 1 ? QStringLiteral("folder")
                                                                                : QStringLiteral("record")},
                                        {QStringLiteral("path"), itemPath}};
                          if (item.kind == 1 && a.recursive) {
                              open.push_back(o);
                              stack.emplace_back();
                          } else {
                              stack.back().append(o);
                          }
                      });
        while (!open.empty()) {
            QJsonObject done = open.back();
            open.pop_back();
            done.insert(QStringLiteral("children"), stack.back());
            stack.pop_back();
            stack.back().append(done);
        }
        if (!writeOut(jsonBytes(stack.front()))) {
            throw Failure{kIoError, QStringLiteral("Błąd zapisu na standardowe wyjście.")};
        }
        return kDone;
    }
    QString out;
    CliTree::Walk(start, base, a.recursive, [&](const CliTree::Item& item, const QString&, int depth) {
        out += QString(2 * depth, u' ');
        out += CliTree::EscapeSegment(item.caption);
        if (item.kind == 1) {
            out += u'/';
        }
        out += u'\n';
    });
    if (!writeOut(out.toUtf8())) {
        throw Failure{kIoError, QStringLiteral("Błąd zapisu na standardowe wyjście.")};
    }
    return kDone;
}

int cmdShow(const Args& a) {
    needPositional(a, 2, 2);
    NotebookDocument doc;
    openNotebook(a, a.positional.at(0), doc);
    const QString path = a.positional.at(1);
    const pugi::xml_node element = CliTree::Resolve(doc.RootElement(), path);
    if (!element) {
        throw Failure{kNotFound, QStringLiteral("Nie znaleziono: %1").arg(path)};
    }
    QString out;
    if (NotebookDocument::KindIndex(element) == 2) {
        const QList<RecordContent::GridRow> rows = RecordContent::ReadRecord(element);
        if (a.json) {
            QJsonArray array;
            for (const RecordContent::GridRow& row : rows) {
                array.append(QJsonObject{{QStringLiteral("name"), row.name},
                                         {QStringLiteral("value"), RecordContent::ToLf(row.value)}});
            }
            return writeOut(jsonBytes(QJsonObject{{QStringLiteral("kind"), QStringLiteral("record")},
                                                  {QStringLiteral("path"), path},
                                                  {QStringLiteral("rows"), array}}))
                       ? kDone
                       : kIoError;
        }
        for (const RecordContent::GridRow& row : rows) {
            const QString prefix = row.name + QStringLiteral(": ");
            const QStringList lines = RecordContent::ToLf(row.value).split(u'\n');
            out += prefix + lines.first() + u'\n';
            for (qsizetype i = 1; i < lines.size(); ++i) {
                out += QString(prefix.size(), u' ') + lines.at(i) + u'\n';
            }
        }
    } else {
        const QString notes = RecordContent::NotesForEditor(NotebookDocument::ElementText(element));
        if (a.json) {
            return writeOut(jsonBytes(
                       QJsonObject{{QStringLiteral("kind"), NotebookDocument::KindIndex(element) == 0
                                                                ? QStringLiteral("root")
                                                                : QStringLiteral("folder")},
                                   {QStringLiteral("path"), path},
                                   {QStringLiteral("notes"), notes}}))
                       ? kDone
                       : kIoError;
        }
        out = notes;
        if (!out.isEmpty() && !out.endsWith(u'\n')) {
            out += u'\n';
        }
    }
    return writeOut(out.toUtf8()) ? kDone : kIoError;
}

int cmdSearch(const Args& a) {
    needPositional(a, 2, 2);
    NotebookDocument doc;
    openNotebook(a, a.positional.at(0), doc);
    const QString needle = a.positional.at(1).toLower();
    QStringList found;
    const auto matches = [&](const QString& text) {
        return !text.isEmpty() && text.toLower().contains(needle);
    };
    if (matches(NotebookDocument::ElementText(doc.RootElement()))) {
        found << QStringLiteral("/");
    }
    CliTree::Walk(
        doc.RootElement(), QString(), true, [&](const CliTree::Item& item, const QString& path, int) {
            if (item.kind == 1) {
                if (matches(NotebookDocument::ElementText(item.element))) {
                    found << path;
                }
            } else if (a.records) {
                for (pugi::xml_node row = item.element.first_child(); row; row = row.next_sibling()) {
                    if (matches(NotebookDocument::ElementText(row))) {
                        found << path;
                        break;
                    }
                }
            }
        });
    const QByteArray bytes = a.json ? jsonBytes(QJsonArray::fromStringList(found))
                                    : (found.isEmpty() ? QString() : found.join(u'\n') + u'\n').toUtf8();
    if (!writeOut(bytes)) {
        throw Failure{kIoError, QStringLiteral("Błąd zapisu na standardowe wyjście.")};
    }
    return found.isEmpty() ? kNotFound : kDone;
}

int cmdExport(const Args& a) {
    needPositional(a, 1, 1);
    NotebookDocument doc;
    openNotebook(a, a.positional.at(0), doc);
    const QString text = NotebookExport::ExportText(doc);
    // For a terminal: UTF-8, every line break (CR LF, LF, a lone CR) one LF.
    const QByteArray bytes = a.utf8 ? QString(text)
                                          .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                          .replace(u'\r', u'\n')
                                          .toUtf8()
                                    : NotebookExport::EncodeUtf16Crlf(text);
    if (a.output.isEmpty()) {
        return writeOut(bytes) ? kDone : kIoError;
    }
    QString reason;
    if (!WholeFile::WriteAtomically(a.output, bytes, &reason, true)) {
        throw Failure{kIoError, QStringLiteral("Błąd zapisu pliku:\n") + a.output + u'\n' + reason};
    }
    return kDone;
}

int cmdConvert(const Args& a) {
    needPositional(a, 1, 1);
    const std::optional<StoredForm> form = formOf(a.to);
    if (!form) {
        throw Failure{kUsage, QStringLiteral("Podaj --to plain, protected albo strong.")};
    }
    if (a.inPlace == !a.output.isEmpty()) {
        throw Failure{kUsage, QStringLiteral("Podaj albo -o PLIK, albo --in-place.")};
    }
    const QString source = a.positional.at(0);
    NotebookDocument doc;
    const Opened opened = openNotebook(a, source, doc);
    QString password;
    if (*form != StoredForm::Plain) {
        const bool newGiven = a.newPasswordFd >= 0 || qEnvironmentVariableIsSet("VELLUMAR_NEW_PASSWORD");
        password = newGiven || opened.password.isEmpty() ? newPassword(a) : opened.password;
    }
    const QString target = a.inPlace ? source : a.output;
    writeNotebookFile(target, notebookBytes(doc, *form, password, target));
    return kDone;
}

int cmdPasswd(const Args& a) {
    needPositional(a, 1, 1);
    const QString location = a.positional.at(0);
    NotebookDocument doc;
    const Opened opened = openNotebook(a, location, doc);
    if (opened.form == StoredForm::Plain) {
        throw Failure{kUsage,
                      QStringLiteral("Notatnik nie jest chroniony hasłem (użyj convert): %1").arg(location)};
    }
    const QString password = newPassword(a);
    writeNotebookFile(location, notebookBytes(doc, opened.form, password, location));
    return kDone;
}

int cmdNew(const Args& a) {
    needPositional(a, 1, 1);
    const std::optional<StoredForm> form = formOf(a.to.isEmpty() ? QStringLiteral("plain") : a.to);
    if (!form) {
        throw Failure{kUsage, QStringLiteral("Podaj --to plain, protected albo strong.")};
    }
    const QString location = a.positional.at(0);
    if (!isRemote(location) && QFileInfo::exists(location)) {
        throw Failure{kIoError, QStringLiteral("Plik już istnieje: %1").arg(location)};
    }
    NotebookDocument doc;
    doc.NewNotebook();
    const QString password = *form == StoredForm::Plain ? QString() : newPassword(a);
    writeNotebookFile(location, notebookBytes(doc, *form, password, location));
    return kDone;
}

int run(const QStringList& argv) {
    const Args a = parseArgs(argv);
    if (a.command.isEmpty()) {
        std::fputs(kGeneralHelp, a.help ? stdout : stderr);
        return a.help ? kDone : kUsage;
    }
    const auto help = commandHelp().find(a.command);
    if (help == commandHelp().end()) {
        writeErr(QStringLiteral("Nieznane polecenie: %1").arg(a.command));
        std::fputs(kGeneralHelp, stderr);
        return kUsage;
    }
    if (a.help) {
        std::fputs(help->second, stdout);
        return kDone;
    }
    static const std::map<QString, int (*)(const Args&)> commands = {
        {QStringLiteral("ls"), cmdLs},           {QStringLiteral("show"), cmdShow},
        {QStringLiteral("search"), cmdSearch},   {QStringLiteral("export"), cmdExport},
        {QStringLiteral("convert"), cmdConvert}, {QStringLiteral("passwd"), cmdPasswd},
        {QStringLiteral("new"), cmdNew},
    };
    return commands.at(a.command)(a);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        const int code = run(app.arguments());
        if (std::fflush(stdout) != 0) {
            writeErr(QStringLiteral("Błąd zapisu na standardowe wyjście."));
            return kIoError;
        }
        return code;
    } catch (const Failure& f) {
        std::fflush(stdout);
        writeErr(f.message);
        return f.code;
    } catch (const std::exception& e) {
        writeErr(QString::fromLocal8Bit(e.what()));
        return kIoError;
    }
}
