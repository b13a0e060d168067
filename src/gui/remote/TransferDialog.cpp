/*
 * Each DownloadToStream or UploadFromStream call sets the mode and the buffer pointer, lets
 * Prepare fill the inputs, then runs the dialog modally. onShown resets the state and arms a timer
 * that may start an HTTP download by itself. A start builds a RemoteTransfer request, and the
 * transfer's signals feed the log and progress bar. Its end reaches TransferEnded, which either
 * copies the bytes into the caller's buffer and accepts, or reports the error and re-enables the
 * inputs for another try. The FTP login taken at each FTP start stays in members across calls, and
 * ftpLoginChanged announces every change to it.
 */
#include "gui/remote/TransferDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

#include "core/contracts/Prompts.h"
#include "core/remote/Locations.h"
#include "core/remote/RemoteAddress.h"
#include "core/remote/RemoteTransfer.h"
#include "gui/common/Accessibility.h"
#include "gui/common/WidgetLook.h"

namespace {

const QString kHttpError = QStringLiteral("Błąd pobierania pliku z HTTP:\n");
const QString kFtpError = QStringLiteral("Błąd pobierania pliku z FTP:\n");
const QString kUploadError = QStringLiteral("Błąd wysyłania pliku na FTP:\n");

// Overwrites a secret before its memory is given back.
void Wipe(QString& secret) {
    secret.fill(QChar(0));
    secret.clear();
}

} // namespace

