/*
 * Gives the main window the template store with the built-in template ensured on first use, and
 * builds menus of the template names. Store() is the one way in: FillTemplateMenu and Rows both go
 * through it, so whichever comes first triggers the ensuring, once per object.
 */
#include "gui/templates/KeyTemplates.h"

#include <QAction>
#include <QMenu>

#include "core/contracts/Prompts.h"

namespace {

const QString kStandard = QStringLiteral("Standard");

// Doubles every '&' so QMenu shows it as a character: "A&B" becomes "A&&B" and is drawn as "A&B".
QString withoutMnemonics(QString text) {
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

KeyTemplates::KeyTemplates(TemplateStore& store, Prompts& prompts) : m_store(store), m_prompts(prompts) {}

TemplateStore& KeyTemplates::Store() {
    // The ensuring is tried once only, even when it fails; a failed write is reported and the
    // store is returned as it stands.
    if (!m_ensured) {
        m_ensured = true;
        if (!m_store.EnsureStandardTemplate()) {
            m_prompts.notice(QStringLiteral("Błąd zapisu pliku szablonów:\n") + m_store.errorString());
        }
    }
    return m_store;
}

void KeyTemplates::FillTemplateMenu(QMenu* menu, const std::function<void(const QString&)>& onClick) {
    menu->clear(); // frees the old items
    for (const QString& name : Store().TemplateNames()) {
        // Captions are the names exactly: an "&" in a name is shown, not taken as a shortcut mark.
        QAction* item = menu->addAction(withoutMnemonics(name));
        if (name == kStandard) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            menu->setDefaultAction(item);
        }
        // The lambda captures the store's name by value, not the escaped caption, so "A&B" is
        // reported as "A&B".
        QObject::connect(item, &QAction::triggered, menu, [onClick, name] { onClick(name); });
    }
}

QList<TemplateRow> KeyTemplates::Rows(const QString& templateName) {
    return Store().Rows(templateName);
}
