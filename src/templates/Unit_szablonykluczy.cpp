/*
 * A modal dialog edits the key templates on a working copy in INI text, loaded from the template
 * store on each non-spontaneous showing and dropped however the dialog ends. Each template is one
 * section, and the sections are listed in the left grid. The rows grid on the right shows the
 * selected section's row count, row names and heights, and every row command writes the whole rows
 * grid back under the selected name through StoreTemplateRows. OK saves the working copy to the
 * store and closes only if that succeeds. Application focus changes decide which of the two panels
 * is drawn as active.
 */
#include "Unit_szablonykluczy.h"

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

#include "AppIcons.h"
#include "CaptionPanel.h"
#include "FocusColours.h"
#include "Inistrings.h"
#include "KeyTemplates.h"
#include "Prompts.h"

const QColor TForm_SzablonyKluczy::ActiveSelectionFrom = FocusColours::GradientFrom(true);
const QColor TForm_SzablonyKluczy::ActiveSelectionTo = FocusColours::Selection(true);
const QColor TForm_SzablonyKluczy::InactiveSelectionFrom = FocusColours::GradientFrom(false);
const QColor TForm_SzablonyKluczy::InactiveSelectionTo = FocusColours::Selection(false);

namespace {

// A new template starts with the rows this template has in the store.
const QString kStandard = QStringLiteral("Standard");

} // namespace

// ---- creation -------------------------------------------------------------------------------------

TForm_SzablonyKluczy::TForm_SzablonyKluczy(QWidget* parent, KeyTemplates& templates, Prompts& prompts,
                                           const QTableWidget* recordGrid)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_prompts(prompts), m_recordGrid(recordGrid), m_templateStore(templates.Store()) {
    setObjectName(QStringLiteral("Form_SzablonyKluczy"));
    setWindowTitle(QStringLiteral("Szablony kluczy"));
    setModal(true);
    resize(636, 382);
    // Actions come first because CreateWidgets puts them into the tool bars and menus.
    CreateActions();
    CreateWidgets();
    // The signal is application-wide, and only the newly focused widget is passed on.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

TForm_SzablonyKluczy::~TForm_SzablonyKluczy() {
    // The child widgets go after this object has stopped being a TForm_SzablonyKluczy, and losing the
    // focus then emits focusChanged: its handler must not run on what is left.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// ---- showing and closing --------------------------------------------------------------------------

void TForm_SzablonyKluczy::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) {
        return; // shown again by the window system, not a new showing
    }
    // The dialog is centred on the parent's screen when there is a parent. The frame geometry
    // includes the title bar, so the whole window is centred, not just its client area.
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    FormShow();
}

void TForm_SzablonyKluczy::FormShow() {
    // Each showing gets a new working copy, so edits from a cancelled showing are not seen again.
    m_workingTemplates = std::make_unique<TIniStrings>();
    LoadWorkingCopy();
    SG2->verticalHeader()->setDefaultSectionSize(BaseRowHeight());
    // The row header is as wide as column 0 of the main window's record grid.
    SG2->verticalHeader()->setFixedWidth(m_recordGrid->columnWidth(0));
    FillTemplateList();
    SG1->setFocus();
    UpdateTemplateCommands();
}

void TForm_SzablonyKluczy::done(int result) {
    // Whatever way the dialog ends, the working copy goes with it.
    m_workingTemplates.reset();
    QDialog::done(result);
}

void TForm_SzablonyKluczy::btnOKClick() {
    if (!SaveWorkingCopy()) {
        // The store is written in one go, so it still holds the templates it had; the edits stay here
        // for another try.
        m_prompts.notice(QStringLiteral("Błąd zapisu pliku szablonów:\n") + m_templateStore.errorString());
        return;
    }
    accept();
}

void TForm_SzablonyKluczy::LoadWorkingCopy() {
    if (m_workingTemplates) {
        m_templateStore.LoadWorkingCopy(*m_workingTemplates);
    }
}

bool TForm_SzablonyKluczy::SaveWorkingCopy() {
    return m_workingTemplates && m_templateStore.SaveWorkingCopy(*m_workingTemplates);
}

// ---- grids ----------------------------------------------------------------------------------------

