#include "core/remote/RemoteTransfer.h"

#include <QMetaObject>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/files/ReadLimit.h"
#include "core/remote/RemoteAddress.h"

namespace {

const QString kEmptyFile = QStringLiteral("Pobrany plik jest pusty.");
const QString kCancelled = QStringLiteral("Przesyłanie przerwane.");

// libcurl comes with some thirty libraries of its own (TLS, Kerberos, LDAP, SSH, ...). Loaded at the first
// transfer instead of at every start of the program, which only needs it for remote notebooks.
struct Curl {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// A list of strings for libcurl, freed when it goes.
class CurlList {
public:
    CurlList(const Curl& api, const QList<QByteArray>& lines) : m_api(api) {
        for (const QByteArray& line : lines) {
            m_list = m_api.slist_append(m_list, line.constData());
        }
    }
    CurlList(const CurlList&) = delete;
    CurlList& operator=(const CurlList&) = delete;
    ~CurlList() { m_api.slist_free_all(m_list); }
    curl_slist* get() const { return m_list; }

private:
    const Curl& m_api;
    curl_slist* m_list = nullptr;
};

// The library, initialised; null when it cannot be loaded.
const Curl* LoadCurl() {
    static Curl curl;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            return;
        }
        const auto get = [library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        loaded = get(curl.global_init, "curl_global_init") && get(curl.easy_init, "curl_easy_init") &&
                 get(curl.easy_setopt, "curl_easy_setopt") && get(curl.easy_perform, "curl_easy_perform") &&
                 get(curl.easy_getinfo, "curl_easy_getinfo") &&
                 get(curl.easy_strerror, "curl_easy_strerror") &&
                 get(curl.easy_cleanup, "curl_easy_cleanup") && get(curl.slist_append, "curl_slist_append") &&
                 get(curl.slist_free_all, "curl_slist_free_all") &&
                 curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return loaded ? &curl : nullptr;
}

struct Context {
    const RemoteTransfer::Request* request = nullptr;
    const RemoteTransfer::Callbacks* callbacks = nullptr;
    QByteArray received;
    qsizetype uploadPos = 0;
    bool begun = false;
    qint64 lastReported = -1;
    QString httpStatusLine; // of the last response
    QString lastReply;      // the FTP server's last reply line
    qint64 maxBytes = 0;    // a download stops past this many bytes
    bool tooLarge = false;
    bool isFtp() const { return request->kind != RemoteTransfer::Kind::HttpDownload; }
};

QString Scrub(const QString& text, const RemoteTransfer::Request& request) {
    return RemoteTransfer::ScrubPassword(text, request.password);
}

void Report(Context& ctx, const QString& text) {
    const QString line = text.trimmed();
    if (!line.isEmpty() && ctx.callbacks->status) {
        ctx.callbacks->status(Scrub(line, *ctx.request));
    }
}

size_t WriteData(char* data, size_t size, size_t count, void* user) {
    auto* ctx = static_cast<Context*>(user);
    const qint64 n = static_cast<qint64>(size * count);
    // A server that sends no length is held to the limit by counting; returning less stops the transfer.
    if (ctx->received.size() + n > ctx->maxBytes) {
        ctx->tooLarge = true;
        return 0;
    }
    ctx->received.append(data, static_cast<qsizetype>(n));
    return size * count;
}

size_t ReadData(char* buffer, size_t size, size_t count, void* user) {
    auto* ctx = static_cast<Context*>(user);
    const QByteArray& all = ctx->request->upload;
    const qsizetype n = std::min(static_cast<qsizetype>(size * count), all.size() - ctx->uploadPos);
    std::memcpy(buffer, all.constData() + ctx->uploadPos, static_cast<size_t>(n));
    ctx->uploadPos += n;
    return static_cast<size_t>(n);
}

size_t HeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* ctx = static_cast<Context*>(user);
    if (!ctx->isFtp()) {
        const QString line = QString::fromLatin1(data, static_cast<qsizetype>(size * count)).trimmed();
        if (line.startsWith(QLatin1StringView("HTTP/"))) {
            ctx->httpStatusLine = line;
            Report(*ctx, line);
        }
    }
    return size * count;
}

int Progress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* ctx = static_cast<Context*>(user);
    const RemoteTransfer::Callbacks& cb = *ctx->callbacks;
    if (cb.cancelled && cb.cancelled->load()) {
        return 1;
    }
    const bool upload = ctx->request->kind == RemoteTransfer::Kind::FtpUpload;
    const qint64 total = upload ? ulTotal : dlTotal;
    const qint64 now = upload ? ulNow : dlNow;
    if (!ctx->begun && (total > 0 || now > 0)) {
        ctx->begun = true;
        if (cb.workBegin) {
            cb.workBegin(total);
        }
    }
    if (ctx->begun && now != ctx->lastReported) {
        ctx->lastReported = now;
        if (cb.work) {
            cb.work(now);
        }
    }
    return 0;
}

