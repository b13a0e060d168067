#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
struct OptionFlags;

// The options dialog: the option flags of the program as check boxes. It holds no state of
// its own: the boxes are filled from the flags each time it is shown and copied back only on "OK".
class OptionsDialog : public QDialog {
    Q_OBJECT

public:
    // Needs: the window it belongs to and the flags it shows and, on "OK", changes.
    OptionsDialog(QWidget* parent, OptionFlags& options);

    void onShown();
    void onOkClicked();

    QCheckBox* loadLastFileBox = nullptr;
    QCheckBox* openAfterExportBox = nullptr;
    QCheckBox* minimizeToTrayBox = nullptr;
    QCheckBox* restoreAfterMiniboxBox = nullptr;
    QCheckBox* blockSecondCopyBox = nullptr;
    QCheckBox* offerEncryptionBox = nullptr;
    QCheckBox* strongEncryptionBox = nullptr; // below offerEncryptionBox: the strong form
    // Seconds a secret stays on the clipboard and minutes without input before the lock; 0 is never.
    QSpinBox* clearClipboardBox = nullptr;
    QSpinBox* lockAfterBox = nullptr;
    QGroupBox* recentFilesGroup = nullptr;
    QLabel* protectionNote = nullptr;
    QCheckBox* rememberHttpFilesBox = nullptr;
    QCheckBox* rememberFtpFilesBox = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    OptionFlags& m_options;
};
