/*
 * Drives the record area, a stacked widget that shows either a plain-text notes editor or a
 * two-column grid of names (column 0) and values (column 1), both loaded from and written back to
 * pugi XML nodes of the session. Loading sets `m_loadingNotes` or `m_loadingGrid`, so change
 * signals raised by the load itself neither mark the session modified nor commit.
 * `CommitRecordEditor` writes back only what is flagged modified. It runs when focus leaves the
 * notes, which `focusMoved` tracks through `QApplication::focusChanged`, and after each cell edit
 * ends. An event filter on the grid's viewport runs a small mouse state machine for resizing the
 * name column and the rows and for dragging rows. Cell edits go on an undo stack by cell position,
 * so every change of positions clears it; most handlers end by emitting `commandStateChanged`.
 */
#include "RecordEditor.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QUndoStack>

#include "FocusColours.h"
#include "NotebookDocument.h"
#include "NotebookSession.h"
#include "NotesEditor.h"
#include "Prompts.h"
#include "RecordContent.h"
#include "RecordGridDelegate.h"

namespace {

// For example, with the name column's right line at x = 120, any x from 117 to 123 grabs it.
constexpr int kEdgeSlack = 3; // pixels either side of a grid line that grab it

// The size is set in pixels, so the glyph height stays fixed instead of following a point size.
QFont pixelFont(const QString& family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A cell can have no item (rows added by `setRowCount` start empty); such a cell reads as an empty
// string.
QString cellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// A missing item is created here, and the grid takes ownership of it.
void setCellText(QTableWidget* grid, int row, int column, const QString& text) {
    if (QTableWidgetItem* item = grid->item(row, column)) {
        item->setText(text);
    } else {
        grid->setItem(row, column, new QTableWidgetItem(text));
    }
}

// `NotesEditor::Lines` turns both kinds of line break into LF and keeps no-break spaces; any other
// editor falls back to `toPlainText`.
QString editorLines(const QPlainTextEdit* editor) {
    if (const auto* notes = qobject_cast<const NotesEditor*>(editor)) {
        return notes->Lines();
    }
    return editor->toPlainText();
}

// One cell's change through its editor; undoing writes the old text back into the same cell.
class CellEdit : public QUndoCommand {
public:
    // Row and column are positions, not items, so every step is only meaningful while rows keep
    // their places; the grid is not owned.
    CellEdit(QTableWidget* grid, int row, int column, QString before, QString after)
        : m_grid(grid), m_row(row), m_column(column), m_before(std::move(before)), m_after(std::move(after)) {
    }
    void undo() override { apply(m_before); }
    // `QUndoStack::push` calls `redo` once at once; `m_pushed` turns that first call into a no-op,
    // and only later redos write `m_after` again.
    void redo() override {
        // Pushed after the cell already took the new text.
        if (m_pushed) {
            apply(m_after);
        }
        m_pushed = true;
    }

private:
    // Rows at or past the current row count are skipped, so applying never writes past the end of
    // the grid.
    void apply(const QString& text) {
        if (m_row < m_grid->rowCount()) {
            setCellText(m_grid, m_row, m_column, text);
        }
    }
    QTableWidget* m_grid;
    int m_row;
    int m_column;
    QString m_before;
    QString m_after;
    // False until the first `redo`, the one made by `push`.
    bool m_pushed = false;
};

} // namespace

// Only the grid and notes editor are configured here; neither the widgets nor the session are
// owned.
RecordEditor::RecordEditor(NotebookSession& session, Prompts& prompts, QStackedWidget* area,
                           QTableWidget* recordGrid, QPlainTextEdit* notes, QObject* parent)
    : QObject(parent), m_session(session), m_prompts(prompts), m_area(area), m_grid(recordGrid),
      m_notes(notes) {
    QTableWidget* grid = m_grid;
    grid->setColumnCount(2);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // With `AnyKeyPressed`, typing on a cell starts editing it with that key.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    // Tab key navigation is off, so Tab moves focus out of the grid instead of from cell to cell.
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(true);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A minimum of 1 lets a row be dragged down to 1 pixel, matching the `std::max(1, ...)` in
    // `gridMouseEvent`.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(RecordContent::DefaultRowHeight);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setMinimumSectionSize(10);
    // The value column takes the remaining width and there is no horizontal scroll bar; only the
    // name column is resized, by dragging its line.
    grid->horizontalHeader()->setStretchLastSection(true);
    m_delegate = new RecordGridDelegate(grid);
    m_delegate->setObjectName(QStringLiteral("SG1Delegate"));
    m_delegate->cellFont = pixelFont(QStringLiteral("Courier New"), 13);
    m_delegate->currentFont = pixelFont(QStringLiteral("Tahoma"), 11, true);
    m_delegate->nameFont = pixelFont(QStringLiteral("Tahoma"), 11);
    // These callbacks capture `this`; the destructor empties them because the grid owns the
    // delegate.
    m_delegate->editingStarted = [this](GridCellEditor* editor, const QModelIndex& index) {
        SG1GetEditText(editor, index);
    };
    m_delegate->editingEnded = [this] { SG1EditCellDone(); };
    m_delegate->cellEdited = [this](int row, int column, const QString& before, const QString& after) {
        pushCellUndo(row, column, before, after);
    };
    grid->setItemDelegate(m_delegate);
    // The grid's filter sees key presses, and the viewport's filter sees mouse events before the
    // view does.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    // Tracking makes `MouseMove` arrive with no button pressed, which the cursor changes over grid
    // lines need.
    grid->viewport()->setMouseTracking(true);
    // The name column is fixed: the current cell is always a value cell.
    connect(grid, &QTableWidget::currentCellChanged, this, [grid](int row, int column) {
        // A row of -1 means there is no current cell (an emptied grid) and is left alone; moving
        // to column 1 emits the signal again, which then does nothing.
        if (row >= 0 && column == 0) {
            grid->setCurrentCell(row, 1);
        }
    });

    QPlainTextEdit* memo = m_notes;
    const QFont memoFont = pixelFont(QStringLiteral("Courier New"), 13);
    memo->setFont(memoFont);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setTabChangesFocus(false);
    // A tab stop is two space widths of the fixed-pitch font.
    memo->setTabStopDistance(2 * QFontMetricsF(memoFont).horizontalAdvance(u' '));
    memo->installEventFilter(this);
    connect(memo, &QPlainTextEdit::textChanged, this, &RecordEditor::AdvMemo1Change);
    connect(memo, &QPlainTextEdit::undoAvailable, this, &RecordEditor::AdvMemo1UndoChange);
    connect(memo, &QPlainTextEdit::redoAvailable, this, &RecordEditor::AdvMemo1UndoChange);
    connect(memo, &QPlainTextEdit::selectionChanged, this, &RecordEditor::AdvMemo1SelectionChange);
    // Both start in the unfocused colours; `focusMoved` switches them.
    setNotesSelectionColour(false);
    setGridSelectionColours(false);

    // The 200 ms timer runs only while a cell editor is open (started in `SG1GetEditText`, stopped
    // in `SG1EditCellDone`) and only re-emits `commandStateChanged`.
    timerEditSG1 = new QTimer(this);
    timerEditSG1->setObjectName(QStringLiteral("timerEditSG1"));
    timerEditSG1->setInterval(200);
    connect(timerEditSG1, &QTimer::timeout, this, &RecordEditor::timerEditSG1Timer);
    m_undo = new QUndoStack(this);
    // A limit of 0 means the stack keeps every step.
    m_undo->setUndoLimit(0);

    connect(qApp, &QApplication::focusChanged, this, &RecordEditor::focusMoved);
}

RecordEditor::~RecordEditor() {
    // The delegate outlives this part (the grid owns it): it must not call back into it.
    m_delegate->editingStarted = nullptr;
    m_delegate->editingEnded = nullptr;
    m_delegate->cellEdited = nullptr;
}

bool RecordEditor::NotesVisible() const {
    return m_area->currentWidget() == m_notes;
}

bool RecordEditor::GridVisible() const {
    return m_area->currentWidget() == m_grid;
}

// ---- commit, load and save -------------------------------------------------------------------------

void RecordEditor::CommitRecordEditor() {
    // A null `CurrentNode` converts to false, and then nothing is written.
    pugi::xml_node current = m_session.CurrentNode;
    if (NotesVisible()) {
        QPlainTextEdit* memo = m_notes;
        // The modified flag is cleared only after a write, so with no current record it stays set
        // for a later commit.
        if (memo->document()->isModified() && current) {
            NotebookDocument::SetElementText(current, RecordContent::NotesFromEditor(editorLines(memo)));
            memo->document()->setModified(false);
        }
    } else if (GridVisible()) {
        // What is typed in a cell belongs to the grid before its editing has ended.
        flushCellEditor();
        // `m_gridModified` is set by `markGridEdited` or directly by the row commands.
        if (m_gridModified && current) {
            SaveGridIntoRecord(current);
        }
    }
}

void RecordEditor::LoadRecordIntoGrid(pugi::xml_node record) {
    QTableWidget* grid = m_grid;
    const QList<RecordContent::GridRow> rows = RecordContent::ReadRecord(record);
    // While this is set, an editor closed by emptying the grid that ends in `SG1EditCellDone` does
    // not commit into the record.
    m_loadingGrid = true;
    grid->setRowCount(0); // empties every cell and closes a cell editor left open
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const RecordContent::GridRow& row = rows.at(i);
        grid->setItem(i, 0, new QTableWidgetItem(row.name));
        grid->setItem(i, 1, new QTableWidgetItem(row.value));
        grid->setRowHeight(i, row.height);
    }
    // The first value cell becomes current.
    grid->setCurrentCell(0, 1);
    m_gridModified = false;
    // Steps from the previous record name cell positions that mean nothing in this one.
    m_undo->clear();
    m_loadingGrid = false;
}

