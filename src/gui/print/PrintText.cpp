#include "gui/print/PrintText.h"

#include <QStringView>

#include <algorithm>

namespace {

// Calls `line` for every line of `text`: LF, CR LF and a lone CR end a line; a final line break ends the
// last line rather than starting an empty one.
template <typename Fn> void forEachLine(QStringView text, Fn line) {
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            line(text.sliced(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < n) {
        line(text.sliced(start));
    }
}

QString expandTabs(QStringView line, int tabSize) {
    QString out;
    out.reserve(line.size() + tabSize * 4);
    for (const QChar c : line) {
        if (c == u'\t') {
            out += QString(tabSize - out.size() % tabSize, u' ');
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

namespace PrintText {

QFont Font() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(13.0 * 72.0 / 96.0);
    return font;
}

QStringList WrapLines(const QString& lines, int columns, int tabSize) {
    columns = std::max(1, columns);
    tabSize = std::max(1, tabSize);
    QStringList out;
    forEachLine(QStringView(lines), [&](QStringView raw) {
        // Lines without tabs are cut straight from the text.
        QString expanded;
        QStringView rest = raw;
        if (raw.contains(u'\t')) {
            expanded = expandTabs(raw, tabSize);
            rest = expanded;
        }
        while (rest.size() > columns) {
            // The last space that leaves at most `columns` characters before it.
            qsizetype cut = columns;
            while (cut > 0 && rest[cut] != u' ') {
                --cut;
            }
            if (cut > 0) {
                out << rest.first(cut).toString();
                rest = rest.sliced(cut + 1);
                continue;
            }
            // One word longer than a line; never split a surrogate pair.
            qsizetype take = columns;
            if (take > 1 && rest[take - 1].isHighSurrogate()) {
                --take;
            }
            out << rest.first(take).toString();
            rest = rest.sliced(take);
        }
        out << rest.toString();
    });
    return out;
}

} // namespace PrintText
