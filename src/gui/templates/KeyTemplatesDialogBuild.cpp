// The key templates dialog's actions and widgets, made once in its constructor.
#include "gui/templates/KeyTemplatesDialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "gui/common/Accessibility.h"
#include "gui/common/AppIcons.h"
#include "gui/common/FocusColours.h"
#include "gui/templates/CaptionPanel.h"
#include "gui/templates/RowNameHeader.h"

namespace {

// Every grid of the dialog: no column header, last column stretched, read-only, one whole row
// selected at a time, and pop-up menus requested by signal.
QTableWidget* makeGrid(const char* name, int columns, QWidget* parent) {
    auto* grid = new QTableWidget(0, columns, parent);
    grid->setObjectName(QLatin1StringView(name));
    grid->horizontalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Cells are never edited in place; names change only through the prompts.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // customContextMenuRequested is connected in CreateWidgets to pop up the panel's menu.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setItemDelegate(new SelectionDelegate(grid)); // the selection gradient whatever the style
    return grid;
}

// A panel's bar of small buttons for `actions`.
QToolBar* makeToolBar(const char* name, const QList<QAction*>& actions, QWidget* parent) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QLatin1StringView(name));
    // Small icons, so each panel's bar stays a narrow row of buttons.
    bar->setIconSize(QSize(16, 16));
    bar->addActions(actions);
    return bar;
}

} // namespace

// Every action is owned by the dialog and kept in actionList; its object name also picks its icon.
QAction* KeyTemplatesDialog::MakeAction(const char* name, const QString& caption) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1StringView(name));
    // The caption doubles as tool tip and status tip, since the tool bars show icons only.
    action->setToolTip(caption);
    action->setStatusTip(caption);
    // QIcon draws the disabled look itself.
    action->setIcon(AppIcons::ForAction(QLatin1StringView(name)));
    actionList.append(action);
    return action;
}

// Makes the six commands and connects each to its handler; CreateWidgets then shares each action
// between a tool bar and a pop-up menu, so disabling it disables both.
void KeyTemplatesDialog::CreateActions() {
    addTemplateAction = MakeAction("addTemplateAction", QStringLiteral("Dodaj szablon"));
    deleteTemplateAction = MakeAction("deleteTemplateAction", QStringLiteral("Usuń szablon"));
    renameTemplateAction = MakeAction("renameTemplateAction", QStringLiteral("Zmień nazwę szablonu"));
    addTemplateRowAction = MakeAction("addTemplateRowAction", QStringLiteral("Dodaj wiersz"));
    deleteTemplateRowAction = MakeAction("deleteTemplateRowAction", QStringLiteral("Usuń wiersz"));
    renameTemplateRowAction = MakeAction("renameTemplateRowAction", QStringLiteral("Zmień nazwę wiersza"));
    connect(addTemplateAction, &QAction::triggered, this, &KeyTemplatesDialog::onAddTemplateTriggered);
    connect(deleteTemplateAction, &QAction::triggered, this, &KeyTemplatesDialog::onDeleteTemplateTriggered);
    connect(renameTemplateAction, &QAction::triggered, this, &KeyTemplatesDialog::onRenameTemplateTriggered);
    connect(addTemplateRowAction, &QAction::triggered, this, &KeyTemplatesDialog::onAddTemplateRowTriggered);
    connect(deleteTemplateRowAction, &QAction::triggered, this,
            &KeyTemplatesDialog::onDeleteTemplateRowTriggered);
    connect(renameTemplateRowAction, &QAction::triggered, this,
            &KeyTemplatesDialog::onRenameTemplateRowTriggered);
}

