#include "SettingsStore.h"

#include <QDir>
#include <QStandardPaths>

#include "Unit1.h"

void SettingsStore::InitSettingsFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!base.endsWith(u'/')) {
        base += u'/';
    }
    m_form.State().SettingsFolder = base + QStringLiteral("Quorim/vlm/");
    QDir().mkpath(m_form.State().SettingsFolder);
}

QString SettingsStore::SettingsFilePath() const {
    return m_form.State().SettingsFolder + QStringLiteral("Vellumar.ini");
}

// Reading and writing the file arrive with the INI engine; until then every value keeps its default.
void SettingsStore::LoadSettings() {}

void SettingsStore::SaveSettings() {}
