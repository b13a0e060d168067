/*
 * Runs the key templates dialog. On each showing that is not spontaneous it loads every template
 * into a fresh IniText working copy, lists its sections in templateList and shows the selected
 * one's rows in rowList. Each command, row resize and row move writes the rows grid back under the
 * selected name through StoreTemplateRows, so the grid and that template's section agree. OK saves
 * the copy into the store; done() drops it whichever way the dialog ends. A focusChanged
 * connection tracks which of the two caption panels holds the focus and recolours its caption and
 * selection.
 */
#include "gui/templates/KeyTemplatesDialog.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "core/contracts/Prompts.h"
#include "core/ini/IniText.h"
#include "gui/common/Accessibility.h"
#include "gui/common/AppIcons.h"
#include "gui/common/FocusColours.h"
#include "gui/templates/CaptionPanel.h"
#include "gui/templates/KeyTemplates.h"

const QColor KeyTemplatesDialog::ActiveSelectionFrom = FocusColours::GradientFrom(true);
const QColor KeyTemplatesDialog::ActiveSelectionTo = FocusColours::Selection(true);
const QColor KeyTemplatesDialog::InactiveSelectionFrom = FocusColours::GradientFrom(false);
const QColor KeyTemplatesDialog::InactiveSelectionTo = FocusColours::Selection(false);

namespace {

const QString kStandard = QStringLiteral("Standard");

} // namespace

// ---- creation -------------------------------------------------------------------------------------

KeyTemplatesDialog::KeyTemplatesDialog(QWidget* parent, KeyTemplates& templates, Prompts& prompts,
                                       const QTableWidget* recordGrid)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_prompts(prompts), m_recordGrid(recordGrid), m_templateStore(templates.Store()) {
    setObjectName(QStringLiteral("keyTemplatesDialog"));
    setWindowTitle(QStringLiteral("Szablony kluczy"));
    setModal(true);
    resize(636, 382);
    // The actions must exist first: CreateWidgets puts them into the tool bars and pop-up menus.
    CreateActions();
    CreateWidgets();
    // Every focus move in the application reaches FocusChanged, which ignores widgets outside this
    // window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

KeyTemplatesDialog::~KeyTemplatesDialog() {
    // The child widgets go after this object has stopped being a KeyTemplatesDialog, and losing the
    // focus then emits focusChanged: its handler must not run on what is left.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// ---- showing and closing --------------------------------------------------------------------------

void KeyTemplatesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) {
        return; // shown again by the window system, not a new showing
    }
    // Centred in the available area of the parent's screen when there is a parent, else of the
    // dialog's own screen.
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // So every new showing starts again from what the store holds now.
    onShown();
}

void KeyTemplatesDialog::onShown() {
    // A new copy each showing: edits of a cancelled showing are gone.
    m_workingTemplates = std::make_unique<IniText>();
    LoadWorkingCopy();
    // Rows without a stored height get the base height; the name column is as wide as the record
    // grid's first column.
    rowList->verticalHeader()->setDefaultSectionSize(BaseRowHeight());
    rowList->verticalHeader()->setFixedWidth(m_recordGrid->columnWidth(0));
    FillTemplateList();
    // Focus in the template list makes FocusChanged treat the template panel as the active one.
    templateList->setFocus();
    UpdateTemplateCommands();
}

void KeyTemplatesDialog::done(int result) {
    // Whatever way the dialog ends, the working copy goes with it.
    m_workingTemplates.reset();
    QDialog::done(result);
}

void KeyTemplatesDialog::onOkClicked() {
    if (!SaveWorkingCopy()) {
        // The store is written in one go, so it still holds the templates it had; the edits stay here
        // for another try.
        m_prompts.notice(QStringLiteral("Błąd zapisu pliku szablonów:\n") + m_templateStore.errorString());
        return;
    }
    accept();
}

void KeyTemplatesDialog::LoadWorkingCopy() {
    // Without a working copy nothing is loaded; SaveWorkingCopy likewise gives false then.
    if (m_workingTemplates) {
        m_templateStore.LoadWorkingCopy(*m_workingTemplates);
    }
}

bool KeyTemplatesDialog::SaveWorkingCopy() {
    return m_workingTemplates && m_templateStore.SaveWorkingCopy(*m_workingTemplates);
}

// ---- grids ----------------------------------------------------------------------------------------

