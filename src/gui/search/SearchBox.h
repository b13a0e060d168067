#pragma once

#include <QModelIndex>
#include <QObject>
#include <QString>

#include "core/search/NotebookSearch.h"
#include "core/search/SearchRunner.h"

class NotebookTreeModel;
class Prompts;
class QAction;
class QItemSelectionModel;
class QLineEdit;
class QPlainTextEdit;

// The search box `searchBox` and its commands: searching the folder notes as the user types (downward),
// on F3 (downward) and Shift+F3 (upward) — first in the notes shown in the editor from the selection on,
// then over the other folders of the tree. A search that finds nothing beeps once and changes nothing.
//
// Needs: the box, the two search commands it enables, the notes editor, the tree's model and selection,
// and Prompts for the beep. Announces: `selectItem`, which must be connected directly to the tree's
// selection (the search goes on in the editor once that folder is loaded). The owner connects the
// box's `textChanged` to `onSearchTextChanged` and the commands to their slots.
//
// Typing and the commands never hold the window: the look-up in the tree's index runs through a
// SearchRunner (built in slices, a large index scanned on a thread of its own), and a key typed while a
// search runs cancels it and starts the one for the new text. Announces `busyChanged` meanwhile (the
// window says "Szukam…") and `searchFinished` when a search has ended, found or not.
//
// It keeps no state between searches: the position is the editor's selection and the tree's current item.
class SearchBox : public QObject {
    Q_OBJECT

public:
    // `box` is the search box, `down`/`up` the two search commands it enables, `notes` the folder notes
    // editor, `model`/`selection` the tree; `prompts` sounds the beep.
    SearchBox(QLineEdit* box, QAction* down, QAction* up, QPlainTextEdit* notes, NotebookTreeModel* model,
              QItemSelectionModel* selection, Prompts& prompts, QObject* parent = nullptr);

    // The whole search at once, returning whether it found the text.
    bool SearchText(const QString& text, NotebookSearch::Direction direction);
    // The same, started: in the editor at once, then over the tree through the runner; ends with
    // `searchFinished` (at once when no part of it has to wait). A search still running is cancelled.
    void StartSearch(const QString& text, NotebookSearch::Direction direction);
    SearchRunner& Runner() { return m_runner; }
    bool FindInText(const QString& text, NotebookSearch::Direction direction);
    bool FindInTree(const QString& text, NotebookSearch::Direction direction);

    // Enter or Esc in the box: to the notes editor when it is there to take the focus. True when handled.
    bool onSearchKeyPressed(int key);

public slots:
    // The box's text changed (also run once at start-up): enable the commands, search downward.
    void onSearchTextChanged();
    void onSearchTriggered();
    void onFindNextTriggered();
    void onFindPreviousTriggered();

signals:
    // Select this tree item as a click would (pending edits committed, the item loaded).
    void selectItem(const QModelIndex& item);
    // A search started by typing or a command waits for the index or its scan (true), or has ended.
    void busyChanged(bool busy);
    void searchFinished(const QString& text, bool found);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool notesShown() const;
    // Selects what the tree walk found (and its first occurrence downward); beeps when nothing was.
    bool showFound(pugi::xml_node element, const QString& text, NotebookSearch::Direction direction);

    QLineEdit* m_box;
    QAction* m_down;
    QAction* m_up;
    QPlainTextEdit* m_notes;
    NotebookTreeModel* m_model;
    QItemSelectionModel* m_selection;
    Prompts& m_prompts;
    SearchRunner m_runner;
};
