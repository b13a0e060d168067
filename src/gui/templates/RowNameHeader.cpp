/*
 * Paints each section of the vertical header in two passes. First the style draws the section with
 * its text removed. Then the saved name is drawn over it, elided to fit between the header
 * margins, in the colour `FocusColours::Readable` picks from the button-text and button colours of
 * the active or inactive palette group.
 */
#include "gui/templates/RowNameHeader.h"

#include <QPainter>
#include <QStyleOptionHeader>

#include "gui/common/FocusColours.h"

RowNameHeader::RowNameHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

void RowNameHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) {
        return;
    }
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const QString name = option.text;
    // With the text cleared, the style draws only the section's frame and background, so no dimmed
    // copy of the name shows under the one drawn below.
    option.text.clear();
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();

    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
    const QRect textRect = rect.adjusted(margin, 0, -margin, 0);
    // An inactive window takes the colours from the inactive group, so the names follow the rest
    // of the window.
    const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    painter->save();
    painter->setPen(FocusColours::Readable(palette().color(group, QPalette::ButtonText),
                                           palette().color(group, QPalette::Button)));
    painter->setFont(font());
    painter->drawText(textRect, int(option.textAlignment),
                      fontMetrics().elidedText(name, Qt::ElideRight, textRect.width()));
    painter->restore();
}
