/*
 * A modal dialog that downloads a file over HTTP or FTP into a caller's buffer, or uploads a
 * buffer over FTP. DownloadToStream or UploadFromStream sets TransferMode and the buffer pointer,
 * Prepare fills the fields, and exec runs the dialog. Button1Click, or the start-up timer for
 * HTTP, hands a request to RemoteTransfer. Its status and progress signals feed the log and the
 * bar, and its finished signal lands in TransferEnded, which copies the data and accepts, or
 * reports the error and lets the user try again. The FTP login (host, port, user, password,
 * passive) outlives each call in members and is announced with ftpLoginChanged.
 */
#include "Unit_zdalnyplik.h"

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

#include "Locations.h"
#include "Prompts.h"
#include "RemoteAddress.h"
#include "RemoteTransfer.h"
#include "WidgetLook.h"

namespace {

const QString kHttpError = QStringLiteral("Błąd pobierania pliku z HTTP:\n");
const QString kFtpError = QStringLiteral("Błąd pobierania pliku z FTP:\n");
const QString kUploadError = QStringLiteral("Błąd wysyłania pliku na FTP:\n");

// Overwrites a secret before its memory is given back.
void Wipe(QString& secret) {
    // Every character is zeroed in place, then the string is emptied.
    secret.fill(QChar(0));
    secret.clear();
}

} // namespace

