/*
 * Shows the program's option flags as nine check boxes and two time spin boxes. It edits them in
 * place through a reference that must outlive the dialog. Two helpers list the boxes and the
 * matching bool fields in one order, so filling and saving are each a single loop paired by index.
 * A showing started by the program centres the dialog and refills every control from the flags. OK
 * copies the controls back and accepts; Cancel, Esc and the close box reject and leave the flags
 * untouched.
 */
#include "gui/dialogs/OptionsDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "core/contracts/OptionFlags.h"

namespace {

// Shown under the two encryption boxes and indented by its left margin of 20.
const QString kProtectionNote =
    QStringLiteral("Ochrona zgodna tylko ukrywa tekst pliku; silne szyfrowanie naprawdę go szyfruje.");

// The boxes in the order of the flags they edit.
QList<QCheckBox*> boxesOf(const OptionsDialog& dialog) {
    // Must keep the same length and order as flagsOf, because the loops pair the two lists by
    // index; a box added to only one list would read or write the wrong flag. This is the flags'
    // order, not the layout's, which puts strongEncryptionBox right after offerEncryptionBox.
    return {dialog.loadLastFileBox,        dialog.openAfterExportBox,  dialog.minimizeToTrayBox,
            dialog.restoreAfterMiniboxBox, dialog.blockSecondCopyBox,  dialog.offerEncryptionBox,
            dialog.rememberHttpFilesBox,   dialog.rememberFtpFilesBox, dialog.strongEncryptionBox};
}

QList<bool*> flagsOf(OptionFlags& o) {
    // Pointers into o, so writing through them changes the caller's flags directly.
    return {&o.loadLastFileOnStart, &o.openAfterExport,  &o.minimizeToTray,
            &o.restoreAfterMinibox, &o.blockSecondCopy,  &o.offerEncryption,
            &o.rememberHttpFiles,   &o.rememberFtpFiles, &o.strongEncryption};
}

} // namespace

