#include "gui/search/SearchBox.h"

#include "core/contracts/Prompts.h"
#include "core/notebook/NotebookTreeModel.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>

using NotebookSearch::Direction;

SearchBox::SearchBox(QLineEdit* box, QAction* down, QAction* up, QPlainTextEdit* notes,
                     NotebookTreeModel* model, QItemSelectionModel* selection, Prompts& prompts,
                     QObject* parent)
    : QObject(parent), m_box(box), m_down(down), m_up(up), m_notes(notes), m_model(model),
      m_selection(selection), m_prompts(prompts) {
    m_box->installEventFilter(this);
    connect(&m_runner, &SearchRunner::busyChanged, this, &SearchBox::busyChanged);
}

namespace {

// Nothing to look for: an empty text or spaces alone.
bool blank(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
}

} // namespace

bool SearchBox::notesShown() const {
    return m_notes->isVisibleTo(m_notes->window()) && m_notes->isEnabled();
}

bool SearchBox::SearchText(const QString& text, Direction direction) {
    m_runner.Cancel();
    if (blank(text)) {
        return false;
    }
    bool found = FindInText(text, direction);
    if (!found) {
        found = FindInTree(text, direction);
    }
    if (!found) {
        m_prompts.beep();
    }
    return found;
}

bool SearchBox::FindInText(const QString& text, Direction direction) {
    // A record is shown: the notes editor is hidden and holds nothing to find.
    if (!notesShown()) {
        return false;
    }
    const QTextCursor cursor = m_notes->textCursor();
    const NotebookSearch::TextSelection selection{cursor.selectionStart(),
                                                  cursor.selectionEnd() - cursor.selectionStart()};
    // The document's plain text has one character per position, line breaks included, so positions
    // found in it are the editor's own.
    const auto found = NotebookSearch::FindInText(m_notes->toPlainText(), selection, text, direction);
    if (!found) {
        return false;
    }
    QTextCursor select(m_notes->document());
    select.setPosition(int(found->start));
    select.setPosition(int(found->start + found->length), QTextCursor::KeepAnchor);
    m_notes->setTextCursor(select);
    m_notes->ensureCursorVisible();
    return true;
}

void SearchBox::StartSearch(const QString& text, Direction direction) {
    // A search under way is superseded, not ended, so the window stays "busy" through a burst of keys.
    if (blank(text)) {
        m_runner.Cancel();
        return;
    }
    if (FindInText(text, direction)) {
        m_runner.Cancel();
        emit searchFinished(text, true);
        return;
    }
    m_runner.Start(m_model, text, [this, text, direction](const std::vector<pugi::xml_node>& found) {
        // Walked from the item current now: the user may have moved meanwhile.
        const pugi::xml_node element = NotebookSearch::FindInTree(*m_model, m_selection->currentIndex(),
                                                                  NotebookSearch::MatchSet(found), direction);
        const bool shown = showFound(element, text, direction);
        if (!shown) {
            m_prompts.beep();
        }
        emit searchFinished(text, shown);
    });
}

bool SearchBox::FindInTree(const QString& text, Direction direction) {
    return showFound(NotebookSearch::FindInTree(*m_model, m_selection->currentIndex(), text, direction), text,
                     direction);
}

bool SearchBox::showFound(pugi::xml_node element, const QString& text, Direction direction) {
    if (!element) {
        return false;
    }
    emit selectItem(m_model->IndexOfElement(element));
    // The folder's notes are loaded with the caret at the start: downward this selects the first
    // occurrence; upward there is nothing before the caret, so the folder is selected with no text.
    FindInText(text, direction);
    return true;
}

void SearchBox::onSearchTextChanged() {
    const bool hasText = !m_box->text().isEmpty();
    m_down->setEnabled(hasText);
    m_up->setEnabled(hasText);
    if (hasText) {
        onFindNextTriggered();
    } else {
        m_runner.Cancel();
    }
}

bool SearchBox::onSearchKeyPressed(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) {
        return false;
    }
    if (notesShown()) {
        m_notes->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

void SearchBox::onSearchTriggered() {
    m_box->setFocus(Qt::ShortcutFocusReason);
}

void SearchBox::onFindNextTriggered() {
    if (m_down->isEnabled()) {
        StartSearch(m_box->text(), Direction::Down);
    }
}

void SearchBox::onFindPreviousTriggered() {
    if (m_up->isEnabled()) {
        StartSearch(m_box->text(), Direction::Up);
    }
}

bool SearchBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_box && event->type() == QEvent::KeyPress) {
        if (onSearchKeyPressed(static_cast<QKeyEvent*>(event)->key())) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
