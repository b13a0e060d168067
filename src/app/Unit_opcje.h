#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class TForm_1VLM;

// The options dialog: the eight option flags of the main window as check boxes. It holds no state of
// its own: the boxes are filled from the flags each time it is shown and copied back only on "OK".
class TForm_Opcje : public QDialog {
    Q_OBJECT

public:
    explicit TForm_Opcje(TForm_1VLM& form);

    // The options dialog of `form`, created on first use when start-up has not made it yet.
    static TForm_Opcje* Instance(TForm_1VLM& form);

    void FormShow();
    void btnOKClick();

    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAnuluj = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TForm_1VLM& m_form;
};
