#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// Real HTTP and FTP servers on 127.0.0.1 for the transfer tests (tests/remote/servers.py), each with its
// own folder of files; stopped when the object goes.
class LoopbackServer {
public:
    LoopbackServer() = default;
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer() { Stop(); }

    // "http" or "ftp"; for FTP the user and password it accepts.
    bool Start(const QString& kind, const QString& user = {}, const QString& password = {}) {
        m_kind = kind;
        const QString script =
            qEnvironmentVariable("VELLUMAR_TEST_SOURCE") + QStringLiteral("/remote/servers.py");
        QStringList args{script, kind, m_root.path()};
        if (kind == QLatin1StringView("ftp")) {
            args << user << password;
        }
        m_process.setProgram(Python());
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            return false;
        }
        for (int i = 0; i < 100 && !m_process.canReadLine(); ++i) {
            m_process.waitForReadyRead(100);
        }
        m_port = QString::fromLatin1(m_process.readLine()).trimmed().toInt();
        return m_port > 0;
    }
    void Stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    int Port() const { return m_port; }
    QString Root() const { return m_root.path(); }
    // "127.0.0.1:port"
    QString HostPort() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }
    // The address of `path` on this server, with the scheme of the kind it was started as.
    QString Url(const QString& path) const { return m_kind + QStringLiteral("://") + HostPort() + path; }

    void PutFile(const QString& relative, const QByteArray& bytes) const {
        const QString path = m_root.path() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray FileBytes(const QString& relative) const {
        QFile file(m_root.path() + u'/' + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool HasFile(const QString& relative) const { return QFile::exists(m_root.path() + u'/' + relative); }

    // The Debian interpreter first: it is the one python3-pyftpdlib installs into.
    static QString Python() {
        if (QFile::exists(QStringLiteral("/usr/bin/python3"))) {
            return QStringLiteral("/usr/bin/python3");
        }
        return QStandardPaths::findExecutable(QStringLiteral("python3"));
    }

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
    QString m_kind;
};

// A loopback port nobody listens on.
inline int UnusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Starts the HTTP server and the FTP server (accepting the one login) of a transfer test; a failure to
// start fails the test, so called from initTestCase it stops the whole program.
inline void StartHttpAndFtp(LoopbackServer& http, LoopbackServer& ftp, const QString& user,
                            const QString& password) {
    QVERIFY2(http.Start(QStringLiteral("http")), "the HTTP test server did not start");
    QVERIFY2(ftp.Start(QStringLiteral("ftp"), user, password), "the FTP test server did not start");
}

// The HTTP failures every download path reports: the server's own errors and a refused connection.
// `url` is a path on the test server (see HttpFailureUrl) or a whole address; `errorPart` is what the
// error message must contain.
inline void AddHttpFailureRows() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("errorPart");
    struct Failure {
        const char* tag;
        QString url;
        QString errorPart;
    };
    const Failure failures[] = {
        {"404", QStringLiteral("/nie-ma.vlm"), QStringLiteral("404")},
        {"redirect not followed", QStringLiteral("/special/moved.vlm"), QStringLiteral("302")},
        {"cut short", QStringLiteral("/special/short.vlm"), QString()},
        {"connection refused", QStringLiteral("http://127.0.0.1:%1/n.vlm").arg(UnusedPort()), QString()},
    };
    for (const Failure& failure : failures) {
        QTest::newRow(failure.tag) << failure.url << failure.errorPart;
    }
}

// The address of a failure row on `http`. The redirect's target is there, so a redirect that were
// followed would succeed.
inline QString HttpFailureUrl(const LoopbackServer& http, const QString& url) {
    http.PutFile(QStringLiteral("notatnik.vlm"), "target of the redirect");
    return url.startsWith(u'/') ? http.Url(url) : url;
}
