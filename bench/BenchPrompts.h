#pragma once

#include <QHash>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "core/contracts/Prompts.h"

// The benchmarks ask nothing of a user but the questions they answer beforehand in `answers` (by the
// question's text); any other means the run went wrong, and it stops there.
class BenchPrompts : public Prompts {
public:
    QHash<QString, Answer> answers;

    Answer question(const QString& text, bool, const QString&, Answer) override {
        const auto found = answers.constFind(text);
        if (found == answers.constEnd()) {
            fail(text);
        }
        return *found;
    }
    void notice(const QString& text) override { fail(text); }
    bool askText(const QString&, const QString& prompt, QString&) override { fail(prompt); }
    bool askPassword(const QString& location, QString&) override { fail(location); }
    bool askNewPassword(const QString& location, QString&) override { fail(location); }
    QString chooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseSaveFile(const QString&, const QString&, const QString&, const QString&) override {
        return {};
    }
    void beep() override {}

private:
    [[noreturn]] static void fail(const QString& text) {
        std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(text.left(200)));
        std::exit(3);
    }
};