// Rows are written in display order, each with its name, value and current height; this clears the
// grid's own flag but does not touch the session's.
void RecordEditor::SaveGridIntoRecord(pugi::xml_node record) {
    const QTableWidget* grid = m_grid;
    QList<RecordContent::GridRow> rows;
    rows.reserve(grid->rowCount());
    for (int i = 0; i < grid->rowCount(); ++i) {
        rows.append({cellText(grid, i, 0), cellText(grid, i, 1), grid->rowHeight(i)});
    }
    RecordContent::WriteRecord(record, rows);
    m_gridModified = false;
}

// Example with 3 rows, deleting row 0: the texts of rows 1 and 2 move to rows 0 and 1, row 2 is
// emptied and removed, and row 0 keeps its old height under the new text. With a single row, that
// row stays, emptied. Callers set the modified flags.
void RecordEditor::DeleteGridRow(int row) {
    QTableWidget* grid = m_grid;
    const int count = grid->rowCount();
    if (row < 0 || row >= count) {
        return;
    }
    // Texts move up; heights stay with their positions.
    for (int i = row; i < count - 1; ++i) {
        setCellText(grid, i, 0, cellText(grid, i + 1, 0));
        setCellText(grid, i, 1, cellText(grid, i + 1, 1));
    }
    setCellText(grid, count - 1, 0, QString());
    setCellText(grid, count - 1, 1, QString());
    if (count > 1) {
        grid->removeRow(count - 1);
    }
    // Undo steps name cells by position, and the positions have just changed.
    m_undo->clear();
}

