#pragma once

#include <QString>
#include <QStringList>

#include "core/contracts/OptionFlags.h"

// The program-wide state the main window keeps beside the notebook session. Plain data.
// The read-only switch lives in the ticked state of `readOnlyAction`; the recent-files lists belong to
// `NotebookFiles`.
struct MainState {
    bool ReplaceAll = false; // `ReplaceFlags`: replace every occurrence
    QStringList KindNames;
    QString SettingsFolder; // ends with a slash
    OptionFlags Options;
};
