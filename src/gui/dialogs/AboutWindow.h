#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPixmap>

class QMenu;
class QAction;

// A link on the about picture: navy on yellow, blue under the mouse; its tool-tip is its target.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& caption, const QString& target, QWidget* parent);
    QString Target() const { return m_target; }

signals:
    void linkClicked(const QString& target);
    void linkPressed(const QString& caption);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetColour(const QColor& colour);
    QString m_target;
};

// The close picture: a filled circle with a cross; lighter while the mouse is over it. A button to the
// keyboard and to screen readers ("Zamknij"), drawn as the picture alone.
class CloseImage : public QAbstractButton {
    Q_OBJECT
public:
    explicit CloseImage(QWidget* parent);
    int ImageIndex() const { return m_index; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_index = 1;
};

// The about window: a borderless, topmost picture with the version and the maker's two links. It closes
// as soon as it loses the activation, and with Esc. A dialog, so screen readers take it for one.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* owner = nullptr);

    // The one about window of the program, created on first use when start-up has not made it yet.
    static AboutWindow* Instance(QWidget* owner = nullptr);
    static QString WebAddress();
    static QString EmailAddress();
    static QString VersionText();
    static QPixmap AboutPicture();

    void onAboutTriggered();
    void onCopyLinkTriggered();
    QString LinkText() const { return m_linkText; }

    QLabel* versionLabel = nullptr;
    LinkLabel* webLink = nullptr;
    LinkLabel* emailLink = nullptr;
    CloseImage* closeImage = nullptr;
    QMenu* linkMenu = nullptr;
    QAction* copyLinkAction = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPixmap m_picture;
    QString m_linkText;
};