// Example with 3 rows, from 0 to 2: after `removeRow(0)` the others become rows 0 and 1, and
// `insertRow(2)` puts the moved row last; from 2 to 0 puts it first.
void RecordEditor::MoveGridRow(int from, int to) {
    QTableWidget* grid = m_grid;
    const int count = grid->rowCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) {
        return;
    }
    // An open editor is committed and closed first, so its text lands in the cell before the item
    // is taken and the positions shift.
    closeCellEditor();
    // `takeItem` detaches the items so `removeRow` does not delete them; the height is read before
    // the row goes.
    QTableWidgetItem* name = grid->takeItem(from, 0);
    QTableWidgetItem* value = grid->takeItem(from, 1);
    const int height = grid->rowHeight(from);
    grid->removeRow(from);
    grid->insertRow(to);
    // A cell that had no item gets an empty one.
    grid->setItem(to, 0, name ? name : new QTableWidgetItem);
    grid->setItem(to, 1, value ? value : new QTableWidgetItem);
    grid->setRowHeight(to, height);
    grid->setCurrentCell(to, 1);
    m_undo->clear();
    // A new row order is an edit like any other: it reaches the record at the next commit.
    markGridEdited();
    emit commandStateChanged();
}

void RecordEditor::ClearNotes() {
    QPlainTextEdit* memo = m_notes;
    // The flag keeps `AdvMemo1Change` and `AdvMemo1UndoChange` from marking the session modified
    // for this programmatic clear.
    m_loadingNotes = true;
    memo->clear();
    memo->document()->setModified(false);
    m_loadingNotes = false;
}

