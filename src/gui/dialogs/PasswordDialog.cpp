/*
 * Builds one password dialog that does two jobs. It asks for an existing notebook's password, or
 * for a new one typed twice with a strength line and a mismatch message. setNewPasswordMode shows
 * or hides the extra rows and moves the rows below them by a computed shift, which also changes
 * the dialog's fixed height. AskPassword and AskNewPassword choose the mode and the prefill and
 * then go through showFor. showFor shortens the path, centres the dialog, runs exec and afterwards
 * clears the fields. showEvent fills the fields from the prefill. OK stores the answer, and in
 * new-password mode it does so only when both fields match.
 */
#include "gui/dialogs/PasswordDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "gui/common/Accessibility.h"
#include "gui/common/FirstUse.h"
#include "gui/common/FocusColours.h"
#include "gui/common/WidgetLook.h"
#include "gui/dialogs/PasswordStrengthLine.h"

namespace {

// ShortenPath places this between the kept start of the folder part and the file name.
const QString kEllipsis = QStringLiteral("...");
const QString kMismatch = QStringLiteral("Hasła w obu polach różnią się. Wpisz to samo hasło dwa razy.");

// The rows below the password field move down by this much when the repeat field is shown.
constexpr int kRepeatRowHeight = 40;
// Room for the mismatch message below the strength line.
constexpr int kMessageRowHeight = 18;
// The strength estimate under the repeat field: its verdict and, for a weak password, a warning; each
// may take two lines.
constexpr int kStrengthRowHeight = 68;

} // namespace