// The client's own texts and, for FTP, the server's replies go to the log. What we send is never shown:
// it holds the password.
int Debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* ctx = static_cast<Context*>(user);
    if (type == CURLINFO_TEXT || (type == CURLINFO_HEADER_IN && ctx->isFtp())) {
        const QString text = QString::fromUtf8(data, static_cast<qsizetype>(size));
        for (const QString& line : text.split(u'\n')) {
            if (type == CURLINFO_HEADER_IN && !line.trimmed().isEmpty()) {
                ctx->lastReply = line.trimmed();
            }
            Report(*ctx, line);
        }
    }
    return 0;
}

QString FtpUrl(const RemoteTransfer::Request& r) {
    const QString host = r.host.contains(u':') ? u'[' + r.host + u']' : r.host;
    // "%2F" makes the path absolute: the server gets it as written, leading "/" included.
    const QByteArray path = "%2F" + QUrl::toPercentEncoding(r.path.mid(1), "/");
    return QStringLiteral("ftp://") + host + u':' + QString::number(r.port) + u'/' +
           QString::fromLatin1(path);
}

QString CheckFtpRequest(const RemoteTransfer::Request& r) {
    if (r.host.isEmpty()) {
        return QStringLiteral("W adresie FTP brak nazwy serwera.");
    }
    if (!r.path.startsWith(u'/') || r.path.endsWith(u'/')) {
        return QStringLiteral("W adresie FTP brak ścieżki pliku po nazwie serwera.");
    }
    if (r.port < 1 || r.port > 65535) {
        return QStringLiteral("Nieprawidłowy numer portu FTP: ") + QString::number(r.port);
    }
    // The path goes into FTP commands as it stands: a line break would start a command of its own.
    if (r.path.contains(u'\r') || r.path.contains(u'\n')) {
        return QStringLiteral("Ścieżka pliku w adresie FTP nie może zawierać końca wiersza.");
    }
    return {};
}

// An "http://" or "https://" address as libcurl takes it. A login in it is refused before anything is
// contacted. Spaces, control characters and non-ASCII letters after the host are percent-encoded, as a
// browser does; the host stays as written.
QString PrepareHttpUrl(const QString& url, QByteArray& encoded) {
    const qsizetype hostStart = url.indexOf(QLatin1StringView("://")) + 3;
    qsizetype hostEnd = hostStart;
    while (hostEnd < url.size() && url.at(hostEnd) != u'/' && url.at(hostEnd) != u'?' &&
           url.at(hostEnd) != u'#') {
        ++hostEnd;
    }
    if (url.mid(hostStart, hostEnd - hostStart).contains(u'@')) {
        return QStringLiteral("Adres HTTP nie może zawierać loginu ani hasła (nic nie wysłano).");
    }
    encoded = url.left(hostEnd).toUtf8();
    for (const char c : url.mid(hostEnd).toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            encoded += '%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        } else {
            encoded += c;
        }
    }
    return {};
}

QString MegabytesOf(qint64 bytes) {
    return QString::number(bytes / (1024 * 1024));
}

// The text of a failed transfer. libcurl keeps the first complaint of a transfer in its error buffer,
// and in active FTP mode that is a harmless one about a socket; a message naming a system call says
// nothing to the user either. So: the server's refusal when there is one, then what we know of the
// transfer ourselves, then libcurl's detail text when it is a sentence for people, else its summary.
QString FailureText(const Curl& api, CURL* curl, CURLcode code, const Context& ctx,
                    const char* detailBuffer) {
    long response = 0;
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
    const QString summary = QString::fromUtf8(api.easy_strerror(code));
    if (ctx.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        return QStringLiteral("Plik jest za duży, by go otworzyć: wolnej pamięci starczy na plik do %1 MB.")
            .arg(MegabytesOf(ctx.maxBytes));
    }
    if (ctx.isFtp() && response >= 400 && !ctx.lastReply.isEmpty()) {
        return summary + u'\n' + ctx.lastReply;
    }
    if (code == CURLE_PARTIAL_FILE) {
        curl_off_t announced = -1;
        api.easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > ctx.received.size()) {
            return QStringLiteral("transfer closed with %1 bytes remaining to read")
                .arg(announced - ctx.received.size());
        }
    }
    const QString detail = QString::fromUtf8(detailBuffer).trimmed();
    const bool technical = detail.contains(QLatin1StringView("()")) ||
                           detail.contains(QLatin1StringView("errno"), Qt::CaseInsensitive);
    return detail.isEmpty() || technical ? summary : detail;
}

} // namespace