void RecordEditor::ShowNotes(pugi::xml_node element) {
    QPlainTextEdit* memo = m_notes;
    m_loadingNotes = true;
    // The text passes through `NotesForEditor` here and through `NotesFromEditor` on commit.
    memo->setPlainText(RecordContent::NotesForEditor(NotebookDocument::ElementText(element)));
    memo->document()->setModified(false);
    m_loadingNotes = false;
    // The switch happens after loading, as in `ShowRecord`.
    m_area->setCurrentWidget(memo);
}

void RecordEditor::ShowRecord(pugi::xml_node record) {
    // Loaded before it is shown: a focus change caused by the switch may commit, and must find the
    // grid holding this record, unmodified.
    LoadRecordIntoGrid(record);
    m_area->setCurrentWidget(m_grid);
}

void RecordEditor::SetNotesEnabled(bool enabled) {
    m_notes->setEnabled(enabled);
}

// ---- grid events -----------------------------------------------------------------------------------

void RecordEditor::SG1Enter() {
    setGridSelectionColours(true);
    emit commandStateChanged();
}

void RecordEditor::SG1Exit() {
    setGridSelectionColours(false);
    emit commandStateChanged();
}

// Called on every press, any button, with `row` possibly -1; the range check drops that, and
// pressing the current row leaves the current cell where it is.
void RecordEditor::SG1MouseDown(int row) {
    QTableWidget* grid = m_grid;
    if (row >= 0 && row < grid->rowCount() && grid->currentRow() != row) {
        grid->setCurrentCell(row, 1);
    }
}

void RecordEditor::SG1EndRowSize(int row) {
    QTableWidget* grid = m_grid;
    // A row left shorter than the default height snaps back to it; for example, a row dragged down
    // to 5 pixels returns to `DefaultRowHeight`.
    if (row >= 0 && row < grid->rowCount() && grid->rowHeight(row) < RecordContent::DefaultRowHeight) {
        grid->setRowHeight(row, RecordContent::DefaultRowHeight);
    }
    // Marked edited even when the height ended up unchanged.
    markGridEdited();
    emit commandStateChanged();
}

// Called through the delegate's `editingStarted`; the index is persistent, so it becomes invalid
// if its row goes away while the editor is open.
void RecordEditor::SG1GetEditText(GridCellEditor* editor, const QModelIndex& index) {
    m_cellEditor = editor;
    m_cellIndex = index;
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this,
            [this, editor](const QPoint& pos) { emit cellEditorMenuRequested(editor->mapToGlobal(pos)); });
    // Every change typed in the cell marks the grid and the session modified through
    // `SG1EditChange`.
    connect(editor, &QPlainTextEdit::textChanged, this, &RecordEditor::SG1EditChange);
    timerEditSG1->start();
    emit commandStateChanged();
}

void RecordEditor::timerEditSG1Timer() {
    emit commandStateChanged();
}