QTableWidget* TForm_SzablonyKluczy::PanelGrid(QWidget* panel) const {
    // Only direct children are searched; with several grids the last one wins, and with none the
    // result is null.
    const QList<QTableWidget*> grids =
        panel->findChildren<QTableWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return grids.isEmpty() ? nullptr : grids.last();
}

QString TForm_SzablonyKluczy::SelectedTemplate() const {
    const int row = SG1->currentRow();
    // Empty when no template is selected, for example after an empty list set the current row to
    // -1.
    const QTableWidgetItem* item = row >= 0 ? SG1->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

QString TForm_SzablonyKluczy::RowName(int row) const {
    // Row names live in the vertical header items, not in the cells, whose text stays empty.
    const QTableWidgetItem* item = SG2->verticalHeaderItem(row);
    return item ? item->text() : QString();
}

int TForm_SzablonyKluczy::RowHeight(int row) const {
    return SG2->rowHeight(row);
}

void TForm_SzablonyKluczy::SetRowName(int row, const QString& name) {
    // Rows made by setRowCount or insertRow have no header item yet, so one is made on first use.
    if (QTableWidgetItem* item = SG2->verticalHeaderItem(row)) {
        item->setText(name);
    } else {
        SG2->setVerticalHeaderItem(row, new QTableWidgetItem(name));
    }
}

void TForm_SzablonyKluczy::SetRows(const QList<TemplateRow>& rows) {
    SG2->clearContents();
    SG2->setRowCount(0);
    SG2->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        SetRowName(i, rows.at(i).name);
        SG2->setItem(i, 0, new QTableWidgetItem(QString()));
        SG2->setRowHeight(i, rows.at(i).height);
    }
    if (!rows.isEmpty()) {
        // A current row gives the row commands something to act on.
        SG2->setCurrentCell(0, 0);
    }
}

void TForm_SzablonyKluczy::FillTemplateList() {
    QStringList names;
    if (m_workingTemplates) {
        m_workingTemplates->ReadSections(names);
    }
    // Signals are blocked so that filling and selecting do not call SG1SelectionChanged on a
    // half-filled list; it is called once at the end instead, even for an empty list.
    const QSignalBlocker blocker(SG1);
    SG1->clearContents();
    SG1->setRowCount(static_cast<int>(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        SG1->setItem(i, 0, new QTableWidgetItem(names.at(i)));
    }
    SG1->setCurrentCell(names.isEmpty() ? -1 : 0, 0);
    SG1SelectionChanged();
}

void TForm_SzablonyKluczy::ShowTemplateRows() {
    const QString name = SelectedTemplate();
    QList<TemplateRow> rows;
    if (m_workingTemplates) {
        const TIniStrings& working = *m_workingTemplates;
        // A missing or unreadable count means one row, and counts are clamped to 0 through
        // MaxRowCount, so "-5" gives no rows. Keys are numbered from 1: a count of 3 reads the
        // name and height keys 1, 2 and 3, and a missing height becomes the base height.
        const int count = std::clamp(working.ReadInteger(name, TemplateStore::RowCountKey(), 1), 0,
                                     TemplateStore::MaxRowCount);
        for (int n = 1; n <= count; ++n) {
            rows.append({working.ReadString(name, TemplateStore::RowNameKey(n), QString()),
                         working.ReadInteger(name, TemplateStore::RowHeightKey(n), BaseRowHeight())});
        }
    }
    SetRows(rows);
}

void TForm_SzablonyKluczy::StoreTemplateRows() {
    const QString name = SelectedTemplate();
    // Nothing is written without a selected template, so the rows grid is never stored under an
    // empty section name.
    if (!m_workingTemplates || SG1->currentRow() < 0) {
        return;
    }
    TIniStrings& working = *m_workingTemplates;
    // If the section is missing, the first write appends its header. Keys of rows past the new
    // count stay in the section, but reading stops at the count. An empty row name removes its
    // name key, and reading then gives an empty name back.
    working.WriteInteger(name, TemplateStore::RowCountKey(), SG2->rowCount());
    for (int i = 0; i < SG2->rowCount(); ++i) {
        working.WriteString(name, TemplateStore::RowNameKey(i + 1), RowName(i));
        working.WriteInteger(name, TemplateStore::RowHeightKey(i + 1), RowHeight(i));
    }
}

void TForm_SzablonyKluczy::UpdateTemplateCommands() {
    // The first template can be neither deleted nor renamed, and the last remaining row cannot be
    // deleted; the commands themselves check the same rules.
    const bool notFirst = SG1->currentRow() > 0;
    aSzablonUsun->setEnabled(notFirst);
    aSzablonNazwa->setEnabled(notFirst);
    aWierszUsun->setEnabled(SG2->rowCount() > 1);
}

void TForm_SzablonyKluczy::DeleteGridRow(QTableWidget* grid, int row) {
    const int count = grid->rowCount();
    if (row < 0 || row >= count) {
        return;
    }
    const bool names = grid == SG2;
    // Each row takes the text of the row below (and, in the rows grid, its name too), then the
    // last row is cut off. For example, deleting row 1 of A, B, C leaves A, C. Only text is
    // copied.
    for (int r = row; r + 1 < count; ++r) {
        if (names) {
            SetRowName(r, RowName(r + 1));
        }
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* below = grid->item(r + 1, c);
            grid->setItem(r, c, new QTableWidgetItem(below ? below->text() : QString()));
        }
    }
    grid->setRowCount(count - 1);
}

