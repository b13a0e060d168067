/*
 * A proxy over the application's style that changes only when two kinds of standard picture are
 * read. A bar's extension arrow is answered with a deferred icon whose lambda later asks the base
 * style for the real one. A standard pixmap drawn left to right is first read from Qt's PNG file
 * with the PNG reader alone, kept per picture in m_pictures, and stored in QPixmapCache under the
 * key of that file before the base style loads it itself.
 */
#include "gui/common/AppStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>
#include <QPointer>
#include <QStyleOption>

#include <optional>

#include "gui/common/AppIcons.h"

namespace {

// Qt's PNG file of each standard picture, drawn small and left to right, in the style's own folder.
struct BuiltInFile {
    QStyle::StandardPixmap which;
    const char* name;
};

// Searched front to back by builtInPath, so only the first entry for a picture counts; several
// pictures share one file, such as SP_DirIcon and SP_DirClosedIcon, which both read dirclosed-16.
constexpr BuiltInFile kBuiltInFiles[] = {
    {QStyle::SP_DesktopIcon, "desktop-16"},
    {QStyle::SP_TrashIcon, "trash-16"},
    {QStyle::SP_ComputerIcon, "computer-16"},
    {QStyle::SP_DriveFDIcon, "floppy-16"},
    {QStyle::SP_DriveHDIcon, "harddrive-16"},
    {QStyle::SP_DriveCDIcon, "cdr-16"},
    {QStyle::SP_DriveDVDIcon, "dvd-16"},
    {QStyle::SP_DriveNetIcon, "networkdrive-16"},
    {QStyle::SP_DirOpenIcon, "diropen-16"},
    {QStyle::SP_DirClosedIcon, "dirclosed-16"},
    {QStyle::SP_DirLinkIcon, "dirlink-16"},
    {QStyle::SP_FileIcon, "file-16"},
    {QStyle::SP_FileLinkIcon, "filelink-16"},
    {QStyle::SP_FileDialogToParent, "up-16"},
    {QStyle::SP_FileDialogNewFolder, "newdirectory-16"},
    {QStyle::SP_FileDialogDetailedView, "viewdetailed-16"},
    {QStyle::SP_FileDialogInfoView, "fileinfo-16"},
    {QStyle::SP_FileDialogContentsView, "filecontents-16"},
    {QStyle::SP_FileDialogListView, "viewlist-16"},
    {QStyle::SP_FileDialogBack, "left-16"},
    {QStyle::SP_DirIcon, "dirclosed-16"},
    {QStyle::SP_DialogOkButton, "standardbutton-ok-16"},
    {QStyle::SP_DialogCancelButton, "standardbutton-cancel-16"},
    {QStyle::SP_DialogHelpButton, "standardbutton-help-16"},
    {QStyle::SP_DialogOpenButton, "standardbutton-open-16"},
    {QStyle::SP_DialogSaveButton, "standardbutton-save-16"},
    {QStyle::SP_DialogCloseButton, "standardbutton-close-16"},
    {QStyle::SP_DialogApplyButton, "standardbutton-apply-16"},
    {QStyle::SP_DialogResetButton, "standardbutton-clear-16"},
    {QStyle::SP_DialogDiscardButton, "standardbutton-delete-16"},
    {QStyle::SP_DialogYesButton, "standardbutton-yes-16"},
    {QStyle::SP_DialogNoButton, "standardbutton-no-16"},
    {QStyle::SP_ArrowUp, "up-16"},
    {QStyle::SP_ArrowDown, "down-16"},
    {QStyle::SP_ArrowLeft, "left-16"},
    {QStyle::SP_ArrowRight, "right-16"},
    {QStyle::SP_ArrowBack, "left-16"},
    {QStyle::SP_ArrowForward, "right-16"},
    {QStyle::SP_DirHomeIcon, "diropen-16"},
    {QStyle::SP_CommandLink, "right-16"},
    {QStyle::SP_BrowserReload, "refresh-24"},
    {QStyle::SP_BrowserStop, "stop-24"},
    {QStyle::SP_MediaPlay, "media-play-32"},
    {QStyle::SP_MediaStop, "media-stop-32"},
    {QStyle::SP_MediaPause, "media-pause-32"},
    {QStyle::SP_MediaSkipForward, "media-skip-forward-32"},
    {QStyle::SP_MediaSkipBackward, "media-skip-backward-32"},
    {QStyle::SP_MediaSeekForward, "media-seek-forward-32"},
    {QStyle::SP_MediaSeekBackward, "media-seek-backward-32"},
    {QStyle::SP_MediaVolume, "media-volume-16"},
    {QStyle::SP_MediaVolumeMuted, "media-volume-muted-16"},
    {QStyle::SP_TabCloseButton, "standardbutton-closetab-16"},
};

// SP_TrashIcon, for example, gives :/qt-project.org/styles/commonstyle/images/trash-16.png; a
// picture missing from the table gives an empty string, which BuiltInPicture takes as no file.
QString builtInPath(QStyle::StandardPixmap which) {
    for (const BuiltInFile& file : kBuiltInFiles) {
        if (file.which == which) {
            return QStringLiteral(":/qt-project.org/styles/commonstyle/images/") +
                   QLatin1StringView(file.name) + QStringLiteral(".png");
        }
    }
    return {};
}

// Two hex digits per byte in the machine's memory order, low nibble first: a byte 0x3c is written
// "c3".
template <typename T> void appendHexBytes(QString& text, T value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        text += QLatin1Char(kDigits[bytes[i] & 0xf]);
        text += QLatin1Char(kDigits[bytes[i] >> 4]);
    }
}