TransferDialog::TransferDialog(Prompts& prompts, QWidget* parent)
    : QDialog(parent, WidgetLook::kFixedDialogFlags), m_prompts(prompts) {
    setObjectName(QStringLiteral("transferDialog"));
    setModal(true);
    setFont(WidgetLook::PixelFont(QStringLiteral("Tahoma"), 11)); // 8 pt

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // fits what is shown, cannot be resized

    addressCaption = new QLabel(QStringLiteral("Plik:"), this);
    addressCaption->setObjectName(QStringLiteral("addressCaption"));
    layout->addWidget(addressCaption);

    addressBox = new QComboBox(this);
    addressBox->setObjectName(QStringLiteral("addressBox"));
    addressBox->setEditable(true);
    // A confirmed address is not added to the drop-down; Prepare rebuilds the list from the
    // caller's recent addresses on each call.
    addressBox->setInsertPolicy(QComboBox::NoInsert);
    // Addresses differ by letter case: a typed one must never turn into a recent one spelt otherwise.
    addressBox->completer()->setCaseSensitivity(Qt::CaseSensitive);
    addressBox->setMinimumWidth(420);
    addressCaption->setBuddy(addressBox);
    // The box's own field and list are what a screen reader meets: they carry its caption.
    Accessibility::NameAfter(addressBox, addressCaption);
    Accessibility::NameAfter(addressBox->lineEdit(), addressCaption);
    addressBox->view()->setAccessibleName(QStringLiteral("Ostatnie adresy"));
    layout->addWidget(addressBox);
    // The start button is enabled only while the box holds text.
    connect(addressBox, &QComboBox::editTextChanged, this, &TransferDialog::onAddressChanged);
    // Typed or pasted, a login leaves the address as soon as the user is done with the box.
    connect(addressBox->lineEdit(), &QLineEdit::editingFinished, this,
            &TransferDialog::TakeLoginFromTypedAddress);

    loginGroup = new QGroupBox(QStringLiteral("Parametry FTP"), this);
    loginGroup->setObjectName(QStringLiteral("loginGroup"));
    auto* grid = new QGridLayout(loginGroup);
    userCaption = new QLabel(QStringLiteral("Login:"), loginGroup);
    userCaption->setObjectName(QStringLiteral("userCaption"));
    userEdit = new QLineEdit(loginGroup);
    userEdit->setObjectName(QStringLiteral("userEdit"));
    userCaption->setBuddy(userEdit);
    passwordCaption = new QLabel(QStringLiteral("Hasło"), loginGroup);
    passwordCaption->setObjectName(QStringLiteral("passwordCaption"));
    passwordEdit = new QLineEdit(loginGroup);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    WidgetLook::MaskWithAsterisks(passwordEdit, this);
    passwordCaption->setBuddy(passwordEdit);
    Accessibility::NameAfter(userEdit, userCaption);
    Accessibility::NameAfter(passwordEdit, passwordCaption);
    showPasswordBox = new QCheckBox(QStringLiteral("Pokaż"), loginGroup);
    showPasswordBox->setObjectName(QStringLiteral("showPasswordBox"));
    showPasswordBox->setFocusPolicy(Qt::ClickFocus); // skipped by the Tab key
    connect(showPasswordBox, &QCheckBox::toggled, this, &TransferDialog::onShowPasswordToggled);
    passiveModeBox = new QCheckBox(QStringLiteral("Tryb pasywny"), loginGroup);
    passiveModeBox->setObjectName(QStringLiteral("passiveModeBox"));
    passiveModeBox->setChecked(false);
    grid->addWidget(userCaption, 0, 0);
    grid->addWidget(userEdit, 1, 0);
    grid->addWidget(passwordCaption, 0, 1);
    grid->addWidget(passwordEdit, 1, 1);
    grid->addWidget(showPasswordBox, 1, 2);
    grid->addWidget(passiveModeBox, 2, 0, 1, 3);
    layout->addWidget(loginGroup);

    startButton = new QPushButton(QStringLiteral("Pobierz"), this);
    startButton->setObjectName(QStringLiteral("startButton"));
    startButton->setAutoDefault(false); // the dialog has no default button
    connect(startButton, &QPushButton::clicked, this, &TransferDialog::onStartClicked);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(startButton);
    layout->addLayout(buttonRow);

    progressCaption = new QLabel(QStringLiteral("Pobieranie:"), this);
    progressCaption->setObjectName(QStringLiteral("progressCaption"));
    layout->addWidget(progressCaption);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // 0..100 is only a placeholder until onTransferBegin sets the range from the expected size.
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    Accessibility::NameAfter(progressBar, progressCaption);
    layout->addWidget(progressBar);

    logView = new QPlainTextEdit(this);
    logView->setObjectName(QStringLiteral("logView"));
    logView->setAccessibleName(QStringLiteral("Przebieg połączenia"));
    logView->setReadOnly(true);
    logView->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    logView->setFont(mono);
    logView->setFixedHeight(140);
    layout->addWidget(logView);

    transferStartTimer = new QTimer(this);
    transferStartTimer->setObjectName(QStringLiteral("transferStartTimer"));
    transferStartTimer->setSingleShot(true);
    // Fires once, 100 ms after each showing, because onShown starts it. AbortTransfer stops it if
    // the dialog closes first.
    transferStartTimer->setInterval(100);
    connect(transferStartTimer, &QTimer::timeout, this, &TransferDialog::onTransferStartTimeout);

    // Enter moves to the next control wherever it is pressed.
    for (QWidget* w : {static_cast<QWidget*>(addressBox), static_cast<QWidget*>(addressBox->lineEdit()),
                       static_cast<QWidget*>(userEdit), static_cast<QWidget*>(passwordEdit),
                       static_cast<QWidget*>(showPasswordBox), static_cast<QWidget*>(passiveModeBox),
                       static_cast<QWidget*>(startButton), static_cast<QWidget*>(logView)}) {
        // Both the combo box and its line edit are watched, since typed keys reach the line edit.
        w->installEventFilter(this);
    }

    // Owned by the dialog. Its finished signal goes straight to TransferEnded.
    m_transfer = new RemoteTransfer(this);
    connect(m_transfer, &RemoteTransfer::status, this, &TransferDialog::onTransferStatus);
    connect(m_transfer, &RemoteTransfer::workBegin, this, &TransferDialog::onTransferBegin);
    connect(m_transfer, &RemoteTransfer::work, this, &TransferDialog::onTransferProgress);
    connect(m_transfer, &RemoteTransfer::finished, this, &TransferDialog::TransferEnded);
}

TransferDialog::~TransferDialog() {
    // Follows the same path as AbortTransfer, then overwrites the remembered password, which
    // otherwise outlives every transfer.
    m_transfer->Cancel();
    RestoreCursor();
    Wipe(m_ftpPassword);
}

