/*
 * Builds the borderless about window. One picture is painted once into a pixmap. It serves as the
 * window's background, and its alpha gives the window's shape. A version label, two link labels
 * and a round close button sit on top of it. A LinkLabel reports a press with its caption and a
 * left click released inside it with its target. The window keeps the last pressed caption for its
 * context menu's copy action and opens clicked targets through the desktop services. The window is
 * built once, and each onAboutTriggered call fills in the version, centres the window and
 * activates it; losing activation, Esc or the close button close it again.
 */
#include "gui/dialogs/AboutWindow.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QUrl>

#include "gui/common/FirstUse.h"
#include "gui/common/WidgetLook.h"

namespace {

// Size of the about pixmap, and so of the window, which takes its fixed size from the pixmap.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 490;
const QColor kNavy(0, 0, 128);
const QColor kLinkHover(0, 0, 255);
// Fill of the close circle and of the notebook emblem in the picture.
const QColor kCircle(57, 191, 165);

} // namespace

// ---- LinkLabel ----------------------------------------------------------------------------------

LinkLabel::LinkLabel(const QString& caption, const QString& target, QWidget* parent)
    : QLabel(caption, parent), m_target(target) {
    setFont(WidgetLook::PixelFont(QStringLiteral("Tahoma"), 16));
    // Without auto-fill the label would not paint its Window role, so the yellow background set by
    // SetColour would not show.
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(target);
    // AboutWindow switches both links to a custom menu after construction, which replaces this
    // default.
    setContextMenuPolicy(Qt::DefaultContextMenu);
    SetColour(kNavy);
    // Sizes the label to its caption in the font set above; the window only moves the label
    // afterwards, so the font must be set before this call.
    adjustSize();
}

// Rebuilds the whole palette on each call: text in the given colour on a yellow background. It is
// called with navy at rest and with the hover blue between enter and leave.
void LinkLabel::SetColour(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Window, Qt::yellow);
    setPalette(p);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    SetColour(kLinkHover);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    SetColour(kNavy);
    QLabel::leaveEvent(event);
}

// Fires for any button, the right one included, before the context menu is requested; this is how
// AboutWindow learns which link's caption the copy action should put on the clipboard.
void LinkLabel::mousePressEvent(QMouseEvent* event) {
    emit linkPressed(text());
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts only for the left button released inside the label, so pressing and then
    // dragging off the label opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit linkClicked(m_target);
    }
    QLabel::mouseReleaseEvent(event);
}

// ---- CloseImage ---------------------------------------------------------------------------------

CloseImage::CloseImage(QWidget* parent) : QAbstractButton(parent) {
    setAccessibleName(QStringLiteral("Zamknij"));
    setToolTip(QStringLiteral("Zamknij"));
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

// Redrawn on every hover change through the update() calls in the enter and leave handlers.
void CloseImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shape1 beneath the picture, then the cross: white while pointed at, dark otherwise.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCircle);
    painter.drawEllipse(QRectF(0, 0, 32, 32));
    // m_index starts at 1 and is 0 only between enter and leave, so the cross is dark until the
    // mouse first comes over the circle.
    painter.setPen(
        QPen(m_index == 0 ? QColor(Qt::white) : QColor(20, 70, 60), 3.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(11, 11), QPointF(21, 21));
    painter.drawLine(QPointF(21, 11), QPointF(11, 21));
}

void CloseImage::enterEvent(QEnterEvent*) {
    m_index = 0;
    update();
}

void CloseImage::leaveEvent(QEvent*) {
    m_index = 1;
    update();
}

// ---- AboutWindow ------------------------------------------------------------------------------

QString AboutWindow::WebAddress() {
    return QStringLiteral("https://www.quorim.pl/");
}

QString AboutWindow::EmailAddress() {
    return QStringLiteral("kontakt@quorim.pl");
}

QString AboutWindow::VersionText() {
    // QStringLiteral needs a string literal, so the product version macro must expand to one, or
    // this line does not compile.
    return QStringLiteral("v. ") + QStringLiteral(VELLUMAR_PRODUCT_VERSION);
}

AboutWindow* AboutWindow::Instance(QWidget* owner) {
    // The lambda is the factory for the window; it captures the owner passed on this call.
    static FirstUse<AboutWindow> instance;
    return instance.Get([owner] { return new AboutWindow(owner); });
}