// The base layout is the one-field form, 161 pixels high; setNewPasswordMode makes it taller.
PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent, WidgetLook::kFixedDialogFlags) {
    setObjectName(QStringLiteral("passwordDialog"));
    setWindowTitle(QStringLiteral("Hasło"));
    setModal(true);
    setFixedSize(450, 161);
    setFont(WidgetLook::PixelFont(QStringLiteral("Tahoma"), 11)); // 8 pt

    // A caption at its place, as wide as its text.
    const auto caption = [this](const QString& text, const QString& name, int x, int y) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        label->move(x, y);
        // Each caption takes the width of its text; AskPassword uses that width to place its
        // message beside the password caption.
        label->adjustSize();
        return label;
    };

    fileCaption = caption(QStringLiteral("Plik:"), QStringLiteral("fileCaption"), 16, 16);

    fileNameLabel = new QLabel(this);
    fileNameLabel->setObjectName(QStringLiteral("fileNameLabel"));
    // Fixed width of 425, which showFor passes to ShortenPath as the room available for the path.
    fileNameLabel->setGeometry(16, 32, 425, 13);
    fileNameLabel->setFont(WidgetLook::PixelFont(QStringLiteral("Tahoma"), 11, true));
    // Plain text, so a file name is never read as rich-text markup.
    fileNameLabel->setTextFormat(Qt::PlainText);

    passwordCaption = caption(QStringLiteral("Hasło:"), QStringLiteral("passwordCaption"), 16, 64);

    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setGeometry(16, 80, 361, 21);
    WidgetLook::MaskWithAsterisks(passwordEdit, this);
    passwordCaption->setBuddy(passwordEdit);
    Accessibility::NameAfter(passwordEdit, passwordCaption);

    showPasswordBox = new QCheckBox(QStringLiteral("Pokaż"), this);
    showPasswordBox->setObjectName(QStringLiteral("showPasswordBox"));
    showPasswordBox->setGeometry(384, 82, 57, 17);
    connect(showPasswordBox, &QCheckBox::toggled, this, &PasswordDialog::onShowPasswordToggled);

    repeatLabel = caption(QStringLiteral("Powtórz hasło:"), QStringLiteral("repeatLabel"), 16, 104);
    repeatEdit = new QLineEdit(this);
    repeatEdit->setObjectName(QStringLiteral("repeatEdit"));
    repeatEdit->setGeometry(16, 120, 361, 21);
    WidgetLook::MaskWithAsterisks(repeatEdit, this);
    repeatLabel->setBuddy(repeatEdit);
    Accessibility::NameAfter(repeatEdit, repeatLabel);

    strengthLine = new PasswordStrengthLine(passwordEdit, this);
    // The height is the strength row less 4, that is 64, which leaves a gap before the message
    // row.
    strengthLine->setGeometry(16, 144, 425, kStrengthRowHeight - 4);
    strengthLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // In the one-field form the note sits at the repeat row's y; setNewPasswordMode moves it below
    // the strength row in the other form.
    emptyPasswordNote =
        caption(QStringLiteral("Puste hasło - bez kodowania"), QStringLiteral("emptyPasswordNote"), 16, 104);

    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setTextFormat(Qt::PlainText);
    // Provisional geometry: setNewPasswordMode and AskPassword place the message for each showing.
    messageLabel->setGeometry(16, 0, 425, 16);
    QPalette warning = messageLabel->palette();
    // Only the text colour changes; it is taken from the dialog's palette.
    warning.setColor(QPalette::WindowText, FocusColours::WarningText(palette()));
    messageLabel->setPalette(warning);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(288, 128, 75, 25);
    okButton->setDefault(true); // Enter
    connect(okButton, &QPushButton::clicked, this, &PasswordDialog::onOkClicked);

    cancelButton = new QPushButton(QStringLiteral("Anuluj"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(368, 128, 75, 25);
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects as well

    // "Pokaż" right after the field it unmasks, so keyboard users reach it with Tab.
    setTabOrder(passwordEdit, showPasswordBox);
    setTabOrder(showPasswordBox, repeatEdit);
    setTabOrder(repeatEdit, okButton);
    setTabOrder(okButton, cancelButton);
    // The constructor ends in the one-field layout, with masking matching the unchecked box.
    setNewPasswordMode(false);
    onShowPasswordToggled();
}

void PasswordDialog::setNewPasswordMode(bool newPassword) {
    m_newPassword = newPassword;
    // For a new password the shift is 40 + 68 + 18 = 126, so the buttons move from y 128 to 254
    // and the dialog grows from 161 to 287 pixels high.
    const int shift = newPassword ? kRepeatRowHeight + kStrengthRowHeight + kMessageRowHeight : 0;
    repeatLabel->setVisible(newPassword);
    repeatEdit->setVisible(newPassword);
    // Emptied on every mode change, so no text from an earlier question shows.
    repeatEdit->clear();
    strengthLine->setVisible(newPassword);
    strengthLine->move(16, 104 + kRepeatRowHeight);
    messageLabel->clear();
    messageLabel->setVisible(newPassword);
    // For a new password the message sits at y 104 + 40 + 68 + 18 = 230, under the strength row;
    // AskPassword moves it after this call.
    messageLabel->setGeometry(16, 104 + kRepeatRowHeight + kStrengthRowHeight + 18, 425, 16);
    // The note goes to y 212 under the strength row for a new password, or stays at 104, just
    // below the single field.
    emptyPasswordNote->move(16, 104 + (newPassword ? kRepeatRowHeight + kStrengthRowHeight : 0));
    okButton->move(288, 128 + shift);
    cancelButton->move(368, 128 + shift);
    setFixedSize(450, 161 + shift);
}

PasswordDialog* PasswordDialog::Instance(QWidget* owner) {
    static FirstUse<PasswordDialog> instance;
    return instance.Get([owner] { return new PasswordDialog(owner); });
}

QString PasswordDialog::AskPassword(const QString& fileName, const QString& message) {
    // The mode is set first because it resets the message's text and place, which are then set
    // here; the prefill is cleared so the field starts empty.
    setNewPasswordMode(false);
    m_prefill.clear();
    // Above the field, in the room the caption "Hasło:" leaves beside it.
    messageLabel->setText(message);
    messageLabel->setVisible(!message.isEmpty());
    // For a caption 30 pixels wide, the message starts at x 54 and is 387 wide, so it ends at 441
    // like the other rows.
    messageLabel->move(16 + passwordCaption->width() + 8, 64);
    messageLabel->resize(425 - passwordCaption->width() - 8, 16);
    return showFor(fileName);
}

QString PasswordDialog::AskNewPassword(const QString& fileName, const QString& current) {
    setNewPasswordMode(true);
    // The notebook's own name is among the first guesses of anyone who has the file.
    strengthLine->setUserWords({QFileInfo(fileName).completeBaseName()});
    // Kept only for this showing: onShown reads it when exec shows the dialog, and it is cleared
    // right after.
    m_prefill = current;
    const QString answer = showFor(fileName);
    m_prefill.clear();
    return answer;
}

QString PasswordDialog::showFor(const QString& fileName) {
    // Shortened to the label's fixed width, measured in its own bold font.
    fileNameLabel->setText(ShortenPath(fileName, fileNameLabel->fontMetrics(), fileNameLabel->width()));
    // Masking is switched back on each time, even if the last showing ended with "Pokaż" checked.
    showPasswordBox->setChecked(false);
    // setChecked emits toggled only when the state changes, so the handler is also called
    // directly.
    onShowPasswordToggled();
    // Emptied so that any ending other than OK returns an empty string.
    m_answer.clear();
    m_lastOk = false;

    // Centred on the screen of the window that asks, not on that window.
    const QScreen* where = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    if (where) {
        // Moves the frame rectangle's centre to the centre of the available area, then moves the
        // window to that rectangle's top left.
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
    // exec blocks until OK accepts or Anuluj, Esc or the close box reject; showEvent fills the
    // fields once the dialog is shown.
    m_lastOk = exec() == QDialog::Accepted;
    passwordEdit->clear(); // the typed password stays nowhere but in the answer
    repeatEdit->clear();
    return m_answer;
}

QString PasswordDialog::ShortenPath(const QString& path, const QFontMetrics& metrics, int width) {
    // Returned unchanged when it already fits.
    if (metrics.horizontalAdvance(path) <= width) {
        return path;
    }
    // The last separator of either kind. The name keeps it, so for C:\docs\a.txt the name is
    // \a.txt and the folder is C:\docs.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = cut >= 0 ? path.mid(cut) : path; // with its separator
    const QString folder = cut >= 0 ? path.left(cut) : QString();
    // The longest start of the folder part that still leaves room for "..." and the name.
    qsizetype low = 0;
    qsizetype high = folder.size();
    while (low < high) {
        // A binary search over the length of the folder prefix. mid rounds up, so low always moves
        // when the test passes and the loop ends at low == high. low stays 0 when not even "..."
        // plus the name fits.
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(folder.left(mid) + kEllipsis + name) <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    const QString shortened = folder.left(low) + kEllipsis + name;
    // With low at 0 the result is "..." plus the name, which may still be too wide; in that case
    // the whole path is elided from the left, which keeps its end.
    if (metrics.horizontalAdvance(shortened) <= width) {
        return shortened;
    }
    return metrics.elidedText(path, Qt::ElideLeft, width);
}

void PasswordDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on every showing, spontaneous ones included.
    onShown();
}

void PasswordDialog::onShown() {
    // The prefill is empty for AskPassword and the current password for AskNewPassword; it is
    // selected so that typing replaces it.
    passwordEdit->setText(m_prefill);
    passwordEdit->selectAll();
    // The repeat field is filled only in new-password mode, the only mode in which it is visible.
    if (m_newPassword) {
        repeatEdit->setText(m_prefill);
    }
    passwordEdit->setFocus();
}

void PasswordDialog::onShowPasswordToggled() {
    // Both fields share one echo mode, so unmasking shows the repeated text as well.
    const QLineEdit::EchoMode mode = showPasswordBox->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    passwordEdit->setEchoMode(mode);
    repeatEdit->setEchoMode(mode);
}

void PasswordDialog::onOkClicked() {
    // On a mismatch the dialog stays open, both texts are kept and the repeat is selected for
    // retyping; m_answer stays empty.
    if (m_newPassword && passwordEdit->text() != repeatEdit->text()) {
        messageLabel->setText(kMismatch);
        repeatEdit->setFocus();
        repeatEdit->selectAll();
        return;
    }
    // The answer is set only here, just before accept. An empty field accepted with OK gives an
    // empty answer, and showFor then records the showing as OK.
    m_answer = passwordEdit->text();
    accept();
}
