#pragma once

#include <QColor>

class QWidget;

// The selection colours of the program's lists and editors: sky blue while the widget has the focus,
// silver otherwise, always with black text. Grids draw the selection as a gradient from a light tint
// down to that colour.
namespace FocusColours {

inline const QColor SkyBlue(166, 202, 240);
inline const QColor Silver(192, 192, 192);
inline const QColor FocusedGradientFrom(220, 234, 250);
inline const QColor UnfocusedGradientFrom(234, 234, 234);

inline const QColor& Selection(bool focused) {
    return focused ? SkyBlue : Silver;
}
inline const QColor& GradientFrom(bool focused) {
    return focused ? FocusedGradientFrom : UnfocusedGradientFrom;
}

// A plain selection in the focus colour, black selected and normal text.
void ApplySelection(QWidget* widget, bool focused);
// A selection drawn as a gradient from `from` down to `to`, black selected text.
void ApplyGradientSelection(QWidget* widget, const QColor& from, const QColor& to);
// The grid form of the focus colours.
void ApplyGradientSelection(QWidget* widget, bool focused);

// Whether `focus` is a menu bar, which takes the focus while a menu is opened from the keyboard (Alt with
// a letter). That is no move away from the widget that had the focus: the menu's commands act on it, it
// keeps its focus colours, and it gets the focus back when the menu closes.
bool InMenuBar(const QWidget* focus);

} // namespace FocusColours
