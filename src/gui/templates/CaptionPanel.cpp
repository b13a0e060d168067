/*
 * Builds a framed panel whose first child is a bold caption label, in a vertical layout with no
 * margins or spacing; callers add their contents to that layout below it. The caption fills its
 * own background, so SetCaptionColours can recolour the bar through the label's palette. The panel
 * filters the label's events and turns a left-button release on it into captionClicked.
 */
#include "gui/templates/CaptionPanel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

CaptionPanel::CaptionPanel(const QString& caption, QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("Caption"));
    // Without auto-fill the Window colour set by SetCaptionColours would not be painted behind the
    // caption text.
    m_caption->setAutoFillBackground(true);
    m_caption->setContentsMargins(6, 3, 6, 3);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    // The panel watches its own label; eventFilter below handles only that object.
    m_caption->installEventFilter(this);
    layout->addWidget(m_caption);
}

void CaptionPanel::SetCaptionColours(const QColor& background, const QColor& text) {
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    m_caption->setPalette(palette);
}

QColor CaptionPanel::CaptionColour() const {
    return m_caption->palette().color(QPalette::Window);
}

QColor CaptionPanel::CaptionFontColour() const {
    return m_caption->palette().color(QPalette::WindowText);
}

bool CaptionPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_caption && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit captionClicked();
    }
    // The event is never consumed, so the label still receives the release after the signal.
    return QFrame::eventFilter(watched, event);
}