QTableWidget* KeyTemplatesDialog::PanelGrid(QWidget* panel) const {
    // Only the panel's direct children count; with several grids the last one found is taken.
    const QList<QTableWidget*> grids =
        panel->findChildren<QTableWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return grids.isEmpty() ? nullptr : grids.last();
}

QString KeyTemplatesDialog::SelectedTemplate() const {
    const int row = templateList->currentRow();
    // currentRow is -1 when nothing is selected; that and an empty cell both give empty text.
    const QTableWidgetItem* item = row >= 0 ? templateList->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

QString KeyTemplatesDialog::RowName(int row) const {
    const QTableWidgetItem* item = rowList->verticalHeaderItem(row);
    return item ? item->text() : QString();
}

int KeyTemplatesDialog::RowHeight(int row) const {
    return rowList->rowHeight(row);
}

void KeyTemplatesDialog::SetRowName(int row, const QString& name) {
    // An existing header item only has its text changed.
    if (QTableWidgetItem* item = rowList->verticalHeaderItem(row)) {
        item->setText(name);
    } else {
        rowList->setVerticalHeaderItem(row, new QTableWidgetItem(name));
    }
}

void KeyTemplatesDialog::SetRows(const QList<TemplateRow>& rows) {
    // Setting the count to zero first drops every old row with its header item and height, so no
    // old height survives into the new rows.
    rowList->clearContents();
    rowList->setRowCount(0);
    rowList->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        SetRowName(i, rows.at(i).name);
        // Each row gets an empty value cell; the value column is never filled.
        rowList->setItem(i, 0, new AccessibleCell(QString()));
        rowList->setRowHeight(i, rows.at(i).height);
    }
    // With no rows nothing is made current.
    if (!rows.isEmpty()) {
        rowList->setCurrentCell(0, 0);
    }
}

void KeyTemplatesDialog::FillTemplateList() {
    QStringList names;
    if (m_workingTemplates) {
        // The templates are the working copy's sections, in its order.
        m_workingTemplates->ReadSections(names);
    }
    // While the list is refilled its signals are blocked, so currentCellChanged does not fire for
    // each new row; onTemplateSelectionChanged is called once, directly, at the end.
    const QSignalBlocker blocker(templateList);
    templateList->clearContents();
    templateList->setRowCount(static_cast<int>(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        templateList->setItem(i, 0, new AccessibleCell(names.at(i)));
    }
    // -1 when there are no templates, so SelectedTemplate then gives empty text.
    templateList->setCurrentCell(names.isEmpty() ? -1 : 0, 0);
    onTemplateSelectionChanged();
}

void KeyTemplatesDialog::ShowTemplateRows() {
    const QString name = SelectedTemplate();
    QList<TemplateRow> rows;
    if (m_workingTemplates) {
        const IniText& working = *m_workingTemplates;
        // The row count defaults to 1 when the key is missing and is held between 0 and
        // MaxRowCount: a stored -3 reads as 0 rows, a missing key as one nameless row of the base
        // height.
        const int count = std::clamp(working.ReadInteger(name, TemplateStore::RowCountKey(), 1), 0,
                                     TemplateStore::MaxRowCount);
        // Keys are numbered from 1: grid row 0 is read from RowNameKey(1) and RowHeightKey(1).
        for (int n = 1; n <= count; ++n) {
            rows.append({working.ReadString(name, TemplateStore::RowNameKey(n), QString()),
                         working.ReadInteger(name, TemplateStore::RowHeightKey(n), BaseRowHeight())});
        }
    }
    SetRows(rows);
}

void KeyTemplatesDialog::StoreTemplateRows() {
    const QString name = SelectedTemplate();
    // Nothing is written without a copy or a selected template, so the rows never go under an
    // empty section name.
    if (!m_workingTemplates || templateList->currentRow() < 0) {
        return;
    }
    IniText& working = *m_workingTemplates;
    // ShowTemplateRows reads only as many numbered rows as this count says.
    working.WriteInteger(name, TemplateStore::RowCountKey(), rowList->rowCount());
    for (int i = 0; i < rowList->rowCount(); ++i) {
        working.WriteString(name, TemplateStore::RowNameKey(i + 1), RowName(i));
        working.WriteInteger(name, TemplateStore::RowHeightKey(i + 1), RowHeight(i));
    }
}

void KeyTemplatesDialog::UpdateTemplateCommands() {
    // Row 0 is the first template, which is neither deleted nor renamed; with none selected (-1)
    // both stay off. A template keeps at least one row, so delete row needs two.
    const bool notFirst = templateList->currentRow() > 0;
    deleteTemplateAction->setEnabled(notFirst);
    renameTemplateAction->setEnabled(notFirst);
    deleteTemplateRowAction->setEnabled(rowList->rowCount() > 1);
}

void KeyTemplatesDialog::DeleteGridRow(QTableWidget* grid, int row) {
    const int count = grid->rowCount();
    if (row < 0 || row >= count) {
        return;
    }
    const bool names = grid == rowList;
    // Each row from `row` down takes the texts of the row below, then the last row is cut, so
    // heights stay by position: deleting row 1 of rows A, B, C with heights 20, 30, 40 leaves A
    // and C with heights 20 and 30.
    for (int r = row; r + 1 < count; ++r) {
        // Only the rows grid keeps names in its vertical header.
        if (names) {
            SetRowName(r, RowName(r + 1));
        }
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* below = grid->item(r + 1, c);
            // Fresh cells replace the old ones; a missing cell below gives an empty text.
            grid->setItem(r, c, new AccessibleCell(below ? below->text() : QString()));
        }
    }
    grid->setRowCount(count - 1);
}

