/*
 * Builds a modal dialog that draws a random password from the chosen length and character classes,
 * shows its entropy, and hands the shown password to the caller of Ask. Every control change and
 * the regenerate button call regenerate. It reads the controls through options and asks
 * PasswordGenerator for a password. It then either shows the password with its entropy and enables
 * OK, or shows the generator's error, clears the field and disables OK. Ask draws the first
 * password, runs the dialog and empties the field afterwards, so password() only reflects a drawn
 * password while the dialog is open.
 */
#include "gui/dialogs/PasswordGeneratorDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/passwords/PasswordStrength.h"
#include "gui/common/WidgetLook.h"

PasswordGeneratorDialog::PasswordGeneratorDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("passwordGeneratorDialog"));
    setWindowTitle(QStringLiteral("Generuj hasło"));
    setModal(true);

    lengthBox = new QSpinBox(this);
    lengthBox->setObjectName(QStringLiteral("lengthBox"));
    // The spin box cannot leave the generator's own length range, so options never carries a
    // length outside kMinLength..kMaxLength.
    lengthBox->setRange(PasswordGenerator::kMinLength, PasswordGenerator::kMaxLength);
    lengthBox->setValue(PasswordGenerator::kDefaultLength);
    lengthBox->setAccessibleName(QStringLiteral("Długość"));
    const auto makeBox = [this](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QLatin1StringView(name));
        // Each box starts checked, and the similar-characters box is unchecked just below; no
        // signal is connected yet, so neither step draws a password.
        box->setChecked(true);
        return box;
    };
    lowercaseBox = makeBox("lowercaseBox", QStringLiteral("małe litery"));
    uppercaseBox = makeBox("uppercaseBox", QStringLiteral("wielkie litery"));
    digitsBox = makeBox("digitsBox", QStringLiteral("cyfry"));
    specialBox = makeBox("specialBox", QStringLiteral("znaki specjalne"));
    avoidSimilarBox = makeBox("avoidSimilarBox", QStringLiteral("bez podobnych znaków (0O1lI|)"));
    avoidSimilarBox->setChecked(false);

    passwordField = new QLineEdit(this);
    passwordField->setObjectName(QStringLiteral("passwordField"));
    passwordField->setReadOnly(true);
    passwordField->setFont(WidgetLook::PixelFont(QStringLiteral("Courier New"), 13));
    passwordField->setAccessibleName(QStringLiteral("Hasło"));
    passwordField->setMinimumWidth(360);
    entropyLabel = new QLabel(this);
    entropyLabel->setObjectName(QStringLiteral("entropyLabel"));
    entropyLabel->setWordWrap(true);
    regenerateButton = new QPushButton(QStringLiteral("Losuj ponownie"), this);
    regenerateButton->setObjectName(QStringLiteral("regenerateButton"));
    // Neither regenerate nor Cancel is auto-default, so Enter goes to OK, the default button, and
    // takes the shown password rather than drawing a new one.
    regenerateButton->setAutoDefault(false);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Anuluj"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Długość:"), lengthBox);
    layout->addLayout(form);
    for (QCheckBox* box : {lowercaseBox, uppercaseBox, digitsBox, specialBox, avoidSimilarBox}) {
        layout->addWidget(box);
    }
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(passwordField, 1);
    passwordRow->addWidget(regenerateButton);
    layout->addLayout(passwordRow);
    layout->addWidget(entropyLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    // Connected once every widget is there: each change draws a new password.
    for (QCheckBox* box : {lowercaseBox, uppercaseBox, digitsBox, specialBox, avoidSimilarBox}) {
        connect(box, &QCheckBox::toggled, this, &PasswordGeneratorDialog::regenerate);
    }
    connect(lengthBox, &QSpinBox::valueChanged, this, &PasswordGeneratorDialog::regenerate);
    connect(regenerateButton, &QPushButton::clicked, this, &PasswordGeneratorDialog::regenerate);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

PasswordGenerator::Options PasswordGeneratorDialog::options() const {
    PasswordGenerator::Options options;
    options.length = lengthBox->value();
    // Classes start empty and gain one flag per checked box: with only lowercase and digits
    // checked, classes is Lowercase | Digits; with none checked it stays 0 and is passed to
    // Generate as it is.
    options.classes = 0;
    options.classes |= lowercaseBox->isChecked() ? PasswordGenerator::Lowercase : 0u;
    options.classes |= uppercaseBox->isChecked() ? PasswordGenerator::Uppercase : 0u;
    options.classes |= digitsBox->isChecked() ? PasswordGenerator::Digits : 0u;
    options.classes |= specialBox->isChecked() ? PasswordGenerator::Special : 0u;
    options.avoidSimilar = avoidSimilarBox->isChecked();
    return options;
}

QString PasswordGeneratorDialog::password() const {
    return passwordField->text();
}

void PasswordGeneratorDialog::regenerate() {
    const PasswordGenerator::Options chosen = options();
    QString password;
    QString error;
    // The entropy shown is computed from the options through EntropyBits, not from the drawn
    // string, so it stays the same across redraws with unchanged choices.
    if (PasswordGenerator::Generate(chosen, password, &error)) {
        passwordField->setText(password);
        entropyLabel->setText(
            QStringLiteral("Entropia: %1")
                .arg(PasswordStrength::BitsInWords(PasswordGenerator::EntropyBits(chosen))));
        okButton->setEnabled(true);
    } else {
        // The field is emptied and OK disabled, so no password drawn under earlier choices can be
        // taken; the label carries the generator's message in place of the entropy.
        passwordField->clear();
        entropyLabel->setText(error);
        okButton->setEnabled(false);
    }
}

bool PasswordGeneratorDialog::Ask(QString& password) {
    // A fresh password is drawn at each showing, because choices kept from the previous showing
    // fire no signal when nothing is toggled.
    regenerate();
    lengthBox->setFocus();
    // Acceptance needs both OK and a non-empty field; an empty field yields false and an empty
    // password.
    const bool accepted = exec() == QDialog::Accepted && !passwordField->text().isEmpty();
    password = accepted ? passwordField->text() : QString();
    // The password leaves the dialog with the caller: nothing of it stays on show here.
    passwordField->clear();
    return accepted;
}