OptionsDialog::OptionsDialog(QWidget* parent, OptionFlags& options)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_options(options) {
    setObjectName(QStringLiteral("optionsDialog"));
    setWindowTitle(QStringLiteral("Opcje"));
    // Modal, so the program's other windows take no input while the options are being edited.
    setModal(true);
    // Only a starting size; unlike the password dialog, this dialog's size is not fixed.
    resize(385, 430);

    // Used for all nine boxes. The HTTP and FTP boxes get the group box as their parent; the rest
    // get the dialog.
    const auto makeBox = [](const char* name, const QString& caption, QWidget* parent) {
        auto* box = new QCheckBox(caption, parent);
        box->setObjectName(QLatin1StringView(name));
        return box;
    };
    loadLastFileBox =
        makeBox("loadLastFileBox", QStringLiteral("Przy starcie wczytaj ostatnio otwarty plik"), this);
    openAfterExportBox = makeBox("openAfterExportBox",
                                 QStringLiteral("Po eksporcie do TXT otwórz w domyślnej aplikacji"), this);
    minimizeToTrayBox = makeBox("minimizeToTrayBox", QStringLiteral("Minimalizuj do tray'a"), this);
    restoreAfterMiniboxBox =
        makeBox("restoreAfterMiniboxBox", QStringLiteral("Przywróć po zamknięciu miniboxa"), this);
    blockSecondCopyBox =
        makeBox("blockSecondCopyBox", QStringLiteral("Blokuj uruchomienie kopii programu"), this);
    offerEncryptionBox = makeBox("offerEncryptionBox", QStringLiteral("Proponuj szyfrowanie plików"), this);
    strongEncryptionBox =
        makeBox("strongEncryptionBox",
                QStringLiteral("Silne szyfrowanie (pliki nieczytelne dla starszych wersji)"), this);
    // Both time spin boxes run from 0 to their limit in OptionFlags. At 0 the special value text
    // replaces the number and its suffix.
    const auto makeTime = [this](const char* name, int most, const QString& unit) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1StringView(name));
        box->setRange(0, most);
        box->setSuffix(unit);
        box->setSpecialValueText(QStringLiteral("nigdy")); // 0
        return box;
    };
    clearClipboardBox =
        makeTime("clearClipboardBox", OptionFlags::kMaxClearClipboardSeconds, QStringLiteral(" s"));
    lockAfterBox = makeTime("lockAfterBox", OptionFlags::kMaxLockAfterMinutes, QStringLiteral(" min"));
    recentFilesGroup = new QGroupBox(QStringLiteral("Zapamiętaj na liście ostatnio otwartych plików"), this);
    recentFilesGroup->setObjectName(QStringLiteral("recentFilesGroup"));
    rememberHttpFilesBox =
        makeBox("rememberHttpFilesBox", QStringLiteral("Pliki pobrane z HTTP"), recentFilesGroup);
    rememberFtpFilesBox =
        makeBox("rememberFtpFilesBox", QStringLiteral("Pliki pobrane i zapisane z/na FTP"), recentFilesGroup);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    // Enter presses OK. Cancel has auto-default off, so giving it focus does not take Enter away
    // from OK.
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Anuluj"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &OptionsDialog::onOkClicked);
    // Escape and the close box reject the dialog just as this button does.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    // The seven main boxes in display order: here strongEncryptionBox comes right after
    // offerEncryptionBox, although it is last in boxesOf.
    for (QCheckBox* box : {loadLastFileBox, openAfterExportBox, minimizeToTrayBox, restoreAfterMiniboxBox,
                           blockSecondCopyBox, offerEncryptionBox, strongEncryptionBox}) {
        layout->addWidget(box);
    }
    // What the two protected forms mean, under their boxes.
    protectionNote = new QLabel(kProtectionNote, this);
    protectionNote->setObjectName(QStringLiteral("protectionNote"));
    protectionNote->setWordWrap(true);
    protectionNote->setContentsMargins(20, 0, 0, 0);
    layout->addWidget(protectionNote);
    // For notebooks with a password.
    auto* times = new QFormLayout;
    times->addRow(QStringLiteral("Usuń skopiowany tekst ze schowka po:"), clearClipboardBox);
    times->addRow(QStringLiteral("Zablokuj notatnik po bezczynności:"), lockAfterBox);
    layout->addLayout(times);
    // Giving the group box its own layout keeps its two boxes inside its frame.
    auto* groupLayout = new QVBoxLayout(recentFilesGroup);
    groupLayout->addWidget(rememberHttpFilesBox);
    groupLayout->addWidget(rememberFtpFilesBox);
    // The stretch takes any spare height, which pushes the group and the buttons to the bottom
    // when the dialog is taller than its contents need.
    layout->addStretch(1);
    layout->addWidget(recentFilesGroup);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    // Tab runs through the main boxes and the two times to OK and Cancel, and only then into the
    // recent-files group, although the group is laid out above the buttons.
    QWidget::setTabOrder(loadLastFileBox, openAfterExportBox);
    QWidget::setTabOrder(openAfterExportBox, minimizeToTrayBox);
    QWidget::setTabOrder(minimizeToTrayBox, restoreAfterMiniboxBox);
    QWidget::setTabOrder(restoreAfterMiniboxBox, blockSecondCopyBox);
    QWidget::setTabOrder(blockSecondCopyBox, offerEncryptionBox);
    QWidget::setTabOrder(offerEncryptionBox, strongEncryptionBox);
    QWidget::setTabOrder(strongEncryptionBox, clearClipboardBox);
    QWidget::setTabOrder(clearClipboardBox, lockAfterBox);
    QWidget::setTabOrder(lockAfterBox, okButton);
    QWidget::setTabOrder(okButton, cancelButton);
    QWidget::setTabOrder(cancelButton, rememberHttpFilesBox);
    QWidget::setTabOrder(rememberHttpFilesBox, rememberFtpFilesBox);
}

void OptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) {
        return; // shown again by the window system (restored), not by the program
    }
    // Uses the parent's screen when there is a parent, otherwise the dialog's own screen; with no
    // screen at all the position stays as it is.
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
        // The client area is centred. The window manager's frame is not known before the first showing:
        // centring the frame would put the dialog elsewhere once the frame is known.
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    }
    // Each showing started by the program throws away edits left over from a cancelled showing. A
    // spontaneous showing returns early above, so a restored window keeps its edits.
    onShown();
}

void OptionsDialog::onShown() {
    // Fills the nine boxes by index from the flags and then the two times; focus goes to the first
    // box so each showing starts at the top.
    const QList<QCheckBox*> boxes = boxesOf(*this);
    const QList<bool*> flags = flagsOf(m_options);
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        boxes.at(i)->setChecked(*flags.at(i));
    }
    // QSpinBox clamps values outside its range to 0 or to the OptionFlags limit.
    clearClipboardBox->setValue(m_options.clearClipboardSeconds);
    lockAfterBox->setValue(m_options.lockAfterMinutes);
    loadLastFileBox->setFocus();
}

// Copies every control back into the referenced flags and then accepts; nothing is written when
// the dialog is rejected.
void OptionsDialog::onOkClicked() {
    const QList<QCheckBox*> boxes = boxesOf(*this);
    const QList<bool*> flags = flagsOf(m_options);
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        *flags.at(i) = boxes.at(i)->isChecked();
    }
    // The spin values already lie between 0 and their limits, so these writes keep the flags in
    // range.
    m_options.clearClipboardSeconds = clearClipboardBox->value();
    m_options.lockAfterMinutes = lockAfterBox->value();
    accept();
}