void RecordEditor::SG1EditChange() {
    markGridEdited();
    emit commandStateChanged();
}

// Called through the delegate's `editingEnded`.
void RecordEditor::SG1EditCellDone() {
    timerEditSG1->stop();
    // Cleared before the commit, so `flushCellEditor` inside `CommitRecordEditor` finds no editor
    // and does nothing here.
    m_cellEditor = nullptr;
    m_cellIndex = QPersistentModelIndex();
    if (!m_loadingGrid) {
        CommitRecordEditor();
    }
    emit commandStateChanged();
}

// ---- notes editor events ----------------------------------------------------------------------------

void RecordEditor::AdvMemo1Change() {
    if (m_loadingNotes) {
        return;
    }
    // Only a document that reports itself modified marks the session.
    if (m_notes->document()->isModified()) {
        m_session.SetModified(true);
    }
    emit commandStateChanged();
}

void RecordEditor::AdvMemo1UndoChange() {
    if (m_loadingNotes) {
        return;
    }
    // Undo becoming available marks the session; it becoming unavailable leaves the session's flag
    // as it is.
    if (m_notes->document()->isUndoAvailable()) {
        m_session.SetModified(true);
    }
    emit commandStateChanged();
}

void RecordEditor::AdvMemo1Enter() {
    setNotesSelectionColour(true);
    emit commandStateChanged();
}

// Leaving the notes is the point where typed notes reach the record.
void RecordEditor::AdvMemo1Exit() {
    setNotesSelectionColour(false);
    CommitRecordEditor();
    emit commandStateChanged();
}

void RecordEditor::AdvMemo1SelectionChange() {
    emit commandStateChanged();
}

bool RecordEditor::AdvMemo1KeyDown(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Only Ctrl+Tab without Shift is taken; anything else, plain Tab included, returns false and
    // reaches the editor, where Tab inserts a tab character.
    if (event->key() != Qt::Key_Tab || !ctrl || shift) {
        return false;
    }
    // Let the editor itself pass the focus on, as a plain Tab would if tabs did not belong to the text.
    QPlainTextEdit* memo = m_notes;
    // Tab changes focus only for this one synthetic key press, then tabs belong to the text again.
    memo->setTabChangesFocus(true);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(memo, &tab);
    memo->setTabChangesFocus(false);
    return true;
}

// ---- commands ----------------------------------------------------------------------------------------

void RecordEditor::aSG1DodajWierszExecute() {
    // Appends a row with the name asked for and an empty value, then opens the value for editing.
    QTableWidget* grid = m_grid;
    if (GridVisible()) {
        closeCellEditor();
        QString answer;
        if (!m_prompts.askText(QStringLiteral("Nowy wiersz"), QStringLiteral("Nazwa:"), answer)) {
            answer.clear(); // a cancelled box answers with its empty default
        }
        // An empty or cancelled answer adds nothing.
        if (!answer.isEmpty()) {
            const int row = grid->rowCount();
            grid->setRowCount(row + 1);
            grid->setRowHeight(row, RecordContent::DefaultRowHeight);
            grid->setItem(row, 0, new QTableWidgetItem(answer));
            grid->setItem(row, 1, new QTableWidgetItem(QString()));
            grid->setCurrentCell(row, 1);
            grid->setFocus(Qt::OtherFocusReason);
            grid->edit(grid->model()->index(row, 1));
            // The new row is marked edited so it reaches the record at the next commit even if its
            // value stays empty.
            markGridEdited();
        }
    }
    emit commandStateChanged();
}

void RecordEditor::aSG1UsunWierszExecute() {
    // After confirmation, the deletion is committed to the record at once rather than left for the
    // next commit.
    QTableWidget* grid = m_grid;
    if (GridVisible() && grid->currentRow() >= 0) {
        closeCellEditor();
        const int row = grid->currentRow();
        const QString text =
            QStringLiteral("Na pewno usunąć wiersz '") + cellText(grid, row, 0) + QStringLiteral("'?");
        // The second argument and the title are passed through to `Prompts::question`; only a Yes
        // answer deletes.
        if (m_prompts.question(text, false, QStringLiteral("Usuń wiersz")) == Prompts::Answer::Yes) {
            DeleteGridRow(row);
            m_gridModified = true;
            CommitRecordEditor();
            m_session.SetModified(true);
        }
    }
    emit commandStateChanged();
}

