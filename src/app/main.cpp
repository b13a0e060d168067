#include <QEvent>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <functional>

#include "app/MainWindow.h"
#include "app/ProgramArguments.h"
#include "app/VellumarApplication.h"
#include "core/files/WholeFile.h"
#include "core/remote/Locations.h"
#include "gui/common/AppIcons.h"
#include "gui/dialogs/WidgetPrompts.h"

namespace {

// Runs a job once, just after the watched window has painted for the first time, or after `latest` ms
// when it has not painted by then (a window started minimised or in the tray).
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, int latest, std::function<void()> job)
        : QObject(window), m_window(window), m_job(std::move(job)) {
        window->installEventFilter(this);
        if (latest >= 0) {
            QTimer::singleShot(latest, this, &AfterFirstPaint::run);
        }
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            QTimer::singleShot(0, this, &AfterFirstPaint::run);
        }
        return false;
    }

private:
    void run() {
        if (!m_done) {
            m_done = true;
            m_window->removeEventFilter(this);
            m_job();
            deleteLater();
        }
    }

    QWidget* m_window;
    std::function<void()> m_job;
    bool m_done = false;
};

void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

} // namespace

int main(int argc, char** argv) {
    WholeFile::IgnoreFileSizeLimitSignal(); // a save past the file-size limit fails, it does not kill us
    // The help, the version and a wrong command line are answered before anything needs a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const ProgramArguments commandLine = ProgramArguments::Parse(arguments);
    switch (commandLine.action) {
    case ProgramArguments::Action::Help:
        print(stdout, ProgramArguments::HelpText());
        return 0;
    case ProgramArguments::Action::Version:
        print(stdout, ProgramArguments::VersionText());
        return 0;
    case ProgramArguments::Action::UsageError:
        print(stderr, QStringLiteral("vellumar: %1\nPomoc: vellumar --help\n").arg(commandLine.error));
        return kUsageExitCode;
    case ProgramArguments::Action::Start:
        break;
    }
    // A notebook that is not there is skipped when the window opens the others; say which.
    for (const QString& notebook : commandLine.notebooks) {
        if (!Locations::LocationAvailable(notebook)) {
            print(stderr,
                  QStringLiteral("vellumar: nie znaleziono notatnika, pominięty: %1\n").arg(notebook));
        }
    }

    VellumarApplication app(argc, argv);
    try {
        app.InstallTranslations();
        WidgetPrompts prompts;
        MainWindow form(prompts, commandLine.notebooks);
        prompts.setOwner(&form);
        if (form.TerminatedByGuard()) {
            return 0;
        }
        if (qEnvironmentVariableIsSet("VELLUMAR_QUIT_AFTER_FIRST_PAINT")) {
            // The start-up benchmark ends the program once its window is on the screen; the work that
            // waits for the first paint is not part of what it measures.
            new AfterFirstPaint(&form, -1, [] { QApplication::quit(); });
        } else {
            // The other windows are made when they are first needed (the password dialog, the options,
            // the about window, the Minibox) or, for the key templates dialog, whose making writes the
            // built-in template into a store that lacks it, once the main window is on the screen. The
            // program's icon (a scalable picture, drawn by a plug-in) waits for that too.
            new AfterFirstPaint(&form, 1000, [&form] {
                AppIcons::UseProgramIcon();
                form.templatesDialog();
            });
        }
        if (form.windowState() & Qt::WindowMinimized) {
            form.showMinimized();
        } else if (form.windowState() & Qt::WindowMaximized) {
            form.showMaximized();
        } else {
            form.show();
        }
        app.exec();
    } catch (const std::exception& e) {
        VellumarApplication::ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        VellumarApplication::ShowException(QString());
    }
    return 0;
}