void KeyTemplatesDialog::CreateWidgets() {
    // No margins or spacing, so the splitter fills the dialog above the button row.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    // Neither panel can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    // The splitter takes all extra height; the button row keeps its own.
    layout->addWidget(splitter, 1);

    templatePanel = new CaptionPanel(QStringLiteral("Szablony"), splitter);
    templatePanel->setObjectName(QStringLiteral("templatePanel"));
    templateToolBar = makeToolBar(
        "templateToolBar", {addTemplateAction, deleteTemplateAction, renameTemplateAction}, templatePanel);
    // Parented straight to the panel, so PanelGrid finds it as a direct child; added below the
    // tool bar in the panel's layout.
    templateList = makeGrid("templateList", 1, templatePanel);
    // No row header: the template names fill the one column.
    templateList->verticalHeader()->setVisible(false);
    templateList->setAccessibleName(QStringLiteral("Szablony")); // as the panel's caption
    // Cells the table makes for itself are cloned from this prototype.
    templateList->setItemPrototype(new AccessibleCell);
    templatePanel->layout()->addWidget(templateToolBar);
    templatePanel->layout()->addWidget(templateList);

    rowPanel = new CaptionPanel(QStringLiteral("Wiersze"), splitter);
    rowPanel->setObjectName(QStringLiteral("rowPanel"));
    rowToolBar = makeToolBar(
        "rowToolBar", {addTemplateRowAction, deleteTemplateRowAction, renameTemplateRowAction}, rowPanel);
    rowList = makeGrid("rowList", 1, rowPanel);
    // The header is replaced by a RowNameHeader; the row names live in its items.
    rowList->setVerticalHeader(new RowNameHeader(rowList));
    rowList->verticalHeader()->setHighlightSections(true); // as the table's own header did
    rowList->setAccessibleName(QStringLiteral("Wiersze"));
    rowList->setItemPrototype(new AccessibleCell);
    QHeaderView* names = rowList->verticalHeader();
    names->setVisible(true);
    names->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Interactive sizing lets rows be resized by dragging the header; movable sections let them be
    // dragged to a new place, which onRowListRowMoved turns into the grid's order.
    names->setSectionResizeMode(QHeaderView::Interactive);
    names->setSectionsMovable(true);
    names->setSectionsClickable(true);
    names->setContextMenuPolicy(Qt::CustomContextMenu);
    // The dialog filters all three viewports; eventFilter handles presses there and the header's
    // release.
    names->viewport()->installEventFilter(this);
    rowList->viewport()->installEventFilter(this);
    templateList->viewport()->installEventFilter(this);
    rowPanel->layout()->addWidget(rowToolBar);
    rowPanel->layout()->addWidget(rowList);

    splitter->addWidget(templatePanel);
    splitter->addWidget(rowPanel);
    // Only the rows panel grows with the dialog. The starting sizes 200 + 436 make the 636 width
    // set in the constructor.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 436});

    buttonPanel = new QWidget(this);
    buttonPanel->setObjectName(QStringLiteral("buttonPanel"));
    auto* buttons = new QHBoxLayout(buttonPanel);
    buttons->addStretch(1);
    okButton = new QPushButton(QStringLiteral("OK"), buttonPanel);
    okButton->setObjectName(QStringLiteral("okButton"));
    // Enter in the dialog triggers OK; Cancel never becomes the default by taking the focus.
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Anuluj"), buttonPanel);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addWidget(buttonPanel);
    // OK goes through onOkClicked, which accepts only once the store has been written.
    connect(okButton, &QPushButton::clicked, this, &KeyTemplatesDialog::onOkClicked);
    // Cancelling touches nothing: Escape and the close box end the same way.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    templateListMenu = new QMenu(this);
    templateListMenu->setObjectName(QStringLiteral("templateListMenu"));
    templateListMenu->addActions({addTemplateAction, deleteTemplateAction, renameTemplateAction});
    rowListMenu = new QMenu(this);
    rowListMenu->setObjectName(QStringLiteral("rowListMenu"));
    rowListMenu->addActions({addTemplateRowAction, deleteTemplateRowAction, renameTemplateRowAction});
    // Each menu pops up where it was asked for, mapped from the viewport to the screen.
    connect(templateList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        templateListMenu->popup(templateList->viewport()->mapToGlobal(pos));
    });
    connect(rowList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { rowListMenu->popup(rowList->viewport()->mapToGlobal(pos)); });
    // The name header sends its own menu request; it opens the rows menu too.
    connect(names, &QWidget::customContextMenuRequested, this,
            [this, names](const QPoint& pos) { rowListMenu->popup(names->viewport()->mapToGlobal(pos)); });

    // A new current template shows its rows and draws its name in bold.
    connect(templateList, &QTableWidget::currentCellChanged, this,
            &KeyTemplatesDialog::onTemplateSelectionChanged);
    // Resizes are noted only while the header is pressed, so heights set by SetRows or
    // onRowListRowResized are not taken for a user's drag; the last row noted is applied on
    // release.
    connect(names, &QHeaderView::sectionResized, this, [this](int logical, int, int) {
        if (m_rowSizePressed) {
            m_resizedRow = logical;
        }
    });
    // The header has only moved the row on screen; the rows are put in their new order once it is done.
    connect(
        names, &QHeaderView::sectionMoved, this,
        [this](int, int from, int to) { onRowListRowMoved(from, to); }, Qt::QueuedConnection);

    // A caption click moves the focus to that panel's grid.
    connect(templatePanel, &CaptionPanel::captionClicked, this,
            [this] { onPanelCaptionClicked(templatePanel); });
    connect(rowPanel, &CaptionPanel::captionClicked, this, [this] { onPanelCaptionClicked(rowPanel); });
    // As designed: the left panel looks active, the right one inactive.
    onPanelEntered(templatePanel);
    onPanelLeft(rowPanel);
    // Set directly, so the first focus on the template list does not recolour that panel again.
    m_activePanel = templatePanel;
}
