#include "gui/common/FocusColours.h"

#include <QLinearGradient>
#include <QMenuBar>
#include <QPalette>
#include <QWidget>

namespace FocusColours {

void ApplySelection(QWidget* widget, bool focused) {
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, Selection(focused));
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::black);
    }
    widget->setPalette(palette);
}

void ApplyGradientSelection(QWidget* widget, const QColor& from, const QColor& to) {
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setBrush(group, QPalette::Highlight, QBrush(gradient));
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    widget->setPalette(palette);
}

void ApplyGradientSelection(QWidget* widget, bool focused) {
    ApplyGradientSelection(widget, GradientFrom(focused), Selection(focused));
}

bool InMenuBar(const QWidget* focus) {
    return qobject_cast<const QMenuBar*>(focus) != nullptr;
}

} // namespace FocusColours
