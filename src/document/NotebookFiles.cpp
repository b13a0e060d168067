#include "NotebookFiles.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>

#include "Locations.h"
#include "NotebookTree.h"
#include "Unit1.h"

NotebookFiles::NotebookFiles(TForm_1VLM& form) : m_form(form) {
    QObject::connect(m_form.aNowy, &QAction::triggered, &m_form, [this] { aNowyExecute(); });
    QObject::connect(m_form.aTylkoDoOdczytu, &QAction::triggered, &m_form,
                     [this] { aTylkoDoOdczytuExecute(true); });
}

void NotebookFiles::aNowyExecute() {
    if (!QuerySaveChanges()) {
        return;
    }
    MainState& state = m_form.State();
    state.CurrentNode = pugi::xml_node();
    m_form.XMLDoc1().NewNotebook();
    state.SourceKind.clear();
    state.Location.clear();
    state.Password.clear();
    state.RootNode = m_form.XMLDoc1().RootElement();
    m_form.RebuildTree();
    state.Modified = false;
    m_form.UpdateCaption();
    m_form.UpdateStatusBar();
    m_form.UpdateCommandState();
}

void NotebookFiles::aTylkoDoOdczytuExecute(bool /*fromUser*/) {
    // A user's click has already flipped the check; without a sender the loaded state is applied as is.
    const bool readOnly = m_form.aTylkoDoOdczytu->isChecked();
    m_form.Tree().SetReadOnly(readOnly);
    m_form.AdvMemo1->setReadOnly(readOnly);
    m_form.UpdateCommandState();
}

bool NotebookFiles::QuerySaveChanges() {
    if (!m_form.State().Modified) {
        return true;
    }
    switch (m_form.prompts().question(QStringLiteral("Czy zapisać zmiany?"), true)) {
    case Prompts::Answer::Yes:
        return aZapiszExecute();
    case Prompts::Answer::No:
        return true;
    case Prompts::Answer::Cancel:
        break;
    }
    return false;
}

// Saving arrives with the file format; until then nothing is written, so nothing may be dropped.
bool NotebookFiles::aZapiszExecute() {
    return false;
}

void NotebookFiles::OpenLocation(const QString& location, const QString& password) {
    Q_UNUSED(password);
    const QString kind = Locations::SourceKindOf(location);
    QByteArray bytes;
    if (kind == QLatin1StringView("HDD")) {
        QFile file(location);
        if (!file.open(QIODevice::ReadOnly)) {
            m_form.prompts().notice(QStringLiteral("Błąd otwarcia pliku:\n") + location + u'\n' +
                                    file.errorString());
            return;
        }
        bytes = file.readAll();
    }
    bool ok = false;
    if (!bytes.isEmpty()) {
        QString error;
        m_form.State().CurrentNode = pugi::xml_node();
        ok = m_form.XMLDoc1().LoadFromBuffer(bytes.constData(), static_cast<std::size_t>(bytes.size()),
                                             &error);
        if (!ok) {
            m_form.prompts().beep();
            m_form.prompts().notice(QStringLiteral("Błąd otwarcia pliku:\n") + location + u'\n' + error);
        }
    }
    if (ok) {
        MainState& state = m_form.State();
        state.SourceKind = kind;
        state.Location = location;
        state.Password.clear();
        state.RootNode = m_form.XMLDoc1().RootElement();
        RememberRecentFile(location);
        m_form.RebuildTree();
        state.Modified = false;
    }
    m_form.UpdateCaption();
    m_form.UpdateStatusBar();
    m_form.UpdateCommandState();
}

void NotebookFiles::RememberRecentFile(const QString& location) {
    MainState& state = m_form.State();
    const QString& kind = state.SourceKind;
    const bool intoMenu = kind == QLatin1StringView("HDD") ||
                          (kind == QLatin1StringView("HTTP") && state.Options.ZapamietajPlikiHTTP) ||
                          (kind == QLatin1StringView("FTP") && state.Options.ZapamietajPlikiFTP);
    if (intoMenu) {
        QStringList captions = m_form.RecentFileCaptions();
        Locations::MoveToTop(captions, location);
        m_form.SetRecentFileCaptions(captions.mid(0, TForm_1VLM::RecentFileCount));
    }
    if (kind == QLatin1StringView("HTTP")) {
        Locations::MoveToTop(state.RecentHttpFiles, location);
    } else if (kind == QLatin1StringView("FTP")) {
        Locations::MoveToTop(state.RecentFtpFiles, location);
    }
}
