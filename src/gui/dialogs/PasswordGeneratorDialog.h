#pragma once

#include <QDialog>

#include "core/passwords/PasswordGenerator.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Generuj hasło": a new random password from the length and the kinds of characters chosen, with its
// entropy in bits shown as the choices change. A new password is drawn at every change and by "Losuj
// ponownie"; "OK" takes the one shown. The choices stay for the next showing.
class PasswordGeneratorDialog : public QDialog {
    Q_OBJECT

public:
    explicit PasswordGeneratorDialog(QWidget* parent = nullptr);

    // Shows the dialog modally; true with the password taken when closed with "OK".
    bool Ask(QString& password);

    PasswordGenerator::Options options() const;
    // The password shown now (empty when the choices allow none).
    QString password() const;

    QSpinBox* lengthBox = nullptr;
    QCheckBox* lowercaseBox = nullptr;
    QCheckBox* uppercaseBox = nullptr;
    QCheckBox* digitsBox = nullptr;
    QCheckBox* specialBox = nullptr;
    QCheckBox* avoidSimilarBox = nullptr;
    QLineEdit* passwordField = nullptr;
    QLabel* entropyLabel = nullptr;
    QPushButton* regenerateButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

public slots:
    // Draws a new password for the choices as they stand and shows its entropy, or why there is none.
    void regenerate();
};