QString TransferDialog::FtpHost() const {
    // Example: host "::1", port 2121 gives "[::1]:2121", and "example.org" with port 21 stays
    // "example.org". The brackets keep an IPv6 host's colons apart from the port.
    if (m_ftpHost.isEmpty() || m_ftpPort == 21) {
        return m_ftpHost;
    }
    const QString host = m_ftpHost.contains(u':') ? u'[' + m_ftpHost + u']' : m_ftpHost;
    return host + u':' + QString::number(m_ftpPort);
}

void TransferDialog::ForgetFtpLogin() {
    m_ftpHost.clear();
    // 21 is the port FtpHost leaves out, so a forgotten login reads back as an empty host.
    m_ftpPort = 21;
    m_ftpUser.clear();
    Wipe(m_ftpPassword);
    emit ftpLoginChanged();
}

void TransferDialog::Prepare(const QString& caption, const QStringList& recent, const QString& location,
                             bool login, bool upload) {
    // The fields are set first so that a login written into the address, taken out next, overrides
    // the remembered or cleared one.
    if (login) {
        userEdit->setText(m_ftpUser);
        passwordEdit->setText(m_ftpPassword);
    } else {
        userEdit->clear();
        passwordEdit->clear();
    }
    // A login written into the address (command line, a drop) is never shown in the box or its list.
    const QString shown = TransferMode == Mode::HttpDownload ? location : TakeLoginFromAddress(location);
    QStringList addresses = recent;
    Locations::MoveToTop(addresses, shown);
    addressBox->clear();
    addressBox->addItems(addresses);
    // Index -1 followed by setEditText keeps the box from showing the first recent address in
    // place of location.
    addressBox->setCurrentIndex(-1);
    addressBox->setEditText(shown);
    // Called directly so the start button follows the new text even when no change signal was
    // sent.
    onAddressChanged();
    setWindowTitle(caption);
    // The group is hidden for HTTP; adjustSize in onShown then fits the dialog to it.
    loginGroup->setVisible(TransferMode != Mode::HttpDownload);
    startButton->setText(upload ? QStringLiteral("Wyślij") : QStringLiteral("Pobierz"));
    progressCaption->setText(upload ? QStringLiteral("Wysyłanie:") : QStringLiteral("Pobieranie:"));
    Accessibility::NameAfter(progressBar, progressCaption);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
}

bool TransferDialog::DownloadToStream(QString& location, QByteArray& buffer, bool login,
                                      const QStringList& recentAddresses) {
    // Any other scheme returns before anything is prepared or shown.
    if (RemoteAddress::IsHttpAddress(location)) {
        TransferMode = Mode::HttpDownload;
    } else if (RemoteAddress::IsFtpAddress(location)) {
        TransferMode = Mode::FtpDownload;
    } else {
        return false;
    }
    const bool http = TransferMode == Mode::HttpDownload;
    m_target = &buffer;
    m_source = nullptr;
    Prepare(http ? QStringLiteral("Pobieranie pliku z HTTP") : QStringLiteral("Pobieranie pliku z FTP"),
            recentAddresses, location, login, false);
    exec();
    // Cleared after exec, so TransferEnded writes into the buffer only while this call is running.
    m_target = nullptr;
    location = addressBox->currentText();
    // Completed is set only by a successful TransferEnded, and an empty download still counts as a
    // failure. Example: closing the dialog leaves Completed false from onShown, so the call
    // returns false.
    return Completed && !buffer.isEmpty();
}

bool TransferDialog::UploadFromStream(QString& location, const QByteArray& buffer, bool login,
                                      const QStringList& recentAddresses) {
    TransferMode = Mode::FtpUpload;
    m_target = nullptr;
    m_source = &buffer;
    Prepare(QStringLiteral("Wysyłanie..."), recentAddresses, location, login, true);
    exec();
    m_source = nullptr;
    location = addressBox->currentText();
    // An upload receives nothing, so Completed alone decides.
    return Completed;
}

void TransferDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    onShown();
}

void TransferDialog::onShown() {
    // Reset on every showing, so a success from an earlier call never counts for this one.
    Completed = false;
    adjustSize(); // fits the group box being shown or hidden
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Done after adjustSize, so the centre is taken from the new size.
        move(area.center() - rect().center());
    }
    SetInputsEnabled(true);
    addressBox->setFocus();
    addressBox->lineEdit()->selectAll();
    showPasswordBox->setChecked(false);
    // setChecked(false) on a box that is already unchecked emits no toggled, so the echo mode is
    // set directly.
    onShowPasswordToggled();
    logView->clear();
    transferStartTimer->start();
}

