#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "cli/CliArgs.h"
#include "core/format/NotebookFormat.h"

class NotebookDocument;

// Notebooks for vellumar-cli: passwords from a descriptor, the environment or the terminal (never from
// an argument), reading a notebook from a file or a server, and writing one back checked. Every failure
// throws a `Failure` with its exit code and Polish message.
namespace Cli {

// The password of the notebook at `location`, asked once per run; an empty one is a wrong password.
QString CurrentPassword(const Args& a, const QString& location);
// A new password: from --new-password-fd, VELLUMAR_NEW_PASSWORD or the terminal (typed twice).
QString NewPassword(const Args& a);

bool IsRemote(const QString& location);

struct Opened {
    NotebookFormat::StoredForm form = NotebookFormat::StoredForm::Plain;
    QString password; // empty for a plain file
};
// Reads the notebook at `location` into `doc`, asking for its password when it has one.
Opened OpenNotebook(const Args& a, const QString& location, NotebookDocument& doc);
// The document as file bytes in the given form; checked by reading them back.
QByteArray NotebookBytes(const NotebookDocument& doc, NotebookFormat::StoredForm form,
                         const QString& password, const QString& location);
// Writes a local file atomically; a server location is refused.
void WriteNotebookFile(const QString& location, const QByteArray& bytes);
// "plain", "protected" or "strong"; nothing for any other name.
std::optional<NotebookFormat::StoredForm> FormOf(const QString& name);

} // namespace Cli
