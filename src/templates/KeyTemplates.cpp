#include "KeyTemplates.h"

#include <QAction>
#include <QMenu>
#include <QTableWidget>

namespace KeyTemplates {

namespace {

struct TemplateRow {
    QString name;
    int height;
};

// The built-in template; the template store replaces this list once it is read from its file.
QList<TemplateRow> standardRows() {
    return {{QStringLiteral("Nazwa"), 30}, {QStringLiteral("Login / hasło"), 60}, {QStringLiteral("Opis"), 180}};
}

} // namespace

void FillTemplateMenu(QMenu* menu, const std::function<void(const QString&)>& onClick) {
    menu->clear();
    QAction* item = menu->addAction(QStringLiteral("Standard"));
    QFont bold = item->font();
    bold.setBold(true);
    item->setFont(bold);
    QObject::connect(item, &QAction::triggered, menu, [onClick] { onClick(QStringLiteral("Standard")); });
}

void FillGridFromTemplate(QTableWidget* grid, const QString& templateName) {
    const QList<TemplateRow> rows =
        templateName == QLatin1StringView("Standard") ? standardRows() : QList<TemplateRow>{{QString(), 30}};
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(rows.at(i).name));
        grid->setItem(i, 1, new QTableWidgetItem(QString()));
        grid->setRowHeight(i, rows.at(i).height);
    }
}

} // namespace KeyTemplates
