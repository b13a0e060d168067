#pragma once

#include <QQueue>
#include <QString>
#include <QStringList>

#include <stdexcept>

#include "core/contracts/Prompts.h"

// Answers the program's questions from a script and records everything it was asked, so a test can
// check both the answers' effects and the exact texts shown. An unexpected question fails loudly.
class ScriptedPrompts : public Prompts {
public:
    QQueue<Answer> answers;    // for question()
    QQueue<QString> texts;     // for askText(); a null QString means "cancel"
    QQueue<QString> openFiles; // for chooseOpenFile(); empty means "cancel"
    QQueue<QString> saveFiles; // for chooseSaveFile(); empty means "cancel"
    QQueue<QString> passwords; // for askPassword(); a null QString means "Anuluj", an empty one OK
    QQueue<int> choices;       // for choose(): the index of the button

    QStringList questionCaptions; // the caption of every question (empty: the owner's title)
    QStringList questions;        // every question text, in order
    QStringList notices;          // every notice text, in order
    QStringList textPrompts;      // caption + "|" + prompt of every input box
    QStringList passwordPrompts;  // the location shown by every password dialog
    QStringList
        newPasswordPrompts; // the location shown by every new-password dialog (also in passwordPrompts)
    QStringList newPasswordPrefills; // what its fields started with
    QStringList passwordMessages;    // the message above the field of every password dialog on open
    QList<Answer> questionDefaults;  // the default button of every question
    int beeps = 0;
    int openDialogs = 0;
    int saveDialogs = 0;
    QString lastSaveProposal; // the file name proposed by the last save dialog
    QString lastFilter;       // the filter of the last file dialog
    QString lastSaveSuffix;   // the default extension of the last save dialog

    Answer question(const QString& text, bool withCancel = false, const QString& caption = {},
                    Answer defaultAnswer = Answer::Yes) override {
        questions << text;
        questionCaptions << caption;
        questionDefaults << defaultAnswer;
        if (answers.isEmpty()) {
            throw std::logic_error("ScriptedPrompts: unexpected question: " + text.toStdString());
        }
        const Answer a = answers.dequeue();
        if (a == Answer::Cancel && !withCancel) {
            throw std::logic_error("ScriptedPrompts: Cancel scripted for a Yes/No question");
        }
        return a;
    }
    void notice(const QString& text) override { notices << text; }
    int choose(const QString& text, const QString& first, const QString& second,
               const QString& last) override {
        questions << text;
        questionCaptions << first + u'|' + second + u'|' + last;
        questionDefaults << Answer::Yes;
        if (choices.isEmpty()) {
            throw std::logic_error("ScriptedPrompts: unexpected choice: " + text.toStdString());
        }
        return choices.dequeue();
    }
    bool askText(const QString& caption, const QString& prompt, QString& value) override {
        textPrompts << caption + QStringLiteral("|") + prompt;
        if (texts.isEmpty()) {
            throw std::logic_error("ScriptedPrompts: unexpected input box: " + prompt.toStdString());
        }
        const QString t = texts.dequeue();
        if (t.isNull()) {
            return false;
        }
        value = t;
        return true;
    }
    bool askPassword(const QString& location, QString& password) override {
        passwordPrompts << location;
        if (passwords.isEmpty()) {
            throw std::logic_error("ScriptedPrompts: unexpected password dialog: " + location.toStdString());
        }
        const QString p = passwords.dequeue();
        password = p.isNull() ? QString() : p;
        return !p.isNull();
    }
    bool askPasswordAgain(const QString& location, QString& password, const QString& message) override {
        passwordMessages << message;
        return askPassword(location, password);
    }
    // Answered from `passwords` too: a null QString means "Anuluj".
    bool askNewPassword(const QString& location, QString& password) override {
        newPasswordPrompts << location;
        newPasswordPrefills << password;
        return askPassword(location, password);
    }
    QString chooseOpenFile(const QString&, const QString& filter, const QString&) override {
        ++openDialogs;
        lastFilter = filter;
        return openFiles.isEmpty() ? QString() : openFiles.dequeue();
    }
    QString chooseSaveFile(const QString&, const QString& filter, const QString& dir,
                           const QString& defaultSuffix) override {
        ++saveDialogs;
        lastSaveProposal = dir;
        lastFilter = filter;
        lastSaveSuffix = defaultSuffix;
        return saveFiles.isEmpty() ? QString() : saveFiles.dequeue();
    }
    void beep() override { ++beeps; }
};
