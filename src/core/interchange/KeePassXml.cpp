/*
 * Writes the notebook as KeePass 2 XML and reads such XML into a folder. Write builds a pugixml
 * document with Meta and Root, one Group per folder and one Entry per record. Each entry is
 * converted with its layout field, and every group and entry gets a fresh random UUID. Read
 * converts a UTF-16 or BOM-marked input to plain UTF-8 and checks it is well-formed with XmlCheck.
 * A Reader then parses it and walks the groups without recursion. String elements become
 * EntryMapping fields, and everything the notebook cannot hold is counted into the ImportSummary.
 */
#include "core/interchange/KeePassXml.h"

#include "core/interchange/EntryMapping.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/RecordContent.h"
#include "core/xml/XmlCheck.h"

#include <QStringDecoder>
#include <QUuid>

#include <cstring>
#include <vector>

namespace KeePassXml {

namespace {

// Collects what pugixml saves into one QByteArray.
struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
};

void addText(pugi::xml_node parent, const char* name, const QString& text) {
    parent.append_child(name).text().set(EntryMapping::LineBreaksAsLf(text).toUtf8().constData());
}

void addUuid(pugi::xml_node parent) {
    // A new random UUID each time, Base64 of its 16 bytes, so two exports of one notebook never
    // share UUIDs.
    addText(parent, "UUID", QString::fromLatin1(QUuid::createUuid().toRfc4122().toBase64()));
}

// protect only adds ProtectInMemory; the value itself is still written as plain text.
void addString(pugi::xml_node entry, const QString& key, const QString& value, bool protect = false) {
    pugi::xml_node string = entry.append_child("String");
    addText(string, "Key", key);
    pugi::xml_node v = string.append_child("Value");
    if (protect) {
        v.append_attribute("ProtectInMemory").set_value("True");
    }
    v.text().set(EntryMapping::LineBreaksAsLf(value).toUtf8().constData());
}

pugi::xml_node addGroup(pugi::xml_node parent, pugi::xml_node folder) {
    pugi::xml_node group = parent.append_child("Group");
    addUuid(group);
    addText(group, "Name", NotebookDocument::AttributeText(folder, "Name"));
    // Notes is written even when empty.
    addText(group, "Notes", NotebookDocument::ElementText(folder));
    return group;
}

void addEntry(pugi::xml_node group, pugi::xml_node record) {
    // With the layout field, so reading the file back restores the record's rows exactly.
    const EntryMapping::Entry e = EntryMapping::FromRecord(record);
    pugi::xml_node entry = group.append_child("Entry");
    addUuid(entry);
    addString(entry, EntryMapping::kTitle, e.title);
    for (const EntryMapping::Field& f : e.fields) {
        // Only the Password field is marked ProtectInMemory.
        addString(entry, f.key, f.value, f.key == EntryMapping::kPassword);
    }
}

} // namespace

