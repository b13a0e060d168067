#include "PlainTextEditor.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The document separates its lines with paragraph separators, and a Shift+Enter break with a line
// separator; outside the editor both are line breaks.
QString withLineFeeds(QString text) {
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

} // namespace

PlainTextEditor::PlainTextEditor(QWidget* parent) : QPlainTextEdit(parent) {}

QString PlainTextEditor::Lines() const {
    return withLineFeeds(document()->toRawText());
}

QMimeData* PlainTextEditor::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(withLineFeeds(textCursor().selectedText()));
    return data;
}

bool PlainTextEditor::canInsertFromMimeData(const QMimeData* source) const {
    return source && source->hasText();
}

void PlainTextEditor::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) {
        insertPlainText(source->text());
        ensureCursorVisible();
    }
}
