#include "gui/common/AppIcons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <algorithm>
#include <memory>

namespace AppIcons {

namespace {

// An engine that draws another icon, chosen by the size drawn (in device pixels).
class ForwardingEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        iconFor(rect.size() * scale).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return iconFor(size).actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return iconFor(size).pixmap(size, mode, state);
    }
    // `size` is in device pixels here.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return iconFor(size).pixmap(size / scale, scale, mode, state);
    }
    void virtual_hook(int id, void* data) override {
        if (id == QIconEngine::ScaledPixmapHook) {
            auto* arg = static_cast<QIconEngine::ScaledPixmapArgument*>(data);
            arg->pixmap = scaledPixmap(arg->size, arg->mode, arg->state, arg->scale);
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }

protected:
    virtual const QIcon& iconFor(const QSize& deviceSize) = 0;
};

// The made icon is shared by the engine's copies; a copy that is changed takes its own.
class DeferredEngine : public ForwardingEngine {
public:
    struct Made {
        std::function<QIcon()> make;
        QIcon icon;
        bool done = false;
    };

    explicit DeferredEngine(std::shared_ptr<Made> made) : m_made(std::move(made)) {}

    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        own().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        own().addFile(fileName, size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Asked of every tool button while the window is laid out: not worth making the icon for.
    bool isNull() override { return m_made->done && m_made->icon.isNull(); }
    QIconEngine* clone() const override { return new DeferredEngine(m_made); }

protected:
    const QIcon& iconFor(const QSize&) override { return icon(); }

private:
    const QIcon& icon() {
        if (!m_made->done) {
            m_made->done = true;
            m_made->icon = m_made->make();
            m_made->make = nullptr;
        }
        return m_made->icon;
    }
    QIcon& own() {
        auto copy = std::make_shared<Made>();
        copy->icon = icon();
        copy->done = true;
        m_made = std::move(copy);
        return m_made->icon;
    }

    std::shared_ptr<Made> m_made;
};

// A style's standard icon that decodes only what is drawn: the style's single small picture (its
// standard pixmap) for sizes it covers, the style's whole icon, every size of it decoded, for larger
// ones. The pictures are shared by the engine's copies.
class StandardEngine : public ForwardingEngine {
public:
    struct Pictures {
        const QStyle* style;
        QStyle::StandardPixmap which;
        QIcon small;
        int smallExtent; // the small picture's longer side, in device pixels
        QIcon whole;     // made when first asked for
    };

    explicit StandardEngine(std::shared_ptr<Pictures> pictures) : m_pictures(std::move(pictures)) {}

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return whole().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new StandardEngine(m_pictures); }

protected:
    const QIcon& iconFor(const QSize& deviceSize) override {
        if (std::max(deviceSize.width(), deviceSize.height()) <= m_pictures->smallExtent) {
            return m_pictures->small;
        }
        return whole();
    }

private:
    const QIcon& whole() {
        if (m_pictures->whole.isNull()) {
            m_pictures->whole = m_pictures->style->standardIcon(m_pictures->which);
        }
        return m_pictures->whole;
    }

    std::shared_ptr<Pictures> m_pictures;
};

// The program's own picture of a command: the PNG file rendered for the smallest size that covers what is
// drawn, read with the PNG reader alone (no image plug-in is loaded for it); the SVG above the largest.
// The pictures read are shared by the engine's copies.
class PictureEngine : public ForwardingEngine {
public:
    struct Pictures {
        QString name;
        QHash<int, QIcon> rendered;
        QIcon scalable;
    };

    explicit PictureEngine(std::shared_ptr<Pictures> pictures) : m_pictures(std::move(pictures)) {}

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int size : kRenderedSizes) {
            sizes << QSize(size, size);
        }
        return sizes;
    }
    QString iconName() override { return m_pictures->name; }
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new PictureEngine(m_pictures); }

protected:
    const QIcon& iconFor(const QSize& deviceSize) override {
        const int extent = std::max(deviceSize.width(), deviceSize.height());
        for (int size : kRenderedSizes) {
            if (extent <= size) {
                return rendered(size);
            }
        }
        if (m_pictures->scalable.isNull()) {
            m_pictures->scalable = QIcon(ScalablePicturePath(m_pictures->name));
        }
        return m_pictures->scalable;
    }

private:
    const QIcon& rendered(int size) {
        auto it = m_pictures->rendered.find(size);
        if (it == m_pictures->rendered.end()) {
            QImageReader reader(RenderedPicturePath(m_pictures->name, size), "png");
            reader.setAutoDetectImageFormat(false);
            it = m_pictures->rendered.insert(size, QIcon(QPixmap::fromImage(reader.read())));
        }
        return *it;
    }

    std::shared_ptr<Pictures> m_pictures;
};

} // namespace