RemoteTransfer::RemoteTransfer(QObject* parent) : QObject(parent) {}

RemoteTransfer::~RemoteTransfer() {
    Cancel();
}

void RemoteTransfer::Join() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

bool RemoteTransfer::Start(const Request& request) {
    if (IsRunning()) {
        return false;
    }
    LoadCurl(); // loaded and initialised here, before any worker thread uses it
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    const quint64 generation = ++m_generation;
    // Everything the worker reports is handed to this object's thread; a cancelled transfer's late
    // reports are dropped there.
    auto post = [this, generation](std::function<void()> fn) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, fn = std::move(fn)] {
                if (generation == m_generation) {
                    fn();
                }
            },
            Qt::QueuedConnection);
    };
    m_worker = std::thread([this, request, cancelled = m_cancelled, post] {
        Callbacks callbacks;
        callbacks.cancelled = cancelled.get();
        callbacks.status = [this, post](const QString& text) { post([this, text] { emit status(text); }); };
        callbacks.workBegin = [this, post](qint64 n) { post([this, n] { emit workBegin(n); }); };
        callbacks.work = [this, post](qint64 n) { post([this, n] { emit work(n); }); };
        const Result result = Perform(request, callbacks);
        post([this, result] {
            Join();
            emit finished(result.ok, result.error, result.data);
        });
    });
    return true;
}

void RemoteTransfer::Cancel() {
    if (m_cancelled) {
        m_cancelled->store(true);
    }
    ++m_generation;
    Join();
}

