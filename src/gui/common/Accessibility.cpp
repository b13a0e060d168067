/*
 * Turns on-screen captions into accessible names and gives empty table cells something a screen
 * reader can say. NameFromCaption strips mnemonic markers and trailing colons, and NameAfter
 * applies it to a control using the label's text at the time of the call. AccessibleCell answers
 * only the accessible-text role itself and passes other roles to the base item. It falls back from
 * the cell's own text to the row heading or the first column's text, then to "puste".
 */
#include "gui/common/Accessibility.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace Accessibility {

QString NameFromCaption(const QString& caption) {
    QString name = caption;
    // "&&" stands for one "&"; a lone "&" marks the mnemonic.
    name.replace(QStringLiteral("&&"), QString(QChar(0xFFFF)));
    name.remove(u'&');
    name.replace(QChar(0xFFFF), u'&');
    name = name.trimmed();
    while (name.endsWith(u':')) {
        name.chop(1);
    }
    // Trimmed again because the colon may have followed a space, as in "Plik :".
    return name.trimmed();
}

void NameAfter(QWidget* control, const QLabel* caption) {
    control->setAccessibleName(NameFromCaption(caption->text()));
}

} // namespace Accessibility

QVariant AccessibleCell::data(int role) const {
    if (role != Qt::AccessibleTextRole) {
        return QTableWidgetItem::data(role);
    }
    // Whitespace-only text counts as empty, but non-empty text is returned untrimmed.
    const QString text = QTableWidgetItem::data(Qt::DisplayRole).toString();
    if (!text.trimmed().isEmpty()) {
        return text;
    }
    const QTableWidget* table = tableWidget();
    if (!table) {
        return QStringLiteral("puste");
    }
    const int r = row();
    if (!table->verticalHeader()->isHidden()) {
        // The cell stands for its row, whose heading names it.
        const QString heading = table->model()->headerData(r, Qt::Vertical).toString().simplified();
        if (!heading.isEmpty()) {
            return heading;
        }
    } else if (column() > 0) {
        // An empty value beside its row's name.
        const QTableWidgetItem* first = table->item(r, 0);
        // A missing first-column item gives an empty name, which falls through to plain "puste".
        const QString rowName = first ? first->text().simplified() : QString();
        if (!rowName.isEmpty()) {
            return rowName + QStringLiteral(": puste");
        }
    }
    return QStringLiteral("puste");
}
