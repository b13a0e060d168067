#pragma once

#include <QHash>
#include <QPixmap>
#include <QProxyStyle>

// The program's style: the application's style (Fusion unless the desktop or `-style` says otherwise),
// drawing and choosing every picture as that style does, with two differences in when pictures are read.
// Reading a picture from a file with Qt's usual reader tries every image plug-in (SVG, GIF, ICO, JPEG)
// for the file, loading each plug-in and the libraries behind it; the main window's first paint needs
// nothing but a few small PNG pictures of Qt's own. So:
// - the extension arrow of a menu bar or tool bar (every such bar asks for it when made, but it is shown
//   only when the bar is too narrow for its commands) is read when it is first drawn or measured;
// - the small standard pictures Qt keeps as PNG files are read with the PNG reader alone before the style
//   reads them, and handed to it through the pixmap cache where it looks first. Whether a picture comes
//   from the desktop's icon theme or from Qt's file stays the style's own choice.
class AppStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Takes `base` over, as QProxyStyle does.
    explicit AppStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap standardPixmap, const QStyleOption* option = nullptr,
                           const QWidget* widget = nullptr) const override;

    // Makes an AppStyle over the application's style the application's style, unless it is one already.
    static void Install();

    // The picture Qt keeps as a PNG file for `which` when the style draws it small and left to right, read
    // with the PNG reader alone (and kept for the next time); null when Qt has no such file for `which`.
    QPixmap BuiltInPicture(StandardPixmap which) const;

private:
    mutable QHash<int, QPixmap> m_pictures;
};
