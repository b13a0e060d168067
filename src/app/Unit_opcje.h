#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
struct OptionFlags;

// The options dialog: the option flags of the program as check boxes. It holds no state of
// its own: the boxes are filled from the flags each time it is shown and copied back only on "OK".
class TForm_Opcje : public QDialog {
    Q_OBJECT

public:
    // Needs: the window it belongs to and the flags it shows and, on "OK", changes.
    TForm_Opcje(QWidget* parent, OptionFlags& options);

    void FormShow();
    void btnOKClick();

    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QCheckBox* CheckBox9 = nullptr; // below CheckBox6: the strong form
    QGroupBox* GroupBox1 = nullptr;
    QLabel* protectionNote = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAnuluj = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    OptionFlags& m_options;
};
