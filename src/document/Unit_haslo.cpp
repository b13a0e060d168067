#include "Unit_haslo.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "WidgetLook.h"

namespace {

const QString kEllipsis = QStringLiteral("...");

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

    Label4 = caption(QStringLiteral("Puste hasło - bez kodowania"), QStringLiteral("Label4"), 16, 104);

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

    setTabOrder(Edit1, btnOK);
    setTabOrder(btnOK, btnAnuluj);
    CheckBox1Click();
}

TForm_Haslo* TForm_Haslo::Instance(QWidget* owner) {
    static QPointer<TForm_Haslo> instance;
    if (!instance) {
        instance = new TForm_Haslo(owner);
    }
    return instance;
}

QString TForm_Haslo::AskPassword(const QString& fileName) {
    Label2->setText(ShortenPath(fileName, Label2->fontMetrics(), Label2->width()));
    CheckBox1->setChecked(false);
    CheckBox1Click();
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
    return m_answer;
}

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
    FormShow();
}

void TForm_Haslo::FormShow() {
    Edit1->clear();
    Edit1->setFocus();
}

void TForm_Haslo::CheckBox1Click() {
    Edit1->setEchoMode(CheckBox1->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TForm_Haslo::btnOKClick() {
    m_answer = Edit1->text();
    accept();
}