void KeyTemplatesDialog::onTemplateSelectionChanged() {
    // The selected template's name is drawn in bold.
    for (int r = 0; r < templateList->rowCount(); ++r) {
        if (QTableWidgetItem* item = templateList->item(r, 0)) {
            QFont font = item->font();
            font.setBold(r == templateList->currentRow());
            item->setFont(font);
        }
    }
    // Then the rows grid shows the newly selected template and the commands follow the new
    // selection.
    ShowTemplateRows();
    UpdateTemplateCommands();
}

bool KeyTemplatesDialog::NameInUse(const QString& name, int exceptRow) {
    for (int r = 0; r < templateList->rowCount(); ++r) {
        const QTableWidgetItem* item = templateList->item(r, 0);
        // Names are compared without case, so "standard" clashes with "Standard"; exceptRow lets a
        // rename keep its own row out of the check.
        if (r != exceptRow && item && item->text().compare(name, Qt::CaseInsensitive) == 0) {
            m_prompts.notice(QStringLiteral("Szablon o nazwie '") + item->text() +
                             QStringLiteral("' już istnieje. Podaj inną nazwę."));
            return true;
        }
    }
    return false;
}

// ---- commands -------------------------------------------------------------------------------------

void KeyTemplatesDialog::onAddTemplateTriggered() {
    QString name;
    // A cancelled prompt counts as an empty answer.
    if (!m_prompts.askText(QStringLiteral("Nowy szablon"), QStringLiteral("Nazwa:"), name)) {
        name.clear();
    }
    // Focus returns to the list after the prompt's own window.
    templateList->setFocus();
    // An empty or duplicate name adds nothing.
    if (!name.isEmpty() && !NameInUse(name, -1)) {
        const int row = templateList->rowCount();
        templateList->setRowCount(row + 1);
        templateList->setItem(row, 0, new AccessibleCell(name));
        // Making the new row current fires currentCellChanged, so onTemplateSelectionChanged shows
        // it; having no section yet, it shows one nameless row of the base height, which SetRows
        // then replaces.
        templateList->setCurrentCell(row, 0);
        // The rows of "Standard" as last stored, not as edited in this showing.
        SetRows(m_templateStore.Rows(kStandard));
        // This first write is what puts the new template into the working copy.
        StoreTemplateRows();
    }
    UpdateTemplateCommands();
}

void KeyTemplatesDialog::onDeleteTemplateTriggered() {
    const int row = templateList->currentRow();
    if (row <= 0) {
        return; // the first template stays
    }
    const QString name = SelectedTemplate();
    templateList->setFocus();
    if (m_prompts.question(QStringLiteral("Na pewno usunąć szablon '") + name + QStringLiteral("'?"), false,
                           QStringLiteral("Usuń szablon")) == Prompts::Answer::Yes) {
        // The section goes first while its name is still at hand; the list's cells are shifted up
        // next.
        m_workingTemplates->EraseSection(name);
        DeleteGridRow(templateList, row);
        // The template taking the place must be the one shown: row commands write the rows grid back
        // under the selected name.
        onTemplateSelectionChanged();
    }
    UpdateTemplateCommands();
}

