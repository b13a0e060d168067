#pragma once

#include <QString>

class TForm_1VLM;

// The settings file: options, window geometry, the read-only switch and the recent lists.
class SettingsStore {
public:
    explicit SettingsStore(TForm_1VLM& form) : m_form(form) {}

    void InitSettingsFolder();
    void LoadSettings();
    void SaveSettings();
    QString SettingsFilePath() const;

private:
    TForm_1VLM& m_form;
};
