#include "VellumarApplication.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <exception>

VellumarApplication::VellumarApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Vellumar"));
    setOrganizationName(QStringLiteral("Quorim"));
    setApplicationVersion(QStringLiteral(VELLUMAR_FILE_VERSION));
    // The main window ends the program itself; a hidden main window in the tray must not end it.
    setQuitOnLastWindowClosed(false);
}

bool VellumarApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    return false;
}

void VellumarApplication::ShowException(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vellumar"), message, QMessageBox::Ok);
    box.exec();
}

void VellumarApplication::InstallTranslations() {
    const QString path = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : {"qtbase_pl", "qt_pl"}) {
        auto* translator = new QTranslator(this);
        if (translator->load(QLatin1StringView(name), path)) {
            installTranslator(translator);
        } else {
            delete translator;
        }
    }
}
