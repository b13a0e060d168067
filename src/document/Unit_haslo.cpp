/*
 * A modal password dialog that works in two modes: asking for an existing password, or setting a
 * new one entered twice. AskPassword and AskNewPassword first switch the mode with
 * setNewPasswordMode, which moves the lower rows and resizes the form. They then go through
 * showFor, which runs the modal loop. The prefill is copied into the fields by FormShow on every
 * show, and the answer is stored only by btnOKClick after the mismatch check. One dialog is shared
 * through Instance, and both fields are cleared after each use.
 */
#include "Unit_haslo.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "WidgetLook.h"

namespace {

const QString kEllipsis = QStringLiteral("...");
// Shown in messageLabel when the two entries differ in new-password mode.
const QString kMismatch = QStringLiteral("Hasła w obu polach różnią się. Wpisz to samo hasło dwa razy.");

// The rows below the password field move down by this much when the repeat field is shown.
constexpr int kRepeatRowHeight = 40;
// Height of the mismatch message row; together with the repeat row it moves the buttons down by 58
// pixels.
constexpr int kMessageRowHeight = 18;

} // namespace

TForm_Haslo::TForm_Haslo(QWidget* parent) : QDialog(parent, WidgetLook::kFixedDialogFlags) {
    setObjectName(QStringLiteral("Form_Haslo"));
    setWindowTitle(QStringLiteral("Hasło"));
    setModal(true);
    setFixedSize(450, 161);
    setFont(WidgetLook::PixelFont(QStringLiteral("Tahoma"), 11)); // 8 pt

    // A caption at its place, as wide as its text.
    const auto caption = [this](const QString& text, const QString& name, int x, int y) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        label->move(x, y);
        label->adjustSize();
        return label;
    };

    // Label1 to Label4, Edit1, CheckBox1 and the two buttons keep the object names matched by the
    // fields they are stored in.
    Label1 = caption(QStringLiteral("Plik:"), QStringLiteral("Label1"), 16, 16);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 32, 425, 13);
    Label2->setFont(WidgetLook::PixelFont(QStringLiteral("Tahoma"), 11, true));
    Label2->setTextFormat(Qt::PlainText);

    Label3 = caption(QStringLiteral("Hasło:"), QStringLiteral("Label3"), 16, 64);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(16, 80, 361, 21);
    WidgetLook::MaskWithAsterisks(Edit1, this);

    CheckBox1 = new QCheckBox(QStringLiteral("Pokaż"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(384, 82, 57, 17);
    CheckBox1->setFocusPolicy(Qt::ClickFocus); // skipped by the Tab key
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm_Haslo::CheckBox1Click);

    repeatLabel = caption(QStringLiteral("Powtórz hasło:"), QStringLiteral("repeatLabel"), 16, 104);
    repeatEdit = new QLineEdit(this);
    repeatEdit->setObjectName(QStringLiteral("repeatEdit"));
    repeatEdit->setGeometry(16, 120, 361, 21);
    WidgetLook::MaskWithAsterisks(repeatEdit, this);

    // Shares y = 104 with repeatLabel; setNewPasswordMode pushes it below the repeat field
    // whenever that field is shown.
    Label4 = caption(QStringLiteral("Puste hasło - bez kodowania"), QStringLiteral("Label4"), 16, 104);

    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setGeometry(16, 0, 425, 16);
    QPalette warning = messageLabel->palette();
    warning.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    messageLabel->setPalette(warning);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(288, 128, 75, 25);
    btnOK->setDefault(true); // Enter
    connect(btnOK, &QPushButton::clicked, this, &TForm_Haslo::btnOKClick);

    btnAnuluj = new QPushButton(QStringLiteral("Anuluj"), this);
    btnAnuluj->setObjectName(QStringLiteral("btnAnuluj"));
    btnAnuluj->setGeometry(368, 128, 75, 25);
    btnAnuluj->setAutoDefault(false);
    connect(btnAnuluj, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects as well

    setTabOrder(Edit1, repeatEdit);
    setTabOrder(repeatEdit, btnOK);
    setTabOrder(btnOK, btnAnuluj);
    // Starts in the old-password layout, with the repeat row and message hidden.
    setNewPasswordMode(false);
    // Applies the echo mode once, because toggled does not fire while the box stays unchecked.
    CheckBox1Click();
}

void TForm_Haslo::setNewPasswordMode(bool newPassword) {
    m_newPassword = newPassword;
    // Example: in new mode the shift is 40 + 18 = 58, so OK moves from y 128 to 186 and the form
    // grows from 161 to 219 pixels high.
    const int shift = newPassword ? kRepeatRowHeight + kMessageRowHeight : 0;
    repeatLabel->setVisible(newPassword);
    repeatEdit->setVisible(newPassword);
    // Clearing here drops any repeat entry or warning left from the previous call.
    repeatEdit->clear();
    messageLabel->clear();
    messageLabel->setVisible(newPassword);
    // Puts the message back in its own row below the repeat field, since AskPassword moves it
    // beside the password caption.
    messageLabel->setGeometry(16, 104 + kRepeatRowHeight + 18, 425, 16);
    Label4->move(16, 104 + (newPassword ? kRepeatRowHeight : 0));
    btnOK->move(288, 128 + shift);
    btnAnuluj->move(368, 128 + shift);
    setFixedSize(450, 161 + shift);
}

TForm_Haslo* TForm_Haslo::Instance(QWidget* owner) {
    // QPointer turns null if the dialog is destroyed, and a fresh one is then made; `owner` is
    // used only on that creation.
    static QPointer<TForm_Haslo> instance;
    if (!instance) {
        instance = new TForm_Haslo(owner);
    }
    return instance;
}

QString TForm_Haslo::AskPassword(const QString& fileName, const QString& message) {
    setNewPasswordMode(false);
    m_prefill.clear();
    // Above the field, in the room the caption "Hasło:" leaves beside it.
    messageLabel->setText(message);
    messageLabel->setVisible(!message.isEmpty());
    // Placed 8 pixels right of the caption and narrowed by the same amount, so its right edge
    // stays at x = 441.
    messageLabel->move(16 + Label3->width() + 8, 64);
    messageLabel->resize(425 - Label3->width() - 8, 16);
    return showFor(fileName);
}

QString TForm_Haslo::AskNewPassword(const QString& fileName, const QString& current) {
    setNewPasswordMode(true);
    // FormShow reads m_prefill when the dialog appears, so it has to be set before showFor runs
    // exec.
    m_prefill = current;
    const QString answer = showFor(fileName);
    // Cleared after the dialog closes, so a later AskPassword never shows the current password.
    m_prefill.clear();
    return answer;
}

QString TForm_Haslo::showFor(const QString& fileName) {
    Label2->setText(ShortenPath(fileName, Label2->fontMetrics(), Label2->width()));
    // Each ask starts with the password hidden, whatever the box showed last time.
    CheckBox1->setChecked(false);
    CheckBox1Click();
    // The answer stays empty unless OK passes btnOKClick, so Cancel and Esc return an empty
    // string; m_lastOk tells that apart from an accepted empty password.
    m_answer.clear();
    m_lastOk = false;

    // Centred on the screen of the window that asks, not on that window.
    const QScreen* where = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    if (where) {
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
    m_lastOk = exec() == QDialog::Accepted;
    Edit1->clear(); // the typed password stays nowhere but in the answer
    repeatEdit->clear();
    return m_answer;
}

// Keeps the file name whole and trims the folder part instead. Example: "/a/bc/d.txt" becomes a
// prefix of "/a/bc" + "..." + "/d.txt". If even "..." plus the name is too wide, the path is cut
// from the left by Qt's eliding.
QString TForm_Haslo::ShortenPath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) {
        return path;
    }
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = cut >= 0 ? path.mid(cut) : path; // with its separator
    const QString folder = cut >= 0 ? path.left(cut) : QString();
    // The longest start of the folder part that still leaves room for "..." and the name.
    qsizetype low = 0;
    qsizetype high = folder.size();
    while (low < high) {
        // Rounding the midpoint up makes `low = mid` always progress, so the search ends; `low` is
        // the longest folder prefix that fits.
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(folder.left(mid) + kEllipsis + name) <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    const QString shortened = folder.left(low) + kEllipsis + name;
    if (metrics.horizontalAdvance(shortened) <= width) {
        return shortened;
    }
    return metrics.elidedText(path, Qt::ElideLeft, width);
}

void TForm_Haslo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on every show, so each ask refills the fields from the current m_prefill.
    FormShow();
}

void TForm_Haslo::FormShow() {
    Edit1->setText(m_prefill);
    Edit1->selectAll();
    if (m_newPassword) {
        // The current password goes into both fields, so accepting it unchanged passes the
        // mismatch check.
        repeatEdit->setText(m_prefill);
    }
    Edit1->setFocus();
}

void TForm_Haslo::CheckBox1Click() {
    const QLineEdit::EchoMode mode = CheckBox1->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    Edit1->setEchoMode(mode);
    repeatEdit->setEchoMode(mode);
}

void TForm_Haslo::btnOKClick() {
    // On a mismatch the dialog stays open with the repeat field selected for retyping.
    if (m_newPassword && Edit1->text() != repeatEdit->text()) {
        messageLabel->setText(kMismatch);
        repeatEdit->setFocus();
        repeatEdit->selectAll();
        return;
    }
    m_answer = Edit1->text();
    accept();
}
