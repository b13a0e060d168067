#pragma once

#include <QString>
#include <QStringList>

#include <map>

// The command line of vellumar-cli: its exit codes, the failure that ends a command, the parsed
// arguments and the help texts.
namespace Cli {

enum Exit { kDone = 0, kNotFound = 1, kUsage = 2, kBadPassword = 3, kIoError = 4 };

// A failure that ends the command with its exit code and message.
struct Failure {
    int code;
    QString message;
};

struct Args {
    QString command;
    QStringList positional;
    bool recursive = false;
    bool json = false;
    bool records = false;
    bool utf8 = false;
    bool inPlace = false;
    bool help = false;
    bool version = false;
    QString output;
    QString to;
    QString format;       // --format
    QString templateName; // --template
    QStringList rows;     // --row NAME=VALUE, in the order given
    bool noteGiven = false;
    QString note;      // --note
    QString attribute; // -a ROW
    int passwordFd = -1;
    int newPasswordFd = -1;
};

// The words after the program's name; a bad option (a password given in an argument included) throws
// a usage failure.
Args ParseArgs(const QStringList& argv);

extern const char* const GeneralHelp;
// Each command's help, by the command's name.
const std::map<QString, const char*>& CommandHelp();

} // namespace Cli