void TransferDialog::onTransferStartTimeout() {
    transferStartTimer->stop();
    // Only an HTTP download starts by itself, only when WindowsFileExt finds something in the
    // address, and only while the button is enabled.
    if (TransferMode == Mode::HttpDownload &&
        !RemoteAddress::WindowsFileExt(addressBox->currentText()).isEmpty() && startButton->isEnabled()) {
        onStartClicked();
    }
}

void TransferDialog::onAddressChanged() {
    // Also off while the box is disabled, so a change signal during a transfer cannot turn the
    // button back on.
    startButton->setEnabled(addressBox->isEnabled() && !addressBox->currentText().isEmpty());
}

void TransferDialog::onShowPasswordToggled() {
    passwordEdit->setEchoMode(showPasswordBox->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TransferDialog::SetInputsEnabled(bool enabled) {
    addressBox->setEnabled(enabled);
    userEdit->setEnabled(enabled);
    passwordEdit->setEnabled(enabled);
    showPasswordBox->setEnabled(enabled);
    passiveModeBox->setEnabled(enabled);
    // Same rule as onAddressChanged: enabling never turns on the button for an empty address.
    startButton->setEnabled(enabled && !addressBox->currentText().isEmpty());
}

void TransferDialog::onStartClicked() {
    // This guards both the button and the automatic start, so nothing starts twice or with an
    // empty address.
    if (m_transfer->IsRunning() || addressBox->currentText().isEmpty()) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors stack, so the flag records the single push that RestoreCursor must undo.
    m_cursorSet = true;
    SetInputsEnabled(false);
    switch (TransferMode) {
    case Mode::HttpDownload:
        DownloadHttp();
        break;
    case Mode::FtpDownload:
        DownloadFtp();
        break;
    case Mode::FtpUpload:
        UploadFtp();
        break;
    }
}

void TransferDialog::DownloadHttp() {
    RemoteTransfer::Request request;
    request.kind = RemoteTransfer::Kind::HttpDownload;
    // HTTP addresses are sent as typed; no login is taken out of them.
    request.url = addressBox->currentText();
    m_transfer->Start(request);
}

void TransferDialog::DownloadFtp() {
    StartFtp(false);
}

void TransferDialog::UploadFtp() {
    StartFtp(true);
}

QString TransferDialog::TakeLoginFromAddress(const QString& text) {
    const RemoteAddress::FtpAddress address = RemoteAddress::ParseFtpAddress(text);
    if (!address.hasUser && !address.hasPassword) {
        // With neither part present the text comes back unchanged, so callers can compare the
        // result with the input.
        return text;
    }
    // The login goes where logins belong; the address keeps no secret.
    if (address.hasUser) {
        userEdit->setText(address.user);
    }
    if (address.hasPassword) {
        passwordEdit->setText(address.password);
    }
    return address.address;
}

void TransferDialog::TakeLoginFromTypedAddress() {
    if (TransferMode == Mode::HttpDownload) {
        return;
    }
    const QString text = addressBox->currentText();
    const QString shown = TakeLoginFromAddress(text);
    // The box is rewritten only when a login was taken out, so ordinary editing leaves it alone.
    if (shown != text) {
        addressBox->setEditText(shown);
    }
}

QString TransferDialog::PrepareFtpClient(QString* error) {
    // Runs first, so the address parsed next holds no login and the fields hold whatever the
    // address carried.
    TakeLoginFromTypedAddress();
    const RemoteAddress::FtpAddress address = RemoteAddress::ParseFtpAddress(addressBox->currentText());
    // Host and port are stored even when the parse reports an error; only the returned path
    // depends on ok().
    m_ftpHost = address.host;
    m_ftpPort = address.port;
    m_ftpUser = userEdit->text();
    // The old password is overwritten before the new one replaces it.
    Wipe(m_ftpPassword);
    m_ftpPassword = passwordEdit->text();
    m_ftpPassive = passiveModeBox->isChecked();
    // Emitted on every FTP start, whether or not it fails, so anything connected reads FtpHost and
    // FtpUser afresh.
    emit ftpLoginChanged();
    if (error) {
        *error = address.error;
    }
    return address.ok() ? address.path : QString();
}

void TransferDialog::StartFtp(bool upload) {
    logView->clear();
    QString error;
    const QString path = PrepareFtpClient(&error);
    if (!error.isEmpty()) {
        // A bad address ends through the same failure path as a failed transfer: the wait cursor
        // is popped, the notice is shown and the inputs come back.
        TransferEnded(false, error, {});
        return;
    }
    RemoteTransfer::Request request;
    request.kind = upload ? RemoteTransfer::Kind::FtpUpload : RemoteTransfer::Kind::FtpDownload;
    request.host = m_ftpHost;
    request.port = m_ftpPort;
    request.path = path;
    request.user = m_ftpUser;
    request.password = m_ftpPassword;
    request.passive = m_ftpPassive;
    // m_source is set only by UploadFromStream; its bytes are assigned to the request.
    if (upload && m_source) {
        request.upload = *m_source;
    }
    m_transfer->Start(request);
}

void TransferDialog::TransferEnded(bool ok, const QString& error, const QByteArray& data) {
    if (ok) {
        // m_target is null for uploads, so the data is dropped there.
        if (m_target) {
            *m_target = data;
        }
        progressBar->setValue(0);
        Completed = true;
        SetInputsEnabled(true);
        RestoreCursor();
        // Ends exec, returning to DownloadToStream or UploadFromStream with Completed true.
        accept();
        return;
    }
    RestoreCursor();
    // The HTTP heading is the default; both FTP modes replace it.
    QString heading = kHttpError;
    if (TransferMode != Mode::HttpDownload) {
        // FTP errors are also logged after the status lines already there.
        logView->appendPlainText(error);
        heading = TransferMode == Mode::FtpUpload ? kUploadError : kFtpError;
    }
    m_prompts.notice(heading + error);
    // The dialog stays open with its inputs enabled, so the user can edit and start again.
    SetInputsEnabled(true);
}

void TransferDialog::AbortTransfer() {
    if (m_transfer->IsRunning()) {
        m_transfer->Cancel();
        SetInputsEnabled(true);
    }
    // Stopped even with no transfer running, so a pending automatic start cannot fire after the
    // close.
    transferStartTimer->stop();
    RestoreCursor();
}

void TransferDialog::RestoreCursor() {
    if (m_cursorSet) {
        // Cleared before the pop, so a second call, such as from the destructor after closeEvent,
        // pops nothing more.
        m_cursorSet = false;
        QApplication::restoreOverrideCursor();
    }
}

void TransferDialog::closeEvent(QCloseEvent* event) {
    AbortTransfer(); // closing stops the transfer: nothing half-received is handed out
    QDialog::closeEvent(event);
}

void TransferDialog::keyPressEvent(QKeyEvent* event) {
    // Esc closes the dialog as its close box does, but never in the middle of a transfer, where one key
    // could throw away a long download or cut an upload short.
    if (event->key() == Qt::Key_Escape) {
        // Accepted on every path, so the base dialog never gets Esc; its own handling would close
        // without going through closeEvent.
        event->accept();
        if (!m_transfer->IsRunning()) {
            close(); // stops the automatic start still waiting, as closing does
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TransferDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter is consumed everywhere, so no button is ever pressed by it, not even the
            // focused start button.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TransferDialog::onTransferStatus(const QString& text) {
    logView->appendPlainText(text);
}

void TransferDialog::onTransferBegin(qint64 expected) {
    m_progressShift = 0;
    // Example: 5,000,000,000 expected bytes exceed INT_MAX at shift 1 (2,500,000,000) but not at
    // shift 2 (1,250,000,000), so the bar counts in units of 4 bytes.
    while ((expected >> m_progressShift) > INT_MAX) {
        ++m_progressShift;
    }
    progressBar->setRange(0, static_cast<int>(expected >> m_progressShift));
    progressBar->setValue(0);
}

void TransferDialog::onTransferProgress(qint64 done) {
    // Capped at INT_MAX before the cast, then at the maximum, because done may pass the expected
    // size.
    const int value = static_cast<int>(std::min<qint64>(done >> m_progressShift, INT_MAX));
    // A range of 0..0 (nothing expected) gets no value.
    if (progressBar->maximum() > 0) {
        progressBar->setValue(std::min(value, progressBar->maximum()));
    }
}
