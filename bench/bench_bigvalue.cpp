// Memory of a notebook holding one huge attribute value: the real main window (offscreen) opens a
// notebook whose one record has a caption (or one row a name) of N MB, shows the tree and the record in
// the editor, and its peak memory is set against what the data needs: pugixml's own `load_file` of the
// same file, plus one UTF-16 copy of the value for the window to show. All figures come from one run.
//
//   bench_bigvalue [--mb N]                       full run (default 300 MB)
//   bench_bigvalue --peak raw|ours FILE           (internal) one open in a fresh process
#include "BenchPrompts.h"
#include "MainWindowParts.h"
#include "NotebookGenerator.h"
#include "ProcessStatus.h"
#include "app/MainWindow.h"
#include "core/contracts/Prompts.h"
#include "core/files/WholeFile.h"
#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookTreeModel.h"
#include "gui/files/NotebookFiles.h"
#include "gui/tree/NotebookTree.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void isolate(QTemporaryDir& dir) {
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (dir.path() + QStringLiteral("/run")).toUtf8());
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// The record holding the huge value: the first record of the root.
pugi::xml_node bigRecord(pugi::xml_node root) {
    return root.child("Key");
}

int peakChild(const QString& mode, const QString& path) {
    long baseline = 0;
    bool ok = false;
    if (mode == QStringLiteral("raw")) {
        baseline = statusKb("VmRSS");
        ok = resetPeak();
        pugi::xml_document doc;
        ok = bool(doc.load_file(QFile::encodeName(path).constData())) && ok;
    } else {
        int argc = 1;
        char name[] = "bench_bigvalue";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        BenchPrompts prompts;
        MainWindow form(prompts);
        form.show();
        QCoreApplication::processEvents();
        baseline = statusKb("VmRSS");
        ok = resetPeak();
        form.Files().OpenLocation(path, QString());
        QCoreApplication::processEvents();
        // The record in the editor and its caption in the painted tree.
        NotebookTreeModel* model = form.Tree().Model();
        const QModelIndex record = model->IndexOfElement(bigRecord(form.document().RootElement()));
        ok = record.isValid() && ok;
        form.Tree().SelectItem(record);
        QCoreApplication::processEvents();
        notebookTree(form)->viewport()->repaint();
        editorArea(form)->currentWidget()->repaint();
        QCoreApplication::processEvents();
    }
    std::printf("%ld %ld\n", baseline, statusKb("VmHWM"));
    std::fflush(stdout);
    return ok ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    isolate(dir);
    if (argc == 4 && QByteArray(argv[1]) == "--peak") {
        return peakChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    int mb = 300;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--mb")); i >= 0 && i + 1 < args.size()) {
        mb = args.at(i + 1).toInt();
    }
    std::printf("%-44s %9s %9s %9s %7s %6s\n", "one huge value, UTF-8 notebook (MB)", "load_file", "+ value",
                "window", "ratio", "limit");
    bool ok = true;
    for (const char* where : {"record caption", "row name"}) {
        // Polish text, so the value is no plain ASCII for the tree's lower-casing either.
        const std::string piece = "Zażółć gęślą jaźń 0123456789 ";
        std::string value;
        value.reserve(std::size_t(mb) * 1000000 + piece.size());
        while (value.size() < std::size_t(mb) * 1000000) {
            value += piece;
        }
        NotebookGeneratorOptions options;
        options.records = 100;
        options.encoding = QStringLiteral("utf-8");
        NotebookDocument doc;
        GenerateNotebook(doc, options);
        pugi::xml_node record = bigRecord(doc.RootElement());
        if (std::string(where) == "record caption") {
            record.attribute("Name").set_value(value.c_str());
        } else {
            record.child("Row").attribute("Name").set_value(value.c_str());
        }
        const qsizetype units = QString::fromUtf8(value.data(), qsizetype(value.size())).size();
        value = std::string();
        QByteArray bytes;
        const QString path = dir.filePath(QStringLiteral("big.vlm"));
        ok = NotebookFormat::SavePlainBytes(doc, bytes, nullptr) &&
             WholeFile::WriteAtomically(path, bytes, nullptr) && ok;
        doc.NewNotebook();
        bytes = QByteArray();
        const double raw = childPeakGrowthMb(QStringLiteral("raw"), path);
        const double copy = 2.0 * double(units) / 1048576.0;
        const double ours = childPeakGrowthMb(QStringLiteral("ours"), path);
        std::printf("%-44s %9.1f %9.1f %9.1f %7.3f %6s\n", where, raw, raw + copy, ours, ours / (raw + copy),
                    "1.2");
    }
    std::printf(
        "\nwindow: growth of VmHWM from the empty window to the record shown; floor: load_file's growth\n"
        "plus one UTF-16 copy of the value. Results checked: %s\n",
        ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
