// vellumar-cli: the notebook from a terminal and from scripts. Data goes to standard output, messages in
// Polish to standard error. Exit codes: 0 done, 1 not found, 2 usage, 3 wrong password or damaged file,
// 4 input/output error.
#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliNotebook.h"
#include "cli/CliTree.h"
#include "cli/TerminalText.h"
#include "core/export/NotebookExport.h"
#include "core/files/WholeFile.h"
#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/RecordContent.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

namespace {

using NotebookFormat::StoredForm;
using namespace Cli;

// Gives the same format as Cli::WriteError, and also ignores write failures.
void writeErr(const QString& text) {
    const QByteArray bytes = (QStringLiteral("vellumar-cli: ") + text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
}

// Returns true only when stdio accepted every byte. Because the stream is buffered, a late failure
// shows up at the fflush in main.
bool writeOut(const QByteArray& bytes) {
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size());
}

// Notebook text for standard output: on a terminal, with what the terminal would act on escaped.
QString forStdout(const QString& text, bool escapeBackslash) {
    // This is function-static, so whether standard output is a terminal is decided once per run.
    static const bool terminal = TerminalText::StdoutIsTerminal();
    return terminal ? TerminalText::Escape(text, escapeBackslash) : text;
}

// Output the command cannot do without: a failed write is a failure of its own.
void mustWriteOut(const QByteArray& bytes) {
    if (!writeOut(bytes)) {
        throw Failure{kIoError, QStringLiteral("Błąd zapisu na standardowe wyjście.")};
    }
}

// ---- commands ------------------------------------------------------------------------------------------

void needPositional(const Args& a, qsizetype min, qsizetype max) {
    if (a.positional.size() < min || a.positional.size() > max) {
        throw Failure{kUsage, QStringLiteral("Błędna liczba argumentów. %1")
                                  .arg(QString::fromUtf8(CommandHelp().at(a.command)).section(u'\n', 0, 0))};
    }
}

// Only arrays and objects are expected. Any other value passes through toObject and becomes an
// empty object.
QByteArray jsonBytes(const QJsonValue& value) {
    const QJsonDocument doc =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    // JSON escapes only the C0 controls; on a terminal C1 controls and direction overrides become
    // "\uXXXX" too, which is still the same JSON.
    return forStdout(QString::fromUtf8(doc.toJson(QJsonDocument::Indented)), false).toUtf8();
}

// Opens the notebook named first into `doc` and finds the element `path` names in it; not found is a
// failure of its own.
pugi::xml_node openAt(const Args& a, NotebookDocument& doc, const QString& path) {
    // The notebook is the first positional. A path that names nothing exits with kNotFound (1).
    OpenNotebook(a, a.positional.at(0), doc);
    const pugi::xml_node element = CliTree::Resolve(doc.RootElement(), path);
    if (!element) {
        throw Failure{kNotFound, QStringLiteral("Nie znaleziono: %1").arg(path)};
    }
    return element;
}

int cmdLs(const Args& a) {
    needPositional(a, 1, 2);
    // value(1) gives an empty string when the path is omitted, and an empty path resolves to the
    // root.
    const QString path = a.positional.value(1);
    NotebookDocument doc;
    const pugi::xml_node start = openAt(a, doc, path);
    if (NotebookDocument::KindIndex(start) == 2) {
        throw Failure{kUsage, QStringLiteral("To jest wpis, nie katalog: %1 (użyj show)").arg(path)};
    }
    // The base path is rebuilt from the split segments, so "/a//b/" lists children as "a/b/x".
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
        // The innermost open folder, done: its children go in, it goes into its parent's array.
        const auto closeFolder = [&] {
            QJsonObject done = open.back();
            open.pop_back();
            done.insert(QStringLiteral("children"), stack.back());
            stack.pop_back();
            stack.back().append(done);
        };
        CliTree::Walk(start, base, a.recursive,
                      [&](const CliTree::Item& item, const QString& itemPath, int depth) {
                          // Since depth counts the folders open above the item, closing until
                          // open.size() equals depth puts finished folders into their parents. For
                          // example, after a/ at depth 0 and a/x at depth 1, a top-level b at
                          // depth 0 first appends {a, children:[x]} to stack[0].
                          while (int(open.size()) > depth) {
                              closeFolder();
                          }
                          QJsonObject o{{QStringLiteral("name"), item.caption},
                                        {QStringLiteral("kind"), item.kind == 1 ? QStringLiteral("folder")
                                                                                : QStringLiteral("record")},
                                        {QStringLiteral("path"), itemPath}};
                          // Without --recursive, folders are leaves and get no "children" key.
                          if (item.kind == 1 && a.recursive) {
                              open.push_back(o);
                              stack.emplace_back();
                          } else {
                              stack.back().append(o);
                          }
                      });
        // Any folders still open at the end of the walk are closed innermost first.
        while (!open.empty()) {
            closeFolder();
        }
        mustWriteOut(jsonBytes(stack.front()));
        return kDone;
    }
    QString out;
    CliTree::Walk(start, base, a.recursive, [&](const CliTree::Item& item, const QString&, int depth) {
        out += QString(2 * depth, u' ');
        // The caption is escaped as a path segment first, which already doubles its backslashes,
        // hence escapeBackslash false. Folders get a trailing "/".
        out += forStdout(CliTree::EscapeSegment(item.caption), false);
        if (item.kind == 1) {
            out += u'/';
        }
        out += u'\n';
    });
    mustWriteOut(out.toUtf8());
    return kDone;
}