QByteArray Write(const NotebookDocument& doc, const std::function<bool()>& cancelled) {
    pugi::xml_document out;
    pugi::xml_node decl = out.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("UTF-8");
    decl.append_attribute("standalone").set_value("yes");
    pugi::xml_node file = out.append_child("KeePassFile");
    pugi::xml_node meta = file.append_child("Meta");
    addText(meta, "Generator", QStringLiteral("Vellumar"));
    const pugi::xml_node rootFolder = doc.RootElement();
    addText(meta, "DatabaseName", NotebookDocument::AttributeText(rootFolder, "Name"));
    pugi::xml_node root = file.append_child("Root");
    // Folder by folder without recursion, so no depth of nesting can exhaust the stack: a group holds
    // its entries first, then its groups, each in the notebook's order.
    std::vector<std::pair<pugi::xml_node, pugi::xml_node>> pending{{rootFolder, addGroup(root, rootFolder)}};
    while (!pending.empty()) {
        // Copied out before pop_back destroys the pair.
        const auto [folder, group] = pending.back();
        pending.pop_back();
        std::vector<std::pair<pugi::xml_node, pugi::xml_node>> subgroups;
        for (pugi::xml_node child = folder.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element && NotebookDocument::KindIndex(child) == 2) {
                // Cancellation is checked before each entry and once more before saving; either
                // way the result is an empty QByteArray.
                if (cancelled && cancelled()) {
                    return {};
                }
                addEntry(group, child);
            }
        }
        for (pugi::xml_node child = folder.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element && NotebookDocument::KindIndex(child) == 1) {
                // Each subgroup's element is created here, after the parent's entries; its
                // contents are filled when it is popped.
                subgroups.emplace_back(child, addGroup(group, child));
            }
        }
        // Reversed so the first subgroup is handled next, keeping the notebook's order.
        pending.insert(pending.end(), subgroups.rbegin(), subgroups.rend());
    }
    root.append_child("DeletedObjects");
    ByteWriter writer;
    if (cancelled && cancelled()) {
        return {};
    }
    // Saved tab-indented as UTF-8.
    out.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    return writer.bytes;
}

namespace {

// Holds a reference to the UTF-8 bytes, used to turn node offsets into lines and columns, so those
// bytes must outlive the Reader. read() sets m_recycleBin before any group is walked.
class Reader {
public:
    Reader(const QByteArray& utf8, ImportSummary& summary) : m_utf8(utf8), m_summary(summary) {}

    bool read(pugi::xml_node folder, QString* error);

private:
    // "wiersz 12, element <Entry>"
    QString where(pugi::xml_node node) const {
        qint64 line = 0;
        qint64 column = 0;
        // A negative offset is treated as the start of the text.
        const ptrdiff_t offset = node.offset_debug();
        XmlCheck::LineColumn(m_utf8.constData(), std::size_t(m_utf8.size()),
                             offset < 0 ? 0 : std::size_t(offset), line, column);
        return QStringLiteral("wiersz %1, element <%2>").arg(line).arg(QString::fromUtf8(node.name()));
    }
    bool fail(QString* error, const QString& what, pugi::xml_node node) const {
        if (error) {
            *error = QStringLiteral("%1 (%2)").arg(what, where(node));
        }
        return false;
    }
    // A missing node gives an empty string.
    static QString text(pugi::xml_node node) { return QString::fromUtf8(node.text().get()); }
    static bool isTrue(pugi::xml_node node) {
        // Leading and trailing whitespace and case are ignored, so " true " counts.
        return text(node).trimmed().compare(u"True", Qt::CaseInsensitive) == 0;
    }

    void countLeftOut(pugi::xml_node item, bool isGroup);
    bool readEntry(pugi::xml_node entry, pugi::xml_node record, QString* error);
    int entriesBelow(pugi::xml_node group) const;

