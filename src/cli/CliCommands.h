#pragma once

#include "cli/CliArgs.h"
#include "cli/CliNotebook.h"

// The commands of vellumar-cli kept apart from main.cpp: moving records in and out of a password
// keeper's files, one row's value, the help command and the commands that change a notebook. Each
// returns its exit code or throws a `Failure`.
namespace Cli {

// import NOTEBOOK FILE [--format keepass-xml|csv]
int CmdImport(const Args& a);
// export NOTEBOOK --format keepass-xml|csv [-o FILE]
int CmdExportInterchange(const Args& a);
// show NOTEBOOK PATH -a ROW
int CmdShowRow(const Args& a);
// help [COMMAND]
int CmdHelp(const Args& a);
// --version
int CmdVersion();

// mkdir NOTEBOOK PATH
int CmdMkdir(const Args& a);
// add NOTEBOOK PATH [--template NAME] [--row NAME=VALUE ...]
int CmdAdd(const Args& a);
// edit NOTEBOOK PATH (--row NAME=VALUE ... | --note TEXT)
int CmdEdit(const Args& a);
// mv NOTEBOOK PATH NEWPARENT
int CmdMv(const Args& a);
// rm NOTEBOOK PATH [-r]
int CmdRm(const Args& a);

// Writes a notebook changed in memory back to its local file, once and atomically, in the form it was
// read in and with its password.
void WriteChangedNotebook(const NotebookDocument& doc, const Opened& opened, const QString& location);

// Output helpers shared by these commands.
void WriteError(const QString& text);
void MustWriteOut(const QByteArray& bytes);
void NeedPositional(const Args& a, qsizetype min, qsizetype max);

} // namespace Cli
