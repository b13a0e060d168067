#pragma once

#include <QString>

#include "ScriptedPrompts.h"
#include "TestFiles.h"

// Queues in `prompts` the answers for the dialogs a save under a new name meets, as `how` says:
// "save as" chooses `target` and closes the password dialog with OK on an empty field (saved plain);
// "no password" chooses `target` and cancels the password dialog; "fail" makes `plainFile` an ordinary
// file and chooses a file inside it, so the write fails. Any other `how` queues nothing (the save dialog
// is then cancelled). False only when `plainFile` could not be made.
inline bool scriptSaveAs(ScriptedPrompts& prompts, const QString& how, const QString& target,
                         const QString& plainFile) {
    const QString emptyOk = QStringLiteral(""); // OK on an empty field; a null string is "Anuluj"
    if (how == QLatin1StringView("save as")) {
        prompts.saveFiles << target;
        prompts.passwords << emptyOk;
    } else if (how == QLatin1StringView("no password")) {
        prompts.saveFiles << target;
        prompts.passwords << QString();
    } else if (how == QLatin1StringView("fail")) {
        if (!writeFile(plainFile, "x")) {
            return false;
        }
        prompts.saveFiles << plainFile + QStringLiteral("/nowy.vlm");
        prompts.passwords << emptyOk;
    }
    return true;
}
