// Saves one file through the program's own save path and says how it went, so that a test can run a
// save in a process of its own: under a file-size limit, as another user, or killed halfway.
//   save_child notebook|settings|templates <file> <size>
// Exit 0 and "zapisano" on success, 1 and the reason on a failed save, 2 on bad arguments.
#include "NotebookGenerator.h"
#include "core/files/WholeFile.h"
#include "core/format/NotebookFormat.h"
#include "core/ini/IniFile.h"
#include "core/ini/IniText.h"
#include "core/notebook/NotebookDocument.h"
#include "core/templates/TemplateStore.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

bool saveNotebook(const QString& file, int records, QString& reason) {
    NotebookDocument doc;
    NotebookGeneratorOptions options;
    options.records = records;
    GenerateNotebook(doc, options);
    QByteArray buffer;
    if (!NotebookFormat::SavePlainBytes(doc, buffer, &reason)) {
        return false;
    }
    const auto ask = [](const QString&) { return NotebookFormat::PasswordAnswer{}; };
    if (!NotebookFormat::ProtectStream(buffer, file, QStringLiteral("hasło"), true, ask).ok) {
        reason = QStringLiteral("nie zabezpieczono");
        return false;
    }
    return WholeFile::WriteAtomically(file, buffer, &reason, true);
}

// The settings file is written the way the settings store writes it: every value in one batch.
bool saveSettings(const QString& file, int entries, QString& reason) {
    IniFile ini(file);
    ini.beginBatch();
    bool ok = ini.WriteBool(QStringLiteral("Opcje"), QStringLiteral("WczytajOstatniPlik"), true);
    for (int i = 1; i <= entries; ++i) {
        ok = ini.WriteString(QStringLiteral("OstatniePliki"), QStringLiteral("File%1").arg(i),
                             QStringLiteral("/home/ala/Dokumenty/notatnik-zażółć-%1.vlm").arg(i)) &&
             ok;
    }
    ok = ini.WriteInteger(QStringLiteral("Okno"), QStringLiteral("Szerokosc"), 900) && ok;
    if (!ok) {
        ini.rollback();
        reason = ini.errorString();
        return false;
    }
    if (!ini.commit()) {
        reason = ini.errorString();
        return false;
    }
    return true;
}

bool saveTemplates(const QString& file, int templates, QString& reason) {
    TemplateStore store(file, 20);
    IniText working;
    for (int t = 1; t <= templates; ++t) {
        const QString section = QStringLiteral("Szablon %1").arg(t);
        working.WriteInteger(section, TemplateStore::RowCountKey(), 3);
        for (int n = 1; n <= 3; ++n) {
            working.WriteString(section, TemplateStore::RowNameKey(n),
                                QStringLiteral("Wiersz %1 łąka").arg(n));
            working.WriteInteger(section, TemplateStore::RowHeightKey(n), 20 * n);
        }
    }
    if (!store.SaveWorkingCopy(working)) {
        reason = store.errorString();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    WholeFile::IgnoreFileSizeLimitSignal(); // as the program does at start-up
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        return 2;
    }
    const QString kind = args.at(1);
    const QString file = args.at(2);
    const int size = args.at(3).toInt();
    QString reason;
    bool ok = false;
    if (kind == QStringLiteral("notebook")) {
        ok = saveNotebook(file, size, reason);
    } else if (kind == QStringLiteral("settings")) {
        ok = saveSettings(file, size, reason);
    } else if (kind == QStringLiteral("templates")) {
        ok = saveTemplates(file, size, reason);
    } else {
        return 2;
    }
    std::fputs(ok ? "zapisano\n" : qPrintable(reason + u'\n'), stdout);
    return ok ? 0 : 1;
}
