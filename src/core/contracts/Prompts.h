#pragma once

#include <QString>

// Every question, notice and input the program puts to the user goes through this interface, so a
// test can answer from a script and see exactly what was asked. The program installs WidgetPrompts.
class Prompts {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Prompts() = default;

    // A question with a question icon; Yes/No, or Yes/No/Cancel when `withCancel`. An empty caption
    // means the owner window's title. `defaultAnswer` is the button Enter presses.
    virtual Answer question(const QString& text, bool withCancel = false, const QString& caption = {},
                            Answer defaultAnswer = Answer::Yes) = 0;
    // A question with three buttons of its own, the first the default and the last the one Esc and the
    // close box give; returns the index of the button chosen.
    virtual int choose(const QString& text, const QString& first, const QString& second,
                       const QString& last) {
        (void)first;
        (void)second;
        (void)last;
        switch (question(text, true)) {
        case Answer::Yes:
            return 0;
        case Answer::No:
            return 1;
        case Answer::Cancel:
            break;
        }
        return 2;
    }
    // A plain message box with one OK button and the application title as caption.
    virtual void notice(const QString& text) = 0;
    // A one-line input box. Returns false when cancelled.
    virtual bool askText(const QString& caption, const QString& prompt, QString& value) = 0;
    // The password dialog for the notebook at `location`. Returns true when it was closed with OK;
    // `password` is then what was typed (possibly empty), and empty after Cancel.
    virtual bool askPassword(const QString& location, QString& password) = 0;
    // The same dialog again after a password that did not open the notebook, with `message` above the
    // field.
    virtual bool askPasswordAgain(const QString& location, QString& password, const QString& message) {
        (void)message;
        return askPassword(location, password);
    }
    // The password dialog for a new password of the notebook to be saved at `location`, typed twice.
    // `password` comes in as the text both fields start with (the notebook's current password, or empty)
    // and goes out as what was typed (possibly empty). Returns false after Anuluj.
    virtual bool askNewPassword(const QString& location, QString& password) = 0;
    // File choices; an empty result means the user cancelled.
    virtual QString chooseOpenFile(const QString& caption, const QString& filter, const QString& dir) = 0;
    virtual QString chooseSaveFile(const QString& caption, const QString& filter, const QString& dir,
                                   const QString& defaultSuffix) = 0;
    // The default beep.
    virtual void beep() = 0;
};
