#pragma once

#include <QLabel>
#include <QStringList>

class QLineEdit;

// The line under a new password's fields: the estimate of how hard the password typed into `field` is to
// guess, in words and bits ("Siła hasła: słabe (ok. 31 bitów)"), and under about 50 bits a warning: the
// user may still keep the password. Empty while the field is.
class PasswordStrengthLine : public QLabel {
    Q_OBJECT

public:
    PasswordStrengthLine(QLineEdit* field, QWidget* parent);

    // Words that make a password easy for someone who knows the notebook (its file name); they count
    // against a password that holds them.
    void setUserWords(const QStringList& words);
    // Whether the warning shows now.
    bool warns() const { return m_warns; }

public slots:
    void refresh();

private:
    QLineEdit* m_field;
    QStringList m_userWords;
    bool m_warns = false;
};
