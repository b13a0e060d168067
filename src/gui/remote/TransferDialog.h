#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

class Prompts;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class RemoteTransfer;

// The remote transfer dialog: downloads a notebook's bytes over HTTP or FTP into memory, or uploads
// them to FTP. It shows the address (editable, with the recent addresses to pick from), the FTP login,
// a progress bar and a log, and closes by itself when a transfer has ended well. The transfer runs off
// the window's thread, so the window keeps repainting while its inputs are disabled.
//
// The FTP host, user and password of the last FTP transfer are kept in memory only, for the next
// transfer and for the connection bar; nothing of them is written anywhere.
class TransferDialog : public QDialog {
    Q_OBJECT

public:
    enum class Mode { HttpDownload = 0, FtpDownload = 1, FtpUpload = 2 };

    // Errors are shown through `prompts`.
    explicit TransferDialog(Prompts& prompts, QWidget* parent = nullptr);
    ~TransferDialog() override;

    // Downloads the "http://", "https://" or "ftp://" `location` into `buffer`. `location` becomes the
    // address finally used (possibly edited, with any login taken out of it). True when a transfer
    // ended well with something received; false for any other location, with nothing shown.
    // `login`: fill the login fields from the remembered FTP login instead of leaving them empty.
    // `recentAddresses` (the recent HTTP or FTP locations) fill the drop-down list; a copy is used.
    bool DownloadToStream(QString& location, QByteArray& buffer, bool login,
                          const QStringList& recentAddresses);
    // Uploads the whole `buffer` to the FTP address the user confirms, starting from `location`.
    bool UploadFromStream(QString& location, const QByteArray& buffer, bool login,
                          const QStringList& recentAddresses);

    // The remembered FTP login, as the connection bar shows it.
    QString FtpHost() const; // with ":port" when the port is not 21
    QString FtpUser() const { return m_ftpUser; }
    // Forgets the remembered host, user and password.
    void ForgetFtpLogin();

    Mode TransferMode = Mode::HttpDownload;
    bool Completed = false;

    // Operations and handlers.
    void SetInputsEnabled(bool enabled);
    // Takes the FTP client's settings from the inputs and returns the remote path, or an empty string
    // with `error` set. A user name or password written into the address moves into the login fields
    // and out of the address.
    QString PrepareFtpClient(QString* error = nullptr);
    void onShown();
    void onTransferStartTimeout();
    void onAddressChanged();
    void onShowPasswordToggled();
    void onStartClicked();

    QLabel* addressCaption = nullptr;
    QComboBox* addressBox = nullptr;
    QGroupBox* loginGroup = nullptr;
    QLabel* userCaption = nullptr;
    QLineEdit* userEdit = nullptr;
    QLabel* passwordCaption = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QCheckBox* showPasswordBox = nullptr;
    QCheckBox* passiveModeBox = nullptr;
    QPushButton* startButton = nullptr;
    QLabel* progressCaption = nullptr;
    QProgressBar* progressBar = nullptr;
    QPlainTextEdit* logView = nullptr;
    QTimer* transferStartTimer = nullptr;

signals:
    // The remembered FTP login changed (a transfer took new values, or it was forgotten).
    void ftpLoginChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Prepare(const QString& caption, const QStringList& recent, const QString& location, bool login,
                 bool upload);
    void DownloadHttp();
    void DownloadFtp();
    void UploadFtp();
    void StartFtp(bool upload);
    void TransferEnded(bool ok, const QString& error, const QByteArray& data);
    void AbortTransfer();
    void onTransferStatus(const QString& text);
    void onTransferBegin(qint64 expected);
    void onTransferProgress(qint64 done);
    void RestoreCursor();
    // Moves a user name and password written into the FTP address `text` into the login fields and
    // returns the address without them.
    QString TakeLoginFromAddress(const QString& text);
    void TakeLoginFromTypedAddress();

    Prompts& m_prompts;
    RemoteTransfer* m_transfer = nullptr;
    QByteArray* m_target = nullptr;       // the caller's buffer while a download dialog is shown
    const QByteArray* m_source = nullptr; // the bytes to upload
    bool m_cursorSet = false;
    int m_progressShift = 0; // the progress bar counts in units of 2^shift bytes

    // The FTP client's remembered settings.
    QString m_ftpHost;
    int m_ftpPort = 21;
    QString m_ftpUser;
    QString m_ftpPassword;
    bool m_ftpPassive = false;
};