void TForm_SzablonyKluczy::SG1SelectionChanged() {
    // The selected template's name is drawn in bold.
    for (int r = 0; r < SG1->rowCount(); ++r) {
        if (QTableWidgetItem* item = SG1->item(r, 0)) {
            QFont font = item->font();
            font.setBold(r == SG1->currentRow());
            item->setFont(font);
        }
    }
    // The rows grid is refilled from the working copy on every change of template, so it shows
    // what StoreTemplateRows last wrote.
    ShowTemplateRows();
    UpdateTemplateCommands();
}

bool TForm_SzablonyKluczy::NameInUse(const QString& name, int exceptRow) {
    for (int r = 0; r < SG1->rowCount(); ++r) {
        const QTableWidgetItem* item = SG1->item(r, 0);
        // Names are compared without case, so 'Moje' clashes with 'MOJE'; `exceptRow` lets a
        // rename keep its own name in another case. The clash is reported here, before returning
        // true.
        if (r != exceptRow && item && item->text().compare(name, Qt::CaseInsensitive) == 0) {
            m_prompts.notice(QStringLiteral("Szablon o nazwie '") + item->text() +
                             QStringLiteral("' już istnieje. Podaj inną nazwę."));
            return true;
        }
    }
    return false;
}

// ---- commands -------------------------------------------------------------------------------------

void TForm_SzablonyKluczy::aSzablonDodajExecute() {
    QString name;
    if (!m_prompts.askText(QStringLiteral("Nowy szablon"), QStringLiteral("Nazwa:"), name)) {
        // A cancelled prompt counts as an empty name, which adds nothing.
        name.clear();
    }
    SG1->setFocus();
    if (!name.isEmpty() && !NameInUse(name, -1)) {
        const int row = SG1->rowCount();
        SG1->setRowCount(row + 1);
        SG1->setItem(row, 0, new QTableWidgetItem(name));
        // Making the new row current emits currentCellChanged, so SG1SelectionChanged first shows
        // the new name's rows. No section exists yet, which gives one nameless row of the base
        // height. SetRows then replaces these rows, and StoreTemplateRows creates the section.
        SG1->setCurrentCell(row, 0);
        // The rows of "Standard" as last stored, not as edited in this showing.
        SetRows(m_templateStore.Rows(kStandard));
        StoreTemplateRows();
    }
    UpdateTemplateCommands();
}

void TForm_SzablonyKluczy::aSzablonUsunExecute() {
    const int row = SG1->currentRow();
    if (row <= 0) {
        return; // the first template stays
    }
    const QString name = SelectedTemplate();
    SG1->setFocus();
    if (m_prompts.question(QStringLiteral("Na pewno usunąć szablon '") + name + QStringLiteral("'?"), false,
                           QStringLiteral("Usuń szablon")) == Prompts::Answer::Yes) {
        m_workingTemplates->EraseSection(name);
        DeleteGridRow(SG1, row);
        // The template taking the place must be the one shown: row commands write the rows grid back
        // under the selected name.
        SG1SelectionChanged();
    }
    UpdateTemplateCommands();
}

