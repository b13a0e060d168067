#pragma once

#include <QApplication>
#include <QStringList>

// The application object: a fault that escapes an event handler is shown in a message box and the
// program goes on.
class VellumarApplication : public QApplication {
    Q_OBJECT
public:
    VellumarApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows a fault the way the program shows every fault that reaches the event loop.
    static void ShowException(const QString& message);
    // Loads the Polish texts of the standard dialog buttons and file dialogs.
    void InstallTranslations();
    // The file of Qt's Polish texts for a program in `programFolder`: the first that exists of beside the
    // built program (build folder), the installed prefix's share/vellumar/translations, and Qt's own
    // translations folder; empty when none has it.
    static QString TranslationFile(const QString& programFolder);
};
