#include "NotebookExport.h"

#include <QtEndian>

#include <vector>

#include "NotebookDocument.h"
#include "NotebookTreeModel.h"
#include "WholeFile.h"

namespace NotebookExport {

namespace {

const QString kRule(60, u'-');
const QString kPathSeparator = QStringLiteral(" >> ");

} // namespace

void AppendItemText(QString& lines, const QString& path, const QString& text) {
    lines += kRule;
    lines += u'\n';
    lines += path;
    lines += u'\n';
    lines += kRule;
    lines += u'\n';
    lines += text;
    lines += u'\n';
}

QString ItemText(pugi::xml_node element) {
    QString path = NotebookDocument::AttributeText(element, "Name", QString());
    // Up to the document element, whose caption is the path's first one.
    for (pugi::xml_node at = element.parent(); at && at.type() == pugi::node_element; at = at.parent()) {
        path = NotebookDocument::AttributeText(at, "Name", QString()) + kPathSeparator + path;
    }
    QString lines;
    AppendItemText(lines, path, NotebookDocument::ElementText(element));
    return lines;
}

QString ExportText(const NotebookDocument& doc) {
    // A model of its own over the document gives the tree's items and sibling order; it makes every item
    // as the walk reaches it and is gone afterwards, so the window's tree stays as lazy as it was.
    NotebookTreeModel model;
    model.Reset(doc.RootElement());
    QString lines;
    const QModelIndex root = model.RootIndex();
    if (!root.isValid()) {
        return lines;
    }
    // Depth first without recursion, so no nesting depth can exhaust the stack. Each level keeps its
    // parent, the next row to visit and the length of the path up to that parent.
    struct Level {
        QModelIndex parent;
        int next;
        int rows;
        qsizetype pathLength;
    };
    QString path = model.Caption(root);
    AppendItemText(lines, path, NotebookDocument::ElementText(model.Element(root)));
    std::vector<Level> stack{{root, 0, model.rowCount(root), path.size()}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.rows) {
            stack.pop_back();
            continue;
        }
        const QModelIndex item = model.index(level.next++, 0, level.parent);
        path.truncate(level.pathLength);
        path += kPathSeparator;
        path += model.Caption(item);
        AppendItemText(lines, path, NotebookDocument::ElementText(model.Element(item)));
        const int rows = model.rowCount(item);
        if (rows > 0) {
            stack.push_back({item, 0, rows, path.size()});
        }
    }
    return lines;
}

QByteArray EncodeUtf16Crlf(const QString& text) {
    const char16_t* const begin = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = begin + text.size();
    // Count first, so the result is allocated once at its final size.
    qsizetype units = 0;
    for (const char16_t* p = begin; p != end; ++p) {
        if (*p == u'\r' || *p == u'\n') {
            units += 2; // every break becomes CR LF
            if (*p == u'\r' && p + 1 != end && p[1] == u'\n') {
                ++p;
            }
        } else {
            ++units;
        }
    }
    const bool openLastLine = begin != end && end[-1] != u'\n' && end[-1] != u'\r';
    if (openLastLine) {
        units += 2;
    }
    QByteArray bytes(2 + 2 * units, Qt::Uninitialized);
    char* out = bytes.data();
    *out++ = '\xFF';
    *out++ = '\xFE';
    const auto put = [&out](char16_t unit) {
        qToLittleEndian(unit, out);
        out += 2;
    };
    for (const char16_t* p = begin; p != end; ++p) {
        if (*p == u'\r') {
            put(u'\r');
            put(u'\n');
            if (p + 1 != end && p[1] == u'\n') {
                ++p;
            }
        } else if (*p == u'\n') {
            put(u'\r');
            put(u'\n');
        } else {
            put(*p);
        }
    }
    if (openLastLine) {
        put(u'\r');
        put(u'\n');
    }
    return bytes;
}

bool WriteExportFile(const QString& fileName, const QString& text, QString* reason) {
    return WholeFile::WriteAtomically(fileName, EncodeUtf16Crlf(text), reason, true);
}

} // namespace NotebookExport