void KeyTemplatesDialog::onRenameTemplateTriggered() {
    const int row = templateList->currentRow();
    if (row <= 0) {
        return; // the first template keeps its name
    }
    const QString old = SelectedTemplate();
    QString name = old;
    // Cancelling leaves the old name as the answer, like an empty edit of it.
    m_prompts.askText(QStringLiteral("Zmiań nazwę"), QStringLiteral("Nazwa:"), name);
    templateList->setFocus();
    if (!name.isEmpty() && !NameInUse(name, row)) {
        // The list shows the new name before StoreTemplateRows reads it through SelectedTemplate.
        templateList->item(row, 0)->setText(name);
        // The template is written anew under its name, so the store will hold it last.
        m_workingTemplates->EraseSection(old);
        // The rows grid still shows this template, so its rows go under the new name just
        // selected.
        StoreTemplateRows();
    }
    UpdateTemplateCommands();
}

void KeyTemplatesDialog::onAddTemplateRowTriggered() {
    QString name;
    if (!m_prompts.askText(QStringLiteral("Nowy wiersz"), QStringLiteral("Nazwa:"), name)) {
        name.clear();
    }
    rowList->setFocus();
    // An empty or cancelled answer adds no row.
    if (!name.isEmpty()) {
        const int row = rowList->rowCount();
        rowList->insertRow(row); // at the default height, the base row height
        SetRowName(row, name);
        rowList->setItem(row, 0, new AccessibleCell(QString()));
        rowList->setCurrentCell(row, 0);
        // Every row of the grid is written, so the new one becomes the last numbered row.
        StoreTemplateRows();
    }
    UpdateTemplateCommands();
}

void KeyTemplatesDialog::onDeleteTemplateRowTriggered() {
    const int row = rowList->currentRow();
    // The last remaining row is never deleted.
    if (row < 0 || rowList->rowCount() <= 1) {
        return;
    }
    const QString name = RowName(row);
    rowList->setFocus();
    if (m_prompts.question(QStringLiteral("Na pewno usunąć wiersz '") + name + QStringLiteral("'?"), false,
                           QStringLiteral("Usuń wiersz")) == Prompts::Answer::Yes) {
        DeleteGridRow(rowList, row);
        // The count written is one less; the rows below have moved up one number each.
        StoreTemplateRows();
    }
    UpdateTemplateCommands();
}

void KeyTemplatesDialog::onRenameTemplateRowTriggered() {
    const int row = rowList->currentRow();
    // With no current row nothing is asked; an empty answer keeps the old name.
    if (row >= 0) {
        QString name = RowName(row);
        m_prompts.askText(QStringLiteral("Zmiana nazwy wiersza"), QStringLiteral("Nazwa:"), name);
        rowList->setFocus();
        if (!name.isEmpty()) {
            SetRowName(row, name);
            StoreTemplateRows();
        }
    }
    UpdateTemplateCommands();
}

// ---- mouse and grid events of the rows grid -------------------------------------------------------

