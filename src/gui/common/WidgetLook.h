#pragma once

#include <QFont>
#include <QString>
#include <Qt>

class QLineEdit;

// What the program's windows share in their look: fonts sized in pixels as they were drawn, the frame of
// a dialog that cannot be resized, and the "*" that masks a password. Needs Qt widgets only.
namespace WidgetLook {

// The frame of a fixed-size dialog: a title with the system menu and the close button, nothing else.
inline constexpr Qt::WindowFlags kFixedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// `family` at a size of `pixels` pixels; the dialogs' 8 pt Tahoma is PixelFont("Tahoma", 11).
QFont PixelFont(const QString& family, int pixels, bool bold = false);

// Masks the password typed into `edit` with "*" whatever the platform style would draw; the style
// belongs to `owner`.
void MaskWithAsterisks(QLineEdit* edit, QObject* owner);

} // namespace WidgetLook
