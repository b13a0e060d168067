// vellumar-cli: import and export of a password keeper's files, one row's value, help and version.
#include "cli/CliCommands.h"
#include "cli/CliNotebook.h"
#include "cli/CliTree.h"
#include "cli/TerminalText.h"
#include "core/files/WholeFile.h"
#include "core/interchange/KeePassCsv.h"
#include "core/interchange/NotebookInterchange.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/RecordContent.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace Cli {

// Every message gets the program-name prefix and a final newline. The fwrite result is not
// checked, so a failing standard error goes unreported.
void WriteError(const QString& text) {
    const QByteArray bytes = (QStringLiteral("vellumar-cli: ") + text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
}

// Unlike WriteError, a short write here throws a Failure with kIoError, and main turns that into
// exit code 4 with a message.
void MustWriteOut(const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) != std::size_t(bytes.size())) {
        throw Failure{kIoError, QStringLiteral("Błąd zapisu na standardowe wyjście.")};
    }
}

// Both bounds are inclusive. The hint is the first line of the command's help text; run has
// already checked that a.command is a key of CommandHelp() before any command runs.
void NeedPositional(const Args& a, qsizetype min, qsizetype max) {
    if (a.positional.size() < min || a.positional.size() > max) {
        throw Failure{kUsage, QStringLiteral("Błędna liczba argumentów. %1")
                                  .arg(QString::fromUtf8(CommandHelp().at(a.command)).section(u'\n', 0, 0))};
    }
}

namespace {

// The whole of standard input.
QByteArray readStandardInput() {
    // The QFile wraps the already open stdin stream. The error state is checked after readAll
    // because readAll returns whatever it got, even when reading stops on an error.
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        throw Failure{kIoError,
                      QStringLiteral("Nie można czytać standardowego wejścia: %1").arg(in.errorString())};
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        throw Failure{kIoError,
                      QStringLiteral("Nie można czytać standardowego wejścia: %1").arg(in.errorString())};
    }
    return bytes;
}

} // namespace

// Takes two positionals, the notebook location and then the source file, or "-" for standard
// input. The order is: check the format, refuse a server, read the source, open the notebook
// (which may prompt), import under the root, write the notebook back, and report on standard
// error.
int CmdImport(const Args& a) {
    NeedPositional(a, 2, 2);
    std::optional<NotebookInterchange::Format> format;
    // Without --format the format is guessed from the bytes at the import call. With a name that
    // FormatNamed does not know, it is a usage error before anything is read.
    if (!a.format.isEmpty()) {
        format = NotebookInterchange::FormatNamed(a.format);
        if (!format) {
            throw Failure{kUsage, QStringLiteral("Podaj --format keepass-xml albo csv.")};
        }
    }
    const QString location = a.positional.at(0);
    const QString source = a.positional.at(1);
    // This is checked before the notebook is opened, so a server location is refused without a
    // download or a password prompt.
    if (IsRemote(location)) {
        throw Failure{kUsage,
                      QStringLiteral("Zapis na serwer nie jest jeszcze obsługiwany: %1").arg(location)};
    }
    // The file first: a file that is missing or cannot be read asks for no password.
    QByteArray bytes;
    if (source == u"-") {
        bytes = readStandardInput();
    } else {
        if (!QFileInfo::exists(source)) {
            throw Failure{kNotFound, QStringLiteral("Nie ma takiego pliku: %1").arg(source)};
        }
        QString reason;
        if (!WholeFile::Read(source, bytes, &reason)) {
            throw Failure{kIoError, QStringLiteral("Błąd odczytu pliku:\n%1\n%2").arg(source, reason)};
        }
    }
    NotebookDocument doc;
    // `opened` keeps the stored form and the password, so WriteChangedNotebook can write the
    // notebook back in the form it was read in.
    const Opened opened = OpenNotebook(a, location, doc);
    const NotebookInterchange::ImportResult result = NotebookInterchange::Import(
        doc.RootElement(), bytes, format ? *format : NotebookInterchange::GuessFormat(bytes), source);
    // A failed import exits with kBadPassword (3, wrong password or damaged file), and the
    // notebook is not written.
    if (!result.ok) {
        throw Failure{kBadPassword,
                      QStringLiteral("Nie zaimportowano niczego z %1:\n%2").arg(source, result.error)};
    }
    WriteChangedNotebook(doc, opened, location);
    // The summary goes to standard error, so standard output carries only data.
    WriteError(QStringLiteral("Katalog \"%1\". %2").arg(result.folderCaption, result.summary.Describe()));
    return kDone;
}

