#include "core/format/NotebookFormat.h"

#include "core/contracts/Prompts.h"
#include "core/format/StrongFormat.h"
#include "core/notebook/NotebookDocument.h"
#include "core/secrets/SodiumLibrary.h"
#include "core/xml/XmlEncoding.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

namespace {

bool startsWith(const unsigned char* data, std::size_t size, std::initializer_list<unsigned char> prefix) {
    return size >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data);
}

} // namespace

namespace NotebookFormat {

StoredForm DetectForm(const char* data, std::size_t size) {
    if (StrongFormat::IsStrong(data, size)) {
        return StoredForm::Strong;
    }
    if (size < std::size_t(kSniffSize)) {
        return StoredForm::TooShort;
    }
    static constexpr char kXml[] = "<?xml";
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    bool plain = true;
    if (startsWith(b, size, {0xFF, 0xFE})) {
        for (int i = 0; i < 5; ++i) {
            plain = plain && b[2 + 2 * i] == kXml[i] && b[3 + 2 * i] == 0;
        }
    } else if (startsWith(b, size, {0xFE, 0xFF})) {
        for (int i = 0; i < 5; ++i) {
            plain = plain && b[2 + 2 * i] == 0 && b[3 + 2 * i] == kXml[i];
        }
    } else if (startsWith(b, size, {0xEF, 0xBB, 0xBF})) {
        plain = std::memcmp(data + 3, kXml, 5) == 0;
    } else {
        plain = std::memcmp(data, kXml, 5) == 0;
    }
    return plain ? StoredForm::Plain : StoredForm::Protected;
}

namespace {

// Runs `attempt` (one try at undoing the stored form in place; true when it failed on a wrong password)
// until it does not fail so, each further try from the file's bytes again; only once unless `again`.
template <typename Attempt> void repeatAfterWrongPassword(QByteArray& buffer, bool again, Attempt attempt) {
    const QByteArray original = again ? buffer : QByteArray();
    while (attempt() && again) {
        buffer = original;
    }
}

} // namespace

LoadResult LoadNotebookStream(NotebookDocument& doc, QByteArray& buffer, const QString& location,
                              const QString& password, const AskPasswordFn& askPassword,
                              bool askAgainWhenWrong) {
    LoadResult result;
    const auto fail = [&](const QString& reason) {
        result.message = kOpenErrorPrefix + location + QLatin1Char('\n') + reason;
        result.beep = true;
        return result;
    };
    // A password the user typed is asked again after a wrong one; one the caller gave is not.
    const bool again = askAgainWhenWrong && password.isEmpty() && askPassword;
    try {
        QString newPassword;
        result.form = DetectForm(buffer);
        switch (result.form) {
        case StoredForm::TooShort:
            return fail(
                QStringLiteral("Plik jest za krótki (%1 B), by mógł być notatnikiem.").arg(buffer.size()));
        case StoredForm::Plain:
            break;
        case StoredForm::Protected: {
            UnprotectResult unprotected;
            repeatAfterWrongPassword(buffer, again, [&] {
                unprotected = UnprotectStream(buffer, location, password, askPassword);
                return !unprotected.ok && unprotected.message == kWrongPasswordMessage;
            });
            if (!unprotected.ok) {
                result.message = unprotected.message;
                return result;
            }
            newPassword = unprotected.password;
            break;
        }
        case StoredForm::Strong: {
            // Before the password is asked for: without the library it could not be used.
            QString libraryError;
            if (!SodiumLibrary::Ready(&libraryError)) {
                return fail(libraryError);
            }
            // A damaged header, or one asking for more than the program allows, is refused before the
            // password is asked and before any key is derived.
            StrongFormat::Header header;
            switch (StrongFormat::CheckHeader(buffer.constData(), std::size_t(buffer.size()), header)) {
            case StrongFormat::HeaderStatus::Valid:
                break;
            case StrongFormat::HeaderStatus::Damaged:
                return fail(kDamagedHeaderMessage);
            case StrongFormat::HeaderStatus::TooCostly:
                return fail(kTooCostlyMessage);
            }
            bool given = true;
            StrongFormat::OpenStatus status = StrongFormat::OpenStatus::Opened;
            repeatAfterWrongPassword(buffer, again, [&] {
                newPassword = password;
                if (newPassword.isEmpty() && askPassword) {
                    newPassword = askPassword(location).password;
                }
                given = !newPassword.isEmpty();
                if (!given) {
                    return false;
                }
                status = StrongFormat::OpenWithStatus(buffer, newPassword);
                return status == StrongFormat::OpenStatus::WrongPasswordOrDamaged;
            });
            if (!given) {
                return result; // no password given: nothing to say
            }
            switch (status) {
            case StrongFormat::OpenStatus::Opened:
                break;
            case StrongFormat::OpenStatus::NoMemory:
                return fail(kNoMemoryForKeyMessage);
            case StrongFormat::OpenStatus::TooCostly:
                return fail(kTooCostlyMessage);
            case StrongFormat::OpenStatus::DamagedHeader:
                return fail(kDamagedHeaderMessage);
            case StrongFormat::OpenStatus::WrongPasswordOrDamaged:
                result.message = kWrongPasswordMessage;
                return result;
            }
            break;
        }
        }
        QString error;
        if (!LoadPlainBytes(doc, std::move(buffer), &error)) {
            return fail(error);
        }
        result.ok = true;
        result.password = newPassword;
        return result;
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return fail(QStringLiteral("Nieznany błąd."));
    }
}

void ShowLoadResult(const LoadResult& result, Prompts& prompts) {
    if (result.beep) {
        prompts.beep();
    }
    if (!result.message.isEmpty()) {
        prompts.notice(result.message);
    }
}

} // namespace NotebookFormat

