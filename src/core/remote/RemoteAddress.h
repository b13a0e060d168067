#pragma once

#include <QString>

#include "core/remote/Locations.h"

// Reading the addresses the transfer dialog and the remote commands deal with. No network here.
namespace RemoteAddress {

// The extension of a name by the Windows rule: the text from the last "." to the end, provided no "\"
// or ":" stands after it; empty otherwise. "/" separates nothing for this rule.
QString WindowsFileExt(const QString& name);

// "http://" and "https://" addresses are fetched over HTTP; the prefix is compared exactly.
bool IsHttpAddress(const QString& address);
bool IsFtpAddress(const QString& address);

// An "ftp://" address taken apart: "ftp://[user[:password]@]host[:port]/path". The path keeps its
// leading "/" and is empty when no "/" follows the host. The user and password are the address's own
// (percent-decoded); `address` is the text with them removed, which is what may be shown and remembered.
struct FtpAddress {
    QString host;
    int port = 21;
    QString path;
    bool hasUser = false;
    bool hasPassword = false;
    QString user;
    QString password;
    QString address;
    QString error; // set when the port is not a number from 1 to 65535, or another scheme ("http://") leads
    bool ok() const { return error.isEmpty(); }
};
FtpAddress ParseFtpAddress(const QString& text);

// What the FTP upload command proposes for the notebook last opened or saved from `location`, of kind
// `sourceKind` (None for a notebook never saved): the "*" stands where the user writes the host and folders.
QString ProposeFtpUploadAddress(Locations::Kind sourceKind, const QString& location);

} // namespace RemoteAddress