// The key under which QPixmap::load keeps the picture of a file in QPixmapCache and looks for it first:
// "qt_pixmap", the absolute path, then the modification time in seconds, the file size and the type of
// pixmap (0, the usual one), each written byte by byte, low digit first.
QString pixmapLoadKey(const QString& path) {
    const QFileInfo info(path);
    QString key = QStringLiteral("qt_pixmap") + info.absoluteFilePath();
    // The modification time cut to a uint, then the size as eight bytes, then a zero word, in that
    // order; a key that differs in any byte is not the one the load looks up.
    appendHexBytes(key, uint(info.lastModified().toSecsSinceEpoch()));
    appendHexBytes(key, quint64(info.size()));
    appendHexBytes(key, uint(0));
    return key;
}

// The option's direction when there is one, else the application's layout direction.
bool leftToRight(const QStyleOption* option) {
    return option ? option->direction != Qt::RightToLeft : !QGuiApplication::isRightToLeft();
}

} // namespace

// Copies the base style's object name, so code that reads the style's name sees the base style's
// rather than an empty one.
AppStyle::AppStyle(QStyle* base) : QProxyStyle(base) {
    setObjectName(baseStyle()->objectName());
}

QIcon AppStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const {
    // A bar's extension button asks with no option or with a plain one (direction, palette); an option of
    // a derived kind could not be kept by copying it.
    const bool extension =
        which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton;
    if (extension && (!option || option->type == QStyleOption::SO_Default)) {
        std::optional<QStyleOption> kept;
        if (option) {
            kept.emplace(*option);
            kept->styleObject = nullptr; // the widget may be gone when the icon is first drawn
        }
        return AppIcons::Deferred(
            [base = QPointer<QStyle>(baseStyle()), which, kept, widget = QPointer<const QWidget>(widget)] {
                return base ? base->standardIcon(which, kept ? &*kept : nullptr, widget) : QIcon();
            });
    }
    return QProxyStyle::standardIcon(which, option, widget);
}

QPixmap AppStyle::standardPixmap(StandardPixmap which, const QStyleOption* option,
                                 const QWidget* widget) const {
    if (leftToRight(option)) {
        const QPixmap picture = BuiltInPicture(which);
        if (!picture.isNull()) {
            // Stored under the key of its own file, so the base style's read of that file below
            // finds it without trying every image plug-in.
            const QString key = pixmapLoadKey(builtInPath(which));
            QPixmap cached;
            // An entry already in the cache is left as it is; this only fills a gap.
            if (!QPixmapCache::find(key, &cached)) {
                QPixmapCache::insert(key, picture);
            }
        }
    }
    // The base style still chooses the result; where it takes the desktop's icon theme instead,
    // the cached picture is simply not used.
    return QProxyStyle::standardPixmap(which, option, widget);
}

void AppStyle::Install() {
    QStyle* current = QApplication::style();
    // The check keeps a second call from wrapping an AppStyle in another one; QApplication owns
    // the new style from then on.
    if (!qobject_cast<AppStyle*>(current)) {
        QApplication::setStyle(new AppStyle(current));
    }
}

// Each picture is read at most once per style; a null result is stored too, so a picture with no
// file, or one that fails to read, is not tried again.
QPixmap AppStyle::BuiltInPicture(StandardPixmap which) const {
    const auto it = m_pictures.constFind(which);
    if (it != m_pictures.constEnd()) {
        return *it;
    }
    QPixmap picture;
    const QString path = builtInPath(which);
    if (!path.isEmpty()) {
        QImageReader reader(path, "png");
        // With the format given and detection off, the reader uses the PNG handler alone; a failed
        // read leaves `picture` null.
        reader.setAutoDetectImageFormat(false);
        picture = QPixmap::fromImage(reader.read());
    }
    m_pictures.insert(which, picture);
    return picture;
}