namespace {

// Plain-form bytes into the document; with `bytes` (holding `data`) the document takes them over.
bool loadPlain(NotebookDocument& doc, const char* data, std::size_t size, QByteArray* bytes, QString* error) {
    const auto load = [&](pugi::xml_encoding encoding) {
        return bytes ? doc.LoadFromBytes(std::move(*bytes), error, encoding)
                     : doc.LoadFromBuffer(data, size, error, encoding);
    };
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    // A byte order mark, or the zero bytes of UTF-16/UTF-32 text: pugixml tells the encoding itself.
    const bool unicodeMarked = startsWith(b, size, {0xEF, 0xBB, 0xBF}) || startsWith(b, size, {0xFF, 0xFE}) ||
                               startsWith(b, size, {0xFE, 0xFF}) || (size >= 2 && (b[0] == 0 || b[1] == 0));
    if (unicodeMarked) {
        if (!load(pugi::encoding_auto)) {
            return false;
        }
        // The byte order mark told how to read the text; when the declaration names an encoding the
        // writer does not know, the notebook is written back the way it was read, and says so.
        pugi::xml_node declaration = doc.Doc().first_child();
        if (declaration.type() == pugi::node_declaration &&
            !XmlEncoding::Writable(declaration.attribute("encoding").value())) {
            const bool utf8 = doc.ReadEncoding() == pugi::encoding_utf8;
            const bool bigEndian = doc.ReadEncoding() == pugi::encoding_utf16_be;
            declaration.attribute("encoding").set_value(utf8 ? "utf-8" : bigEndian ? "utf-16be" : "utf-16");
        }
        return true;
    }
    const QByteArray encoding = XmlEncoding::DeclaredEncoding(data, size);
    if (XmlEncoding::FamilyOf(encoding) != XmlEncoding::Family::Other) {
        // Without a byte order mark the text is read as UTF-8, whatever Unicode form is declared.
        return load(pugi::encoding_utf8);
    }
    if (!XmlEncoding::Accepts(encoding, XmlEncoding::IsAsciiCompatible, error)) {
        return false;
    }
    QByteArray utf8;
    if (!XmlEncoding::ToUtf8(data, size, encoding, utf8, error)) {
        return false;
    }
    if (bytes) {
        *bytes = QByteArray(); // the text in its own encoding is no longer needed
    }
    return doc.LoadFromBytes(std::move(utf8), error, pugi::encoding_utf8);
}

} // namespace

namespace NotebookFormat {

bool LoadPlainBytes(NotebookDocument& doc, const char* data, std::size_t size, QString* error) {
    return loadPlain(doc, data, size, nullptr, error);
}

bool LoadPlainBytes(NotebookDocument& doc, QByteArray&& bytes, QString* error) {
    QByteArray taken = std::move(bytes);
    bytes = QByteArray();
    return loadPlain(doc, taken.constData(), std::size_t(taken.size()), &taken, error);
}

} // namespace NotebookFormat
