// Writes a generated notebook file:
//   make_notebook [--records N] [--top-folders T] [--sub-folders S] [--seed S] [--encoding E] [--password P]
//   FILE
#include "NotebookGenerator.h"
#include "core/format/NotebookFormat.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Generates a notebook of folders and records."));
    parser.addHelpOption();
    const QCommandLineOption records(QStringLiteral("records"), QStringLiteral("Number of records."),
                                     QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the generator."),
                                  QStringLiteral("S"), QStringLiteral("20240601"));
    const QCommandLineOption encoding(QStringLiteral("encoding"),
                                      QStringLiteral("Declared encoding (utf-16, utf-8, windows-1250, ...)."),
                                      QStringLiteral("E"), QStringLiteral("utf-16"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Write the protected form with this password."),
                                      QStringLiteral("P"));
    const QCommandLineOption topFolders(QStringLiteral("top-folders"),
                                        QStringLiteral("Folders directly under the root folder."),
                                        QStringLiteral("T"), QStringLiteral("20"));
    const QCommandLineOption subFolders(QStringLiteral("sub-folders"),
                                        QStringLiteral("Folders inside each top folder."),
                                        QStringLiteral("S"), QStringLiteral("10"));
    parser.addOptions({records, topFolders, subFolders, seed, encoding, password});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Output file."));
    parser.process(app);
    // Exactly one output path is required; showHelp prints the usage and exits the process with
    // status 1, so nothing below runs without a file name.
    if (parser.positionalArguments().size() != 1) {
        parser.showHelp(1);
    }

    NotebookGeneratorOptions options;
    // toInt and toULongLong return 0 for text that does not parse, so a value such as --records
    // abc generates a notebook with zero records rather than failing.
    options.records = parser.value(records).toInt();
    options.topFolders = parser.value(topFolders).toInt();
    options.subFolders = parser.value(subFolders).toInt();
    options.seed = parser.value(seed).toULongLong();
    options.encoding = parser.value(encoding);
    QByteArray bytes = GenerateNotebookBytes(options);
    // The protected form is produced only when --password is given; otherwise the generated bytes
    // are written unchanged.
    if (parser.isSet(password)) {
        NotebookFormat::ProtectStream(bytes, {}, parser.value(password), true, {});
    }

    // QSaveFile writes to a temporary file and replaces the target only on commit, so an existing
    // file is left as it was if any step fails.
    QSaveFile file(parser.positionalArguments().constFirst());
    // The checks short-circuit in order: a failed open or a short write skips commit, and
    // QSaveFile then discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "make_notebook: %s\n", qPrintable(file.errorString()));
        return 1;
    }
    // The record count echoed is the parsed option, so it shows 0 when --records did not parse.
    std::printf("%lld bytes, %d records\n", static_cast<long long>(bytes.size()), options.records);
    return 0;
}