QPixmap AboutWindow::AboutPicture() {
    QPixmap pixmap(kPictureWidth, kPictureHeight);
    // Starts fully transparent, so everything outside the card has zero alpha; the constructor
    // turns that alpha into the window's mask.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    // A rounded card with a soft shadow; everything outside it stays see-through.
    QPainterPath card;
    // The card spans x 20 to 620 and y 30 to 470 inside the 640 by 490 pixmap, which leaves a
    // margin for the shadow.
    card.addRoundedRect(QRectF(20, 30, 600, 440), 28, 28);
    // The shadow is the same path moved 6 right and 8 down at alpha 60. It is painted first, so
    // the card covers all of it except a strip along its lower right edge.
    painter.fillPath(card.translated(6, 8), QColor(0, 0, 0, 60));
    // The gradient runs from top to bottom over exactly the card's height, y 30 to 470.
    QLinearGradient background(0, 30, 0, 470);
    background.setColorAt(0.0, QColor(34, 60, 70));
    background.setColorAt(1.0, QColor(18, 30, 38));
    painter.fillPath(card, background);

    // The notebook emblem.
    painter.setPen(QPen(QColor(240, 240, 240), 3));
    painter.setBrush(kCircle);
    // The emblem body spans x 60 to 170. The first loop draws four lines inside it at y 112, 136,
    // 160 and 184. The second draws five short marks at y 96 to 200 that straddle its left edge at
    // x 60.
    painter.drawRoundedRect(QRectF(60, 80, 110, 140), 12, 12);
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        painter.drawLine(QPointF(82, 112 + i * 24), QPointF(148, 112 + i * 24));
    }
    painter.setPen(QPen(QColor(240, 240, 240), 6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 5; ++i) {
        painter.drawLine(QPointF(56, 96 + i * 26), QPointF(68, 96 + i * 26));
    }

    painter.setPen(Qt::white);
    painter.setFont(WidgetLook::PixelFont(QStringLiteral("DejaVu Sans"), 54, true));
    // The title and the description share the column that starts at x 200; the constructor places
    // the version label at y 154, between the two.
    painter.drawText(QRect(200, 80, 420, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vellumar"));
    painter.setPen(QColor(180, 220, 210));
    painter.setFont(WidgetLook::PixelFont(QStringLiteral("DejaVu Sans"), 16));
    painter.drawText(QRect(200, 180, 400, 90), Qt::AlignLeft | Qt::TextWordWrap,
                     QStringLiteral("Notatnik kont: nazwy, loginy, hasła i opisy w drzewie katalogów."));
    painter.setPen(QColor(120, 150, 150));
    painter.setFont(WidgetLook::PixelFont(QStringLiteral("DejaVu Sans"), 13));
    painter.drawText(QRect(48, 380, 540, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("© Quorim :: Oprogramowanie na zamówienie"));
    return pixmap;
}

AboutWindow::AboutWindow(QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("aboutWindow"));
    setWindowTitle(QStringLiteral("O programie"));
    setAttribute(Qt::WA_TranslucentBackground);
    // createWindow: the window takes the picture's size.
    m_picture = AboutPicture();
    setFixedSize(m_picture.size());

    versionLabel = new QLabel(this);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setFont(WidgetLook::PixelFont(QStringLiteral("Tahoma"), 13, true));
    versionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    versionLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Right-aligned in a box that ends at x 609, so version text of any length grows leftwards
    // from the same right edge; the text itself is set on each showing.
    versionLabel->setGeometry(609 - 200, 154, 200, 18);

    // Caption and target are the same for the web link. The email link gets a mailto: target but
    // keeps the bare address as its caption, so the copy action copies the address without the
    // scheme.
    webLink = new LinkLabel(WebAddress(), WebAddress(), this);
    webLink->setObjectName(QStringLiteral("webLink"));
    webLink->move(48, 418);
    emailLink = new LinkLabel(EmailAddress(), QStringLiteral("mailto:") + EmailAddress(), this);
    emailLink->setObjectName(QStringLiteral("emailLink"));
    emailLink->move(48, 442);

    linkMenu = new QMenu(this);
    linkMenu->setObjectName(QStringLiteral("linkMenu"));
    copyLinkAction = linkMenu->addAction(QStringLiteral("Kopiuj link"));
    copyLinkAction->setObjectName(QStringLiteral("copyLinkAction"));
    connect(copyLinkAction, &QAction::triggered, this, &AboutWindow::onCopyLinkTriggered);
    // Both links share one menu and one copy action; which link was right-clicked is known only
    // from m_linkText, which the press before the menu sets.
    for (LinkLabel* link : {webLink, emailLink}) {
        link->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(link, &QWidget::customContextMenuRequested, this,
                [this, link](const QPoint& pos) { linkMenu->popup(link->mapToGlobal(pos)); });
        connect(link, &LinkLabel::linkPressed, this,
                [this](const QString& caption) { m_linkText = caption; });
        connect(link, &LinkLabel::linkClicked, this,
                [](const QString& target) { QDesktopServices::openUrl(QUrl(target)); });
    }

    closeImage = new CloseImage(this);
    closeImage->setObjectName(QStringLiteral("closeImage"));
    // At 595,12 the 32-pixel circle spans x 595 to 627 and y 12 to 44. That is past the card's
    // right edge at 620 and above its top at 30, which is why the mask adds the circle's ellipse.
    closeImage->move(595, 12);
    connect(closeImage, &CloseImage::clicked, this, &QWidget::close);

    // Shape the window by the picture's alpha as well, so the see-through parts stay see-through on a
    // desktop without a compositor. The close circle stands out over the card's rounded corner: the
    // shape holds all of it, or it would be cut away and could hardly be clicked.
    setMask(QRegion(m_picture.mask()) + QRegion(closeImage->geometry(), QRegion::Ellipse));
}

void AboutWindow::onAboutTriggered() {
    versionLabel->setText(VersionText());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the window on the primary screen's available area, whatever the owner's screen
        // is; the move is skipped when there is no primary screen.
        move(screen->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    // Activating the window lets its later loss of activation, caught in changeEvent, close it.
    activateWindow();
}

void AboutWindow::onCopyLinkTriggered() {
    // Copies the caption of the last pressed link; the text is empty if no link has been pressed
    // yet.
    QApplication::clipboard()->setText(m_linkText);
}

void AboutWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source mode replaces the backing with full transparency instead of blending, so nothing left
    // from an earlier frame shows through the see-through parts. SourceOver then blends the
    // pixmap's soft edges onto that transparency.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(0, 0, m_picture);
}

void AboutWindow::keyPressEvent(QKeyEvent* event) {
    // Esc closes it, for keyboard users as the close circle does for the mouse.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // Every other key, and Esc with any modifier, goes to QDialog's own handling.
    QDialog::keyPressEvent(event);
}

void AboutWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // FormDeactivate: a click anywhere else closes the window.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() &&
        !linkMenu->isVisible()) {
        // The link menu takes activation when it pops up. Without the menu check, right-clicking a
        // link would close the window before "Kopiuj link" could be chosen.
        close();
    }
}