void TForm_SzablonyKluczy::aSzablonNazwaExecute() {
    const int row = SG1->currentRow();
    if (row <= 0) {
        return; // the first template keeps its name
    }
    const QString old = SelectedTemplate();
    QString name = old;
    // Cancelling leaves the old name as the answer, like an empty edit of it.
    m_prompts.askText(QStringLiteral("Zmiań nazwę"), QStringLiteral("Nazwa:"), name);
    SG1->setFocus();
    if (!name.isEmpty() && !NameInUse(name, row)) {
        // The new name must be in the grid before StoreTemplateRows, which writes under the
        // selected name. The rows grid still shows this template, so its rows land under the new
        // name. Even when the old name is kept, the section is erased and rewritten at the end.
        SG1->item(row, 0)->setText(name);
        // The template is written anew under its name, so the store will hold it last.
        m_workingTemplates->EraseSection(old);
        StoreTemplateRows();
    }
    UpdateTemplateCommands();
}

void TForm_SzablonyKluczy::aWierszDodajExecute() {
    QString name;
    if (!m_prompts.askText(QStringLiteral("Nowy wiersz"), QStringLiteral("Nazwa:"), name)) {
        name.clear();
    }
    SG2->setFocus();
    if (!name.isEmpty()) {
        // New rows go at the end, each with an empty cell like the others.
        const int row = SG2->rowCount();
        SG2->insertRow(row); // at the default height, the base row height
        SetRowName(row, name);
        SG2->setItem(row, 0, new QTableWidgetItem(QString()));
        SG2->setCurrentCell(row, 0);
        StoreTemplateRows();
    }
    UpdateTemplateCommands();
}

void TForm_SzablonyKluczy::aWierszUsunExecute() {
    const int row = SG2->currentRow();
    // At least one row stays in a template.
    if (row < 0 || SG2->rowCount() <= 1) {
        return;
    }
    const QString name = RowName(row);
    SG2->setFocus();
    if (m_prompts.question(QStringLiteral("Na pewno usunąć wiersz '") + name + QStringLiteral("'?"), false,
                           QStringLiteral("Usuń wiersz")) == Prompts::Answer::Yes) {
        DeleteGridRow(SG2, row);
        StoreTemplateRows();
    }
    UpdateTemplateCommands();
}

void TForm_SzablonyKluczy::aWierszNazwaExecute() {
    const int row = SG2->currentRow();
    if (row >= 0) {
        QString name = RowName(row);
        m_prompts.askText(QStringLiteral("Zmiana nazwy wiersza"), QStringLiteral("Nazwa:"), name);
        SG2->setFocus();
        // A cleared name keeps the old one.
        if (!name.isEmpty()) {
            SetRowName(row, name);
            StoreTemplateRows();
        }
    }
    UpdateTemplateCommands();
}

// ---- mouse and grid events of the rows grid -------------------------------------------------------

