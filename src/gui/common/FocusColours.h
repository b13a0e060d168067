#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QPalette;
class QWidget;

// The selection colours of the program's lists and editors: sky blue while the widget has the focus,
// silver otherwise, always with black text. Grids draw the selection as a gradient from a light tint
// down to that colour.
//
// Those are the colours of a light palette. Under a dark one (light text on a dark base) the same
// colours are derived from them: the hue is kept and the lightness taken down until the palette's text
// reads on them, so selected and unselected text alike keep a contrast of at least 4.5:1.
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

// The colours a list or an editor shows under a palette.
struct Look {
    QColor from;         // the top of a grid's selection gradient
    QColor to;           // the selection (a plain one, or the bottom of the gradient)
    QColor selectedText; // text on the selection
    QColor text;         // text off the selection
};

// The contrast ratio of two colours as the accessibility guidelines measure it (1 to 21).
double Contrast(const QColor& a, const QColor& b);
// Whether `palette` shows light text on a dark base.
bool IsDark(const QPalette& palette);
// `text` when it reads on `background` (4.5:1), else black or white, whichever reads better.
QColor Readable(const QColor& text, const QColor& background);
// `wanted` with its hue kept, made lighter or darker until it reads on `background` (4.5:1 and a margin):
// the program's own text colours (a warning's red) in a dark palette.
QColor ReadableOn(const QColor& wanted, const QColor& background);
// The red of the program's warnings, readable on `palette`'s window colour.
QColor WarningText(const QPalette& palette);
// The program's colours under `palette`: the fixed ones above for a light palette, derived ones for a
// dark palette.
Look ForPalette(const QPalette& palette, bool focused);
// The palette `widget` has from its parent or the application, before any colours of ours.
QPalette InheritedPalette(const QWidget* widget);

// A plain selection in the focus colour, with readable selected and normal text (black in a light
// palette, whether the window is active or not). The colours are derived
// again when the application's palette changes (the desktop switches between a light and a dark theme).
void ApplySelection(QWidget* widget, bool focused);
// The grid form of the focus colours: a selection drawn as a gradient (see SelectionDelegate), followed
// the same way.
void ApplyGradientSelection(QWidget* widget, bool focused);

// Whether `focus` is a menu bar, which takes the focus while a menu is opened from the keyboard (Alt with
// a letter). That is no move away from the widget that had the focus: the menu's commands act on it, it
// keeps its focus colours, and it gets the focus back when the menu closes.
bool InMenuBar(const QWidget* focus);

} // namespace FocusColours

// Draws the selected cells of a grid itself: the palette's Highlight brush (a gradient) as background,
// the text in HighlightedText. Styles that take a single colour from the selection brush (a gradient's
// colour is black) would otherwise draw black on black.
class SelectionDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
