#include "gui/remote/FtpBar.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

#include "gui/remote/TransferDialog.h"

namespace {

QLabel* MakeLabel(QToolBar* bar, const char* name, const QString& text, bool bold) {
    auto* label = new QLabel(text, bar);
    label->setObjectName(QLatin1StringView(name));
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

FtpBar::FtpBar(TransferDialog& dialog, QAction* ftpDiscardAction, QWidget* parent)
    : FtpBar([&dialog]() -> TransferDialog& { return dialog; }, ftpDiscardAction, parent) {}

FtpBar::FtpBar(std::function<TransferDialog&()> dialog, QAction* ftpDiscardAction, QWidget* parent)
    : QToolBar(parent), m_dialog(std::move(dialog)) {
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
    hide();
}

bool FtpBar::Download(QString& location, QByteArray& buffer, const QStringList& recentAddresses) {
    return m_dialog().DownloadToStream(location, buffer, Shown(), recentAddresses);
}

bool FtpBar::Upload(QString& location, const QByteArray& buffer, const QStringList& recentAddresses) {
    return m_dialog().UploadFromStream(location, buffer, Shown(), recentAddresses);
}

void FtpBar::ShowFtpBar(Locations::Kind sourceKind) {
    if (sourceKind != Locations::Kind::Ftp) {
        return;
    }
    hostLabel->setText(m_dialog().FtpHost());
    userLabel->setText(m_dialog().FtpUser());
    show();
}

void FtpBar::onFtpDiscardTriggered() {
    m_dialog().ForgetFtpLogin();
    hide();
}