void RecordEditor::aSG1ZmienWierszExecute() {
    QTableWidget* grid = m_grid;
    if (GridVisible() && grid->currentRow() >= 0) {
        closeCellEditor();
        const int row = grid->currentRow();
        const QString old = cellText(grid, row, 0);
        QString answer = old;
        if (!m_prompts.askText(QStringLiteral("Zmiana nazwy wiersza"), QStringLiteral("Nazwa:"), answer)) {
            // With the old name as the answer, a cancel keeps the name as it was.
            answer = old; // a cancelled box answers with its default
        }
        // An empty name is refused and the cell keeps its text.
        if (!answer.isEmpty()) {
            setCellText(grid, row, 0, answer);
            m_gridModified = true;
            CommitRecordEditor();
            m_session.SetModified(true);
        }
    }
    emit commandStateChanged();
}

void RecordEditor::aCofnijExecute() {
    // The notes use the editor's own undo; the grid uses `m_undo`.
    if (NotesVisible()) {
        m_notes->undo();
    } else if (GridVisible()) {
        // An open cell edit is ended before undoing.
        closeCellEditor();
        if (m_undo->canUndo()) {
            m_undo->undo();
            // The reverted value is an edit of its own: it reaches the record at the next commit.
            markGridEdited();
        }
    }
    emit commandStateChanged();
}

void RecordEditor::aWytnijExecute() {
    if (NotesVisible()) {
        m_notes->cut();
    } else if (GridVisible() && m_cellEditor) {
        m_cellEditor->cut();
    }
}

void RecordEditor::aKopiujExecute() {
    if (NotesVisible()) {
        m_notes->copy();
    } else if (GridVisible() && m_cellEditor) {
        m_cellEditor->copy();
    }
    emit commandStateChanged();
}

void RecordEditor::aWklejExecute() {
    if (NotesVisible()) {
        m_notes->paste();
    } else if (GridVisible() && m_cellEditor) {
        m_cellEditor->paste();
    }
    AdvMemo1Change();
}

void RecordEditor::aZaznaczWszystkoExecute() {
    if (NotesVisible()) {
        m_notes->selectAll();
    } else if (GridVisible() && m_cellEditor) {
        m_cellEditor->selectAll();
    }
    emit commandStateChanged();
}

// ---- state for the command rules ----------------------------------------------------------------------

bool RecordEditor::CellEditing() const {
    return m_cellEditor != nullptr;
}

GridCellEditor* RecordEditor::CellEditor() const {
    return m_cellEditor;
}

bool RecordEditor::CellEditorHasSelection() const {
    return m_cellEditor && m_cellEditor->textCursor().hasSelection();
}

// Text of the current selection in the notes or the cell editor; with no cell editor, the whole
// value of the current row. `selectedText` gives paragraph breaks as U+2029, not LF.
QString RecordEditor::MiniboxText() const {
    if (NotesVisible()) {
        return m_notes->textCursor().selectedText();
    }
    if (GridVisible()) {
        if (m_cellEditor) {
            return m_cellEditor->textCursor().selectedText();
        }
        // With no current row, `item(-1, 1)` yields no item and the result is empty.
        const QTableWidgetItem* value = m_grid->item(m_grid->currentRow(), 1);
        return value ? value->text() : QString();
    }
    return {};
}

bool RecordEditor::GridCanUndo() const {
    return m_undo->canUndo();
}

// ---- helpers -------------------------------------------------------------------------------------------

void RecordEditor::markGridEdited() {
    m_gridModified = true;
    m_session.SetModified(true);
}

