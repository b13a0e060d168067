// Plain notebook bytes: what opens and saves must open again, and the second save must give the very
// bytes of the first (nothing drifts from one load/save cycle to the next).
#include "FuzzSupport.h"

#include <cstring>

#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"

namespace {

// pugixml writes a carriage return in element text as it is, and every reader turns a written CR LF into
// LF, so a document holding one changes on its first save (once; then it is stable). Such documents are
// left out of the byte-for-byte comparison, not out of the rest.
bool holdsCarriageReturn(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (std::strchr(child.value(), '\r') || holdsCarriageReturn(child)) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NotebookDocument first;
    QString error;
    if (!NotebookFormat::LoadPlainBytes(first, reinterpret_cast<const char*>(data), size, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    QByteArray saved;
    if (!NotebookFormat::SavePlainBytes(first, saved, &error)) {
        FUZZ_CHECK(!error.isEmpty()); // refusing to write is allowed, writing what cannot be read is not
        return 0;
    }
    NotebookDocument second;
    const bool reopened =
        NotebookFormat::LoadPlainBytes(second, saved.constData(), size_t(saved.size()), &error);
    if (!reopened) {
        std::fprintf(stderr, "saved file does not reopen: %s\n", qPrintable(error));
    }
    FUZZ_CHECK(reopened);
    QByteArray savedAgain;
    FUZZ_CHECK(NotebookFormat::SavePlainBytes(second, savedAgain, &error));
    if (holdsCarriageReturn(first.Doc())) {
        QByteArray third;
        NotebookDocument stable;
        FUZZ_CHECK(NotebookFormat::LoadPlainBytes(stable, savedAgain.constData(), size_t(savedAgain.size()),
                                                  &error));
        FUZZ_CHECK(NotebookFormat::SavePlainBytes(stable, third, &error) && third == savedAgain);
        return 0;
    }
    FUZZ_CHECK(savedAgain == saved);
    return 0;
}
