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
};
