#pragma once

#include <QString>

#include <functional>

class QMenu;
class QTableWidget;

// How the main window reads the key templates: a menu of their names and a grid laid out by one of them.
// Both read the template store as last confirmed in the templates dialog.
namespace KeyTemplates {

// Rebuilds `menu` with one item per template, in the store's order; "Standard" is the default item.
void FillTemplateMenu(QMenu* menu, const std::function<void(const QString& templateName)>& onClick);
// Sets the grid's rows from the template: names in column 0, empty values, the template's heights.
// A name the store does not hold gives one nameless row of the base height.
void FillGridFromTemplate(QTableWidget* grid, const QString& templateName);

} // namespace KeyTemplates
