/*
 * Colour arithmetic for selections and text: relative luminance, contrast ratios, and searches
 * that step a colour's HSL lightness by 2 until a contrast aim is met. ForPalette picks fixed
 * colours for a light palette or derived ones for a dark palette. ApplySelection and
 * ApplyGradientSelection write them into a widget's palette and attach one PaletteFollower to it,
 * which repeats the same call after each palette change. SelectionDelegate paints grid cells from
 * those palette entries.
 */
#include "gui/common/FocusColours.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace FocusColours {

namespace {

// What the derived colours aim for: well above 4.5:1, so that the lighter edges of glyphs drawn with
// anti-aliasing still read.
constexpr double kDerivedContrast = 7.0;
constexpr double kMinimumContrast = 4.5;

double channel(double value) {
    // Turns a gamma-encoded channel from 0 to 1 into linear light: 0.5 gives about 0.214.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

// `colour` with its hue and saturation, as light as it can be while `text` still reads on it.
QColor darkenedUnder(const QColor& colour, const QColor& text) {
    const QColor hsl = colour.toHsl();
    // Starts at the colour's own lightness (203 for SkyBlue) and goes 201, 199 and so on, keeping
    // hue and saturation; when no step reaches 7:1, the result is black.
    for (int lightness = hsl.lightness(); lightness >= 0; lightness -= 2) {
        const QColor candidate = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness).toRgb();
        if (Contrast(candidate, text) >= kDerivedContrast) {
            return candidate;
        }
    }
    return QColor(Qt::black);
}

// Applies a widget's focus colours again once the application's palette has changed.
class PaletteFollower : public QObject {
public:
    // Parented to the widget, so it is deleted with it; follow finds it again by this object name.
    explicit PaletteFollower(QWidget* widget) : QObject(widget), m_widget(widget) {
        setObjectName(QStringLiteral("focusColoursFollower"));
        widget->installEventFilter(this);
    }

    bool gradient = false;
    bool focused = false;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A new palette from the parent or the application arrives as a change of the widget's own. Our
        // own colours arrive the same way, and deriving them again changes nothing then.
        if (watched == m_widget && event->type() == QEvent::PaletteChange && !m_pending) {
            // Derived once every widget has the new palette: the parent may hear of it after us.
            m_pending = true;
            // m_pending allows one queued reapply at a time, however many palette changes arrive
            // before the event loop runs it.
            QMetaObject::invokeMethod(this, &PaletteFollower::reapply, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void reapply() {
        // Cleared first, so the palette change that the Apply call itself may cause can queue one
        // more pass; that pass derives the same colours and stops at the Apply call's palette
        // comparison.
        m_pending = false;
        if (gradient) {
            ApplyGradientSelection(m_widget, focused);
        } else {
            ApplySelection(m_widget, focused);
        }
    }

    QWidget* m_widget;
    bool m_pending = false;
};

// Reuses the widget's existing follower, so a repeated Apply call only updates its flags instead
// of adding another filter.
void follow(QWidget* widget, bool gradient, bool focused) {
    auto* follower = widget->findChild<PaletteFollower*>(QStringLiteral("focusColoursFollower"),
                                                         Qt::FindDirectChildrenOnly);
    if (!follower) {
        follower = new PaletteFollower(widget);
    }
    follower->gradient = gradient;
    follower->focused = focused;
}

} // namespace

double Contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Order does not matter: black and white give (1 + 0.05) / (0 + 0.05) = 21, and equal colours
    // give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDark(const QPalette& palette) {
    return luminance(palette.color(QPalette::Active, QPalette::Base)) <
           luminance(palette.color(QPalette::Active, QPalette::Text));
}

QColor Readable(const QColor& text, const QColor& background) {
    if (Contrast(text, background) >= kMinimumContrast) {
        return text;
    }
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return Contrast(black, background) >= Contrast(white, background) ? black : white;
}

QColor ReadableOn(const QColor& wanted, const QColor& background) {
    constexpr double kAim = 5.5; // above 4.5:1, for the lighter edges of glyphs
    if (Contrast(wanted, background) >= kAim) {
        return wanted;
    }
    const QColor hsl = wanted.toHsl();
    // A background below luminance 0.18 makes the search go lighter, any other makes it go darker;
    // if no lightness from 0 to 255 reaches 5.5:1, Readable chooses the result.
    const bool lighter = luminance(background) < 0.18;
    for (int lightness = hsl.lightness(); lightness >= 0 && lightness <= 255; lightness += lighter ? 2 : -2) {
        const QColor candidate = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness).toRgb();
        if (Contrast(candidate, background) >= kAim) {
            return candidate;
        }
    }
    return Readable(wanted, background);
}

