#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "core/templates/TemplateStore.h"

class Prompts;
class QMenu;

// How the main window reads the key templates: a menu of their names and the rows of one of them.
// Both read the template store as last confirmed in the templates dialog.
//
// Needs: the template store and `Prompts` (to report a store that cannot be written). The built-in
// template "Standard" is put into the store on first use.
class KeyTemplates {
public:
    KeyTemplates(TemplateStore& store, Prompts& prompts);

    // The store, with the built-in template ensured.
    TemplateStore& Store();

    // Rebuilds `menu` with one item per template, in the store's order; "Standard" is the default item.
    void FillTemplateMenu(QMenu* menu, const std::function<void(const QString& templateName)>& onClick);
    // The rows a new record of this template starts with. A name the store does not hold gives one
    // nameless row of the base height.
    QList<TemplateRow> Rows(const QString& templateName);

private:
    TemplateStore& m_store;
    Prompts& m_prompts;
    bool m_ensured = false;
};
