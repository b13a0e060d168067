#pragma once

#include <QString>
#include <QTableWidgetItem>

class QLabel;
class QWidget;

// What screen readers are told about the program's controls: names in Polish, taken from the caption
// shown beside a control where there is one.
namespace Accessibility {

// A caption as a name: without the mnemonic's "&" and the colon at its end ("&Plik:" → "Plik").
QString NameFromCaption(const QString& caption);
// Names `control` after the caption shown beside it, as that caption reads now.
void NameAfter(QWidget* control, const QLabel* caption);

} // namespace Accessibility

// A table cell that a screen reader can name when it is empty, where a cell with text is named by its
// text: by its row's heading when the table shows row headings (the cell stands for the row), otherwise
// by the first column's text and "puste" ("Login / hasło: puste").
class AccessibleCell : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    QVariant data(int role) const override;
    QTableWidgetItem* clone() const override { return new AccessibleCell(*this); }
};