QColor WarningText(const QPalette& palette) {
    return ReadableOn(QColor(0xB0, 0x00, 0x00), palette.color(QPalette::Active, QPalette::Window));
}

Look ForPalette(const QPalette& palette, bool focused) {
    if (!IsDark(palette)) {
        return {GradientFrom(focused), Selection(focused), QColor(Qt::black), QColor(Qt::black)};
    }
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    QColor text = Readable(palette.color(QPalette::Active, QPalette::Text), base);
    // A selection darkened toward black reaches at best the text's ratio on black, so text under
    // 7:1 there would leave darkenedUnder with plain black.
    if (Contrast(text, QColor(Qt::black)) < kDerivedContrast) {
        text = QColor(Qt::white); // too dim to read on any selection of ours
    }
    // The gradient's top is derived the same way from its light tint: it keeps its hue.
    const QColor to = darkenedUnder(Selection(focused), text);
    const QColor from = darkenedUnder(GradientFrom(focused), text);
    return {from, to, text, text};
}

QPalette InheritedPalette(const QWidget* widget) {
    // A top-level widget gets the application's palette for its class.
    return widget->parentWidget() ? widget->parentWidget()->palette() : QApplication::palette(widget);
}

void ApplySelection(QWidget* widget, bool focused) {
    const Look look = ForPalette(InheritedPalette(widget), focused);
    QPalette palette = widget->palette();
    // Active and Inactive get the same colours, so the selection stays the same when the window
    // loses activation.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, look.to);
        palette.setColor(group, QPalette::HighlightedText, look.selectedText);
        palette.setColor(group, QPalette::Text, look.text);
    }
    // Skipping an unchanged palette ends the loop with PaletteFollower: its own pass finds nothing
    // new and sends no further PaletteChange.
    if (palette != widget->palette()) {
        widget->setPalette(palette);
    }
    follow(widget, false, focused);
}

void ApplyGradientSelection(QWidget* widget, bool focused) {
    const Look look = ForPalette(InheritedPalette(widget), focused);
    // In ObjectMode, (0,0) to (0,1) spans each filled rectangle from top to bottom, so every
    // selected cell shows the whole gradient.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, look.from);
    gradient.setColorAt(1, look.to);
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setBrush(group, QPalette::Highlight, QBrush(gradient));
        palette.setColor(group, QPalette::HighlightedText, look.selectedText);
        palette.setColor(group, QPalette::Text, look.text);
    }
    if (palette != widget->palette()) {
        widget->setPalette(palette);
    }
    follow(widget, true, focused);
}

bool InMenuBar(const QWidget* focus) {
    return qobject_cast<const QMenuBar*>(focus) != nullptr;
}

} // namespace FocusColours

void SelectionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem shown(option);
    initStyleOption(&shown, index);
    if (!(shown.state & QStyle::State_Selected)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    // The Highlight brush is painted first, from the colour group matching the view's active
    // state.
    painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    QStyleOptionViewItem plain(option);
    // The base delegate then draws the cell as unselected, so it paints no selection background of
    // its own, with HighlightedText in the Text role.
    plain.state &= ~QStyle::State_Selected;
    plain.palette.setColor(group, QPalette::Text, option.palette.color(group, QPalette::HighlightedText));
    QStyledItemDelegate::paint(painter, plain, index);
}
