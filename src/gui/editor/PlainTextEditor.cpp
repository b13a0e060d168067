#include "gui/editor/PlainTextEditor.h"

#include <QInputMethodEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "core/xml/XmlCheck.h"
#include "gui/common/SecretClipboard.h"

namespace {

// The document separates its lines with paragraph separators, and a Shift+Enter break with a line
// separator; outside the editor both are line breaks.
QString withLineFeeds(QString text) {
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

// What pasted or dropped data puts into the editor: copied files by their paths, never as file://
// addresses; otherwise the data's text. Characters XML cannot hold are left out here, where text comes
// in, so the editor shows exactly what the notebook keeps.
QString insertableText(const QMimeData* source) {
    QStringList paths;
    if (source->hasUrls()) {
        for (const QUrl& url : source->urls()) {
            if (url.isLocalFile()) {
                paths << url.toLocalFile();
            }
        }
    }
    return XmlCheck::WithoutForbidden(paths.isEmpty() ? source->text() : paths.join(u'\n'));
}

} // namespace

PlainTextEditor::PlainTextEditor(QWidget* parent) : QPlainTextEdit(parent) {}

QString PlainTextEditor::Lines() const {
    return withLineFeeds(document()->toRawText());
}

QMimeData* PlainTextEditor::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(withLineFeeds(textCursor().selectedText()));
    // The clipboard, the X11 selection and drags all take their data from here.
    SecretClipboard::MarkIfSecret(data);
    return data;
}

bool PlainTextEditor::canInsertFromMimeData(const QMimeData* source) const {
    return source && source->hasText();
}

void PlainTextEditor::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) {
        insertPlainText(insertableText(source));
        ensureCursorVisible();
    }
}

void PlainTextEditor::inputMethodEvent(QInputMethodEvent* event) {
    // Text composed by an input method enters here, not through a key press.
    if (!XmlCheck::HasForbidden(event->commitString())) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cleaned(event->preeditString(), event->attributes());
    cleaned.setCommitString(XmlCheck::WithoutForbidden(event->commitString()), event->replacementStart(),
                            event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cleaned);
    event->setAccepted(cleaned.isAccepted());
}
