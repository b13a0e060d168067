// Stored bytes of a notebook file, plain or protected, through the same reader the program opens files
// with. Whatever the bytes, the reader answers with a document or a message; an opened document can be
// written out again.
#include "FuzzSupport.h"

#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NotebookDocument doc;
    doc.NewNotebook();
    const QByteArray before = doc.SaveToBytes();
    QByteArray buffer(reinterpret_cast<const char*>(data), qsizetype(size));
    int asked = 0;
    const auto ask = [&asked](const QString&) {
        ++asked;
        return NotebookFormat::PasswordAnswer{true, QStringLiteral("hasło")};
    };
    const NotebookFormat::LoadResult result =
        NotebookFormat::LoadNotebookStream(doc, buffer, QStringLiteral("fuzz.vlm"), QString(), ask);
    FUZZ_CHECK(asked <= 1);
    if (!result.ok) {
        FUZZ_CHECK(doc.SaveToBytes() == before); // a failed open leaves the document as it was
        FUZZ_CHECK(asked == 1 || !result.message.isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.message.isEmpty());
    FUZZ_CHECK(result.password.isEmpty() == (asked == 0));
    QByteArray saved;
    QString error;
    if (NotebookFormat::SavePlainBytes(doc, saved, &error)) {
        NotebookDocument again;
        FUZZ_CHECK(NotebookFormat::LoadPlainBytes(again, saved.constData(), size_t(saved.size()), &error));
    }
    return 0;
}