// cmdExport comes here when --format is given and is not "text". Here the format name must be
// known, and --utf8 is refused because it applies only to text.
int CmdExportInterchange(const Args& a) {
    NeedPositional(a, 1, 1);
    const std::optional<NotebookInterchange::Format> format = NotebookInterchange::FormatNamed(a.format);
    if (!format) {
        throw Failure{kUsage, QStringLiteral("Podaj --format text, keepass-xml albo csv.")};
    }
    if (a.utf8) {
        throw Failure{kUsage, QStringLiteral("--utf8 dotyczy tylko --format text.")};
    }
    NotebookDocument doc;
    OpenNotebook(a, a.positional.at(0), doc);
    const QByteArray bytes = NotebookInterchange::Export(doc, *format);
    // With no -o the bytes go to standard output. Otherwise WriteClearFile writes them, and its
    // failure reason is part of the message.
    if (a.output.isEmpty()) {
        MustWriteOut(bytes);
    } else {
        QString reason;
        if (!NotebookInterchange::WriteClearFile(a.output, bytes, &reason)) {
            throw Failure{kIoError, QStringLiteral("Błąd zapisu pliku:\n") + a.output + u'\n' + reason};
        }
    }
    // Whatever the CSV could not hold is reported on standard error after a successful export. The
    // exit code stays kDone.
    if (*format == NotebookInterchange::Format::Csv) {
        const KeePassCsv::Loss loss = KeePassCsv::WhatIsLeftOut(doc);
        if (loss.Any()) {
            WriteError(loss.Describe());
        }
    }
    return kDone;
}

// Handles show with -a NAME. It prints one row of a record, and the first row whose name equals
// the attribute exactly wins.
int CmdShowRow(const Args& a) {
    NeedPositional(a, 2, 2);
    const QString path = a.positional.at(1);
    NotebookDocument doc;
    OpenNotebook(a, a.positional.at(0), doc);
    const pugi::xml_node element = CliTree::Resolve(doc.RootElement(), path);
    if (!element) {
        throw Failure{kNotFound, QStringLiteral("Nie znaleziono: %1").arg(path)};
    }
    // KindIndex 2 is a record (0 is the root, 1 a folder); only records have rows.
    if (NotebookDocument::KindIndex(element) != 2) {
        throw Failure{kUsage,
                      QStringLiteral("To jest katalog, nie wpis: %1 (-a dotyczy wierszy wpisu)").arg(path)};
    }
    for (const RecordContent::GridRow& row : RecordContent::ReadRecord(element)) {
        if (row.name == a.attribute) {
            // On a terminal, characters it would obey are shown escaped; a pipe gets the value as it is.
            const QString value = TerminalText::StdoutIsTerminal() && !a.json
                                      ? TerminalText::Escape(RecordContent::ToLf(row.value), true)
                                      : RecordContent::ToLf(row.value);
            // In JSON mode the value skips terminal escaping, and unlike jsonBytes in main.cpp
            // this JSON is not escaped for a terminal either. Plain output gets one trailing
            // newline.
            MustWriteOut(a.json ? QJsonDocument(QJsonObject{{QStringLiteral("name"), row.name},
                                                            {QStringLiteral("value"), value}})
                                      .toJson(QJsonDocument::Indented)
                                : (value + u'\n').toUtf8());
            return kDone;
        }
    }
    // When no row has that name, the exit code is kNotFound (1).
    throw Failure{kNotFound, QStringLiteral("Wpis %1 nie ma wiersza \"%2\".").arg(path, a.attribute)};
}

// With no argument it prints the general help, with one it prints that command's help, and with
// more it is a usage error.
int CmdHelp(const Args& a) {
    if (a.positional.size() > 1) {
        throw Failure{kUsage,
                      QStringLiteral("Błędna liczba argumentów. Użycie: vellumar-cli help [POLECENIE]")};
    }
    if (a.positional.isEmpty()) {
        MustWriteOut(QByteArray(GeneralHelp));
        return kDone;
    }
    const auto help = CommandHelp().find(a.positional.at(0));
    if (help == CommandHelp().end()) {
        throw Failure{kUsage, QStringLiteral("Nieznane polecenie: %1").arg(a.positional.at(0))};
    }
    MustWriteOut(QByteArray(help->second));
    return kDone;
}

int CmdVersion() {
    // VELLUMAR_FILE_VERSION is a string literal macro, joined to the text at compile time.
    MustWriteOut(QByteArrayLiteral("vellumar-cli " VELLUMAR_FILE_VERSION "\n"));
    return kDone;
}

} // namespace Cli
