/*
 * Converts record rows and folder notes between their stored form in the document and the form the
 * grid and notes editor use. ReadRecord and WriteRecord map a record's children to GridRow values
 * and back, keeping values in CR LF form; the notes functions translate line breaks both ways.
 */
#include "core/notebook/RecordContent.h"

#include <cstring>

#include "core/notebook/NotebookDocument.h"

namespace RecordContent {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

QString ToLf(const QString& text) {
    if (!text.contains(u'\r')) {
        return text;
    }
    QString out = text;
    out.replace(kCrLf, QStringLiteral("\n"));
    return out;
}

// Going through LF first keeps an existing CR LF from becoming CR CR LF: "a\r\nb\nc" becomes
// "a\nb\nc", then "a\r\nb\r\nc".
QString ToCrLf(const QString& text) {
    QString out = ToLf(text);
    if (out.contains(u'\n')) {
        out.replace(u'\n', kCrLf);
    }
    return out;
}

int RowHeight(pugi::xml_node row) {
    const QString text = NotebookDocument::AttributeText(row, "Height", QString());
    bool ok = false;
    // An empty, absent or non-numeric value such as "30px" fails to parse and gives
    // DefaultRowHeight.
    const int height = text.toInt(&ok, 10);
    return ok ? height : DefaultRowHeight;
}

QString ShownText(const QString& text) {
    if (text.size() <= ShownTextLimit) {
        return text;
    }
    // Never cut a surrogate pair in two.
    const qsizetype cut = text.at(ShownTextLimit - 1).isHighSurrogate() ? ShownTextLimit - 1 : ShownTextLimit;
    // When unit 4095 is a high surrogate, the cut falls at 4095, so the pair stays together.
    return text.left(cut) + QChar(0x2026);
}

QList<GridRow> ReadRecord(pugi::xml_node record) {
    QList<GridRow> rows;
    // Text, comment and other non-`Row` children still add a row, with empty name and value.
    for (pugi::xml_node child = record.first_child(); child; child = child.next_sibling()) {
        GridRow row;
        if (child.type() == pugi::node_element && std::strcmp(child.name(), "Row") == 0) {
            row.name = NotebookDocument::AttributeText(child, "Name", QString());
            row.value = ToCrLf(NotebookDocument::ElementText(child));
            row.height = RowHeight(child);
        }
        rows.append(row);
    }
    if (rows.isEmpty()) {
        rows.append(GridRow{});
    }
    return rows;
}

bool WriteRecord(pugi::xml_node record, const QList<GridRow>& rows) {
    if (!record) {
        return false;
    }
    bool treeElementsGone = false;
    // Checked before remove_children, which takes the `Dir` and `Key` elements away; the scan
    // stops at the first one found.
    for (pugi::xml_node child = record.first_child(); child && !treeElementsGone;
         child = child.next_sibling()) {
        treeElementsGone = child.type() == pugi::node_element &&
                           (std::strcmp(child.name(), "Dir") == 0 || std::strcmp(child.name(), "Key") == 0);
    }
    record.remove_children();
    for (const GridRow& row : rows) {
        pugi::xml_node element = record.append_child("Row");
        NotebookDocument::SetAttributeText(element, "Name", row.name);
        element.append_attribute("Height").set_value(row.height);
        NotebookDocument::SetElementText(element, row.value);
    }
    return treeElementsGone;
}

QString NotesForEditor(const QString& stored) {
    // A line ends at CR LF, LF or a lone CR, as the editor splits its lines.
    QString text = ToLf(stored);
    // CR LF was already made LF, so only lone CRs remain here; "a\r\nb\r" becomes "a\nb".
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    return text;
}

QString NotesFromEditor(const QString& editorText) {
    if (editorText.isEmpty()) {
        return {};
    }
    QString out = ToCrLf(editorText);
    // Every line, the last included, ends in CR LF: "a\nb" becomes "a\r\nb\r\n".
    out += kCrLf;
    return out;
}

} // namespace RecordContent