void RecordEditor::flushCellEditor() {
    // An index made invalid by a removed row skips the flush.
    if (m_cellEditor && m_cellIndex.isValid()) {
        m_delegate->FlushEditor(m_cellEditor, m_cellIndex);
    }
}

void RecordEditor::closeCellEditor() {
    if (GridCellEditor* editor = m_cellEditor) {
        // These are the delegate's own signals, which the view connects to storing the editor's
        // data and closing the editor.
        emit m_delegate->commitData(editor);
        emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void RecordEditor::pushCellUndo(int row, int column, const QString& before, const QString& after) {
    m_undo->push(new CellEdit(m_grid, row, column, before, after));
}

void RecordEditor::focusMoved() {
    // The window's own focus widget decides: a dialog or a menu opening over the window moves nothing.
    const QWidget* focus = m_area->window()->focusWidget();
    FocusArea area = FocusArea::Other;
    if (focus && (focus == m_notes || m_notes->isAncestorOf(focus))) {
        area = FocusArea::Notes;
    } else if (focus && (focus == m_grid || m_grid->isAncestorOf(focus))) {
        area = FocusArea::Grid;
    }
    // Focus moving within one area, or between two places outside both, triggers nothing.
    if (area == m_focusArea) {
        return;
    }
    const FocusArea left = m_focusArea;
    m_focusArea = area;
    // The exit handler runs before the enter handler; going from notes to grid commits the notes
    // before `SG1Enter` runs.
    if (left == FocusArea::Notes) {
        AdvMemo1Exit();
    } else if (left == FocusArea::Grid) {
        SG1Exit();
    }
    if (area == FocusArea::Notes) {
        AdvMemo1Enter();
    } else if (area == FocusArea::Grid) {
        SG1Enter();
    }
}

void RecordEditor::setNotesSelectionColour(bool focused) {
    FocusColours::ApplySelection(m_notes, focused);
}

void RecordEditor::setGridSelectionColours(bool focused) {
    FocusColours::ApplyGradientSelection(m_grid, focused);
}

bool RecordEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_notes && event->type() == QEvent::KeyPress) {
        // The return of `AdvMemo1KeyDown` decides whether the notes editor still sees the key.
        return AdvMemo1KeyDown(static_cast<QKeyEvent*>(event));
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        // Enter on a value cell begins its editing, as F2 does.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only when no cell editor is open, so Enter inside an editor reaches the editor.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier && !CellEditing() && m_grid->currentIndex().isValid()) {
            m_grid->edit(m_grid->currentIndex());
            return true;
        }
        return false;
    }
    if (watched == m_grid->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // A true result here keeps the event from the view, so its own selection and editing
            // do not react.
            return gridMouseEvent(event);
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

int RecordEditor::nameColumnEdge() const {
    const QTableWidget* grid = m_grid;
    // The viewport x of column 0's right line.
    return grid->columnViewportPosition(0) + grid->columnWidth(0);
}

// The row whose lower grid line lies under the pointer, in the name column; -1 when none.
int RecordEditor::rowEdgeAt(int x, int y) const {
    const QTableWidget* grid = m_grid;
    // Row lines are grabbed only inside the name column and not within the slack of the column
    // line, so there the column line wins.
    if (x >= nameColumnEdge() - kEdgeSlack || grid->rowCount() == 0) {
        return -1;
    }
    int row = grid->rowAt(y);
    // Below the last row, the last row is taken so its lower line can be grabbed from just beneath
    // it.
    if (row < 0) {
        row = grid->rowCount() - 1;
    }
    const int top = grid->rowViewportPosition(row);
    const int bottom = top + grid->rowHeight(row);
    if (std::abs(y - bottom) <= kEdgeSlack) {
        return row;
    }
    // A pointer near a row's top line grabs the row above; for example, with rows 20 pixels high
    // starting at y = 0, y = 21 finds row 1 with its top at 20 and returns row 0. Row 0's top line
    // grabs nothing.
    if (row > 0 && std::abs(y - top) <= kEdgeSlack) {
        return row - 1;
    }
    return -1;
}

// Resizing the name column and the rows by their grid lines, and moving a row by its name cell.
bool RecordEditor::gridMouseEvent(QEvent* event) {
    QTableWidget* grid = m_grid;
    QWidget* viewport = grid->viewport();
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    // Recomputed for each event from the current column width.
    const bool onColumnEdge = std::abs(pos.x() - nameColumnEdge()) <= kEdgeSlack;

    switch (event->type()) {
    case QEvent::MouseMove:
        // `m_mouseMode` is set by a press and reset by the release.
        switch (m_mouseMode) {
        case MouseMode::None:
            if (onColumnEdge) {
                viewport->setCursor(Qt::SplitHCursor);
            } else if (rowEdgeAt(pos.x(), pos.y()) >= 0) {
                viewport->setCursor(Qt::SplitVCursor);
            } else {
                viewport->unsetCursor();
            }
            return false;
        case MouseMode::ResizeColumn:
            // The width never goes below 10, the header's minimum.
            grid->setColumnWidth(0, std::max(10, pos.x() - grid->columnViewportPosition(0)));
            return true;
        case MouseMode::ResizeRow:
            // The height follows the vertical distance from the press; for example, pressed at y =
            // 100 on a 20-pixel row and moved to y = 130, it becomes 50.
            grid->setRowHeight(m_mouseRow, std::max(1, m_pressHeight + pos.y() - m_pressY));
            return true;
        case MouseMode::PressedName:
            // A vertical move of at least the drag distance turns a name-cell press into a row
            // move; before that, the press has only made that row current.
            if (std::abs(pos.y() - m_pressY) >= QApplication::startDragDistance()) {
                m_mouseMode = MouseMode::MovingRow;
                viewport->setCursor(Qt::SizeVerCursor);
            }
            return true;
        case MouseMode::MovingRow:
            return true;
        }
        return false;

    case QEvent::MouseButtonPress: {
        const int row = grid->rowAt(pos.y());
        if (mouse->button() == Qt::LeftButton) {
            // The column line is tested first, then a row line, then a name cell.
            if (onColumnEdge) {
                m_mouseMode = MouseMode::ResizeColumn;
                return true;
            }
            const int edgeRow = rowEdgeAt(pos.x(), pos.y());
            if (edgeRow >= 0) {
                m_mouseMode = MouseMode::ResizeRow;
                m_mouseRow = edgeRow;
                m_pressY = pos.y();
                m_pressHeight = grid->rowHeight(edgeRow);
                return true;
            }
            if (row >= 0 && grid->columnAt(pos.x()) == 0) {
                SG1MouseDown(row);
                m_mouseMode = MouseMode::PressedName;
                m_mouseRow = row;
                m_pressY = pos.y();
                return true;
            }
        }
        // Other presses, including value cells and any non-left button, make the row current and
        // then go on to the view for its usual handling.
        SG1MouseDown(row);
        return false;
    }

    case QEvent::MouseButtonRelease: {
        // Releases that end no mode go to the view.
        if (m_mouseMode == MouseMode::None) {
            return false;
        }
        const MouseMode mode = m_mouseMode;
        m_mouseMode = MouseMode::None;
        viewport->unsetCursor();
        // Releasing after a column resize or after a name-cell press without a drag does nothing
        // beyond resetting the mode and cursor.
        if (mode == MouseMode::ResizeRow) {
            SG1EndRowSize(m_mouseRow);
        } else if (mode == MouseMode::MovingRow) {
            int target = grid->rowAt(pos.y());
            // Released above the rows, the row goes first; below them, last.
            if (target < 0) {
                target = pos.y() < 0 ? 0 : grid->rowCount() - 1;
            }
            MoveGridRow(m_mouseRow, target);
        }
        return true;
    }

    case QEvent::MouseButtonDblClick:
        // A double click on a grid line or a name cell edits nothing.
        return onColumnEdge || rowEdgeAt(pos.x(), pos.y()) >= 0 || grid->columnAt(pos.x()) == 0;

    default:
        return false;
    }
}
