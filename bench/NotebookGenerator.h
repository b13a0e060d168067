#pragma once

#include <QByteArray>
#include <QString>

class NotebookDocument;

// Builds notebooks of any size for benchmarks and tests: a tree of folders with notes and records of the
// "Standard" layout ("Nazwa", "Login / hasło", "Opis") filled with Polish text. The same options and
// seed always give the same notebook.
struct NotebookGeneratorOptions {
    int records = 1000;
    int topFolders = 20;                         // folders directly under `Root`
    int subFolders = 10;                         // folders inside each top folder
    quint64 seed = 20240601;                     // start of the pseudo-random sequence
    QString encoding = QStringLiteral("utf-16"); // named by the declaration; the bytes follow it
};

// Replaces the document's content with a generated notebook (declaration version "1.0" and the given
// encoding, `Root` named "Moje wpisy"). Records are spread evenly over all folders, the root included.
void GenerateNotebook(NotebookDocument& doc, const NotebookGeneratorOptions& options);

// The generated notebook as plain-form file bytes in the declared encoding.
QByteArray GenerateNotebookBytes(const NotebookGeneratorOptions& options);
