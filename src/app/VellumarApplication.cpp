/*
 * Sets up the program's QApplication. Construction gives it a name, organisation, version and
 * style. Its notify override catches any C++ exception thrown while an event is delivered, shows
 * it in a critical message box and reports the event as not handled. Translation loading looks in
 * three folders for Qt's Polish base texts and installs the first file found.
 */
#include "app/VellumarApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <exception>

#include "gui/common/AppIcons.h"
#include "gui/common/AppStyle.h"

VellumarApplication::VellumarApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Vellumar"));
    setOrganizationName(QStringLiteral("Quorim"));
    setApplicationVersion(QStringLiteral(VELLUMAR_FILE_VERSION));
    // The main window ends the program itself; a hidden main window in the tray must not end it.
    setQuitOnLastWindowClosed(false);
    AppStyle::Install();
}

// After a caught exception this returns false, so the event counts as unhandled and the event loop
// keeps running.
bool VellumarApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        // An exception that is not a std::exception carries no text, so the box shows an empty
        // message.
        ShowException(QString());
    }
    return false;
}

void VellumarApplication::ShowException(const QString& message) {
    AppIcons::UseProgramIcon();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vellumar"), message, QMessageBox::Ok);
    box.exec();
}

// For a program in /opt/v/bin, the candidates are /opt/v/bin/translations and, after cleanPath,
// /opt/v/share/vellumar/translations. Qt's translations folder is tried last.
QString VellumarApplication::TranslationFile(const QString& programFolder) {
    const QString folders[] = {programFolder + QStringLiteral("/translations"),
                               programFolder + QStringLiteral("/../share/vellumar/translations"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        const QString path = QDir::cleanPath(folder + QStringLiteral("/qtbase_pl.qm"));
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return {};
}

void VellumarApplication::InstallTranslations() {
    // The widgets use only qtbase's texts; qt_pl would load the same file again with other modules'.
    const QString path = TranslationFile(applicationDirPath());
    // The translator is parented to the application. When no file is found or loading fails, it is
    // deleted at once rather than installed.
    auto* translator = new QTranslator(this);
    if (!path.isEmpty() && translator->load(path)) {
        installTranslator(translator);
    } else {
        delete translator;
    }
}
