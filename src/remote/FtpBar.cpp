/*
 * Builds the FTP toolbar (labels, a separator-divided host and user display, and the forget
 * button) and passes downloads and uploads on to the transfer dialog. Whether the bar is shown is
 * passed to the dialog as its cue to fill in the remembered login. The dialog is reached through a
 * function called on each use, so the constructor that takes a reference just wraps it. ShowFtpBar
 * fills the host and user labels after an FTP open or save, and aFtpOdrzucExecute clears the login
 * and hides the bar again.
 */
#include "FtpBar.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

#include "Unit_zdalnyplik.h"

namespace {

// Plain text format keeps a host or user name from being read as rich text; the label is added at
// the end of the bar, so the order of calls sets the left-to-right layout.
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

FtpBar::FtpBar(TForm_ZdalnyPlik& dialog, QAction* aFtpOdrzuc, QWidget* parent)
    : FtpBar([&dialog]() -> TForm_ZdalnyPlik& { return dialog; }, aFtpOdrzuc, parent) {}

FtpBar::FtpBar(std::function<TForm_ZdalnyPlik&()> dialog, QAction* aFtpOdrzuc, QWidget* parent)
    : QToolBar(parent), m_dialog(std::move(dialog)) {
    setObjectName(QStringLiteral("ToolBar2"));
    setWindowTitle(QStringLiteral("FTP"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Label1 = MakeLabel(this, "Label1", QStringLiteral(" FTP: "), false);
    addSeparator();
    btnFtpOdrzuc = new QToolButton(this);
    btnFtpOdrzuc->setObjectName(QStringLiteral("btnFtpOdrzuc"));
    btnFtpOdrzuc->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnFtpOdrzuc->setDefaultAction(aFtpOdrzuc);
    addWidget(btnFtpOdrzuc);
    addSeparator();
    Label2 = MakeLabel(this, "Label2", QStringLiteral(" Host: "), false);
    Label3 = MakeLabel(this, "Label3", QString(), true);
    addSeparator();
    Label4 = MakeLabel(this, "Label4", QStringLiteral(" User: "), false);
    Label5 = MakeLabel(this, "Label5", QString(), true);
    addSeparator();
    // Starting hidden makes Shown() false, so the first transfer opens the dialog with empty login
    // fields.
    hide();
}

bool FtpBar::Download(QString& location, QByteArray& buffer, const QStringList& recentAddresses) {
    // Shown() becomes the dialog's login flag.
    return m_dialog().DownloadToStream(location, buffer, Shown(), recentAddresses);
}

bool FtpBar::Upload(QString& location, const QByteArray& buffer, const QStringList& recentAddresses) {
    return m_dialog().UploadFromStream(location, buffer, Shown(), recentAddresses);
}

void FtpBar::ShowFtpBar(const QString& sourceKind) {
    // Only the exact, case-sensitive kind "FTP" shows the bar.
    if (sourceKind != QLatin1StringView("FTP")) {
        return;
    }
    // FtpHost adds ":port" only for a port other than 21.
    Label3->setText(m_dialog().FtpHost());
    Label5->setText(m_dialog().FtpUser());
    show();
}

void FtpBar::aFtpOdrzucExecute() {
    // The login is cleared before hiding, so the next transfer starts with empty fields.
    m_dialog().ForgetFtpLogin();
    hide();
}
