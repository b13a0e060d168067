#include "KeyTemplates.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>

#include "SettingsStore.h"
#include "TemplateStore.h"
#include "Unit1.h"
#include "Unit_szablonykluczy.h"

namespace KeyTemplates {

namespace {

const QString kStandard = QStringLiteral("Standard");

// The store of the main window `widget` belongs to; the templates dialog that owns it is made on first
// use. A widget outside any main window reads the store in the program's folder, with its own default
// row height as the base height.
TemplateStore storeFor(QWidget* widget, int fallbackBaseHeight) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* form = qobject_cast<TForm_1VLM*>(w)) {
            return TForm_SzablonyKluczy::Instance(*form)->Store();
        }
    }
    return TemplateStore(TemplateStore::FileNameIn(SettingsStore::DefaultSettingsFolder()),
                         fallbackBaseHeight);
}

QString withoutMnemonics(QString text) {
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

void FillTemplateMenu(QMenu* menu, const std::function<void(const QString&)>& onClick) {
    menu->clear(); // frees the old items
    const TemplateStore store = storeFor(menu->parentWidget(), 30);
    for (const QString& name : store.TemplateNames()) {
        // Captions are the names exactly: an "&" in a name is shown, not taken as a shortcut mark.
        QAction* item = menu->addAction(withoutMnemonics(name));
        if (name == kStandard) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            menu->setDefaultAction(item);
        }
        QObject::connect(item, &QAction::triggered, menu, [onClick, name] { onClick(name); });
    }
}

void FillGridFromTemplate(QTableWidget* grid, const QString& templateName) {
    const TemplateStore store = storeFor(grid, grid->verticalHeader()->defaultSectionSize());
    const QList<TemplateRow> rows = store.Rows(templateName);
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(rows.at(i).name));
        grid->setItem(i, 1, new QTableWidgetItem(QString()));
        grid->setRowHeight(i, rows.at(i).height);
    }
}

} // namespace KeyTemplates
