#pragma once

#include <QString>
#include <QStringList>

// The window program's command line, read before any window (or display) is needed: the notebooks to
// open, or the help, the version or a usage error to print instead of starting. Qt's own options
// (-style, -platform, …) are let through, with their values, for QApplication to take.
struct ProgramArguments {
    enum class Action { Start, Help, Version, UsageError };

    Action action = Action::Start;
    QStringList notebooks; // paths and addresses, in the order given
    QString error;         // what was wrong, for UsageError

    // `arguments` without the program's own path.
    static ProgramArguments Parse(const QStringList& arguments);

    static QString HelpText();
    static QString VersionText();
};

// Exit status of a command line the program does not understand.
inline constexpr int kUsageExitCode = 2;
