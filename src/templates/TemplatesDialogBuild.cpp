// The key templates dialog's actions and widgets, made once in its constructor.
#include "Unit_szablonykluczy.h"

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

#include "AppIcons.h"
#include "CaptionPanel.h"

namespace {

// Both grids are built alike: no column header, the last column stretched, no in-place editing and
// one whole row selected at a time. The custom menu policy makes a right click emit
// customContextMenuRequested, which opens the panel's pop-up menu.
QTableWidget* makeGrid(const char* name, int columns, QWidget* parent) {
    auto* grid = new QTableWidget(0, columns, parent);
    grid->setObjectName(QLatin1StringView(name));
    grid->horizontalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    return grid;
}

// A panel's bar of small buttons for `actions`.
QToolBar* makeToolBar(const char* name, const QList<QAction*>& actions, QWidget* parent) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QLatin1StringView(name));
    bar->setIconSize(QSize(16, 16));
    bar->addActions(actions);
    return bar;
}

} // namespace

// Caption, tool tip and status tip are one text. The picture is looked up by `imageOf`, so the
// template and row commands of the same kind share one picture.
QAction* TForm_SzablonyKluczy::MakeAction(const char* name, const QString& caption, const char* imageOf) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1StringView(name));
    action->setToolTip(caption);
    action->setStatusTip(caption);
    // The main window's pictures; QIcon draws the disabled look itself.
    action->setIcon(AppIcons::ForAction(QLatin1StringView(imageOf), style()));
    ActionList1.append(action);
    return action;
}

// This must run before CreateWidgets. The tool bars and pop-up menus hold these same actions, so
// enabling one in UpdateTemplateCommands greys out button and menu item together.
void TForm_SzablonyKluczy::CreateActions() {
    aSzablonDodaj = MakeAction("aSzablonDodaj", QStringLiteral("Dodaj szablon"), "aDodajWpis");
    aSzablonUsun = MakeAction("aSzablonUsun", QStringLiteral("Usuń szablon"), "aUsun");
    aSzablonNazwa = MakeAction("aSzablonNazwa", QStringLiteral("Zmień nazwę szablonu"), "aZmienNazwe");
    aWierszDodaj = MakeAction("aWierszDodaj", QStringLiteral("Dodaj wiersz"), "aDodajWpis");
    aWierszUsun = MakeAction("aWierszUsun", QStringLiteral("Usuń wiersz"), "aUsun");
    aWierszNazwa = MakeAction("aWierszNazwa", QStringLiteral("Zmień nazwę wiersza"), "aZmienNazwe");
    connect(aSzablonDodaj, &QAction::triggered, this, &TForm_SzablonyKluczy::aSzablonDodajExecute);
    connect(aSzablonUsun, &QAction::triggered, this, &TForm_SzablonyKluczy::aSzablonUsunExecute);
    connect(aSzablonNazwa, &QAction::triggered, this, &TForm_SzablonyKluczy::aSzablonNazwaExecute);
    connect(aWierszDodaj, &QAction::triggered, this, &TForm_SzablonyKluczy::aWierszDodajExecute);
    connect(aWierszUsun, &QAction::triggered, this, &TForm_SzablonyKluczy::aWierszUsunExecute);
    connect(aWierszNazwa, &QAction::triggered, this, &TForm_SzablonyKluczy::aWierszNazwaExecute);
}