    const QByteArray& m_utf8;
    ImportSummary& m_summary;
    QString m_recycleBin;
};

void Reader::countLeftOut(pugi::xml_node item, bool isGroup) {
    const QString icon = text(item.child("IconID")).trimmed();
    // An icon is counted for a custom icon UUID, or for an IconID other than the one the code
    // treats as usual for its kind ("48" for groups, "0" for entries).
    if (!text(item.child("CustomIconUUID")).trimmed().isEmpty() ||
        (!icon.isEmpty() && icon != (isGroup ? u"48" : u"0"))) {
        ++m_summary.icons;
    }
    if (isTrue(item.child("Times").child("Expires"))) {
        ++m_summary.expiry;
    }
}

// Counts the entries in a group and in all groups below it. History entries sit inside an Entry
// and are not counted.
int Reader::entriesBelow(pugi::xml_node group) const {
    int count = 0;
    std::vector<pugi::xml_node> pending{group};
    while (!pending.empty()) {
        const pugi::xml_node g = pending.back();
        pending.pop_back();
        for (pugi::xml_node child : g.children()) {
            if (std::strcmp(child.name(), "Entry") == 0) {
                ++count;
            } else if (std::strcmp(child.name(), "Group") == 0) {
                pending.push_back(child);
            }
        }
    }
    return count;
}

bool Reader::readEntry(pugi::xml_node entry, pugi::xml_node record, QString* error) {
    EntryMapping::Entry e;
    e.fields = {{EntryMapping::kUserName, {}},
                {EntryMapping::kPassword, {}},
                {EntryMapping::kUrl, {}},
                {EntryMapping::kNotes, {}}};
    // Only the first Title String becomes the caption; a later one is kept as "Title (2)".
    bool titleSeen = false;
    countLeftOut(entry, false);
    for (pugi::xml_node child : entry.children()) {
        const char* name = child.name();
        if (std::strcmp(name, "String") == 0) {
            const pugi::xml_node keyNode = child.child("Key");
            const pugi::xml_node valueNode = child.child("Value");
            // A String without Key fails the whole import; a missing Value reads as empty.
            if (!keyNode) {
                return fail(error, QStringLiteral("Pole bez klucza (Key)"), child);
            }
            // A Protected value fails the whole import.
            if (QString::fromUtf8(valueNode.attribute("Protected").value())
                    .compare(u"True", Qt::CaseInsensitive) == 0) {
                return fail(
                    error,
                    QStringLiteral("Wartość zaszyfrowana kluczem bazy (Protected=\"True\"): to nie jest "
                                   "eksport do XML, tylko zawartość zaszyfrowanej bazy"),
                    valueNode);
            }
            const QString key = text(keyNode);
            const QString value = text(valueNode);
            if (key == EntryMapping::kTitle && !titleSeen) {
                e.title = value;
                titleSeen = true;
                continue;
            }
            // One-time password secrets are counted here but still kept as fields below.
            if (key == u"otp" || key == u"TOTP Seed" || key.startsWith(QStringLiteral("TimeOtp-Secret"))) {
                ++m_summary.totp;
            }
            bool placed = false;
            for (qsizetype i = 0; i < 4 && !placed; ++i) {
                // A standard field takes a value only while it is empty. An empty UserName
                // followed by UserName "jan" leaves one field holding "jan".
                if (e.fields[i].key == key && e.fields[i].value.isEmpty()) {
                    e.fields[i].value = value;
                    placed = true;
                }
            }
            if (!placed) {
                // A key given twice in one entry keeps both values.
                QString unique = key;
                // Numbers the key from 2 and never uses "Title", so a second non-empty "Notes"
                // becomes "Notes (2)".
                for (int n = 2; unique == EntryMapping::kTitle || e.has(unique); ++n) {
                    unique = QStringLiteral("%1 (%2)").arg(key).arg(n);
                }
                e.fields.append({unique, value});
            }
        } else if (std::strcmp(name, "Binary") == 0) {
            ++m_summary.attachments;
        } else if (std::strcmp(name, "History") == 0) {
            // Each earlier version counts one.
            for (pugi::xml_node old : child.children("Entry")) {
                (void)old;
                ++m_summary.history;
            }
        } else if (std::strcmp(name, "AutoType") == 0) {
            // Auto-type is counted when Enabled is present and not True, DefaultSequence is set,
            // or any Association exists.
            const bool changed = (child.child("Enabled") && !isTrue(child.child("Enabled"))) ||
                                 !text(child.child("DefaultSequence")).isEmpty() ||
                                 child.child("Association");
            if (changed) {
                ++m_summary.autoType;
            }
        }
    }
    // When the entry carries the layout field, RowsOf restores the rows from it.
    EntryMapping::WriteRecord(record, e);
    ++m_summary.records;
    return true;
}

bool Reader::read(pugi::xml_node folder, QString* error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(m_utf8.constData(), std::size_t(m_utf8.size()),
                        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!parsed) {
        // The well-formedness check has passed, so only running out of memory gets here.
        if (error) {
            *error = QString::fromUtf8(parsed.description());
        }
        return false;
    }
    const pugi::xml_node file = doc.document_element();
    if (std::strcmp(file.name(), "KeePassFile") != 0) {
        return fail(error, QStringLiteral("To nie jest plik KeePass 2 XML: brak elementu <KeePassFile>"),
                    file);
    }
    const pugi::xml_node meta = file.child("Meta");
    // The recycle bin is recognized when RecycleBinEnabled is missing or True.
    if (!meta.child("RecycleBinEnabled") || isTrue(meta.child("RecycleBinEnabled"))) {
        m_recycleBin = text(meta.child("RecycleBinUUID")).trimmed();
    }
    const pugi::xml_node rootGroup = file.child("Root").child("Group");
    if (!rootGroup) {
        return fail(error, QStringLiteral("Brak grupy głównej (<Root><Group>)"),
                    file.child("Root") ? file.child("Root") : file);
    }
    // The root group's notes become the target folder's text; its Name is not used.
    NotebookDocument::SetElementText(folder, text(rootGroup.child("Notes")));
    countLeftOut(rootGroup, true);
    // Group by group without recursion, so no depth of nesting can exhaust the stack.
    std::vector<std::pair<pugi::xml_node, pugi::xml_node>> pending{{rootGroup, folder}};
    while (!pending.empty()) {
        auto [group, dir] = pending.back();
        pending.pop_back();
        std::vector<std::pair<pugi::xml_node, pugi::xml_node>> subgroups;
        for (pugi::xml_node child : group.children()) {
            if (std::strcmp(child.name(), "Entry") == 0) {
                if (!readEntry(child, dir.append_child("Key"), error)) {
                    return false;
                }
            } else if (std::strcmp(child.name(), "Group") == 0) {
                const QString uuid = text(child.child("UUID")).trimmed();
                // The recycle bin group and everything in it are skipped, with its entries
                // counted. An empty m_recycleBin never matches a group.
                if (!m_recycleBin.isEmpty() && uuid == m_recycleBin) {
                    m_summary.recycled += entriesBelow(child);
                    continue;
                }
                pugi::xml_node sub = dir.append_child("Dir");
                NotebookDocument::SetAttributeText(sub, "Name", text(child.child("Name")));
                const QString notes = text(child.child("Notes"));
                // Notes are written only when present.
                if (!notes.isEmpty()) {
                    NotebookDocument::SetElementText(sub, notes);
                }
                countLeftOut(child, true);
                ++m_summary.folders;
                subgroups.emplace_back(child, sub);
            }
        }
        // Reversed so the first subgroup is popped next, keeping the file's order.
        pending.insert(pending.end(), subgroups.rbegin(), subgroups.rend());
    }
    return true;
}

} // namespace

bool Read(const QByteArray& bytes, pugi::xml_node folder, ImportSummary& summary, QString* error) {
    QByteArray utf8;
    // A UTF-16 input marked by its byte order mark is decoded and re-encoded as UTF-8; a UTF-8
    // mark is stripped.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        const QString text = decoder(bytes.mid(2));
        if (decoder.hasError()) {
            if (error) {
                *error = QStringLiteral("Niepoprawny tekst UTF-16");
            }
            return false;
        }
        utf8 = text.toUtf8();
    } else {
        utf8 = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    }
    XmlCheck::Fault fault;
    // The well-formedness check runs first, so a failed parse in Reader::read can only come from
    // lack of memory.
    if (!XmlCheck::WellFormed(utf8.constData(), std::size_t(utf8.size()), &fault)) {
        if (error) {
            *error = XmlCheck::Describe(utf8.constData(), std::size_t(utf8.size()), fault);
        }
        return false;
    }
    // reader refers to utf8, which stays alive for the whole read.
    Reader reader(utf8, summary);
    return reader.read(folder, error);
}

} // namespace KeePassXml
