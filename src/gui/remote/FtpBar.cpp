/*
 * Builds a fixed toolbar of captions, bold value labels and a button driven by an action passed in
 * by the caller, and keeps it hidden until ShowLogin fills the host and user labels and shows it.
 * HideLogin only hides the bar and leaves the last texts in the labels.
 */
#include "gui/remote/FtpBar.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

namespace {

// Each call appends its label to the end of the bar, so the order of calls in the constructor is
// the order on screen.
QLabel* MakeLabel(QToolBar* bar, const char* name, const QString& text, bool bold) {
    auto* label = new QLabel(text, bar);
    label->setObjectName(QLatin1StringView(name));
    // Plain text, so a host or user name is shown as written and never read as rich text.
    label->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    bar->addWidget(label);
    return label;
}

} // namespace

FtpBar::FtpBar(QAction* ftpDiscardAction, QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("ftpBar"));
    setWindowTitle(QStringLiteral("FTP"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ftpCaption = MakeLabel(this, "ftpCaption", QStringLiteral(" FTP: "), false);
    addSeparator();
    discardButton = new QToolButton(this);
    discardButton->setObjectName(QStringLiteral("discardButton"));
    discardButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    discardButton->setDefaultAction(ftpDiscardAction);
    addWidget(discardButton);
    addSeparator();
    hostCaption = MakeLabel(this, "hostCaption", QStringLiteral(" Host: "), false);
    hostLabel = MakeLabel(this, "hostLabel", QString(), true);
    addSeparator();
    userCaption = MakeLabel(this, "userCaption", QStringLiteral(" User: "), false);
    userLabel = MakeLabel(this, "userLabel", QString(), true);
    addSeparator();
    // Starts hidden: only ShowLogin brings it on screen.
    hide();
}

void FtpBar::ShowLogin(const QString& host, const QString& user) {
    hostLabel->setText(host);
    userLabel->setText(user);
    show();
}

void FtpBar::HideLogin() {
    hide();
}