TForm_ZdalnyPlik::TForm_ZdalnyPlik(Prompts& prompts, QWidget* parent)
    : QDialog(parent, WidgetLook::kFixedDialogFlags), m_prompts(prompts) {
    setObjectName(QStringLiteral("Form_ZdalnyPlik"));
    setModal(true);
    setFont(WidgetLook::PixelFont(QStringLiteral("Tahoma"), 11)); // 8 pt

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // fits what is shown, cannot be resized

    Label1 = new QLabel(QStringLiteral("Plik:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // Typed text is never added to the list; only Prepare fills it, from the recent addresses.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // Addresses differ by letter case: a typed one must never turn into a recent one spelt otherwise.
    ComboBox1->completer()->setCaseSensitivity(Qt::CaseSensitive);
    ComboBox1->setMinimumWidth(420);
    Label1->setBuddy(ComboBox1);
    layout->addWidget(ComboBox1);
    // ComboBox1Change keeps Button1 enabled only while the box has text.
    connect(ComboBox1, &QComboBox::editTextChanged, this, &TForm_ZdalnyPlik::ComboBox1Change);
    // Typed or pasted, a login leaves the address as soon as the user is done with the box.
    connect(ComboBox1->lineEdit(), &QLineEdit::editingFinished, this,
            &TForm_ZdalnyPlik::TakeLoginFromTypedAddress);

    GroupBox1 = new QGroupBox(QStringLiteral("Parametry FTP"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(GroupBox1);
    Label3 = new QLabel(QStringLiteral("Login:"), GroupBox1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label3->setBuddy(Edit1);
    Label4 = new QLabel(QStringLiteral("Hasło"), GroupBox1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    WidgetLook::MaskWithAsterisks(Edit2, this);
    Label4->setBuddy(Edit2);
    CheckBox1 = new QCheckBox(QStringLiteral("Pokaż"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setFocusPolicy(Qt::ClickFocus); // skipped by the Tab key
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm_ZdalnyPlik::CheckBox1Click);
    CheckBox2 = new QCheckBox(QStringLiteral("Tryb pasywny"), GroupBox1);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    // Prepare never touches this box, so the passive choice carries over from one transfer to the
    // next.
    CheckBox2->setChecked(false);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(Edit1, 1, 0);
    grid->addWidget(Label4, 0, 1);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(CheckBox1, 1, 2);
    grid->addWidget(CheckBox2, 2, 0, 1, 3);
    layout->addWidget(GroupBox1);

    Button1 = new QPushButton(QStringLiteral("Pobierz"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false); // the dialog has no default button
    connect(Button1, &QPushButton::clicked, this, &TForm_ZdalnyPlik::Button1Click);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(Button1);
    layout->addLayout(buttonRow);

    Label2 = new QLabel(QStringLiteral("Pobieranie:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(Label2);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // This 0..100 range holds only until Indy_OnWorkBegin sets one from the expected size.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);

    AdvMemo1 = new QPlainTextEdit(this);
    AdvMemo1->setObjectName(QStringLiteral("AdvMemo1"));
    AdvMemo1->setReadOnly(true);
    AdvMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    AdvMemo1->setFont(mono);
    AdvMemo1->setFixedHeight(140);
    layout->addWidget(AdvMemo1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Started by FormShow; when it fires, an HTTP download may start by itself, once the dialog is
    // already on screen.
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TForm_ZdalnyPlik::Timer1Timer);

    // Enter moves to the next control wherever it is pressed.
    for (QWidget* w : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(ComboBox1->lineEdit()),
                       static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2),
                       static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2),
                       static_cast<QWidget*>(Button1), static_cast<QWidget*>(AdvMemo1)}) {
        // The combo's line edit needs the filter too, because it, not the combo, gets the key
        // presses; the filter swallows Return and Enter, so no watched widget handles them itself.
        w->installEventFilter(this);
    }

    // A child of the dialog; its four signals drive the log, the progress bar and the end of a
    // transfer.
    m_transfer = new RemoteTransfer(this);
    connect(m_transfer, &RemoteTransfer::status, this, &TForm_ZdalnyPlik::Indy_OnStatus);
    connect(m_transfer, &RemoteTransfer::workBegin, this, &TForm_ZdalnyPlik::Indy_OnWorkBegin);
    connect(m_transfer, &RemoteTransfer::work, this, &TForm_ZdalnyPlik::Indy_OnWork);
    connect(m_transfer, &RemoteTransfer::finished, this, &TForm_ZdalnyPlik::TransferEnded);
}

TForm_ZdalnyPlik::~TForm_ZdalnyPlik() {
    // The transfer is stopped and any wait cursor taken off before the dialog goes; the password
    // is zeroed too.
    m_transfer->Cancel();
    RestoreCursor();
    Wipe(m_ftpPassword);
}

QString TForm_ZdalnyPlik::FtpHost() const {
    // Port 21 is the FTP default and is left out; a host with a colon (an IPv6 literal) is
    // bracketed, e.g. host "::1" with port 2121 gives "[::1]:2121", while "example.org" with 21
    // gives just "example.org".
    if (m_ftpHost.isEmpty() || m_ftpPort == 21) {
        return m_ftpHost;
    }
    const QString host = m_ftpHost.contains(u':') ? u'[' + m_ftpHost + u']' : m_ftpHost;
    return host + u':' + QString::number(m_ftpPort);
}

void TForm_ZdalnyPlik::ForgetFtpLogin() {
    m_ftpHost.clear();
    m_ftpPort = 21;
    m_ftpUser.clear();
    Wipe(m_ftpPassword);
    // Listeners such as the FTP bar learn that the remembered login is gone.
    emit ftpLoginChanged();
}

void TForm_ZdalnyPlik::Prepare(const QString& caption, const QStringList& recent, const QString& location,
                               bool login, bool upload) {
    // With login set, the remembered user and password are filled in; otherwise both fields are
    // emptied, so no earlier login shows.
    if (login) {
        Edit1->setText(m_ftpUser);
        Edit2->setText(m_ftpPassword);
    } else {
        Edit1->clear();
        Edit2->clear();
    }
    // A login written into the address (command line, a drop) is never shown in the box or its list.
    const QString shown = TransferMode == Mode::HttpDownload ? location : TakeLoginFromAddress(location);
    QStringList addresses = recent;
    Locations::MoveToTop(addresses, shown);
    ComboBox1->clear();
    ComboBox1->addItems(addresses);
    // No list item is selected, so the edit text is the given address and not the first recent
    // one.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(shown);
    // Called directly because setEditText emits nothing when the text is unchanged, and the button
    // state must still be set.
    ComboBox1Change();
    setWindowTitle(caption);
    GroupBox1->setVisible(TransferMode != Mode::HttpDownload);
    Button1->setText(upload ? QStringLiteral("Wyślij") : QStringLiteral("Pobierz"));
    Label2->setText(upload ? QStringLiteral("Wysyłanie:") : QStringLiteral("Pobieranie:"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

bool TForm_ZdalnyPlik::DownloadToStream(QString& location, QByteArray& buffer, bool login,
                                        const QStringList& recentAddresses) {
    // An address that is neither HTTP nor FTP returns false at once: no dialog, and location is
    // untouched.
    if (RemoteAddress::IsHttpAddress(location)) {
        TransferMode = Mode::HttpDownload;
    } else if (RemoteAddress::IsFtpAddress(location)) {
        TransferMode = Mode::FtpDownload;
    } else {
        return false;
    }
    const bool http = TransferMode == Mode::HttpDownload;
    // The buffer pointers are set only for the length of exec and are cleared after it.
    m_target = &buffer;
    m_source = nullptr;
    Prepare(http ? QStringLiteral("Pobieranie pliku z HTTP") : QStringLiteral("Pobieranie pliku z FTP"),
            recentAddresses, location, login, false);
    exec();
    m_target = nullptr;
    // The caller gets the address as it last stood in the box: edited by the user, and with any
    // FTP login taken out.
    location = ComboBox1->currentText();
    // A download that ends with an empty buffer counts as a failure.
    return Completed && !buffer.isEmpty();
}

bool TForm_ZdalnyPlik::UploadFromStream(QString& location, const QByteArray& buffer, bool login,
                                        const QStringList& recentAddresses) {
    TransferMode = Mode::FtpUpload;
    m_target = nullptr;
    m_source = &buffer;
    Prepare(QStringLiteral("Wysyłanie..."), recentAddresses, location, login, true);
    exec();
    m_source = nullptr;
    location = ComboBox1->currentText();
    return Completed;
}

void TForm_ZdalnyPlik::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TForm_ZdalnyPlik::FormShow() {
    // Cleared on every show, so success from an earlier call is not reported again.
    Completed = false;
    adjustSize(); // fits the group box being shown or hidden
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    SetInputsEnabled(true);
    ComboBox1->setFocus();
    ComboBox1->lineEdit()->selectAll();
    // setChecked does not emit toggled when the box is already unchecked, so CheckBox1Click is
    // called directly to put the password back to hidden echo.
    CheckBox1->setChecked(false);
    CheckBox1Click();
    AdvMemo1->clear();
    Timer1->start();
}

void TForm_ZdalnyPlik::Timer1Timer() {
    Timer1->stop();
    // The automatic start happens only for HTTP, only when WindowsFileExt gives a non-empty result
    // for the address, and only when the button is enabled.
    if (TransferMode == Mode::HttpDownload &&
        !RemoteAddress::WindowsFileExt(ComboBox1->currentText()).isEmpty() && Button1->isEnabled()) {
        Button1Click();
    }
}

void TForm_ZdalnyPlik::ComboBox1Change() {
    // While a transfer runs the combo is disabled, so text changes cannot enable the button again.
    Button1->setEnabled(ComboBox1->isEnabled() && !ComboBox1->currentText().isEmpty());
}

void TForm_ZdalnyPlik::CheckBox1Click() {
    Edit2->setEchoMode(CheckBox1->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TForm_ZdalnyPlik::SetInputsEnabled(bool enabled) {
    ComboBox1->setEnabled(enabled);
    Edit1->setEnabled(enabled);
    Edit2->setEnabled(enabled);
    CheckBox1->setEnabled(enabled);
    CheckBox2->setEnabled(enabled);
    Button1->setEnabled(enabled && !ComboBox1->currentText().isEmpty());
}

void TForm_ZdalnyPlik::Button1Click() {
    // Guards against a second start, e.g. the timer and a click, or a click while a transfer is
    // running.
    if (m_transfer->IsRunning() || ComboBox1->currentText().isEmpty()) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The flag lets RestoreCursor take the override cursor off only once, keeping QApplication's
    // cursor stack balanced.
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

void TForm_ZdalnyPlik::DownloadHttp() {
    // An HTTP request carries only the URL; the login fields play no part.
    RemoteTransfer::Request request;
    request.kind = RemoteTransfer::Kind::HttpDownload;
    request.url = ComboBox1->currentText();
    m_transfer->Start(request);
}

void TForm_ZdalnyPlik::DownloadFtp() {
    StartFtp(false);
}

void TForm_ZdalnyPlik::UploadFtp() {
    StartFtp(true);
}

QString TForm_ZdalnyPlik::TakeLoginFromAddress(const QString& text) {
    const RemoteAddress::FtpAddress address = RemoteAddress::ParseFtpAddress(text);
    // An address with neither user nor password comes back unchanged, and the login fields are
    // left alone.
    if (!address.hasUser && !address.hasPassword) {
        return text;
    }
    // The login goes where logins belong; the address keeps no secret.
    if (address.hasUser) {
        Edit1->setText(address.user);
    }
    if (address.hasPassword) {
        Edit2->setText(address.password);
    }
    // Only the address without its login is returned for display.
    return address.address;
}

void TForm_ZdalnyPlik::TakeLoginFromTypedAddress() {
    // HTTP addresses stay exactly as typed.
    if (TransferMode == Mode::HttpDownload) {
        return;
    }
    const QString text = ComboBox1->currentText();
    const QString shown = TakeLoginFromAddress(text);
    // The box is rewritten only when a login was actually taken out.
    if (shown != text) {
        ComboBox1->setEditText(shown);
    }
}

QString TForm_ZdalnyPlik::PrepareFtpClient(QString* error) {
    // Repeated here because the start-up timer path can begin a transfer without editingFinished
    // having fired.
    TakeLoginFromTypedAddress();
    const RemoteAddress::FtpAddress address = RemoteAddress::ParseFtpAddress(ComboBox1->currentText());
    m_ftpHost = address.host;
    m_ftpPort = address.port;
    m_ftpUser = Edit1->text();
    // The old password is zeroed before the new one replaces it.
    Wipe(m_ftpPassword);
    m_ftpPassword = Edit2->text();
    m_ftpPassive = CheckBox2->isChecked();
    // The login is stored and announced even when the address then fails to parse.
    emit ftpLoginChanged();
    if (error) {
        *error = address.error;
    }
    // On a parse failure the path is empty and the error tells StartFtp to stop.
    return address.ok() ? address.path : QString();
}

void TForm_ZdalnyPlik::StartFtp(bool upload) {
    AdvMemo1->clear();
    QString error;
    const QString path = PrepareFtpClient(&error);
    // An address error goes through TransferEnded like a failed transfer, so the cursor is
    // restored, the error reported and the inputs enabled again.
    if (!error.isEmpty()) {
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
    // During an upload m_source points at the caller's buffer for the length of exec.
    if (upload && m_source) {
        request.upload = *m_source;
    }
    m_transfer->Start(request);
}

void TForm_ZdalnyPlik::TransferEnded(bool ok, const QString& error, const QByteArray& data) {
    if (ok) {
        if (m_target) {
            *m_target = data;
        }
        ProgressBar1->setValue(0);
        Completed = true;
        SetInputsEnabled(true);
        RestoreCursor();
        // accept ends exec, and the calling method then reads Completed.
        accept();
        return;
    }
    RestoreCursor();
    QString heading = kHttpError;
    // HTTP errors go only to the notice; FTP errors are also added to the log beside the status
    // lines.
    if (TransferMode != Mode::HttpDownload) {
        AdvMemo1->appendPlainText(error);
        heading = TransferMode == Mode::FtpUpload ? kUploadError : kFtpError;
    }
    m_prompts.notice(heading + error);
    // The dialog stays open so the user can change the input and try again.
    SetInputsEnabled(true);
}

void TForm_ZdalnyPlik::AbortTransfer() {
    // Inputs are enabled again only when a running transfer was cancelled.
    if (m_transfer->IsRunning()) {
        m_transfer->Cancel();
        SetInputsEnabled(true);
    }
    Timer1->stop();
    RestoreCursor();
}

void TForm_ZdalnyPlik::RestoreCursor() {
    // Calling it again after the cursor was restored does nothing.
    if (m_cursorSet) {
        m_cursorSet = false;
        QApplication::restoreOverrideCursor();
    }
}

void TForm_ZdalnyPlik::closeEvent(QCloseEvent* event) {
    AbortTransfer(); // closing stops the transfer: nothing half-received is handed out
    QDialog::closeEvent(event);
}

void TForm_ZdalnyPlik::keyPressEvent(QKeyEvent* event) {
    // No cancel button: Esc does not close the dialog.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key keeps QDialog from rejecting the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm_ZdalnyPlik::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_ZdalnyPlik::Indy_OnStatus(const QString& text) {
    AdvMemo1->appendPlainText(text);
}

void TForm_ZdalnyPlik::Indy_OnWorkBegin(qint64 expected) {
    m_progressShift = 0;
    // The shift grows until the expected size fits in an int: 5,000,000,000 needs a shift of 2,
    // giving a range of 0..1,250,000,000; sizes up to INT_MAX keep a shift of 0.
    while ((expected >> m_progressShift) > INT_MAX) {
        ++m_progressShift;
    }
    ProgressBar1->setRange(0, static_cast<int>(expected >> m_progressShift));
    ProgressBar1->setValue(0);
}

void TForm_ZdalnyPlik::Indy_OnWork(qint64 done) {
    // The same shift scales the bytes done, and the value is capped at INT_MAX and then at the
    // bar's maximum.
    const int value = static_cast<int>(std::min<qint64>(done >> m_progressShift, INT_MAX));
    // With an expected size of 0 the range is 0..0, which QProgressBar shows as busy, and no value
    // is set.
    if (ProgressBar1->maximum() > 0) {
        ProgressBar1->setValue(std::min(value, ProgressBar1->maximum()));
    }
}