namespace {

// One transfer on one connection. `afterTransfer` are FTP commands sent when the file has gone over
// well; `commandsRefused` tells whether the transfer failed only because the server refused one of them.
RemoteTransfer::Result PerformOnce(const RemoteTransfer::Request& request,
                                   const RemoteTransfer::Callbacks& callbacks,
                                   const QList<QByteArray>& afterTransfer, bool* commandsRefused) {
    using Kind = RemoteTransfer::Kind;
    using Result = RemoteTransfer::Result;
    Result result;
    const bool ftp = request.kind != Kind::HttpDownload;
    if (ftp) {
        result.error = CheckFtpRequest(request);
    } else if (!RemoteAddress::IsHttpAddress(request.url)) {
        result.error = QStringLiteral("Adres HTTP musi zaczynać się od „http://” lub „https://”.");
    }
    QByteArray url;
    if (result.error.isEmpty()) {
        if (ftp) {
            url = FtpUrl(request).toUtf8();
        } else {
            result.error = PrepareHttpUrl(request.url, url);
        }
    }
    if (!result.error.isEmpty()) {
        return result;
    }

    const Curl* api = LoadCurl();
    CURL* curl = api ? api->easy_init() : nullptr;
    if (!curl) {
        result.error = QStringLiteral("Nie można utworzyć klienta sieci.");
        return result;
    }
    Context ctx;
    ctx.request = &request;
    ctx.callbacks = &callbacks;
    ctx.maxBytes =
        request.maxBytes >= 0 ? request.maxBytes : ReadLimit::LargestFile(ReadLimit::AvailableMemory());
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const CurlList headers(*api, ftp ? QList<QByteArray>{} : QList<QByteArray>{"Accept: text/html, */*"});
    const CurlList postQuote(*api, afterTransfer);

    api->easy_setopt(curl, CURLOPT_URL, url.constData());
    api->easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(curl, CURLOPT_PROXY, ""); // no proxy, whatever the environment says
    api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops sending for a minute has dropped the transfer.
    api->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    api->easy_setopt(curl, CURLOPT_XFERINFODATA, &ctx);
    api->easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    api->easy_setopt(curl, CURLOPT_DEBUGFUNCTION, Debug);
    api->easy_setopt(curl, CURLOPT_DEBUGDATA, &ctx);
    api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteData);
    api->easy_setopt(curl, CURLOPT_WRITEDATA, &ctx);
    api->easy_setopt(curl, CURLOPT_HEADERFUNCTION, HeaderLine);
    api->easy_setopt(curl, CURLOPT_HEADERDATA, &ctx);
    if (request.kind != Kind::FtpUpload) {
        // A length announced beyond the limit is refused before the body comes.
        api->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ctx.maxBytes));
    }

    const QByteArray user = request.user.toUtf8();
    const QByteArray password = request.password.toUtf8();
    if (ftp) {
        api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        if (!request.host.contains(u':')) {
            api->easy_setopt(curl, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
        }
        api->easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
        api->easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        api->easy_setopt(curl, CURLOPT_FTP_RESPONSE_TIMEOUT, 60L);
        api->easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L); // binary
        if (!request.passive) {
            api->easy_setopt(curl, CURLOPT_FTPPORT, "-");
        }
        if (!user.isEmpty() || !password.isEmpty()) {
            api->easy_setopt(curl, CURLOPT_USERNAME, user.constData());
            api->easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        }
        if (request.kind == Kind::FtpUpload) {
            api->easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            api->easy_setopt(curl, CURLOPT_READFUNCTION, ReadData);
            api->easy_setopt(curl, CURLOPT_READDATA, &ctx);
            api->easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.upload.size()));
        }
        if (postQuote.get()) {
            api->easy_setopt(curl, CURLOPT_POSTQUOTE, postQuote.get());
        }
    } else {
        api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        api->easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // No credentials of any kind: none taken from the address, none from a .netrc.
        api->easy_setopt(curl, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
        api->easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
        api->easy_setopt(curl, CURLOPT_COOKIEFILE, ""); // cookies kept for this transfer only
        api->easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
        api->easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    }

    const CURLcode code = api->easy_perform(curl);
    long response = 0;
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
    if (code == CURLE_ABORTED_BY_CALLBACK && callbacks.cancelled && callbacks.cancelled->load()) {
        result.error = kCancelled;
    } else if (code != CURLE_OK) {
        result.error = FailureText(*api, curl, code, ctx, errorBuffer);
        if (commandsRefused) {
            *commandsRefused = code == CURLE_QUOTE_ERROR;
        }
    } else if (!ftp && (response < 200 || response >= 300)) {
        // Redirects are not followed: the answer names where the file would be.
        result.error = ctx.httpStatusLine.isEmpty() ? QStringLiteral("HTTP ") + QString::number(response)
                                                    : ctx.httpStatusLine;
        char* target = nullptr;
        if (response >= 300 && response < 400 &&
            api->easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) {
            result.error += QStringLiteral("\nPrzekierowanie do: ") + QString::fromUtf8(target);
        }
    } else if (request.kind == Kind::FtpUpload && ctx.uploadPos != request.upload.size()) {
        result.error =
            QStringLiteral("Wysłano tylko %1 z %2 bajtów.").arg(ctx.uploadPos).arg(request.upload.size());
    } else {
        // A body shorter than announced is a broken transfer, never a whole file.
        curl_off_t announced = -1;
        api->easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (request.kind != Kind::FtpUpload && announced >= 0 && ctx.received.size() != announced) {
            result.error = QStringLiteral("Odebrano %1 z %2 bajtów.").arg(ctx.received.size()).arg(announced);
        } else {
            result.ok = true;
            result.data = std::move(ctx.received);
        }
    }
    result.error = Scrub(result.error, request);
    api->easy_cleanup(curl);
    return result;
}

// Best effort: removes a file the server may hold, on a connection of its own (the transfer's may be
// gone). Its replies go to the log; its failure changes nothing.
void DeleteQuietly(const RemoteTransfer::Request& request, const RemoteTransfer::Callbacks& callbacks) {
    const Curl* api = LoadCurl();
    CURL* curl = api ? api->easy_init() : nullptr;
    if (!curl) {
        return;
    }
    RemoteTransfer::Callbacks quiet;
    quiet.status = callbacks.status;
    Context ctx;
    ctx.request = &request;
    ctx.callbacks = &quiet;
    RemoteTransfer::Request root = request;
    root.path = QStringLiteral("/");
    const QByteArray url = FtpUrl(root).toUtf8();
    const CurlList commands(*api, {"DELE " + request.path.toUtf8()});
    api->easy_setopt(curl, CURLOPT_URL, url.constData());
    api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(curl, CURLOPT_PROXY, "");
    api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    api->easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
    api->easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    if (!request.host.contains(u':')) {
        api->easy_setopt(curl, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    }
    api->easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    api->easy_setopt(curl, CURLOPT_NOBODY, 1L);
    api->easy_setopt(curl, CURLOPT_QUOTE, commands.get());
    api->easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    api->easy_setopt(curl, CURLOPT_DEBUGFUNCTION, Debug);
    api->easy_setopt(curl, CURLOPT_DEBUGDATA, &ctx);
    const QByteArray user = request.user.toUtf8();
    const QByteArray password = request.password.toUtf8();
    if (!user.isEmpty() || !password.isEmpty()) {
        api->easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        api->easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    api->easy_perform(curl);
    api->easy_cleanup(curl);
}

// ".name.part-XXXX" beside `path`'s file: where an upload goes before it takes the file's place.
QString TemporaryPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 4; ++i) {
        suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(36)]);
    }
    return path.left(slash + 1) + u'.' + path.mid(slash + 1) + QStringLiteral(".part-") + suffix;
}

} // namespace

