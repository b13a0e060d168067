#include <QSignalSpy>
#include <QTest>

#include "LoopbackServers.h"
#include "core/remote/Locations.h"
#include "core/remote/RemoteAddress.h"
#include "core/remote/RemoteTransfer.h"

namespace {

const QString kUser = QStringLiteral("ala");
const QString kPassword = QStringLiteral("t@jne:hasło");

// A notebook-like body with bytes that text handling would spoil: a BOM, zero bytes, CR LF, high bytes.
QByteArray BinaryBody(int size) {
    QByteArray body("\xFF\xFE<\0?\0x\0m\0l\0\r\0\n\0", 16);
    for (int i = 0; body.size() < size; ++i) {
        body.append(static_cast<char>((i * 7 + 3) & 0xFF));
    }
    return body.left(size);
}

} // namespace

class TestRemoteTransfer : public QObject {
    Q_OBJECT

private:
    LoopbackServer m_http;
    LoopbackServer m_ftp;

private slots:
    void initTestCase() { StartHttpAndFtp(m_http, m_ftp, kUser, kPassword); }

    void windowsFileExt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::newRow("file name") << "http://host/dir/notes.vlm"
                                   << ".vlm";
        QTest::newRow("bare prefix") << "http://"
                                     << "";
        QTest::newRow("dot in host, slash after it") << "http://example.com/"
                                                     << ".com/";
        QTest::newRow("colon after the dot") << "http://127.0.0.1:8000/notes"
                                             << "";
        QTest::newRow("backslash after the dot") << "C:\\dir.x\\notes"
                                                 << "";
        QTest::newRow("last dot wins") << "a.tar.gz"
                                       << ".gz";
        QTest::newRow("empty") << ""
                               << "";
    }
    void windowsFileExt() {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QCOMPARE(RemoteAddress::WindowsFileExt(name), ext);
    }

    void sourceKindOf_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("kind");
        QTest::newRow("http") << "http://host/n.vlm"
                              << "HTTP";
        QTest::newRow("https") << "https://host/n.vlm"
                               << "HTTP";
        QTest::newRow("ftp") << "ftp://host/n.vlm"
                             << "FTP";
        QTest::newRow("capital scheme is a path") << "HTTPS://host/n.vlm"
                                                  << "HDD";
        QTest::newRow("ftps is not ours") << "ftps://host/n.vlm"
                                          << "HDD";
        QTest::newRow("local") << "/home/ala/n.vlm"
                               << "HDD";
        QTest::newRow("empty") << ""
                               << "";
    }
    void sourceKindOf() {
        QFETCH(QString, location);
        QTEST(Locations::SourceKindName(Locations::SourceKindOf(location)), "kind");
        QCOMPARE(RemoteAddress::IsHttpAddress(location),
                 Locations::SourceKindOf(location) == Locations::Kind::Http);
    }

    void parseFtpAddress_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("ok");
        QTest::newRow("host and path") << "ftp://host/dir/n.vlm"
                                       << "host" << 21 << "/dir/n.vlm"
                                       << ""
                                       << ""
                                       << "ftp://host/dir/n.vlm" << true;
        QTest::newRow("port") << "ftp://host:2121/dir/n.vlm"
                              << "host" << 2121 << "/dir/n.vlm"
                              << ""
                              << ""
                              << "ftp://host:2121/dir/n.vlm" << true;
        QTest::newRow("user and password out of the address") << "ftp://jan:se%40cret@host:2121/n.vlm"
                                                              << "host" << 2121 << "/n.vlm"
                                                              << "jan"
                                                              << "se@cret"
                                                              << "ftp://host:2121/n.vlm" << true;
        QTest::newRow("@ inside the password") << "ftp://jan:a@b@host/n.vlm"
                                               << "host" << 21 << "/n.vlm"
                                               << "jan"
                                               << "a@b"
                                               << "ftp://host/n.vlm" << true;
        QTest::newRow(": inside the password") << "ftp://jan:a:b@host/n.vlm"
                                               << "host" << 21 << "/n.vlm"
                                               << "jan"
                                               << "a:b"
                                               << "ftp://host/n.vlm" << true;
        QTest::newRow("user only") << "ftp://jan@host/n.vlm"
                                   << "host" << 21 << "/n.vlm"
                                   << "jan"
                                   << ""
                                   << "ftp://host/n.vlm" << true;
        QTest::newRow("no path") << "ftp://host"
                                 << "host" << 21 << ""
                                 << ""
                                 << ""
                                 << "ftp://host" << true;
        QTest::newRow("double slash kept") << "ftp://host//n.vlm"
                                           << "host" << 21 << "//n.vlm"
                                           << ""
                                           << ""
                                           << "ftp://host//n.vlm" << true;
        QTest::newRow("empty host") << "ftp:///n.vlm"
                                    << "" << 21 << "/n.vlm"
                                    << ""
                                    << ""
                                    << "ftp:///n.vlm" << true;
        QTest::newRow("ipv6 with port") << "ftp://[::1]:2121/n.vlm"
                                        << "::1" << 2121 << "/n.vlm"
                                        << ""
                                        << ""
                                        << "ftp://[::1]:2121/n.vlm" << true;
        QTest::newRow("port not a number") << "ftp://host:abc/n.vlm"
                                           << "host" << 21 << "/n.vlm"
                                           << ""
                                           << ""
                                           << "ftp://host:abc/n.vlm" << false;
        QTest::newRow("port too big") << "ftp://host:70000/n.vlm"
                                      << "host" << 21 << "/n.vlm"
                                      << ""
                                      << ""
                                      << "ftp://host:70000/n.vlm" << false;
        QTest::newRow("port zero") << "ftp://host:0/n.vlm"
                                   << "host" << 21 << "/n.vlm"
                                   << ""
                                   << ""
                                   << "ftp://host:0/n.vlm" << false;
        QTest::newRow("signed port") << "ftp://host:+21/n.vlm"
                                     << "host" << 21 << "/n.vlm"
                                     << ""
                                     << ""
                                     << "ftp://host:+21/n.vlm" << false;
    }
    void parseFtpAddress() {
        QFETCH(QString, text);
        const RemoteAddress::FtpAddress a = RemoteAddress::ParseFtpAddress(text);
        QTEST(a.host, "host");
        QTEST(a.port, "port");
        QTEST(a.path, "path");
        QTEST(a.user, "user");
        QTEST(a.password, "password");
        QTEST(a.address, "address");
        QTEST(a.ok(), "ok");
    }

    // An HTTP address typed where an FTP one belongs is named for what it is, not for its "port".
    void notAnFtpAddress_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("http") << "http://host/n.vlm";
        QTest::newRow("https with port") << "https://host:8443/n.vlm";
        QTest::newRow("capital FTP") << "FTP://host/n.vlm";
    }
    void notAnFtpAddress() {
        QFETCH(QString, text);
        const RemoteAddress::FtpAddress a = RemoteAddress::ParseFtpAddress(text);
        QVERIFY(!a.ok());
        QVERIFY2(a.error.contains(QStringLiteral("nie jest adres FTP")), qPrintable(a.error));
        QVERIFY2(!a.error.contains(QStringLiteral("port")), qPrintable(a.error));
    }

    void proposeUploadAddress_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("proposal");
        QTest::newRow("never saved") << ""
                                     << ""
                                     << "ftp://*.vlm";
        QTest::newRow("from FTP") << "FTP"
                                  << "ftp://host/dir/konta.vlm"
                                  << "ftp://*.vlm";
        QTest::newRow("from FTP, other extension") << "FTP"
                                                   << "ftp://host/dir/konta.bak"
                                                   << "ftp://*.bak";
        QTest::newRow("from FTP, no extension") << "FTP"
                                                << "ftp://host:21/konta"
                                                << "ftp://*";
        QTest::newRow("local file") << "HDD"
                                    << "/home/ala/konta.vlm"
                                    << "ftp://*//konta.vlm";
        QTest::newRow("from HTTP") << "HTTP"
                                   << "http://host/pliki/konta.vlm"
                                   << "ftp://*//konta.vlm";
        QTest::newRow("from HTTP, ends in slash") << "HTTP"
                                                  << "http://host/pliki/"
                                                  << "ftp://*//";
    }
    void proposeUploadAddress() {
        QFETCH(QString, kind);
        QFETCH(QString, location);
        Locations::Kind sourceKind = Locations::Kind::None;
        for (const Locations::Kind k :
             {Locations::Kind::Local, Locations::Kind::Http, Locations::Kind::Ftp}) {
            if (Locations::SourceKindName(k) == kind) {
                sourceKind = k;
            }
        }
        QTEST(RemoteAddress::ProposeFtpUploadAddress(sourceKind, location), "proposal");
    }

    void httpDownload() {
        const QByteArray body = BinaryBody(300000);
        m_http.PutFile(QStringLiteral("dir/konta.vlm"), body);
        QByteArray data;
        QString error;
        QVERIFY2(RemoteTransfer::Download(m_http.Url(QStringLiteral("/dir/konta.vlm")), {}, {}, data, error),
                 qPrintable(error));
        QCOMPARE(data, body);
        QVERIFY(error.isEmpty());
    }

    void httpRequestHeaders() {
        QByteArray data;
        QString error;
        QVERIFY2(
            RemoteTransfer::Download(m_http.Url(QStringLiteral("/special/headers.txt")), {}, {}, data, error),
            qPrintable(error));
        const QString headers = QString::fromLatin1(data);
        QVERIFY2(headers.contains(QStringLiteral("Accept: text/html, */*")), qPrintable(headers));
        QVERIFY2(headers.contains(QStringLiteral("User-Agent: Mozilla/3.0 (compatible; Indy Library)")),
                 qPrintable(headers));
        QVERIFY2(!headers.contains(QStringLiteral("Authorization"), Qt::CaseInsensitive),
                 qPrintable(headers));
    }

    void httpFailures_data() {
        AddHttpFailureRows();
        QTest::newRow("empty body") << "/special/empty.vlm"
                                    << "pusty";
        // Nobody listens on port 1: the login is refused before anything is contacted.
        QTest::newRow("credentials in an HTTP address are refused") << "http://jan:sekret@127.0.0.1:1/n.vlm"
                                                                    << "loginu";
        QTest::newRow("user name in an HTTP address is refused") << "http://jan@127.0.0.1:1/n.vlm"
                                                                 << "loginu";
        QTest::newRow("capital scheme") << "HTTP://127.0.0.1/n.vlm"
                                        << "";
    }
    void httpFailures() {
        QFETCH(QString, url);
        QFETCH(QString, errorPart);
        url = HttpFailureUrl(m_http, url);
        QByteArray data("untouched");
        QString error;
        QVERIFY(!RemoteTransfer::Download(url, {}, {}, data, error));
        QCOMPARE(data, QByteArray("untouched"));
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(errorPart), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("sekret")), qPrintable(error));
    }

    // Addresses as a browser takes them: spaces and letters beyond ASCII in the path are encoded.
    void httpPathsAsTyped_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("space") << "z odstępem/a b.vlm";
        QTest::newRow("polish letters") << "zażółć.vlm";
    }
    void httpPathsAsTyped() {
        QFETCH(QString, file);
        m_http.PutFile(file, "content of " + file.toUtf8());
        QByteArray data;
        QString error;
        QVERIFY2(RemoteTransfer::Download(m_http.Url(u'/' + file), {}, {}, data, error), qPrintable(error));
        QCOMPARE(data, "content of " + file.toUtf8());
    }

    // A download larger than the memory allows stops early with a clear message, whether the server
    // announces the length or sends without one.
    void downloadSizeCap_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("HTTP, no length, endless") << "http:/special/endless.vlm";
        QTest::newRow("HTTP, length announced") << "http:/special/huge.vlm";
        QTest::newRow("FTP, size announced") << "ftp:/big/three-mb.vlm";
    }
    void downloadSizeCap() {
        QFETCH(QString, url);
        m_ftp.PutFile(QStringLiteral("big/three-mb.vlm"), BinaryBody(3 * 1024 * 1024));
        RemoteTransfer::Request request;
        if (url.startsWith(QLatin1StringView("http:"))) {
            request.url = m_http.Url(url.mid(5));
        } else {
            request.kind = RemoteTransfer::Kind::FtpDownload;
            request.host = QStringLiteral("127.0.0.1");
            request.port = m_ftp.Port();
            request.path = url.mid(4);
            request.user = kUser;
            request.password = kPassword;
            request.passive = true;
        }
        request.maxBytes = 2 * 1024 * 1024;
        const RemoteTransfer::Result result = RemoteTransfer::Perform(request, {});
        QVERIFY(!result.ok);
        QVERIFY(result.data.isEmpty());
        QVERIFY2(result.error.contains(QStringLiteral("za duży")) &&
                     result.error.contains(QStringLiteral("2 MB")),
                 qPrintable(result.error));
    }

    // The password is hidden where the protocol could echo it, and nowhere else: a short password must
    // not garble the server's words.
    void scrubPassword_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shown");
        QTest::newRow("reply holding the letter") << "530 Authentication failed."
                                                  << "a"
                                                  << "530 Authentication failed.";
        QTest::newRow("echoed PASS") << "500 'PASS a': command not understood"
                                     << "a"
                                     << "500 'PASS ***': command not understood";
        QTest::newRow("echoed pass, lower case")
            << "500 'pass t@jne:hasło' not understood" << kPassword << "500 'pass ***' not understood";
        QTest::newRow("address login") << "ftp://jan:a@host/n.vlm"
                                       << "a"
                                       << "ftp://jan:***@host/n.vlm";
        QTest::newRow("address login, encoded")
            << "ftp://jan:t%40jne%3Ahas%C5%82o@host/n.vlm" << kPassword << "ftp://jan:***@host/n.vlm";
        QTest::newRow("no password") << "PASS x"
                                     << ""
                                     << "PASS x";
    }
    void scrubPassword() {
        QFETCH(QString, text);
        QFETCH(QString, password);
        QTEST(RemoteTransfer::ScrubPassword(text, password), "shown");
    }

    // The worker reports the progress and the end on the owner's thread; the last progress is the size.
    void asyncDownloadReports() {
        const QByteArray body = BinaryBody(2 * 1024 * 1024);
        m_http.PutFile(QStringLiteral("big.vlm"), body);
        RemoteTransfer transfer;
        QSignalSpy begin(&transfer, &RemoteTransfer::workBegin);
        QSignalSpy work(&transfer, &RemoteTransfer::work);
        QSignalSpy finished(&transfer, &RemoteTransfer::finished);
        QSignalSpy status(&transfer, &RemoteTransfer::status);
        RemoteTransfer::Request request;
        request.url = m_http.Url(QStringLiteral("/big.vlm"));
        QVERIFY(transfer.Start(request));
        QVERIFY(!transfer.Start(request)); // one at a time
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(finished.at(0).at(2).toByteArray(), body);
        QVERIFY(!transfer.IsRunning());
        QCOMPARE(begin.size(), 1);
        QCOMPARE(begin.at(0).at(0).toLongLong(), qint64(body.size()));
        QVERIFY(!work.isEmpty());
        QCOMPARE(work.last().at(0).toLongLong(), qint64(body.size()));
        QVERIFY(!status.isEmpty());
    }

    void cancelStopsQuietly() {
        RemoteTransfer transfer;
        QSignalSpy finished(&transfer, &RemoteTransfer::finished);
        QSignalSpy work(&transfer, &RemoteTransfer::work);
        RemoteTransfer::Request request;
        request.url = m_http.Url(QStringLiteral("/special/slow.vlm"));
        QVERIFY(transfer.Start(request));
        QTRY_VERIFY_WITH_TIMEOUT(!work.isEmpty(), 10000);
        QElapsedTimer clock;
        clock.start();
        transfer.Cancel();
        QVERIFY(!transfer.IsRunning());
        QVERIFY2(clock.elapsed() < 5000, "cancelling waited for the whole transfer");
        QTest::qWait(300);
        QCOMPARE(finished.size(), 0); // nothing more is said of a cancelled transfer
    }

    void ftpRoundTrip_data() {
        QTest::addColumn<bool>("passive");
        QTest::newRow("active") << false;
        QTest::newRow("passive") << true;
    }
    void ftpRoundTrip() {
        QFETCH(bool, passive);
        const QByteArray body = BinaryBody(500000);
        const QString name = passive ? QStringLiteral("p") : QStringLiteral("a");
        m_ftp.PutFile(QStringLiteral("up/placeholder"), "folder"); // uploads create no folders
        QString error;
        QVERIFY2(RemoteTransfer::Upload(m_ftp.Url(QStringLiteral("/up/") + name + QStringLiteral(".vlm")),
                                        kUser, kPassword, body, error, passive),
                 qPrintable(error));
        QCOMPARE(m_ftp.FileBytes(QStringLiteral("up/") + name + QStringLiteral(".vlm")), body);

        // Replaced, not appended.
        const QByteArray shorter = BinaryBody(1000);
        QVERIFY2(RemoteTransfer::Upload(m_ftp.Url(QStringLiteral("/up/") + name + QStringLiteral(".vlm")),
                                        kUser, kPassword, shorter, error, passive),
                 qPrintable(error));
        QCOMPARE(m_ftp.FileBytes(QStringLiteral("up/") + name + QStringLiteral(".vlm")), shorter);
        const QStringList left =
            QDir(m_ftp.Root() + QStringLiteral("/up")).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left.filter(QStringLiteral(".part-")).isEmpty(), qPrintable(left.join(u' ')));

        QByteArray data;
        QVERIFY2(RemoteTransfer::Download(m_ftp.Url(QStringLiteral("/up/") + name + QStringLiteral(".vlm")),
                                          kUser, kPassword, data, error, passive),
                 qPrintable(error));
        QCOMPARE(data, shorter);
    }

    // A transfer broken by the server: the old file on the server stays byte for byte, no temporary file
    // is left behind, and the message is the one that ended the transfer, in either mode.
    void ftpBrokenTransfers_data() {
        QTest::addColumn<bool>("passive");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("errorPart");
        for (const bool passive : {false, true}) {
            const QByteArray mode = passive ? "passive" : "active";
            QTest::newRow("upload, 452 after 64 bytes, " + mode) << passive << true << "disk-full.vlm"
                                                                 << "452";
            QTest::newRow("upload, connection dropped, " + mode) << passive << true << "cut-off.vlm"
                                                                 << "";
            QTest::newRow("download, connection dropped, " + mode) << passive << false << "cut-off.vlm"
                                                                   << "remaining to read";
        }
    }
    void ftpBrokenTransfers() {
        QFETCH(bool, passive);
        QFETCH(bool, upload);
        QFETCH(QString, name);
        QFETCH(QString, errorPart);
        const QString folder = QStringLiteral("broken-") +
                               QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');
        const QByteArray old = BinaryBody(300000);
        m_ftp.PutFile(folder + u'/' + name, old);
        const QString url = m_ftp.Url(u'/' + folder + u'/' + name);
        QString error;
        if (upload) {
            QVERIFY(!RemoteTransfer::Upload(url, kUser, kPassword, BinaryBody(2 * 1024 * 1024).mid(7), error,
                                            passive));
        } else {
            QByteArray data;
            QVERIFY(!RemoteTransfer::Download(url, kUser, kPassword, data, error, passive));
            QVERIFY(data.isEmpty());
        }
        QVERIFY2(!error.isEmpty() && error.contains(errorPart), qPrintable(error));
        for (const char* technical : {"inet_ntop", "errno", "()", "sa_addr"}) {
            QVERIFY2(!error.contains(QLatin1StringView(technical)), qPrintable(error));
        }
        QCOMPARE(m_ftp.FileBytes(folder + u'/' + name), old);
        QTRY_COMPARE(QDir(m_ftp.Root() + u'/' + folder).entryList(QDir::Files | QDir::Hidden),
                     QStringList{name});
    }

    // A server that refuses renaming still gets the file, stored under its own name as before.
    void ftpUploadWithoutRename() {
        m_ftp.PutFile(QStringLiteral("plain/no-rename.vlm"), "old");
        const QByteArray body = BinaryBody(100000);
        QString error;
        QVERIFY2(RemoteTransfer::Upload(m_ftp.Url(QStringLiteral("/plain/no-rename.vlm")), kUser, kPassword,
                                        body, error, true),
                 qPrintable(error));
        QCOMPARE(m_ftp.FileBytes(QStringLiteral("plain/no-rename.vlm")), body);
        QCOMPARE(QDir(m_ftp.Root() + QStringLiteral("/plain")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("no-rename.vlm")});
    }

    void ftpLoginInTheAddress() {
        m_ftp.PutFile(QStringLiteral("w.vlm"), "notes");
        QByteArray data;
        QString error;
        const QString url =
            QStringLiteral("ftp://%1:%2@%3/w.vlm")
                .arg(kUser, QString::fromLatin1(QUrl::toPercentEncoding(kPassword)), m_ftp.HostPort());
        QVERIFY2(RemoteTransfer::Download(url, QStringLiteral("kto"), QStringLiteral("inne"), data, error),
                 qPrintable(error));
        QCOMPARE(data, QByteArray("notes"));
    }

    void ftpFailures_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("wrong password") << "/w.vlm"
                                        << "zle-haslo"
                                        << "530";
        QTest::newRow("missing file") << "/brak/nic.vlm" << kPassword << "550";
        QTest::newRow("no path after the host") << "" << kPassword << "";
        QTest::newRow("folder, not a file") << "/" << kPassword << "";
        QTest::newRow("connection refused")
            << QStringLiteral("ftp://127.0.0.1:%1/w.vlm").arg(UnusedPort()) << kPassword << "";
        QTest::newRow("empty host") << "ftp:///w.vlm" << kPassword << "";
    }
    void ftpFailures() {
        QFETCH(QString, url);
        QFETCH(QString, password);
        QFETCH(QString, errorPart);
        m_ftp.PutFile(QStringLiteral("w.vlm"), "notes");
        if (!url.startsWith(QLatin1StringView("ftp://"))) {
            url = m_ftp.Url(url);
        }
        QByteArray data;
        QString error;
        QVERIFY(!RemoteTransfer::Download(url, kUser, password, data, error));
        QVERIFY(data.isEmpty());
        QVERIFY2(!error.isEmpty() && error.contains(errorPart), qPrintable(error));
        QVERIFY2(!error.contains(password), qPrintable(error));
    }

    // The log shows the server's replies; nothing of what we send (the password) is among them.
    void ftpStatusNeverShowsThePassword() {
        for (const QString& password : {kPassword, QStringLiteral("zle-haslo-123")}) {
            RemoteTransfer transfer;
            QSignalSpy status(&transfer, &RemoteTransfer::status);
            QSignalSpy finished(&transfer, &RemoteTransfer::finished);
            RemoteTransfer::Request request;
            request.kind = RemoteTransfer::Kind::FtpDownload;
            request.host = QStringLiteral("127.0.0.1");
            request.port = m_ftp.Port();
            request.path = QStringLiteral("/w.vlm");
            request.user = kUser;
            request.password = password;
            QVERIFY(transfer.Start(request));
            QVERIFY(finished.wait(20000));
            QVERIFY(status.size() > 2);
            QStringList lines;
            for (const auto& args : status) {
                lines << args.at(0).toString();
            }
            const QString log = lines.join(u'\n') + finished.at(0).at(1).toString();
            QVERIFY2(log.contains(QStringLiteral("230")) || log.contains(QStringLiteral("530")),
                     qPrintable(log));
            QVERIFY2(!log.contains(password), qPrintable(log));
            QVERIFY2(!log.contains(QStringLiteral("PASS")), qPrintable(log));
        }
    }
};

QTEST_GUILESS_MAIN(TestRemoteTransfer)
#include "tst_remotetransfer.moc"
