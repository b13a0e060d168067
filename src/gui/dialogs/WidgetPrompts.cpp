/*
 * Implements the Prompts interface with Qt message boxes, an input box, the password dialog and
 * file dialogs, each parented to the owner widget when one is set. A question without a cancel
 * answer installs an event filter that blocks Escape and user-initiated closes, so its result is a
 * button the user clicked. Pipe-separated filter strings pass through DialogFilter before reaching
 * a file dialog. The save dialog keeps reopening until the chosen path's folder exists or the user
 * cancels.
 */
#include "gui/dialogs/WidgetPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "gui/common/AppIcons.h"
#include "gui/dialogs/PasswordDialog.h"

namespace {

// Keeps a question without a cancel answer open against Escape and the window's close box: the message
// box would take either as No, an answer the user never gave.
class NoCancelAnswer : public QObject {
public:
    using QObject::QObject;

    // Swallows a key press matching the platform's Cancel sequence; every other key passes on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
            return true;
        }
        // Only a spontaneous close, one coming from the window system such as the close box, is
        // refused; a close() issued by the program is not spontaneous and still goes through.
        if (event->type() == QEvent::Close && event->spontaneous()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QString WidgetPrompts::ownerTitle() const {
    // m_owner is a QPointer, so it reads null once the owner is destroyed, and the program's name
    // is used as the title instead.
    if (m_owner && !m_owner->windowTitle().isEmpty()) {
        return m_owner->windowTitle();
    }
    return QStringLiteral("Vellumar");
}

// The questions, notices and password box may come before the main window has painted (another copy
// runs, a fault while the window is made, a notebook named at start): they show the program's icon too.
Prompts::Answer WidgetPrompts::question(const QString& text, bool withCancel, const QString& caption,
                                        Answer defaultAnswer) {
    AppIcons::UseProgramIcon();
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? ownerTitle() : caption, text,
                    withCancel ? (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                               : (QMessageBox::Yes | QMessageBox::No),
                    m_owner);
    // Cancel becomes the default only when the box has a Cancel button; any other request falls to
    // Yes. For example, defaultAnswer Cancel with withCancel false gives Yes.
    box.setDefaultButton(defaultAnswer == Answer::No                     ? QMessageBox::No
                         : defaultAnswer == Answer::Cancel && withCancel ? QMessageBox::Cancel
                                                                         : QMessageBox::Yes);
    if (withCancel) {
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        // The filter is a child of the box, so it is destroyed together with the box when question
        // returns.
        box.installEventFilter(new NoCancelAnswer(&box));
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        // Any other result, such as the Escape button's, maps to Cancel when Cancel was offered
        // and to No otherwise.
        return withCancel ? Answer::Cancel : Answer::No;
    }
}

int WidgetPrompts::choose(const QString& text, const QString& first, const QString& second,
                          const QString& last) {
    AppIcons::UseProgramIcon();
    QMessageBox box(QMessageBox::Question, ownerTitle(), text, QMessageBox::NoButton, m_owner);
    QPushButton* buttons[] = {box.addButton(first, QMessageBox::AcceptRole),
                              box.addButton(second, QMessageBox::ActionRole),
                              box.addButton(last, QMessageBox::RejectRole)};
    box.setDefaultButton(buttons[0]);
    box.setEscapeButton(buttons[2]);
    box.exec();
    for (int i = 0; i < 3; ++i) {
        if (box.clickedButton() == buttons[i]) {
            return i;
        }
    }
    // When none of the three buttons was clicked, the answer is 2, the same as the Escape button
    // gives.
    return 2;
}

void WidgetPrompts::notice(const QString& text) {
    AppIcons::UseProgramIcon();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vellumar"), text, QMessageBox::Ok, m_owner);
    box.exec();
}

bool WidgetPrompts::askText(const QString& caption, const QString& prompt, QString& value) {
    bool ok = false;
    const QString answer = QInputDialog::getText(m_owner, caption, prompt, QLineEdit::Normal, value, &ok);
    // On cancel, `value` keeps what the caller passed in, which the box also showed as its
    // starting text.
    if (ok) {
        value = answer;
    }
    return ok;
}

bool WidgetPrompts::askPassword(const QString& location, QString& password) {
    AppIcons::UseProgramIcon();
    PasswordDialog* dialog = PasswordDialog::Instance(m_owner);
    password = dialog->AskPassword(location);
    return dialog->LastShowingOk();
}

bool WidgetPrompts::askPasswordAgain(const QString& location, QString& password, const QString& message) {
    AppIcons::UseProgramIcon();
    PasswordDialog* dialog = PasswordDialog::Instance(m_owner);
    password = dialog->AskPassword(location, message);
    return dialog->LastShowingOk();
}

bool WidgetPrompts::askNewPassword(const QString& location, QString& password) {
    AppIcons::UseProgramIcon();
    PasswordDialog* dialog = PasswordDialog::Instance(m_owner);
    // The caller's password goes into AskNewPassword with the location and is overwritten by what
    // the dialog returns.
    password = dialog->AskNewPassword(location, password);
    return dialog->LastShowingOk();
}

QString WidgetPrompts::DialogFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split(u'|');
    QStringList filters;
    // Parts come in name and pattern pairs, and a trailing name without patterns is dropped by the
    // i + 1 bound. Example: "Text|*.txt;*.md|All|*.*" gives "Text (*.txt *.md);;All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(u';');
        // "*.*" means every file where it comes from; here it would hide the files without an extension.
        patterns.replaceInStrings(QStringLiteral("*.*"), QStringLiteral("*"));
        filters << parts.at(i) + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

QString WidgetPrompts::chooseOpenFile(const QString& caption, const QString& filter, const QString& dir) {
    return QFileDialog::getOpenFileName(m_owner, caption, dir, DialogFilter(filter));
}

QString WidgetPrompts::chooseSaveFile(const QString& caption, const QString& filter, const QString& dir,
                                      const QString& defaultSuffix) {
    QFileDialog dialog(m_owner, caption, dir, DialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (!dir.isEmpty()) {
        dialog.selectFile(dir);
    }
    // The same dialog object is reopened after each refused choice, so the filter and directory
    // the user reached stay as they were. The loop ends only with a path whose folder exists, or
    // with an empty string on cancel.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return {};
        }
        const QString chosen = dialog.selectedFiles().constFirst();
        const QFileInfo file(chosen);
        const QString folder = file.absolutePath();
        if (QFileInfo(folder).isDir()) {
            return chosen;
        }
        // Said now, while the user can still choose, not after the dialog has gone and the write failed.
        notice(QStringLiteral("Folder nie istnieje:\n%1\nWybierz istniejący folder.").arg(folder));
        // Only the file name is put back, leaving the user to pick a folder that exists.
        dialog.selectFile(file.fileName());
    }
}

void WidgetPrompts::beep() {
    QApplication::beep();
}
