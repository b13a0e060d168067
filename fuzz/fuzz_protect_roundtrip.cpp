// Protecting plain bytes with a password and reading them back gives exactly what reading the plain
// bytes gives: the same success and the same document.
#include "FuzzSupport.h"

#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    QString password = input.TextPart(64);
    if (password.isEmpty()) {
        password = QStringLiteral("x");
    }
    const QByteArray plain = input.Rest();

    NotebookDocument direct;
    QString error;
    const bool directOk =
        NotebookFormat::LoadPlainBytes(direct, plain.constData(), size_t(plain.size()), &error);

    QByteArray stored = plain;
    const auto neverAsk = [](const QString&) {
        FUZZ_CHECK(!"the password is known, nobody may be asked");
        return NotebookFormat::PasswordAnswer{};
    };
    const NotebookFormat::ProtectResult protectedResult =
        NotebookFormat::ProtectStream(stored, QStringLiteral("fuzz.vlm"), password, true, neverAsk);
    FUZZ_CHECK(protectedResult.ok && protectedResult.isProtected && protectedResult.password == password);
    FUZZ_CHECK(NotebookFormat::DetectForm(stored) != NotebookFormat::StoredForm::Plain);

    NotebookDocument viaProtected;
    const NotebookFormat::LoadResult loaded = NotebookFormat::LoadNotebookStream(
        viaProtected, stored, QStringLiteral("fuzz.vlm"), password, neverAsk);
    FUZZ_CHECK(loaded.ok == directOk);
    if (directOk) {
        FUZZ_CHECK(loaded.password == password);
        FUZZ_CHECK(viaProtected.SaveToBytes() == direct.SaveToBytes());
    }

    // Another password of the same length is refused unless its check block is the very same (the check
    // is many-to-one: characters above U+00FF all count as "?", and the per-position coding of a check
    // character is not one-to-one); then it opens the same document.
    QString otherPassword = password;
    const char16_t first = otherPassword.at(0).unicode();
    otherPassword[0] = QChar(first < 256 ? char16_t(first ^ 1) : u'a');
    QByteArray again = plain;
    NotebookFormat::ProtectStream(again, QStringLiteral("fuzz.vlm"), password, true, neverAsk);
    NotebookDocument other;
    const NotebookFormat::LoadResult otherResult =
        NotebookFormat::LoadNotebookStream(other, again, QStringLiteral("fuzz.vlm"), otherPassword, neverAsk);
    if (otherResult.ok) {
        FUZZ_CHECK(NotebookFormat::CheckBlockBytes(otherPassword) ==
                   NotebookFormat::CheckBlockBytes(password));
        FUZZ_CHECK(other.SaveToBytes() == direct.SaveToBytes());
    } else {
        FUZZ_CHECK(otherResult.message == NotebookFormat::kWrongPasswordMessage || !directOk);
    }
    return 0;
}
