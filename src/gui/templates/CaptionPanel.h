#pragma once

#include <QFrame>

class QLabel;

// A panel with a caption bar above its contents; clicking the caption is reported.
class CaptionPanel : public QFrame {
    Q_OBJECT
public:
    CaptionPanel(const QString& caption, QWidget* parent);

    QLabel* Caption() const { return m_caption; }
    // Sets the caption bar's background and text colours.
    void SetCaptionColours(const QColor& background, const QColor& text);
    QColor CaptionColour() const;
    QColor CaptionFontColour() const;

signals:
    void captionClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_caption;
};
