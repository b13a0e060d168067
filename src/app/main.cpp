#include <QEvent>
#include <QStringList>
#include <QTimer>

#include <exception>
#include <functional>

#include "AppIcons.h"
#include "Unit1.h"
#include "VellumarApplication.h"
#include "WholeFile.h"
#include "WidgetPrompts.h"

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

} // namespace

int main(int argc, char** argv) {
    WholeFile::IgnoreFileSizeLimitSignal(); // a save past the file-size limit fails, it does not kill us
    VellumarApplication app(argc, argv);
    try {
        app.InstallTranslations();
        QStringList parameters = QApplication::arguments();
        parameters.removeFirst(); // the program's own path is not a notebook

        WidgetPrompts prompts;
        TForm_1VLM form(prompts, parameters);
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
                form.TemplatesDialog();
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