int cmdShow(const Args& a) {
    if (!a.attribute.isEmpty()) {
        // With -a the command shows a single row, handled in CliInterchange.cpp.
        return CmdShowRow(a);
    }
    needPositional(a, 2, 2);
    const QString path = a.positional.at(1);
    NotebookDocument doc;
    const pugi::xml_node element = openAt(a, doc, path);
    QString out;
    if (NotebookDocument::KindIndex(element) == 2) {
        const QList<RecordContent::GridRow> rows = RecordContent::ReadRecord(element);
        if (a.json) {
            QJsonArray array;
            for (const RecordContent::GridRow& row : rows) {
                array.append(QJsonObject{{QStringLiteral("name"), row.name},
                                         {QStringLiteral("value"), RecordContent::ToLf(row.value)}});
            }
            // A failed write returns kIoError directly, without a message.
            return writeOut(jsonBytes(QJsonObject{{QStringLiteral("kind"), QStringLiteral("record")},
                                                  {QStringLiteral("path"), path},
                                                  {QStringLiteral("rows"), array}}))
                       ? kDone
                       : kIoError;
        }
        for (const RecordContent::GridRow& row : rows) {
            // Names and values are raw text, so their backslashes are escaped too on a terminal.
            const QString prefix = forStdout(row.name, true) + QStringLiteral(": ");
            const QStringList lines = forStdout(RecordContent::ToLf(row.value), true).split(u'\n');
            out += prefix + lines.first() + u'\n';
            for (qsizetype i = 1; i < lines.size(); ++i) {
                // Continuation lines are indented by the prefix width, so a value of several lines
                // stays aligned under its first line.
                out += QString(prefix.size(), u' ') + lines.at(i) + u'\n';
            }
        }
    } else {
        // The root and folders have notes instead of rows, and those notes are shown.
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
        out = forStdout(notes, true);
        // A final newline is added only when it is missing. Empty notes print nothing.
        if (!out.isEmpty() && !out.endsWith(u'\n')) {
            out += u'\n';
        }
    }
    return writeOut(out.toUtf8()) ? kDone : kIoError;
}

int cmdSearch(const Args& a) {
    needPositional(a, 2, 2);
    NotebookDocument doc;
    OpenNotebook(a, a.positional.at(0), doc);
    // Matching is case-insensitive through toLower on both sides, and empty text never matches.
    const QString needle = a.positional.at(1).toLower();
    QStringList found;
    const auto matches = [&](const QString& text) {
        return !text.isEmpty() && text.toLower().contains(needle);
    };
    // A match in the root's own text is reported as "/".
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
    const QByteArray bytes =
        a.json ? jsonBytes(QJsonArray::fromStringList(found))
               : forStdout(found.isEmpty() ? QString() : found.join(u'\n') + u'\n', false).toUtf8();
    mustWriteOut(bytes);
    // With no match the exit code is 1, even though an empty output or "[]" was written.
    return found.isEmpty() ? kNotFound : kDone;
}

int cmdExport(const Args& a) {
    // An empty format or "text" stays here, and every other format goes to the interchange export.
    if (!a.format.isEmpty() && a.format != u"text") {
        return CmdExportInterchange(a);
    }
    needPositional(a, 1, 1);
    NotebookDocument doc;
    OpenNotebook(a, a.positional.at(0), doc);
    const QString text = NotebookExport::ExportText(doc);
    // For a terminal: UTF-8, every line break (CR LF, LF, a lone CR) one LF.
    const QByteArray bytes = a.utf8 ? QString(text)
                                          .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                          .replace(u'\r', u'\n')
                                          .toUtf8()
                                    : NotebookExport::ExportFileBytes(doc);
    // Without -o the bytes go to standard output. With -o the file is replaced atomically.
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
    const std::optional<StoredForm> form = FormOf(a.to);
    if (!form) {
        throw Failure{kUsage, QStringLiteral("Podaj --to plain, protected albo strong.")};
    }
    // Exactly one target is required: giving both -o and --in-place, or neither, is a usage error.
    if (a.inPlace == !a.output.isEmpty()) {
        throw Failure{kUsage, QStringLiteral("Podaj albo -o PLIK, albo --in-place.")};
    }
    const QString source = a.positional.at(0);
    NotebookDocument doc;
    const Opened opened = OpenNotebook(a, source, doc);
    QString password;
    if (*form != StoredForm::Plain) {
        // Between password-protected forms the old password is reused unless a new one is
        // supplied. A plain source always needs a new one.
        const bool newGiven = a.newPasswordFd >= 0 || qEnvironmentVariableIsSet("VELLUMAR_NEW_PASSWORD");
        password = newGiven || opened.password.isEmpty() ? NewPassword(a) : opened.password;
    }
    const QString target = a.inPlace ? source : a.output;
    WriteNotebookFile(target, NotebookBytes(doc, *form, password, target));
    return kDone;
}