bool KeyTemplatesDialog::eventFilter(QObject* watched, QEvent* event) {
    // Three viewports are watched: the row name header, the rows grid and the template list.
    QHeaderView* names = rowList->verticalHeader();
    if (event->type() == QEvent::MouseButtonPress) {
        // The position is in the watched viewport's coordinates, which logicalIndexAt and rowAt
        // take.
        const int y = static_cast<QMouseEvent*>(event)->position().toPoint().y();
        if (watched == names->viewport()) {
            // A press on the header may start a resize drag: while this flag is set sectionResized
            // records the row, and the release below applies it once.
            m_rowSizePressed = true;
            m_resizedRow = -1;
            onRowListMousePressed(names->logicalIndexAt(y));
        } else if (watched == rowList->viewport()) {
            onRowListMousePressed(rowList->rowAt(y));
        } else if (watched == templateList->viewport()) {
            // Any button selects the template under the pointer, so the pop-up menu acts on it.
            const int row = templateList->rowAt(y);
            if (row >= 0) {
                templateList->setCurrentCell(row, 0);
            }
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == names->viewport()) {
        m_rowSizePressed = false;
        const int row = m_resizedRow;
        m_resizedRow = -1;
        // A release after a plain click, with no resize, writes nothing.
        if (row >= 0) {
            onRowListRowResized(row);
        }
    }
    // No event is consumed, so the grids and header still handle the press themselves.
    return QDialog::eventFilter(watched, event);
}

void KeyTemplatesDialog::onRowListMousePressed(int row) {
    if (row >= 0 && row < rowList->rowCount()) {
        rowList->setCurrentCell(row, 0);
    }
}

void KeyTemplatesDialog::onRowListRowResized(int row) {
    // A row cannot stay lower than the base height: dragged to 10 with a base of 20 it goes back
    // to 20. The rows are written in either case.
    if (row >= 0 && row < rowList->rowCount() && rowList->rowHeight(row) < BaseRowHeight()) {
        rowList->setRowHeight(row, BaseRowHeight());
    }
    StoreTemplateRows();
}

void KeyTemplatesDialog::onRowListRowMoved(int from, int to) {
    QHeaderView* header = rowList->verticalHeader();
    const int count = rowList->rowCount();
    // Indices outside the current rows are ignored; the call arrives queued, after the header's
    // move.
    if (from < 0 || to < 0 || from >= count || to >= count) {
        return;
    }
    // The header moved the row on screen only; move it in the grid itself, with its height, and put
    // the screen order back to the grid's order.
    QStringList rowNames;
    QList<int> heights;
    // Names and heights are read in the order shown on screen, visual position by visual position.
    for (int visual = 0; visual < count; ++visual) {
        const int logical = header->logicalIndex(visual);
        rowNames << RowName(logical);
        heights << rowList->rowHeight(logical);
    }
    {
        // Blocked, since putting the sections back would emit sectionMoved again and queue another
        // call of this function.
        const QSignalBlocker blocker(header);
        for (int visual = 0; visual < count; ++visual) {
            // Logical section v goes back to visual position v, so the header's mapping becomes
            // the identity again.
            header->moveSection(header->visualIndex(visual), visual);
        }
    }
    // Logical row r takes the name and height shown at position r: after dragging A from 0 to 2 in
    // A, B, C, the grid's rows read B, C, A.
    for (int r = 0; r < count; ++r) {
        SetRowName(r, rowNames.at(r));
        rowList->setRowHeight(r, heights.at(r));
    }
    // `to` is the position dropped on, now also the moved row's index in the grid.
    rowList->setCurrentCell(to, 0);
    StoreTemplateRows();
    UpdateTemplateCommands();
}

// ---- panel highlighting ---------------------------------------------------------------------------

void KeyTemplatesDialog::FocusChanged(QWidget* now) {
    // Focus that leaves for another window (a question, an input box) is not leaving the panel.
    if (!now || now->window() != this) {
        return;
    }
    // The panel holding the new focus widget; none for the OK and Cancel buttons.
    CaptionPanel* panel = templatePanel->isAncestorOf(now) ? templatePanel
                          : rowPanel->isAncestorOf(now)    ? rowPanel
                                                           : nullptr;
    // Moves within one panel recolour nothing.
    if (panel == m_activePanel) {
        return;
    }
    if (m_activePanel) {
        onPanelLeft(m_activePanel);
    }
    // A QPointer, so a destroyed panel reads as none here.
    m_activePanel = panel;
    if (panel) {
        onPanelEntered(panel);
    }
}

void KeyTemplatesDialog::onPanelEntered(CaptionPanel* panel) {
    // Active look: the caption takes the Highlight colour with a text colour
    // FocusColours::Readable picks against it, and the grid shows the active selection gradient.
    const QColor background = palette().color(QPalette::Active, QPalette::Highlight);
    panel->SetCaptionColours(
        background,
        FocusColours::Readable(palette().color(QPalette::Active, QPalette::HighlightedText), background));
    if (QTableWidget* grid = PanelGrid(panel)) {
        FocusColours::ApplyGradientSelection(grid, true);
    }
}

void KeyTemplatesDialog::onPanelLeft(CaptionPanel* panel) {
    // Inactive look: the caption takes the Mid colour with a readable window text colour, and the
    // grid shows the inactive selection gradient.
    const QColor background = palette().color(QPalette::Active, QPalette::Mid);
    panel->SetCaptionColours(
        background,
        FocusColours::Readable(palette().color(QPalette::Active, QPalette::WindowText), background));
    if (QTableWidget* grid = PanelGrid(panel)) {
        FocusColours::ApplyGradientSelection(grid, false);
    }
}

void KeyTemplatesDialog::onPanelCaptionClicked(CaptionPanel* panel) {
    // A caption takes no focus itself; focusing the grid is what makes its panel active through
    // FocusChanged.
    if (QTableWidget* grid = PanelGrid(panel)) {
        grid->setFocus(Qt::MouseFocusReason);
    }
}
