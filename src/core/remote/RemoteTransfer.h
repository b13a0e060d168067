#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Moves the bytes of one file between memory and an HTTP(S) or FTP server with libcurl. A transfer
// started with Start() runs on a worker thread and reports its status texts, progress and end through
// signals delivered on the thread that owns this object, so a window stays responsive meanwhile.
// Download() and Upload() are the same transfers run to the end on the calling thread, for callers
// without a window. Credentials never appear in a status text or an error message.
//
// An FTP upload goes to a temporary name beside the file (".name.part-XXXX") and is then renamed over
// it, so a failed upload leaves the server's copy whole; the temporary file is deleted after a failure.
// A server that refuses the rename gets the file stored under its own name.
class RemoteTransfer : public QObject {
    Q_OBJECT

public:
    enum class Kind { HttpDownload, FtpDownload, FtpUpload };

    struct Request {
        Kind kind = Kind::HttpDownload;
        QString url;   // HTTP: the whole address
        QString host;  // FTP: host name or address
        int port = 21; // FTP
        QString path;  // FTP: the remote path as written, with its leading "/"
        QString user;  // FTP
        QString password;
        bool passive = false;
        QByteArray upload; // FtpUpload: every byte of it is sent
        // Downloads stop with an error past this many bytes; -1: as large a file as the memory left
        // lets us open (the local reader's limit).
        qint64 maxBytes = -1;
    };

    struct Result {
        bool ok = false;
        QByteArray data; // what a download received
        QString error;   // the reason when not ok
    };

    // Progress and status reporting for Perform(); each may be empty. `cancelled` is polled often.
    struct Callbacks {
        std::function<void(const QString&)> status;
        std::function<void(qint64)> workBegin;
        std::function<void(qint64)> work;
        const std::atomic_bool* cancelled = nullptr;
    };

    explicit RemoteTransfer(QObject* parent = nullptr);
    ~RemoteTransfer() override; // cancels a running transfer and waits for its thread

    // Starts a transfer unless one is running (then returns false). Ends with finished().
    bool Start(const Request& request);
    // Stops a running transfer and waits for its thread; nothing more is reported about it.
    void Cancel();
    bool IsRunning() const { return m_worker.joinable(); }

    // Blocking transfers for "http://", "https://" and "ftp://" locations. For FTP, a user or password
    // written into the location takes the place of `user`/`password`. Download() fails on an empty file.
    static bool Download(const QString& location, const QString& user, const QString& password,
                         QByteArray& data, QString& error, bool passive = true);
    static bool Upload(const QString& location, const QString& user, const QString& password,
                       const QByteArray& data, QString& error, bool passive = true);

    // Runs one transfer on the calling thread.
    static Result Perform(const Request& request, const Callbacks& callbacks);

    // `text` with `password` hidden where the protocol could echo it: after "PASS " and between the
    // ":" and "@" of an address's login. Other text that happens to contain it stays as it is.
    static QString ScrubPassword(const QString& text, const QString& password);

signals:
    void status(const QString& text);
    void workBegin(qint64 expectedBytes); // 0 when the size is not known
    void work(qint64 bytesSoFar);
    // The end of a transfer; `data` is what a download received. A cancelled transfer never ends here.
    void finished(bool ok, const QString& error, const QByteArray& data);

private:
    void Join();

    std::thread m_worker;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    quint64 m_generation = 0;
};
