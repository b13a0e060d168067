/*
 * Takes apart and builds the FTP and HTTP address texts without any network access.
 * ParseFtpAddress splits the scheme, authority and path, then the login from the host, then the
 * port, and rebuilds a shown form without the login. ProposeFtpUploadAddress uses Locations and
 * WindowsFileExt to prefill the upload address.
 */
#include "core/remote/RemoteAddress.h"

#include <QUrl>

#include <algorithm>

#include "core/remote/Locations.h"

namespace RemoteAddress {

namespace {
const QString kFtpPrefix = QStringLiteral("ftp://");
} // namespace

// "C:\d\n.vlm" gives ".vlm", "d\name" gives an empty string, and "a.b/c" gives ".b/c", since "/"
// does not stop the scan.
QString WindowsFileExt(const QString& name) {
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name.at(i);
        if (c == u'.') {
            return name.mid(i);
        }
        if (c == u'\\' || c == u':') {
            break;
        }
    }
    return {};
}

bool IsHttpAddress(const QString& address) {
    return address.startsWith(QLatin1StringView("http://"), Qt::CaseSensitive) ||
           address.startsWith(QLatin1StringView("https://"), Qt::CaseSensitive);
}

bool IsFtpAddress(const QString& address) {
    return address.startsWith(kFtpPrefix, Qt::CaseSensitive);
}

FtpAddress ParseFtpAddress(const QString& text) {
    FtpAddress result;
    const bool prefixed = IsFtpAddress(text);
    const QString rest = prefixed ? text.mid(kFtpPrefix.size()) : text;
    // Without the prefix, `rest` is `text`, so this index also counts in `text`, which the scheme
    // check below relies on.
    const qsizetype slash = rest.indexOf(u'/');
    QString authority = slash < 0 ? rest : rest.left(slash);
    result.path = slash < 0 ? QString() : rest.mid(slash);

    // A password may hold "@" itself, so the host starts after the last one.
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        // The first ":" splits the login, so the password may contain colons: "u:p@w@h" gives user
        // "u" and password "p@w".
        const qsizetype colon = userInfo.indexOf(u':');
        result.hasUser = true;
        result.user = QUrl::fromPercentEncoding(userInfo.left(colon < 0 ? userInfo.size() : colon).toUtf8());
        if (colon >= 0) {
            result.hasPassword = true;
            result.password = QUrl::fromPercentEncoding(userInfo.mid(colon + 1).toUtf8());
        }
    }

    // "[::1]:2121" or "host:2121"; a bracketed IPv6 address keeps its colons.
    qsizetype portColon = -1;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        // "[::1]" with no port leaves portColon at -1; the brackets are stripped further down.
        if (close >= 0 && close + 1 < authority.size() && authority.at(close + 1) == u':') {
            portColon = close + 1;
        }
    } else {
        portColon = authority.lastIndexOf(u':');
    }
    result.host = portColon < 0 ? authority : authority.left(portColon);
    if (portColon >= 0) {
        const QString portText = authority.mid(portColon + 1);
        bool number = false;
        const int port = portText.toInt(&number);
        // toInt alone would also accept signs such as "+21"; requiring digits only rejects them.
        // "host:" fails, with an empty port text in the message.
        const bool digitsOnly = !portText.isEmpty() && std::all_of(portText.cbegin(), portText.cend(),
                                                                   [](QChar c) { return c.isDigit(); });
        if (!number || !digitsOnly || port < 1 || port > 65535) {
            result.error = QStringLiteral("Nieprawidłowy numer portu w adresie FTP: ") + portText;
        } else {
            // On error the port keeps its default of 21.
            result.port = port;
        }
    }
    if (result.host.startsWith(u'[') && result.host.endsWith(u']')) {
        result.host = result.host.mid(1, result.host.size() - 2);
    }

    result.address = (prefixed ? kFtpPrefix : QString()) + authority + result.path;
    // "http://host/n.vlm" would read as the host "http" with a bad port; say what is really wrong.
    const qsizetype schemeEnd = text.indexOf(QLatin1StringView("://"));
    if (!prefixed && schemeEnd > 0 && slash == schemeEnd + 1) {
        result.error = QStringLiteral("To nie jest adres FTP: adres musi zaczynać się od „ftp://”.");
    }
    return result;
}

QString ProposeFtpUploadAddress(Locations::Kind sourceKind, const QString& location) {
    if (sourceKind == Locations::Kind::None) {
        // A never-saved notebook gets the default ".vlm" name part.
        return QStringLiteral("ftp://*.vlm");
    }
    if (sourceKind == Locations::Kind::Ftp) {
        return QStringLiteral("ftp://*") + WindowsFileExt(location);
    }
    return QStringLiteral("ftp://*//") + Locations::DisplayNameOf(location);
}

} // namespace RemoteAddress
