// A password keeper's file, KeePass 2 XML or CSV, through the import. Whatever the bytes, the import adds
// one folder or changes nothing; what it added exports to KeePass XML and imports back the same.
#include "FuzzSupport.h"

#include "core/interchange/EntryMapping.h"
#include "core/interchange/NotebookInterchange.h"
#include "core/notebook/NotebookDocument.h"

namespace {

// A text as the readers give it back: line breaks as LF, and without the U+FEFF it may begin with, which
// every read of UTF-8 through QString::fromUtf8 drops (one per read, so texts that begin with several
// lose one more at each round trip).
QString asRead(QString text) {
    while (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return EntryMapping::LineBreaksAsLf(text);
}
QString text(pugi::xml_node element) {
    return asRead(NotebookDocument::ElementText(element));
}
QString name(pugi::xml_node element) {
    return asRead(NotebookDocument::AttributeText(element, "Name"));
}

// Every folder and record below `folder` with its rows, line breaks as LF (an XML reader's form: a CR
// written into KeePass XML comes back as LF, in a folder's name as anywhere else). A folder's records
// come first, then its folders, each in their order: KeePass keeps a group's entries and its groups
// apart, so how the two were mixed does not survive its XML.
QString describe(pugi::xml_node folder) {
    QString records;
    QString folders;
    for (pugi::xml_node child : folder.children()) {
        const int kind = NotebookDocument::KindIndex(child);
        if (kind == 2) {
            records += QStringLiteral("K:") + name(child) + u'\x1f';
            for (pugi::xml_node row : child.children("Row")) {
                records += name(row) + u'=' + text(row) + u'\x1f';
            }
        } else if (kind == 1) {
            folders += QStringLiteral("D:") + name(child) + u'\x1f' + describe(child);
        }
    }
    return text(folder) + u'\x1f' + records + folders + u'\x1e';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto format : {NotebookInterchange::Format::KeePassXml, NotebookInterchange::Format::Csv}) {
        NotebookDocument doc;
        doc.NewNotebook();
        const QByteArray before = doc.SaveToBytes();
        const NotebookInterchange::ImportResult r =
            NotebookInterchange::Import(doc.RootElement(), bytes, format, QStringLiteral("fuzz"));
        if (!r.ok) {
            FUZZ_CHECK(!r.error.isEmpty());
            FUZZ_CHECK(doc.SaveToBytes() == before);
            continue;
        }
        FUZZ_CHECK(r.folder == doc.RootElement().last_child());
        FUZZ_CHECK(!doc.HoldsForbidden());
        // The imported folder, alone in a notebook, out and in again.
        NotebookDocument alone;
        alone.NewNotebook();
        alone.RootElement().remove_children();
        for (pugi::xml_node child : r.folder.children()) {
            alone.RootElement().append_copy(child);
        }
        const QByteArray xml = NotebookInterchange::Export(alone, NotebookInterchange::Format::KeePassXml);
        NotebookDocument back;
        back.NewNotebook();
        const NotebookInterchange::ImportResult again = NotebookInterchange::Import(
            back.RootElement(), xml, NotebookInterchange::Format::KeePassXml, QStringLiteral("fuzz"));
        FUZZ_CHECK(again.ok);
        FUZZ_CHECK(describe(again.folder) == describe(alone.RootElement()));
    }
    return 0;
}
