#include <QStringList>

#include <exception>

#include "AppIcons.h"
#include "Unit1.h"
#include "Unit_haslo.h"
#include "Unit_opcje.h"
#include "Unit_oprogramie.h"
#include "Unit_szablonykluczy.h"
#include "VellumarApplication.h"
#include "WidgetPrompts.h"

int main(int argc, char** argv) {
    VellumarApplication app(argc, argv);
    try {
        app.InstallTranslations();
        app.setWindowIcon(AppIcons::TrayIcon());
        QStringList parameters = QApplication::arguments();
        parameters.removeFirst(); // the program's own path is not a notebook

        WidgetPrompts prompts;
        TForm_1VLM form(prompts, parameters);
        prompts.setOwner(&form);
        // The other windows in their order of creation; each lives until the program ends.
        TForm_Haslo::Instance(&form);
        form.OptionsDialog();
        // 4: the remote transfer dialog goes here. 5: the Minibox goes here.
        form.TemplatesDialog(); // writes the built-in template when the store lacks it
        TForm_OProgramie::Instance(&form);

        if (form.TerminatedByGuard()) {
            return 0;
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
