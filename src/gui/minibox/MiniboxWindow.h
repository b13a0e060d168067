#pragma once

#include <QDialog>

class QFrame;
class QPlainTextEdit;
class QTimer;

// The Minibox: a small window above all others that shows a piece of the notebook one line per line,
// so single lines can be picked out of it (right click selects a line, the arrows, Home and End move and
// select with Shift as in any text, Ctrl+C copies) while the user
// works in another program. It is a top-level window of its own, not a child of the main window, so
// minimising or hiding the main window leaves it alone. It never touches the clipboard itself.
class MiniboxWindow : public QDialog {
    Q_OBJECT

public:
    explicit MiniboxWindow(QWidget* parent = nullptr);

    // Fills the window with the text's non-blank lines and, when any is left, shows it modally at the
    // mouse pointer. Returns once the window is closed, or at once when there was nothing to show;
    // the result says whether it was shown.
    bool ShowText(const QString& text);
    // Fills the window as `ShowText` does without showing it; false when no line is left.
    bool FillText(const QString& text);

    QFrame* frame = nullptr;
    QPlainTextEdit* textView = nullptr;
    QTimer* raiseTimer = nullptr;

public slots:
    void onRaiseTimeout();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onShown();
    void onClosed();
    void onTextMouseReleased(const QPoint& pos);
};