RemoteTransfer::Result RemoteTransfer::Perform(const Request& request, const Callbacks& callbacks) {
    if (request.kind != Kind::FtpUpload || !CheckFtpRequest(request).isEmpty()) {
        return PerformOnce(request, callbacks, {}, nullptr);
    }
    // The old file stays whole until the new one is all on the server: the bytes go to a temporary
    // name in the same folder, which then takes the old name.
    Request temporary = request;
    temporary.path = TemporaryPath(request.path);
    bool renameRefused = false;
    const Result result =
        PerformOnce(temporary, callbacks,
                    {"RNFR " + temporary.path.toUtf8(), "RNTO " + request.path.toUtf8()}, &renameRefused);
    if (result.ok) {
        return result;
    }
    DeleteQuietly(temporary, callbacks);
    if (!renameRefused) {
        return result;
    }
    // A server that renames nothing still takes a file stored under its own name.
    return PerformOnce(request, callbacks, {}, nullptr);
}

QString RemoteTransfer::ScrubPassword(const QString& text, const QString& password) {
    if (password.isEmpty()) {
        return text;
    }
    // Only where the protocol could echo the password: a PASS command and the login part of an address.
    QString out = text;
    const QString hidden = QStringLiteral("***");
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(password));
    for (const QString& form : {password, encoded}) {
        qsizetype at = 0;
        while ((at = out.indexOf(QStringLiteral("PASS ") + form, at, Qt::CaseInsensitive)) >= 0) {
            out.replace(at + 5, form.size(), hidden);
            at += 5 + hidden.size();
        }
        at = 0;
        while ((at = out.indexOf(u':' + form + u'@', at)) >= 0) {
            out.replace(at + 1, form.size(), hidden);
            at += 2 + hidden.size();
        }
    }
    return out;
}

namespace {

bool BuildRequest(const QString& location, const QString& user, const QString& password, bool passive,
                  RemoteTransfer::Request& request, QString& error) {
    if (RemoteAddress::IsHttpAddress(location)) {
        request.kind = RemoteTransfer::Kind::HttpDownload;
        request.url = location;
        return true;
    }
    if (!RemoteAddress::IsFtpAddress(location)) {
        error = QStringLiteral("Nieobsługiwany adres: ") + location;
        return false;
    }
    const RemoteAddress::FtpAddress address = RemoteAddress::ParseFtpAddress(location);
    if (!address.ok()) {
        error = address.error;
        return false;
    }
    request.kind = RemoteTransfer::Kind::FtpDownload;
    request.host = address.host;
    request.port = address.port;
    request.path = address.path;
    request.user = address.hasUser ? address.user : user;
    request.password = address.hasPassword ? address.password : password;
    request.passive = passive;
    return true;
}

} // namespace

bool RemoteTransfer::Download(const QString& location, const QString& user, const QString& password,
                              QByteArray& data, QString& error, bool passive) {
    Request request;
    if (!BuildRequest(location, user, password, passive, request, error)) {
        return false;
    }
    Result result = Perform(request, Callbacks{});
    if (result.ok && result.data.isEmpty()) {
        result.ok = false;
        result.error = kEmptyFile;
    }
    error = result.error;
    if (result.ok) {
        data = std::move(result.data);
    }
    return result.ok;
}

bool RemoteTransfer::Upload(const QString& location, const QString& user, const QString& password,
                            const QByteArray& data, QString& error, bool passive) {
    Request request;
    if (!BuildRequest(location, user, password, passive, request, error)) {
        return false;
    }
    if (request.kind != Kind::FtpDownload) {
        error = QStringLiteral("Wysyłać można tylko na serwer FTP: ") + location;
        return false;
    }
    request.kind = Kind::FtpUpload;
    request.upload = data;
    const Result result = Perform(request, Callbacks{});
    error = result.error;
    return result.ok;
}