void TForm_SzablonyKluczy::CreateWidgets() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    AdvSplitter1 = new QSplitter(Qt::Horizontal, this);
    AdvSplitter1->setObjectName(QStringLiteral("AdvSplitter1"));
    AdvSplitter1->setChildrenCollapsible(false);
    // Stretch 1 gives the splitter all spare height, while the button row keeps its own.
    layout->addWidget(AdvSplitter1, 1);

    AdvPanel1 = new TCaptionPanel(QStringLiteral("Szablony"), AdvSplitter1);
    AdvPanel1->setObjectName(QStringLiteral("AdvPanel1"));
    ToolBar1 = makeToolBar("ToolBar1", {aSzablonDodaj, aSzablonUsun, aSzablonNazwa}, AdvPanel1);
    SG1 = makeGrid("SG1", 1, AdvPanel1);
    // The templates grid shows only its names. The rows grid keeps its row header, because row
    // names are stored in vertical header items, not in cells.
    SG1->verticalHeader()->setVisible(false);
    AdvPanel1->layout()->addWidget(ToolBar1);
    AdvPanel1->layout()->addWidget(SG1);

    AdvPanel2 = new TCaptionPanel(QStringLiteral("Wiersze"), AdvSplitter1);
    AdvPanel2->setObjectName(QStringLiteral("AdvPanel2"));
    ToolBar2 = makeToolBar("ToolBar2", {aWierszDodaj, aWierszUsun, aWierszNazwa}, AdvPanel2);
    SG2 = makeGrid("SG2", 1, AdvPanel2);
    QHeaderView* names = SG2->verticalHeader();
    names->setVisible(true);
    names->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Dragging a row's height is stored by the event filter on release. Dragging a row to another
    // place is handled by SG2RowMoved. Both write the rows back to the working copy.
    names->setSectionResizeMode(QHeaderView::Interactive);
    names->setSectionsMovable(true);
    names->setSectionsClickable(true);
    names->setContextMenuPolicy(Qt::CustomContextMenu);
    // With these filters, eventFilter sees mouse presses on all three viewports and the release on
    // the row header that closes a resize.
    names->viewport()->installEventFilter(this);
    SG2->viewport()->installEventFilter(this);
    SG1->viewport()->installEventFilter(this);
    AdvPanel2->layout()->addWidget(ToolBar2);
    AdvPanel2->layout()->addWidget(SG2);

    AdvSplitter1->addWidget(AdvPanel1);
    AdvSplitter1->addWidget(AdvPanel2);
    // Only the right panel grows when the dialog is widened; 200 and 436 add up to the
    // constructor's width of 636.
    AdvSplitter1->setStretchFactor(0, 0);
    AdvSplitter1->setStretchFactor(1, 1);
    AdvSplitter1->setSizes({200, 436});

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* buttons = new QHBoxLayout(Panel3);
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), Panel3);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnAnuluj = new QPushButton(QStringLiteral("Anuluj"), Panel3);
    btnAnuluj->setObjectName(QStringLiteral("btnAnuluj"));
    // Because auto-default is off on Anuluj, Enter stays on OK even while Anuluj has the focus.
    btnAnuluj->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAnuluj);
    layout->addWidget(Panel3);
    connect(btnOK, &QPushButton::clicked, this, &TForm_SzablonyKluczy::btnOKClick);
    // Cancelling touches nothing: Escape and the close box end the same way.
    connect(btnAnuluj, &QPushButton::clicked, this, &QDialog::reject);

    popmenuSG1 = new QMenu(this);
    popmenuSG1->setObjectName(QStringLiteral("popmenuSG1"));
    popmenuSG1->addActions({aSzablonDodaj, aSzablonUsun, aSzablonNazwa});
    popmenuSG2 = new QMenu(this);
    popmenuSG2->setObjectName(QStringLiteral("popmenuSG2"));
    popmenuSG2->addActions({aWierszDodaj, aWierszUsun, aWierszNazwa});
    // A scroll area reports the position in its viewport's coordinates, hence the mapping from the
    // viewport.
    connect(SG1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popmenuSG1->popup(SG1->viewport()->mapToGlobal(pos)); });
    connect(SG2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popmenuSG2->popup(SG2->viewport()->mapToGlobal(pos)); });
    connect(names, &QWidget::customContextMenuRequested, this,
            [this, names](const QPoint& pos) { popmenuSG2->popup(names->viewport()->mapToGlobal(pos)); });

    connect(SG1, &QTableWidget::currentCellChanged, this, &TForm_SzablonyKluczy::SG1SelectionChanged);
    connect(names, &QHeaderView::sectionResized, this, [this](int logical, int, int) {
        // The header reports every height change, including setRowHeight calls from code. Only a
        // change while the header is pressed counts as the user's resize, and that row is kept
        // until the release calls SG2EndRowSize.
        if (m_rowSizePressed) {
            m_resizedRow = logical;
        }
    });
    // The header has only moved the row on screen; the rows are put in their new order once it is done.
    connect(
        names, &QHeaderView::sectionMoved, this, [this](int, int from, int to) { SG2RowMoved(from, to); },
        Qt::QueuedConnection);

    // A click on a panel's caption focuses its grid, and FocusChanged then does the highlighting.
    connect(AdvPanel1, &TCaptionPanel::captionClicked, this,
            [this] { AdvPanel12_OnCaptionClick(AdvPanel1); });
    connect(AdvPanel2, &TCaptionPanel::captionClicked, this,
            [this] { AdvPanel12_OnCaptionClick(AdvPanel2); });
    // As designed: the left panel looks active, the right one inactive.
    AdvPanel12_OnEnter(AdvPanel1);
    AdvPanel12_OnExit(AdvPanel2);
    // The left panel is recorded as active so that the first focus in the left grid does not enter
    // it again.
    m_activePanel = AdvPanel1;
}
