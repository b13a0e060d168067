#pragma once

// The option flags, named by their keys in the settings file; every one defaults to on.
struct OptionFlags {
    bool loadLastFileOnStart = true;
    bool openAfterExport = true;
    bool minimizeToTray = true;
    bool restoreAfterMinibox = true;
    bool blockSecondCopy = true;
    bool offerEncryption = true;
    bool strongEncryption = true; // a notebook protected for the first time gets the strong form
    bool rememberHttpFiles = true;
    bool rememberFtpFiles = true;

    // Beside the flags, two times, 0 meaning never: text copied out of a notebook with a password leaves
    // the clipboard after `clearClipboardSeconds` ("WyczyscSchowekPo"); such a notebook locks after
    // `lockAfterMinutes` without input ("BlokujPo").
    int clearClipboardSeconds = 30;
    int lockAfterMinutes = 10;
    static constexpr int kMaxClearClipboardSeconds = 3600;
    static constexpr int kMaxLockAfterMinutes = 1440;
};