QIcon Standard(const QStyle* style, QStyle::StandardPixmap which) {
    const QPixmap small = style->standardPixmap(which, nullptr, nullptr);
    if (small.isNull()) {
        return style->standardIcon(which);
    }
    auto pictures = std::make_shared<StandardEngine::Pictures>(StandardEngine::Pictures{
        style, which, QIcon(small), std::max(small.width(), small.height()), QIcon()});
    return QIcon(new StandardEngine(std::move(pictures)));
}

QIcon Deferred(std::function<QIcon()> make) {
    auto made = std::make_shared<DeferredEngine::Made>();
    made->make = std::move(make);
    return QIcon(new DeferredEngine(std::move(made)));
}

const QList<CommandPicture>& CommandPictures() {
    // Theme names only where the freedesktop icon naming list has the command's own meaning;
    // commands that share a verb on two lists (the templates dialog's) have pictures of their own, so no
    // two commands look alike.
    static const QList<CommandPicture> table{
        {"newAction", "document-new", "new"},
        {"openAction", "document-open", "open"},
        {"saveAction", "document-save", "save"},
        {"saveAsAction", "document-save-as", "save-as"},
        {"readOnlyAction", "emblem-readonly", "read-only"},
        {"downloadHttpAction", "", "download-http"},
        {"downloadFtpAction", "", "download-ftp"},
        {"uploadFtpAction", "", "upload-ftp"},
        {"printAction", "document-print", "print"},
        {"printAllAction", "", "print-all"},
        {"exportAllAction", "", "export-all"},
        {"importAction", "", "import"},
        {"exportToAction", "", "export-to"},
        {"quitAction", "application-exit", "quit"},
        {"newFolderAction", "folder-new", "new-folder"},
        {"newRecordAction", "list-add", "new-record"},
        {"deleteAction", "edit-delete", "delete"},
        {"renameAction", "", "rename"},
        {"undoAction", "edit-undo", "undo"},
        {"cutAction", "edit-cut", "cut"},
        {"copyAction", "edit-copy", "copy"},
        {"pasteAction", "edit-paste", "paste"},
        {"selectAllAction", "edit-select-all", "select-all"},
        {"miniboxAction", "", "minibox"},
        {"optionsAction", "preferences-system", "options"},
        {"keyTemplatesAction", "", "key-templates"},
        {"aboutAction", "help-about", "about"},
        {"findNextAction", "", "find-next"},
        {"findPreviousAction", "", "find-previous"},
        {"ftpDiscardAction", "", "ftp-discard"},
        {"addTemplateAction", "", "template-add"},
        {"deleteTemplateAction", "", "template-delete"},
        {"renameTemplateAction", "", "template-rename"},
        {"addTemplateRowAction", "", "row-add"},
        {"deleteTemplateRowAction", "", "row-delete"},
        {"renameTemplateRowAction", "", "row-rename"},
    };
    return table;
}

QString RenderedPicturePath(const QString& picture, int size) {
    return QStringLiteral(":/commands/%1x%1/%2.png").arg(size).arg(picture);
}

QString ScalablePicturePath(const QString& picture) {
    return QStringLiteral(":/commands/") + picture + QStringLiteral(".svg");
}

QIcon OwnPicture(const QString& picture) {
    auto pictures = std::make_shared<PictureEngine::Pictures>();
    pictures->name = picture;
    return QIcon(new PictureEngine(std::move(pictures)));
}

QIcon ForAction(const QString& actionName) {
    for (const CommandPicture& row : CommandPictures()) {
        if (actionName == QLatin1StringView(row.command)) {
            return Deferred(
                [themeName = QString::fromLatin1(row.themeName), picture = QString::fromLatin1(row.picture)] {
                    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName)) {
                        return QIcon::fromTheme(themeName);
                    }
                    return OwnPicture(picture);
                });
        }
    }
    return {};
}

QIcon TrayIcon() {
    // The SVG is drawn by Qt's SVG icon engine at whatever size and pixel ratio is asked, so the
    // picture stays sharp on scaled screens.
    return QIcon::fromTheme(QStringLiteral("vellumar"), QIcon(QStringLiteral(":/icons/vellumar.svg")));
}

void UseProgramIcon() {
    if (QApplication::windowIcon().isNull()) {
        QApplication::setWindowIcon(TrayIcon());
    }
}

} // namespace AppIcons
