#include "gui/common/AppIcons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <algorithm>
#include <memory>

namespace AppIcons {

namespace {

struct IconChoice {
    const char* theme;
    QStyle::StandardPixmap fallback;
};

QIcon drawnLetterIcon(const QString& letter, const QColor& colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

// The theme's icon, else the style's, else a drawn letter.
QIcon Make(const IconChoice& choice, const QString& actionName, const QStyle* style) {
    const QIcon themed = QIcon::fromTheme(QLatin1StringView(choice.theme));
    if (!themed.isNull()) {
        return themed;
    }
    if (style) {
        const QIcon standard = Standard(style, choice.fallback);
        if (!standard.isNull()) {
            return standard;
        }
    }
    return drawnLetterIcon(actionName.mid(1, 1), QColor(57, 191, 165));
}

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

QIcon ForAction(const QString& actionName, const QStyle* style) {
    static const QHash<QString, IconChoice> choices{
        {QStringLiteral("newAction"), {"document-new", QStyle::SP_FileIcon}},
        {QStringLiteral("openAction"), {"document-open", QStyle::SP_DialogOpenButton}},
        {QStringLiteral("saveAction"), {"document-save", QStyle::SP_DialogSaveButton}},
        {QStringLiteral("saveAsAction"), {"document-save-as", QStyle::SP_DialogSaveButton}},
        {QStringLiteral("readOnlyAction"), {"emblem-readonly", QStyle::SP_MessageBoxWarning}},
        {QStringLiteral("downloadHttpAction"), {"emblem-downloads", QStyle::SP_ArrowDown}},
        {QStringLiteral("downloadFtpAction"), {"go-down", QStyle::SP_ArrowDown}},
        {QStringLiteral("uploadFtpAction"), {"go-up", QStyle::SP_ArrowUp}},
        {QStringLiteral("printAction"), {"document-print", QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("printAllAction"), {"document-print-preview", QStyle::SP_FileDialogListView}},
        {QStringLiteral("exportAllAction"), {"document-export", QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("quitAction"), {"application-exit", QStyle::SP_DialogCloseButton}},
        {QStringLiteral("newFolderAction"), {"folder-new", QStyle::SP_FileDialogNewFolder}},
        {QStringLiteral("newRecordAction"), {"list-add", QStyle::SP_FileIcon}},
        {QStringLiteral("deleteAction"), {"edit-delete", QStyle::SP_TrashIcon}},
        {QStringLiteral("renameAction"), {"edit-rename", QStyle::SP_FileDialogInfoView}},
        {QStringLiteral("undoAction"), {"edit-undo", QStyle::SP_ArrowBack}},
        {QStringLiteral("cutAction"), {"edit-cut", QStyle::SP_DialogDiscardButton}},
        {QStringLiteral("copyAction"), {"edit-copy", QStyle::SP_FileLinkIcon}},
        {QStringLiteral("pasteAction"), {"edit-paste", QStyle::SP_DialogApplyButton}},
        {QStringLiteral("selectAllAction"), {"edit-select-all", QStyle::SP_DialogYesButton}},
        {QStringLiteral("miniboxAction"), {"window-new", QStyle::SP_TitleBarNormalButton}},
        {QStringLiteral("optionsAction"), {"preferences-system", QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("keyTemplatesAction"), {"view-list-details", QStyle::SP_FileDialogListView}},
        {QStringLiteral("aboutAction"), {"help-about", QStyle::SP_MessageBoxInformation}},
        {QStringLiteral("findNextAction"), {"go-down-search", QStyle::SP_ArrowDown}},
        {QStringLiteral("findPreviousAction"), {"go-up-search", QStyle::SP_ArrowUp}},
        {QStringLiteral("ftpDiscardAction"), {"network-disconnect", QStyle::SP_DialogCloseButton}},
    };
    const auto it = choices.constFind(actionName);
    if (it == choices.constEnd()) {
        return {};
    }
    return Deferred([choice = *it, actionName, style] { return Make(choice, actionName, style); });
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
