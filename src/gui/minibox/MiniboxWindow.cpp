#include "gui/minibox/MiniboxWindow.h"

#include "core/notebook/MiniboxText.h"
#include "gui/common/FocusColours.h"
#include "gui/editor/PlainTextEditor.h"

#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

MiniboxWindow::MiniboxWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("miniboxWindow"));
    setWindowTitle(QStringLiteral("Minibox"));
    QFont formFont(QStringLiteral("Tahoma"));
    formFont.setPixelSize(11);
    setFont(formFont);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    layout->addWidget(frame);
    auto* panelLayout = new QVBoxLayout(frame);
    panelLayout->setContentsMargins(1, 1, 1, 1);

    textView = new PlainTextEditor(frame); // its copies of a protected notebook are marked secret
    textView->setObjectName(QStringLiteral("textView"));
    textView->setAccessibleName(QStringLiteral("Minibox"));
    textView->setReadOnly(true);
    // Read-only, yet the keys move and select as in any text (read-only alone gives the mouse only), so
    // a line can be picked without the mouse and taken with Ctrl+C.
    textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textView->setFrameShape(QFrame::NoFrame);
    textView->document()->setDocumentMargin(2);
    // The right button selects a line here; a context menu would only get in its way.
    textView->setContextMenuPolicy(Qt::NoContextMenu);
    QFont textFont(QStringLiteral("Courier New"));
    textFont.setStyleHint(QFont::TypeWriter);
    textFont.setPixelSize(13);
    textView->setFont(textFont);
    // The line a right click selects shows in the program's selection colours, readable in any palette.
    FocusColours::ApplySelection(textView, true);
    textView->viewport()->installEventFilter(this);
    panelLayout->addWidget(textView);

    raiseTimer = new QTimer(this);
    raiseTimer->setObjectName(QStringLiteral("raiseTimer"));
    raiseTimer->setInterval(500);
    connect(raiseTimer, &QTimer::timeout, this, &MiniboxWindow::onRaiseTimeout);

    resize(171, 130);
}

bool MiniboxWindow::FillText(const QString& text) {
    const QStringList lines = MiniboxLines(text);
    textView->setPlainText(lines.join(u'\n'));
    textView->moveCursor(QTextCursor::Start);
    return !lines.isEmpty();
}

bool MiniboxWindow::ShowText(const QString& text) {
    if (!FillText(text)) {
        return false;
    }
    exec();
    return true;
}

void MiniboxWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    onShown();
}

void MiniboxWindow::hideEvent(QHideEvent* event) {
    onClosed();
    QDialog::hideEvent(event);
}

void MiniboxWindow::onShown() {
    // The frame's top-left corner goes to the pointer, even near a screen edge: the window may reach
    // past it. Asked for as a frame position before the window is mapped, so the window manager puts the
    // frame there (not the client area), also the first time, when the frame's size is not known yet.
    if (QWindow* window = windowHandle()) {
        window->setFramePosition(QCursor::pos());
    }
    raiseTimer->start();
    raise();
    activateWindow();
}

void MiniboxWindow::onClosed() {
    raiseTimer->stop();
}

void MiniboxWindow::onRaiseTimeout() {
    // Windows activated after the Minibox may have covered it; put it back on top where it is.
    raise();
}

void MiniboxWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool MiniboxWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            onTextMouseReleased(mouse->position().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MiniboxWindow::onTextMouseReleased(const QPoint& pos) {
    // Lines never wrap here, so the line under the pointer is the whole text block.
    QTextCursor cursor = textView->cursorForPosition(pos);
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    textView->setTextCursor(cursor);
}
