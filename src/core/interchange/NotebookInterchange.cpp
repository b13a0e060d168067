/*
 * Moves records between the notebook and password-keeper files without touching widgets. An import
 * picks a reader by format, either by name or guessed from the first non-space character. It reads
 * into a separate scratch document and only then copies the single Dir element it built under the
 * parent, with a caption no sibling uses, so a failed read leaves the notebook unchanged. Export
 * hands the whole document to the XML or CSV writer. WriteClearFile narrows an existing file's
 * permissions before the atomic write.
 */
#include "core/interchange/NotebookInterchange.h"

#include "core/files/WholeFile.h"
#include "core/interchange/KeePassCsv.h"
#include "core/interchange/KeePassXml.h"
#include "core/notebook/NotebookDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// Categories whose count is zero are left out; when none is above zero the skipped sentence is
// dropped, and the one-time-password line appears only when totp is positive.
QString ImportSummary::Describe() const {
    QString text = QStringLiteral("Zaimportowano katalogi: %1, wpisy: %2.").arg(folders).arg(records);
    QStringList left;
    const auto add = [&left](int count, const QString& what) {
        if (count > 0) {
            left << QStringLiteral("%1: %2").arg(what).arg(count);
        }
    };
    add(history, QStringLiteral("historia zmian"));
    add(attachments, QStringLiteral("załączniki"));
    add(icons, QStringLiteral("ikony"));
    add(expiry, QStringLiteral("daty wygaśnięcia"));
    add(autoType, QStringLiteral("ustawienia autowpisywania"));
    add(recycled, QStringLiteral("wpisy w koszu"));
    if (!left.isEmpty()) {
        text += QStringLiteral("\nPominięto (notatnik nie ma na nie miejsca) – %1.")
                    .arg(left.join(QStringLiteral(", ")));
    }
    if (totp > 0) {
        text += QStringLiteral("\nSekrety haseł jednorazowych (TOTP): %1, zachowane jako wiersze wpisów.")
                    .arg(totp);
    }
    return text;
}

namespace NotebookInterchange {

// Exact, case-sensitive comparison: "CSV" or "KeePass-XML" give nothing.
std::optional<Format> FormatNamed(const QString& name) {
    if (name == u"keepass-xml") {
        return Format::KeePassXml;
    }
    if (name == u"csv") {
        return Format::Csv;
    }
    return std::nullopt;
}

Format GuessFormat(const QByteArray& bytes) {
    QString start;
    // For UTF-16 LE, at most 256 code units after the two mark bytes are sampled; an odd trailing
    // byte is dropped by the division.
    if (bytes.startsWith("\xFF\xFE")) {
        start = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                   std::min<qsizetype>((bytes.size() - 2) / 2, 256));
    } else if (bytes.startsWith("\xFE\xFF")) {
        return Format::KeePassXml; // a CSV in UTF-16 is refused by its reader either way
    } else {
        // Any other text is sampled as UTF-8 from its first 1024 bytes, with a leading U+FEFF
        // removed so it doesn't count as the first character.
        start = QString::fromUtf8(bytes.left(1024));
        if (start.startsWith(QChar(0xFEFF))) {
            start.remove(0, 1);
        }
    }
    // Empty input, or a sample that is all white space, falls through to CSV; "  \n<?xml" gives
    // KeePassXml, "Title,User" gives Csv.
    for (QChar c : start) {
        if (!c.isSpace()) {
            return c == u'<' ? Format::KeePassXml : Format::Csv;
        }
    }
    return Format::Csv;
}

QString ImportFolderCaption(pugi::xml_node parent, const QString& sourceName) {
    // "-" stands for standard input; otherwise only the file name is kept, so "dir/a.xml" gives a
    // caption ending in "a.xml".
    const QString base = sourceName == u"-"
                             ? QStringLiteral("Import ze standardowego wejścia")
                             : QStringLiteral("Import z %1").arg(QFileInfo(sourceName).fileName());
    QString caption = base;
    // With siblings already captioned base and "base (2)", both the first pass and the n = 2 pass
    // find a match, so the n = 3 pass returns "base (3)".
    for (int n = 2;; ++n) {
        bool taken = false;
        for (pugi::xml_node child = parent.first_child(); child && !taken; child = child.next_sibling()) {
            // Only element children of kind 1 or 2 are compared; other nodes with the same Name
            // never block a caption.
            const int kind = child.type() == pugi::node_element ? NotebookDocument::KindIndex(child) : -1;
            taken = (kind == 1 || kind == 2) && NotebookDocument::AttributeText(child, "Name") == caption;
        }
        if (!taken) {
            return caption;
        }
        caption = QStringLiteral("%1 (%2)").arg(base).arg(n);
    }
}

ImportResult Import(pugi::xml_node parent, const QByteArray& bytes, Format format,
                    const QString& sourceName) {
    ImportResult result;
    // Read into a document of its own: the notebook sees nothing of a file that fails half way.
    pugi::xml_document scratch;
    if (ReadImport(bytes, format, scratch, result)) {
        AddImport(parent, scratch, sourceName, result);
    }
    return result;
}

bool ReadImport(const QByteArray& bytes, Format format, pugi::xml_document& scratch, ImportResult& result) {
    // Empty input is refused before any reader runs; scratch is reset so a reused document starts
    // over with a single fresh Dir.
    if (bytes.isEmpty()) {
        result.error = QStringLiteral("Plik jest pusty.");
        return false;
    }
    scratch.reset();
    pugi::xml_node folder = scratch.append_child("Dir");
    const bool read = format == Format::KeePassXml
                          ? KeePassXml::Read(bytes, folder, result.summary, &result.error)
                          : KeePassCsv::Read(bytes, folder, result.summary, &result.error);
    // A failed read may already have counted items, so the summary is cleared and only error
    // describes the outcome.
    if (!read) {
        result.summary = {};
    }
    return read;
}

void AddImport(pugi::xml_node parent, const pugi::xml_document& scratch, const QString& sourceName,
               ImportResult& result) {
    result.folderCaption = ImportFolderCaption(parent, sourceName);
    // The copy is a new last child of parent, and the caption is set on the copy, so scratch stays
    // as read; a null node from append_copy turns into ok = false with an error.
    result.folder = parent.append_copy(scratch.first_child());
    if (result.folder) {
        NotebookDocument::SetAttributeText(result.folder, "Name", result.folderCaption);
    }
    result.ok = bool(result.folder);
    if (!result.ok) {
        result.error = QStringLiteral("Za mało pamięci, by dodać zaimportowane wpisy.");
    }
}

QByteArray Export(const NotebookDocument& doc, Format format, const std::function<bool()>& cancelled) {
    return format == Format::KeePassXml ? KeePassXml::Write(doc, cancelled)
                                        : KeePassCsv::Write(doc, cancelled);
}

bool WriteClearFile(const QString& fileName, const QByteArray& bytes, QString* reason) {
    // The new file takes the permissions of the one it replaces, so that one is made owner-only first.
    const QByteArray native = QFile::encodeName(fileName);
    // Only an existing regular file with some group or other bit is changed: mode 0644 masks to
    // 044 and becomes 0600 before the write. A missing file fails stat and goes straight to the
    // write, and a failing chmod stops before anything is written.
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 &&
        ::chmod(native.constData(), S_IRUSR | S_IWUSR) != 0) {
        if (reason) {
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        }
        return false;
    }
    return WholeFile::WriteAtomically(fileName, bytes, reason, true);
}

} // namespace NotebookInterchange
