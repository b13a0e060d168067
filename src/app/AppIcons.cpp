/*
 * Gives each known command an icon that is only made when it is first drawn, measured, or asked
 * for its name or sizes. ForAction looks the command up in a fixed table and hands a call to Make
 * to Deferred, which puts the maker in a shared Made record behind a DeferredEngine. The first
 * engine call that needs the picture runs the maker once, keeps the icon and drops the maker.
 * Copies of the QIcon clone the engine and share the record. Adding a pixmap or file gives that
 * engine a record of its own, so the other copies keep the picture they had.
 */
#include "AppIcons.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <memory>

namespace AppIcons {

namespace {

// A command's icon name in the desktop theme, and the style's standard pixmap to use when the
// theme has none.
struct IconChoice {
    const char* theme;
    QStyle::StandardPixmap fallback;
};

// Draws a 16×16 rounded square in `colour`, outlined a shade darker, with `letter` centred on it
// in bold white 11-pixel type; an empty letter leaves the square bare.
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
    // Without a style the standard icon is skipped and the drawn letter follows.
    if (style) {
        const QIcon standard = style->standardIcon(choice.fallback);
        if (!standard.isNull()) {
            return standard;
        }
    }
    // The letter is the name's second character, since every table name begins with "a": "aNowy"
    // draws "N". A name shorter than two characters draws no letter.
    return drawnLetterIcon(actionName.mid(1, 1), QColor(57, 191, 165));
}

// The made icon is shared by the engine's copies; a copy that is changed takes its own.
class DeferredEngine : public QIconEngine {
public:
    // A deferred icon's shared state: the maker until it has run, then the icon it made; `done`
    // tells which of the two holds.
    struct Made {
        std::function<QIcon()> make;
        QIcon icon;
        bool done = false;
    };

    explicit DeferredEngine(std::shared_ptr<Made> made) : m_made(std::move(made)) {}

    // Every reading method goes through icon(), so whichever comes first pays for the making.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    // Divides the asked size by the scale to get the logical size QIcon::pixmap takes with a pixel
    // ratio: 32×32 at scale 2 asks for 16×16 at ratio 2.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size / scale, scale, mode, state);
    }
    // Changes go to a record owned by this engine alone (see own()), never to the one its copies
    // share.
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
    // The clone shares the record, so all copies of one icon make it once between them.
    QIconEngine* clone() const override { return new DeferredEngine(m_made); }
    // Sends the scaled-pixmap request to scaledPixmap; every other hook goes to the base class.
    void virtual_hook(int id, void* data) override {
        if (id == QIconEngine::ScaledPixmapHook) {
            auto* arg = static_cast<QIconEngine::ScaledPixmapArgument*>(data);
            arg->pixmap = scaledPixmap(arg->size, arg->mode, arg->state, arg->scale);
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }

private:
    // Runs the maker at most once per record; clearing `make` afterwards releases what it
    // captured.
    const QIcon& icon() {
        if (!m_made->done) {
            m_made->done = true;
            m_made->icon = m_made->make();
            m_made->make = nullptr;
        }
        return m_made->icon;
    }
    // Makes the icon if it is not made yet, then copies it into a fresh record held only by this
    // engine. Each call creates a new record, even when this engine already has one of its own.
    QIcon& own() {
        auto copy = std::make_shared<Made>();
        copy->icon = icon();
        copy->done = true;
        m_made = std::move(copy);
        return m_made->icon;
    }

    std::shared_ptr<Made> m_made;
};

} // namespace

// The QIcon takes ownership of the engine; the record lives as long as any engine holding it.
QIcon Deferred(std::function<QIcon()> make) {
    auto made = std::make_shared<DeferredEngine::Made>();
    made->make = std::move(make);
    return QIcon(new DeferredEngine(std::move(made)));
}

// The table is built on the first call and kept.
QIcon ForAction(const QString& actionName, const QStyle* style) {
    static const QHash<QString, IconChoice> choices{
        {QStringLiteral("aNowy"), {"document-new", QStyle::SP_FileIcon}},
        {QStringLiteral("aOtworz"), {"document-open", QStyle::SP_DialogOpenButton}},
        {QStringLiteral("aZapisz"), {"document-save", QStyle::SP_DialogSaveButton}},
        {QStringLiteral("aZapiszJako"), {"document-save-as", QStyle::SP_DialogSaveButton}},
        {QStringLiteral("aTylkoDoOdczytu"), {"emblem-readonly", QStyle::SP_MessageBoxWarning}},
        {QStringLiteral("aPobierzPlikHttp"), {"emblem-downloads", QStyle::SP_ArrowDown}},
        {QStringLiteral("aPobierzPlikFtp"), {"go-down", QStyle::SP_ArrowDown}},
        {QStringLiteral("aWyslijPlikFtp"), {"go-up", QStyle::SP_ArrowUp}},
        {QStringLiteral("aDrukuj"), {"document-print", QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("aDrukujWszystko"), {"document-print-preview", QStyle::SP_FileDialogListView}},
        {QStringLiteral("aEksportujWszystko"), {"document-export", QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("aZakoncz"), {"application-exit", QStyle::SP_DialogCloseButton}},
        {QStringLiteral("aNowyKatalog"), {"folder-new", QStyle::SP_FileDialogNewFolder}},
        {QStringLiteral("aDodajWpis"), {"list-add", QStyle::SP_FileIcon}},
        {QStringLiteral("aUsun"), {"edit-delete", QStyle::SP_TrashIcon}},
        {QStringLiteral("aZmienNazwe"), {"edit-rename", QStyle::SP_FileDialogInfoView}},
        {QStringLiteral("aCofnij"), {"edit-undo", QStyle::SP_ArrowBack}},
        {QStringLiteral("aWytnij"), {"edit-cut", QStyle::SP_DialogDiscardButton}},
        {QStringLiteral("aKopiuj"), {"edit-copy", QStyle::SP_FileLinkIcon}},
        {QStringLiteral("aWklej"), {"edit-paste", QStyle::SP_DialogApplyButton}},
        {QStringLiteral("aZaznaczWszystko"), {"edit-select-all", QStyle::SP_DialogYesButton}},
        {QStringLiteral("aMinibox"), {"window-new", QStyle::SP_TitleBarNormalButton}},
        {QStringLiteral("aOpcje"), {"preferences-system", QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("aSzablony"), {"view-list-details", QStyle::SP_FileDialogListView}},
        {QStringLiteral("aOProgramie"), {"help-about", QStyle::SP_MessageBoxInformation}},
        {QStringLiteral("aSzukajWDol"), {"go-down-search", QStyle::SP_ArrowDown}},
        {QStringLiteral("aSzukajWGore"), {"go-up-search", QStyle::SP_ArrowUp}},
        {QStringLiteral("aFtpOdrzuc"), {"network-disconnect", QStyle::SP_DialogCloseButton}},
    };
    // An unknown name gives a null icon at once, not a deferred one.
    const auto it = choices.constFind(actionName);
    if (it == choices.constEnd()) {
        return {};
    }
    // The lambda keeps a copy of the choice and the name but only the style pointer, so the style
    // has to outlive the icon's first drawing.
    return Deferred([choice = *it, actionName, style] { return Make(choice, actionName, style); });
}

QIcon TrayIcon() {
    // The SVG is drawn by Qt's SVG icon engine at whatever size and pixel ratio is asked, so the
    // picture stays sharp on scaled screens.
    return QIcon::fromTheme(QStringLiteral("vellumar"), QIcon(QStringLiteral(":/icons/vellumar.svg")));
}

} // namespace AppIcons
