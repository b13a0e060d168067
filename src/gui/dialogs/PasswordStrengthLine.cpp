/*
 * Keeps a label under a password field showing the password's estimated strength. The label is
 * redrawn on every text change of the field and whenever the user words change. When the estimate
 * is weak, it adds a warning line in the warning colour, and warns() reports that state.
 */
#include "gui/dialogs/PasswordStrengthLine.h"

#include <QLineEdit>
#include <QPalette>

#include "core/passwords/PasswordStrength.h"
#include "gui/common/FocusColours.h"

PasswordStrengthLine::PasswordStrengthLine(QLineEdit* field, QWidget* parent)
    : QLabel(parent), m_field(field) {
    setObjectName(QStringLiteral("passwordStrengthLine"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    connect(m_field, &QLineEdit::textChanged, this, &PasswordStrengthLine::refresh);
    refresh();
}

void PasswordStrengthLine::setUserWords(const QStringList& words) {
    m_userWords = words;
    refresh();
}

void PasswordStrengthLine::refresh() {
    const QString password = m_field->text();
    if (password.isEmpty()) {
        m_warns = false;
        clear();
        return;
    }
    const PasswordStrength::Estimate estimate = PasswordStrength::Assess(password, m_userWords);
    m_warns = estimate.weak();
    QString line = PasswordStrength::Describe(estimate);
    if (m_warns) {
        line += u'\n' + PasswordStrength::Warning(estimate);
    }
    setText(line);
    // The warning in the dialog's warning colour; the estimate alone in the usual one.
    QPalette look = parentWidget() ? parentWidget()->palette() : palette();
    if (m_warns) {
        look.setColor(QPalette::WindowText, FocusColours::WarningText(look));
    }
    setPalette(look);
}
