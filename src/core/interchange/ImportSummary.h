#pragma once

#include <QString>

// What an import brought in and what it left out, counted as it reads. The readers fill it; the window
// and the command line show Describe().
struct ImportSummary {
    int folders = 0;
    int records = 0;
    // Things of the other program a notebook has no place for, left out.
    int history = 0;     // earlier versions of entries
    int attachments = 0; // files attached to entries
    int icons = 0;       // entries and groups with an icon of their own
    int expiry = 0;      // entries and groups that expire
    int autoType = 0;    // entries with auto-type settings of their own
    int recycled = 0;    // entries in the recycle bin
    // One-time password secrets: kept, as rows named after their field ("otp" for a CSV column).
    int totp = 0;

    // "Zaimportowano katalogi: 2, wpisy: 5." and, when anything was left out, a line naming each kind.
    QString Describe() const;
};
