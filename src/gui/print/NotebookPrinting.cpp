#include "gui/print/NotebookPrinting.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include <dlfcn.h>

#include "core/contracts/OptionFlags.h"
#include "core/contracts/Prompts.h"
#include "core/export/NotebookExport.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"

const QString NotebookPrinting::kExportFilter = QStringLiteral("Pliki TXT|*.txt|Wszystkie pliki|*.*");

namespace {

const QString kPrintErrorPrefix = QStringLiteral("Błąd drukowania:\n");
const QString kSaveErrorPrefix = QStringLiteral("Błąd zapisu pliku:\n");

// The module's file name and where it lies from the program's folder once installed, both from the build.
const QString kModuleName = QStringLiteral(VELLUMAR_PRINT_MODULE_NAME);
const QString kModuleInstalledDir = QStringLiteral(VELLUMAR_PRINT_MODULE_DIR);

QString g_moduleFile;                   // set by UseModuleFile, else empty
PrintModuleFactory g_factory = nullptr; // the loaded module's entry point

// The module placed with the program: beside it in the build folder, else in the installed library folder.
// Only these two places, both found from the program's own file; never the current folder or a path
// from the environment.
QString placedModuleFile() {
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath(kModuleName);
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    return QDir::cleanPath(programDir.filePath(kModuleInstalledDir + u'/' + kModuleName));
}

// Loads the module once for the whole program and keeps it loaded: objects it made may outlive any
// one print part.
PrintModuleFactory loadFactory(QString* reason) {
    if (g_factory) {
        return g_factory;
    }
    const QString file = g_moduleFile.isEmpty() ? placedModuleFile() : g_moduleFile;
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *reason = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    auto factory = reinterpret_cast<PrintModuleFactory>(dlsym(handle, kPrintModuleEntry));
    if (!factory) {
        *reason = file + u'\n' + QString::fromLocal8Bit(dlerror());
        dlclose(handle);
        return nullptr;
    }
    g_factory = factory;
    return g_factory;
}

} // namespace

NotebookPrinting::NotebookPrinting(const NotebookDocument& doc, const NotebookSession& session,
                                   Prompts& prompts, const OptionFlags& options, QWidget* window,
                                   QObject* parent)
    : QObject(parent), m_doc(doc), m_session(session), m_prompts(prompts), m_options(options),
      m_window(window) {}

NotebookPrinting::~NotebookPrinting() = default;

void NotebookPrinting::UseModuleFile(const QString& file) {
    g_moduleFile = file;
    g_factory = nullptr;
}

PrintModule* NotebookPrinting::Module(QString* reason) {
    if (!m_module) {
        const PrintModuleFactory factory = loadFactory(reason);
        if (!factory) {
            return nullptr;
        }
        m_module.reset(factory());
    }
    return m_module.get();
}

QPrinter* NotebookPrinting::Printer() {
    QString reason;
    PrintModule* module = Module(&reason);
    return module ? &module->Printer() : nullptr;
}

bool NotebookPrinting::Print(const std::function<PrintJob()>& makeJob, const QString& title) {
    QString reason;
    PrintModule* module = Module(&reason);
    if (!module) {
        m_prompts.notice(kPrintErrorPrefix + QStringLiteral("Nie można wczytać modułu drukowania.\n") +
                         reason);
        return false;
    }
    PrintModule::Hooks hooks;
    hooks.aboutToPrint = [this] { emit aboutToPrint(); };
    hooks.notice = [this](const QString& text) { m_prompts.notice(text); };
    return module->Print(m_window, makeJob, title, hooks);
}

bool NotebookPrinting::Export(const NotebookDocument& doc, bool openAfter) {
    const QString fileName =
        m_prompts.chooseSaveFile(QString(), kExportFilter, m_lastExport, QStringLiteral("txt"));
    if (fileName.isEmpty()) {
        return false;
    }
    emit aboutToPrint();
    QString reason;
    if (!NotebookExport::WriteExportFile(fileName, doc, &reason)) {
        m_prompts.notice(kSaveErrorPrefix + fileName + u'\n' + reason);
        return false;
    }
    // The dialog proposes the same file next time, as a dialog kept between showings does.
    m_lastExport = fileName;
    if (openAfter) {
        // A failure of the desktop to open it is not reported.
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    }
    return true;
}

void NotebookPrinting::onPrintTriggered() {
    if (!m_session.CurrentNode) {
        return;
    }
    Print(
        [this] {
            return PrintJob{NotebookExport::ItemText(m_session.CurrentNode),
                            NotebookDocument::AttributeText(m_session.CurrentNode, "Name")};
        },
        NotebookDocument::AttributeText(m_session.CurrentNode, "Name"));
}

void NotebookPrinting::onPrintAllTriggered() {
    const QString root = NotebookDocument::AttributeText(m_doc.RootElement(), "Name");
    Print(
        [this] {
            return PrintJob{NotebookExport::ExportText(m_doc),
                            NotebookDocument::AttributeText(m_doc.RootElement(), "Name")};
        },
        root);
}

void NotebookPrinting::onExportAllTriggered() {
    Export(m_doc, m_options.openAfterExport);
}