bool TForm_SzablonyKluczy::eventFilter(QObject* watched, QEvent* event) {
    QHeaderView* names = SG2->verticalHeader();
    if (event->type() == QEvent::MouseButtonPress) {
        // The y position is in the watched viewport's coordinates, which rowAt and logicalIndexAt
        // expect.
        const int y = static_cast<QMouseEvent*>(event)->position().toPoint().y();
        if (watched == names->viewport()) {
            // A press on the row header may begin a resize: from now on sectionResized records the
            // row being sized, and the release below stores it.
            m_rowSizePressed = true;
            m_resizedRow = -1;
            SG2MouseDown(names->logicalIndexAt(y));
        } else if (watched == SG2->viewport()) {
            SG2MouseDown(SG2->rowAt(y));
        } else if (watched == SG1->viewport()) {
            // Any button selects the template under the pointer, so the pop-up menu acts on it.
            const int row = SG1->rowAt(y);
            if (row >= 0) {
                SG1->setCurrentCell(row, 0);
            }
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == names->viewport()) {
        m_rowSizePressed = false;
        // If there was no resize since the press, the row stays -1 and a plain click stores
        // nothing.
        const int row = m_resizedRow;
        m_resizedRow = -1;
        if (row >= 0) {
            SG2EndRowSize(row);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_SzablonyKluczy::SG2MouseDown(int row) {
    if (row >= 0 && row < SG2->rowCount()) {
        SG2->setCurrentCell(row, 0);
    }
}

void TForm_SzablonyKluczy::SG2EndRowSize(int row) {
    // Rows are never stored lower than the base height: with a base of 30, a row dragged to 18
    // pixels is set back to 30.
    if (row >= 0 && row < SG2->rowCount() && SG2->rowHeight(row) < BaseRowHeight()) {
        SG2->setRowHeight(row, BaseRowHeight());
    }
    StoreTemplateRows();
}

void TForm_SzablonyKluczy::SG2RowMoved(int from, int to) {
    QHeaderView* header = SG2->verticalHeader();
    const int count = SG2->rowCount();
    if (from < 0 || to < 0 || from >= count || to >= count) {
        return;
    }
    // The header moved the row on screen only; move it in the grid itself, with its height, and put
    // the screen order back to the grid's order.
    QStringList rowNames;
    QList<int> heights;
    // Names and heights are read in screen order, through the logical row at each visual position.
    // If C of rows A, B, C was dragged to the top, they read as C, A, B.
    for (int visual = 0; visual < count; ++visual) {
        const int logical = header->logicalIndex(visual);
        rowNames << RowName(logical);
        heights << SG2->rowHeight(logical);
    }
    {
        // Signals are blocked so that moving sections back does not emit sectionMoved and queue
        // this handler again.
        const QSignalBlocker blocker(header);
        for (int visual = 0; visual < count; ++visual) {
            // Each pass brings logical section `visual` to position `visual`; after the loop,
            // screen order and grid order agree again.
            header->moveSection(header->visualIndex(visual), visual);
        }
    }
    // Writing the list back into rows 0, 1 and 2 gives C, A, B in the grid itself.
    for (int r = 0; r < count; ++r) {
        SetRowName(r, rowNames.at(r));
        SG2->setRowHeight(r, heights.at(r));
    }
    // The moved row now sits at its new visual position.
    SG2->setCurrentCell(to, 0);
    StoreTemplateRows();
    UpdateTemplateCommands();
}

// ---- panel highlighting ---------------------------------------------------------------------------

void TForm_SzablonyKluczy::FocusChanged(QWidget* now) {
    // Focus that leaves for another window (a question, an input box) is not leaving the panel.
    if (!now || now->window() != this) {
        return;
    }
    // Focus on a widget of the dialog outside both panels, such as OK, leaves no panel active.
    TCaptionPanel* panel = AdvPanel1->isAncestorOf(now)   ? AdvPanel1
                           : AdvPanel2->isAncestorOf(now) ? AdvPanel2
                                                          : nullptr;
    if (panel == m_activePanel) {
        return;
    }
    if (m_activePanel) {
        AdvPanel12_OnExit(m_activePanel);
    }
    m_activePanel = panel;
    if (panel) {
        AdvPanel12_OnEnter(panel);
    }
}

void TForm_SzablonyKluczy::AdvPanel12_OnEnter(TCaptionPanel* panel) {
    // An active panel's caption takes the highlight colours and its grid the active selection
    // gradient; on leaving, the caption turns Mid and the gradient becomes the inactive one.
    panel->SetCaptionColours(palette().color(QPalette::Active, QPalette::Highlight),
                             palette().color(QPalette::Active, QPalette::HighlightedText));
    if (QTableWidget* grid = PanelGrid(panel)) {
        FocusColours::ApplyGradientSelection(grid, true);
    }
}

void TForm_SzablonyKluczy::AdvPanel12_OnExit(TCaptionPanel* panel) {
    panel->SetCaptionColours(palette().color(QPalette::Active, QPalette::Mid),
                             palette().color(QPalette::Active, QPalette::WindowText));
    if (QTableWidget* grid = PanelGrid(panel)) {
        FocusColours::ApplyGradientSelection(grid, false);
    }
}

void TForm_SzablonyKluczy::AdvPanel12_OnCaptionClick(TCaptionPanel* panel) {
    if (QTableWidget* grid = PanelGrid(panel)) {
        // Only the focus moves here; FocusChanged then does the highlighting.
        grid->setFocus(Qt::MouseFocusReason);
    }
}
