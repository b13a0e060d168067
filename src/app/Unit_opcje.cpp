/*
 * Edits the caller's OptionFlags through nine check boxes. The boxes and the flags are paired by
 * position, through the lists that boxesOf and flagsOf return. Each showing the program asks for
 * centres the dialog and then has FormShow copy every flag into its box. "OK" copies every box
 * back and accepts. "Anuluj", Escape and the close box reject and leave the flags as they were. A
 * new option needs its box and its flag at the same index in both lists.
 */
#include "Unit_opcje.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "OptionFlags.h"

namespace {

const QString kProtectionNote =
    QStringLiteral("Ochrona zgodna tylko ukrywa tekst pliku; silne szyfrowanie naprawdę go szyfruje.");

// The boxes in the order of the flags they edit.
QList<QCheckBox*> boxesOf(const TForm_Opcje& dialog) {
    // The order must match flagsOf index for index. CheckBox9 is last here, at index 8, paired
    // with SilneSzyfrowanie, although the layout shows it right after CheckBox6.
    return {dialog.CheckBox1, dialog.CheckBox2, dialog.CheckBox3, dialog.CheckBox4, dialog.CheckBox5,
            dialog.CheckBox6, dialog.CheckBox7, dialog.CheckBox8, dialog.CheckBox9};
}

// Index i is the flag of box i in boxesOf; for example, index 4, BlokujKopieProgramu, goes with
// CheckBox5. The loops count by the box list and read this one with at(), so both lists must stay
// the same length.
QList<bool*> flagsOf(OptionFlags& o) {
    return {&o.WczytajOstatniPlik,  &o.OtworzPoEksporcie,   &o.MinimalizujDoTraya,
            &o.PrzywrocPoMiniboxie, &o.BlokujKopieProgramu, &o.SzyfrowaniePlikow,
            &o.ZapamietajPlikiHTTP, &o.ZapamietajPlikiFTP,  &o.SilneSzyfrowanie};
}

} // namespace

// The flags are held by reference, so the OptionFlags object must outlive the dialog.
TForm_Opcje::TForm_Opcje(QWidget* parent, OptionFlags& options)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_options(options) {
    setObjectName(QStringLiteral("Form_Opcje"));
    setWindowTitle(QStringLiteral("Opcje"));
    setModal(true);
    resize(385, 370);

    // The object name lets code find each box by name through findChild.
    const auto makeBox = [](const char* name, const QString& caption, QWidget* parent) {
        auto* box = new QCheckBox(caption, parent);
        box->setObjectName(QLatin1StringView(name));
        return box;
    };
    CheckBox1 = makeBox("CheckBox1", QStringLiteral("Przy starcie wczytaj ostatnio otwarty plik"), this);
    CheckBox2 =
        makeBox("CheckBox2", QStringLiteral("Po eksporcie do TXT otwórz w domyślnej aplikacji"), this);
    CheckBox3 = makeBox("CheckBox3", QStringLiteral("Minimalizuj do tray'a"), this);
    CheckBox4 = makeBox("CheckBox4", QStringLiteral("Przywróć po zamknięciu miniboxa"), this);
    CheckBox5 = makeBox("CheckBox5", QStringLiteral("Blokuj uruchomienie kopii programu"), this);
    CheckBox6 = makeBox("CheckBox6", QStringLiteral("Proponuj szyfrowanie plików"), this);
    CheckBox9 = makeBox("CheckBox9",
                        QStringLiteral("Silne szyfrowanie (pliki nieczytelne dla starszych wersji)"), this);
    GroupBox1 = new QGroupBox(QStringLiteral("Zapamiętaj na liście ostatnio otwartych plików"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // These two boxes are children of the group box and are laid out by its own layout below, not
    // the dialog's main column.
    CheckBox7 = makeBox("CheckBox7", QStringLiteral("Pliki pobrane z HTTP"), GroupBox1);
    CheckBox8 = makeBox("CheckBox8", QStringLiteral("Pliki pobrane i zapisane z/na FTP"), GroupBox1);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK is the default button, so Enter accepts the dialog from any box.
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    btnAnuluj = new QPushButton(QStringLiteral("Anuluj"), this);
    btnAnuluj->setObjectName(QStringLiteral("btnAnuluj"));
    // Without auto-default, giving Anuluj the focus does not make Enter cancel.
    btnAnuluj->setAutoDefault(false);
    // OK goes through btnOKClick so the flags are written before the dialog is accepted.
    connect(btnOK, &QPushButton::clicked, this, &TForm_Opcje::btnOKClick);
    // Escape and the close box reject the dialog just as this button does.
    connect(btnAnuluj, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    // This is the visual order, which differs from the flag order: CheckBox9 sits under CheckBox6,
    // and boxes 7 and 8 go into the group.
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox9}) {
        layout->addWidget(box);
    }
    // What the two protected forms mean, under their boxes.
    protectionNote = new QLabel(kProtectionNote, this);
    protectionNote->setObjectName(QStringLiteral("protectionNote"));
    protectionNote->setWordWrap(true);
    protectionNote->setContentsMargins(20, 0, 0, 0);
    layout->addWidget(protectionNote);
    auto* groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->addWidget(CheckBox7);
    groupLayout->addWidget(CheckBox8);
    // The stretch pushes the group box and the buttons to the bottom when the dialog is taller
    // than its contents.
    layout->addStretch(1);
    layout->addWidget(GroupBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAnuluj);
    layout->addLayout(buttons);

    QWidget::setTabOrder(CheckBox1, CheckBox2);
    QWidget::setTabOrder(CheckBox2, CheckBox3);
    QWidget::setTabOrder(CheckBox3, CheckBox4);
    QWidget::setTabOrder(CheckBox4, CheckBox5);
    QWidget::setTabOrder(CheckBox5, CheckBox6);
    QWidget::setTabOrder(CheckBox6, CheckBox9);
    QWidget::setTabOrder(CheckBox9, btnOK);
    QWidget::setTabOrder(btnOK, btnAnuluj);
    // After the buttons, Tab moves into the group box's two boxes, although the group is shown
    // above the buttons.
    QWidget::setTabOrder(btnAnuluj, CheckBox7);
    QWidget::setTabOrder(CheckBox7, CheckBox8);
}

void TForm_Opcje::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Returning here keeps unconfirmed changes to the boxes when the window system shows the
    // dialog again.
    if (event->spontaneous()) {
        return; // shown again by the window system (restored), not by the program
    }
    // The dialog is centred on the parent's screen, or on its own screen when it has no parent.
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
        // The client area is centred. The window manager's frame is not known before the first showing:
        // centring the frame would put the dialog elsewhere once the frame is known.
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    }
    // This refill comes after positioning, so each new opening shows the stored flags and drops
    // any change not confirmed with OK.
    FormShow();
}

void TForm_Opcje::FormShow() {
    const QList<QCheckBox*> boxes = boxesOf(*this);
    const QList<bool*> flags = flagsOf(m_options);
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        boxes.at(i)->setChecked(*flags.at(i));
    }
    // Focus starts on the first box on every showing the program asks for.
    CheckBox1->setFocus();
}

void TForm_Opcje::btnOKClick() {
    const QList<QCheckBox*> boxes = boxesOf(*this);
    const QList<bool*> flags = flagsOf(m_options);
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        *flags.at(i) = boxes.at(i)->isChecked();
    }
    accept();
}
