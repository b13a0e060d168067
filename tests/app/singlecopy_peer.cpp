// A second copy of the program for the single-copy tests: it builds the real main window with the
// answer given on its command line, prints what happened and ends.
//   singlecopy_peer yes|no [guard-off] [stay] [files NOTEBOOK...]
// With "stay" a copy that goes on running waits (up to 30 s) until another copy asks it to come to the
// front, prints "restored" and ends. The words after "files" are the notebooks of its command line.
#include <QApplication>
#include <QTextStream>
#include <QTimer>

#include "ScriptedPrompts.h"
#include "app/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList all = QApplication::arguments();
    const qsizetype filesAt = all.indexOf(QStringLiteral("files"));
    const QStringList args = filesAt < 0 ? all : all.first(filesAt);
    const QStringList notebooks = filesAt < 0 ? QStringList() : all.mid(filesAt + 1);
    ScriptedPrompts prompts;
    prompts.answers.enqueue(args.value(1) == QLatin1StringView("yes") ? Prompts::Answer::Yes
                                                                      : Prompts::Answer::No);
    if (args.contains(QStringLiteral("guard-off"))) {
        MainWindow::CreationStepHook() = [](MainWindow& form, MainWindow::CreationStep step) {
            if (step == MainWindow::CreationStep::CheckSingleCopy) {
                form.State().Options.blockSecondCopy = false;
            }
        };
    }
    MainWindow form(prompts, notebooks);
    QTextStream out(stdout);
    out << "questions=" << prompts.questions.join(u'|') << '\n';
    out << "notices=" << prompts.notices.join(u'|') << '\n';
    out << "terminated=" << (form.TerminatedByGuard() ? 1 : 0) << '\n';
    out.flush();
    if (form.TerminatedByGuard()) {
        // Closed as any window may be (the desktop session ending, say): still nothing is written.
        form.close();
    } else if (args.contains(QStringLiteral("stay"))) {
        // Never shown: becoming visible is the answer to another copy's request.
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [&form, &out] {
            if (form.isVisible()) {
                out << "restored\n";
                out.flush();
                QCoreApplication::quit();
            }
        });
        poll->start(20);
        QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    } else {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
