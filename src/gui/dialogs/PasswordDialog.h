#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QPushButton;
class PasswordStrengthLine;

// The password dialog: asks for a notebook's password when a protected file is read and when a
// notebook is saved with protection proposed. Created once and shown again for every question; each
// showing starts clean (empty field, masking on, empty answer).
class PasswordDialog : public QDialog {
    Q_OBJECT

public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    // The one dialog of the program, made on first use when start-up has not made it yet.
    static PasswordDialog* Instance(QWidget* owner = nullptr);

    // Shows the dialog for `fileName` (a path or URL) and returns the password typed when OK closed it,
    // or an empty string after Anuluj, Esc or closing the window.
    QString AskPassword(const QString& fileName, const QString& message = {});
    // Shows the dialog for a new password of the notebook to be saved as `fileName`: the password typed
    // twice, both fields starting with `current`. OK with two different texts is refused with a message
    // and both fields kept for correction. Returns what was typed, or an empty string after Anuluj.
    QString AskNewPassword(const QString& fileName, const QString& current);
    // Whether the last showing ended with OK; tells OK with an empty field from Anuluj.
    bool LastShowingOk() const { return m_lastOk; }

    // `path` as it fits in `width`: the middle of the folder part gives way to "..." first, so the file
    // name stays visible; a name too long even for that keeps its end.
    static QString ShortenPath(const QString& path, const QFontMetrics& metrics, int width);

    // Handlers.
    void onShown();
    void onShowPasswordToggled();
    void onOkClicked();

    QLabel* fileCaption = nullptr;
    QLabel* fileNameLabel = nullptr;
    QLabel* passwordCaption = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QCheckBox* showPasswordBox = nullptr;
    QLabel* emptyPasswordNote = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    // Shown only when a new password is set.
    QLabel* repeatLabel = nullptr;
    QLineEdit* repeatEdit = nullptr;
    QLabel* messageLabel = nullptr;
    // Under the second field: how hard the new password is to guess.
    PasswordStrengthLine* strengthLine = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Lays the dialog out for one field or for a new password typed twice.
    void setNewPasswordMode(bool newPassword);
    QString showFor(const QString& fileName);

    QString m_answer;
    QString m_prefill;
    bool m_newPassword = false;
    bool m_lastOk = false;
};