int cmdPasswd(const Args& a) {
    needPositional(a, 1, 1);
    const QString location = a.positional.at(0);
    NotebookDocument doc;
    const Opened opened = OpenNotebook(a, location, doc);
    if (opened.form == StoredForm::Plain) {
        throw Failure{kUsage,
                      QStringLiteral("Notatnik nie jest chroniony hasłem (użyj convert): %1").arg(location)};
    }
    const QString password = NewPassword(a);
    WriteNotebookFile(location, NotebookBytes(doc, opened.form, password, location));
    return kDone;
}

int cmdNew(const Args& a) {
    needPositional(a, 1, 1);
    const std::optional<StoredForm> form = FormOf(a.to.isEmpty() ? QStringLiteral("plain") : a.to);
    if (!form) {
        throw Failure{kUsage, QStringLiteral("Podaj --to plain, protected albo strong.")};
    }
    const QString location = a.positional.at(0);
    // QSaveFile writes through a link: a dangling one would make the notebook somewhere else.
    if (!IsRemote(location) && QFileInfo(location).isSymLink()) {
        throw Failure{
            kIoError,
            QStringLiteral("To jest dowiązanie symboliczne, nowy notatnik nie powstanie w jego miejscu: %1")
                .arg(location)};
    }
    if (!IsRemote(location) && QFileInfo::exists(location)) {
        throw Failure{kIoError, QStringLiteral("Plik już istnieje: %1").arg(location)};
    }
    NotebookDocument doc;
    doc.NewNotebook();
    // A plain notebook needs no password, so none is asked for.
    const QString password = *form == StoredForm::Plain ? QString() : NewPassword(a);
    WriteNotebookFile(location, NotebookBytes(doc, *form, password, location));
    return kDone;
}

int run(const QStringList& argv) {
    const Args a = ParseArgs(argv);
    if (a.version) {
        return CmdVersion();
    }
    if (a.command.isEmpty()) {
        // With no command, the general help goes to standard output with exit 0 for --help, and
        // otherwise to standard error with exit 2.
        std::fputs(GeneralHelp, a.help ? stdout : stderr);
        return a.help ? kDone : kUsage;
    }
    const auto help = CommandHelp().find(a.command);
    // An unknown name is reported here, before --help or dispatch.
    if (help == CommandHelp().end()) {
        writeErr(QStringLiteral("Nieznane polecenie: %1").arg(a.command));
        std::fputs(GeneralHelp, stderr);
        return kUsage;
    }
    if (a.help) {
        std::fputs(help->second, stdout);
        return kDone;
    }
    // The table maps command names to their handlers. It is built once, on the first run.
    static const std::map<QString, int (*)(const Args&)> commands = {
        {QStringLiteral("ls"), cmdLs},           {QStringLiteral("show"), cmdShow},
        {QStringLiteral("search"), cmdSearch},   {QStringLiteral("export"), cmdExport},
        {QStringLiteral("convert"), cmdConvert}, {QStringLiteral("passwd"), cmdPasswd},
        {QStringLiteral("new"), cmdNew},         {QStringLiteral("import"), CmdImport},
        {QStringLiteral("mkdir"), CmdMkdir},     {QStringLiteral("add"), CmdAdd},
        {QStringLiteral("edit"), CmdEdit},       {QStringLiteral("mv"), CmdMv},
        {QStringLiteral("rm"), CmdRm},           {QStringLiteral("help"), CmdHelp},
    };
    return commands.at(a.command)(a);
}

} // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit fails with EFBIG and is reported; the old file stays.
    WholeFile::IgnoreFileSizeLimitSignal();
    QCoreApplication app(argc, argv);
    try {
        const int code = run(app.arguments());
        // Output is buffered, so this flush is where a late write error on standard output comes
        // to light.
        if (std::fflush(stdout) != 0) {
            writeErr(QStringLiteral("Błąd zapisu na standardowe wyjście."));
            return kIoError;
        }
        return code;
    } catch (const Failure& f) {
        // Whatever was already written goes out before the message, so standard output and the
        // error appear in order.
        std::fflush(stdout);
        writeErr(f.message);
        return f.code;
    } catch (const std::exception& e) {
        // Any other std::exception ends the program with exit 4 and its what() text.
        writeErr(QString::fromLocal8Bit(e.what()));
        return kIoError;
    }
}
