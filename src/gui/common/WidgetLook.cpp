/*
 * Helpers for a font sized in pixels and for a style that draws password characters as '*',
 * handing every other hint to the application's style.
 */
#include "gui/common/WidgetLook.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace {

class AsteriskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

namespace WidgetLook {

QFont PixelFont(const QString& family, int pixels, bool bold) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void MaskWithAsterisks(QLineEdit* edit, QObject* owner) {
    auto* asterisk = new AsteriskStyle;
    // setStyle does not take ownership, so the style is parented to `owner` and deleted with it.
    asterisk->setParent(owner);
    edit->setStyle(asterisk);
}

} // namespace WidgetLook
