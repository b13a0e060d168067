#include "Unit_minibox.h"

#include "MiniboxText.h"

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

TForm_Minibox::TForm_Minibox(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form_Minibox"));
    setWindowTitle(QStringLiteral("Minibox"));
    QFont formFont(QStringLiteral("Tahoma"));
    formFont.setPixelSize(11);
    setFont(formFont);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    AdvPanel1 = new QFrame(this);
    AdvPanel1->setObjectName(QStringLiteral("AdvPanel1"));
    layout->addWidget(AdvPanel1);
    auto* panelLayout = new QVBoxLayout(AdvPanel1);
    panelLayout->setContentsMargins(1, 1, 1, 1);

    RichEdit1 = new QPlainTextEdit(AdvPanel1);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RichEdit1->setFrameShape(QFrame::NoFrame);
    RichEdit1->document()->setDocumentMargin(2);
    // The right button selects a line here; a context menu would only get in its way.
    RichEdit1->setContextMenuPolicy(Qt::NoContextMenu);
    QFont textFont(QStringLiteral("Courier New"));
    textFont.setStyleHint(QFont::TypeWriter);
    textFont.setPixelSize(13);
    RichEdit1->setFont(textFont);
    RichEdit1->viewport()->installEventFilter(this);
    panelLayout->addWidget(RichEdit1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TForm_Minibox::Timer1Timer);

    resize(171, 130);
}

bool TForm_Minibox::FillText(const QString& text) {
    const QStringList lines = MiniboxLines(text);
    RichEdit1->setPlainText(lines.join(u'\n'));
    RichEdit1->moveCursor(QTextCursor::Start);
    return !lines.isEmpty();
}

bool TForm_Minibox::ShowText(const QString& text) {
    if (!FillText(text)) {
        return false;
    }
    exec();
    return true;
}

void TForm_Minibox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TForm_Minibox::hideEvent(QHideEvent* event) {
    FormClose();
    QDialog::hideEvent(event);
}

void TForm_Minibox::FormShow() {
    // The frame's top-left corner goes to the pointer, even near a screen edge: the window may reach
    // past it. Asked for as a frame position before the window is mapped, so the window manager puts the
    // frame there (not the client area), also the first time, when the frame's size is not known yet.
    if (QWindow* window = windowHandle()) {
        window->setFramePosition(QCursor::pos());
    }
    Timer1->start();
    raise();
    activateWindow();
}

void TForm_Minibox::FormClose() {
    Timer1->stop();
}

void TForm_Minibox::Timer1Timer() {
    // Windows activated after the Minibox may have covered it; put it back on top where it is.
    raise();
}

void TForm_Minibox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm_Minibox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RichEdit1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            RichEdit1MouseUp(mouse->position().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_Minibox::RichEdit1MouseUp(const QPoint& pos) {
    // Lines never wrap here, so the line under the pointer is the whole text block.
    QTextCursor cursor = RichEdit1->cursorForPosition(pos);
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    RichEdit1->setTextCursor(cursor);
}
