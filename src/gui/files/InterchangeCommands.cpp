/*
 * Runs the import and export commands. Each refuses with a beep while the worker is busy, asks the
 * user through Prompts, then hands the file work to a NotebookFileWorker and reports how it ended.
 * Import reads the whole file on this thread and picks a format. It parses on the worker into a
 * scratch document held by a shared Reading, and only afterwards adds the result under the
 * notebook's root. Export builds and writes the file on the worker. `aboutToUse` is emitted before
 * either command reads or changes the document.
 */
#include "gui/files/InterchangeCommands.h"

#include "core/contracts/Prompts.h"
#include "core/files/WholeFile.h"
#include "core/format/NotebookFileWorker.h"
#include "core/interchange/KeePassCsv.h"
#include "core/interchange/NotebookInterchange.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"

#include <QFileInfo>

#include <memory>

using NotebookInterchange::Format;

const QString InterchangeCommands::kImportFilter = QStringLiteral(
    "Pliki KeePass XML i CSV|*.xml;*.csv|Pliki KeePass XML|*.xml|Pliki CSV|*.csv|Wszystkie pliki|*.*");
const QString InterchangeCommands::kExportFilter = QStringLiteral("Pliki KeePass XML|*.xml|Pliki CSV|*.csv");

InterchangeCommands::InterchangeCommands(NotebookDocument& doc, NotebookSession& session, Prompts& prompts,
                                         QObject* parent)
    : QObject(parent), m_doc(doc), m_session(session), m_prompts(prompts),
      m_worker(new NotebookFileWorker(this)) {}

// Deletes the previous worker only when it is this object's child, which is the one made in the
// constructor. A worker given by an earlier call belongs to its caller and is only replaced, not
// deleted.
void InterchangeCommands::UseWorker(NotebookFileWorker* worker, ProgressLabel label) {
    if (m_worker->parent() == this) {
        delete m_worker;
    }
    m_worker = worker;
    m_label = std::move(label);
}

// Returns true, after a beep, while the worker is running an operation; the calling command then
// returns at once.
bool InterchangeCommands::refuseWhileBusy() {
    if (!m_worker->Busy()) {
        return false;
    }
    m_prompts.beep();
    return true;
}

bool InterchangeCommands::onImportTriggered() {
    if (refuseWhileBusy()) {
        return false;
    }
    const QString fileName =
        m_prompts.chooseOpenFile(QStringLiteral("Importuj"), kImportFilter, m_lastImport);
    if (fileName.isEmpty()) {
        return false;
    }
    m_lastImport = fileName;
    QByteArray bytes;
    QString reason;
    if (!WholeFile::Read(fileName, bytes, &reason)) {
        m_prompts.notice(QStringLiteral("Błąd otwarcia pliku:\n") + fileName + u'\n' + reason);
        return false;
    }
    // The extension decides first and is compared in lower case, so "A.CSV" gives Csv. Only a file
    // with neither extension has its bytes inspected by GuessFormat.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const Format format = suffix == u"csv"   ? Format::Csv
                          : suffix == u"xml" ? Format::KeePassXml
                                             : NotebookInterchange::GuessFormat(bytes);
    emit aboutToUse();
    // Read into a document of the reading's own; called off, the reading is left to end alone and the
    // notebook never sees it.
    struct Reading {
        QByteArray bytes;
        Format format;
        pugi::xml_document scratch;
        NotebookInterchange::ImportResult result;
        bool read = false;
    };
    // Shared with the lambda: if the run is abandoned, this function returns while the worker's
    // copy keeps the bytes, scratch document and result alive until the reading finishes.
    auto reading = std::make_shared<Reading>();
    reading->bytes = std::move(bytes);
    reading->format = format;
    const auto read = [reading] {
        reading->read = NotebookInterchange::ReadImport(reading->bytes, reading->format, reading->scratch,
                                                        reading->result);
    };
    if (m_label) {
        m_label(QStringLiteral("Importuj"), fileName);
    }
    // False when the reading was called off: the notebook is untouched and no message is shown.
    if (!m_worker->RunAbandonable(NotebookFileWorker::Phase::Reading, read)) {
        return false;
    }
    NotebookInterchange::ImportResult& result = reading->result;
    // When ReadImport failed, nothing is added, and the check of result.ok below decides the
    // message.
    if (reading->read) {
        // Into the notebook and through the tree showing the new folder, which a big import makes long.
        const bool big = reading->bytes.size() >= kBigImportBytes;
        if (big) {
            emit busyStarted(QStringLiteral("Importowanie…"));
        }
        // Runs on this thread, taking the parsed records from scratch into a new folder of the
        // live document.
        NotebookInterchange::AddImport(m_doc.RootElement(), reading->scratch, fileName, result);
        if (result.ok) {
            m_session.SetModified(true);
            emit imported(result.folder);
        }
        if (big) {
            emit busyEnded();
        }
    }
    if (!result.ok) {
        m_prompts.notice(QStringLiteral("Nie zaimportowano niczego z pliku:\n") + fileName + u'\n' +
                         result.error);
        return false;
    }
    m_prompts.notice(
        QStringLiteral("Katalog \"%1\".\n%2").arg(result.folderCaption, result.summary.Describe()));
    return true;
}

bool InterchangeCommands::onExportTriggered() {
    if (refuseWhileBusy()) {
        return false;
    }
    // The plain-text warning comes before the save dialog, so any answer but Yes ends the command
    // with nothing else asked.
    if (m_session.HasPassword() &&
        m_prompts.question(QStringLiteral("Notatnik jest chroniony hasłem, a plik eksportu będzie zawierał "
                                          "wszystkie hasła jawnym tekstem.\nCzy mimo to eksportować?")) !=
            Prompts::Answer::Yes) {
        return false;
    }
    const QString fileName = m_prompts.chooseSaveFile(QStringLiteral("Eksportuj do"), kExportFilter,
                                                      m_lastExport, QStringLiteral("xml"));
    if (fileName.isEmpty()) {
        return false;
    }
    // Unlike import, nothing is inspected: any extension other than csv, including none, writes
    // KeePass XML.
    const Format format = QFileInfo(fileName).suffix().toLower() == u"csv" ? Format::Csv : Format::KeePassXml;
    emit aboutToUse();
    if (format == Format::Csv) {
        // Only CSV is checked for what it cannot hold; the user may stop before any work starts.
        const KeePassCsv::Loss loss = KeePassCsv::WhatIsLeftOut(m_doc);
        if (loss.Any() &&
            m_prompts.question(loss.Describe() + QStringLiteral("\nCzy mimo to zapisać plik CSV?")) !=
                Prompts::Answer::Yes) {
            return false;
        }
    }
    // The work reads the document while the progress window keeps the user's input away, as a save.
    if (m_label) {
        m_label(QStringLiteral("Eksportuj do"), fileName);
    }
    QString reason;
    bool written = false;
    // The lambda fills `written` and `reason` by reference; both are read below once
    // RunCancellable has returned.
    const bool ran = m_worker->RunCancellable([&](NotebookFileWorker::Control& control) {
        control.EnterPhase(NotebookFileWorker::Phase::Serialising);
        const QByteArray bytes =
            NotebookInterchange::Export(m_doc, format, [&control] { return control.Cancelled(); });
        if (control.Cancelled()) {
            return;
        }
        control.EnterPhase(NotebookFileWorker::Phase::Writing);
        written = NotebookInterchange::WriteClearFile(fileName, bytes, &reason);
    });
    if (!ran) {
        return false; // called off before the file was replaced: nothing written
    }
    if (!written) {
        m_prompts.notice(QStringLiteral("Błąd zapisu pliku:\n") + fileName + u'\n' + reason);
        return false;
    }
    // Remembered only after a successful write, so the next export dialog starts from the last
    // file written.
    m_lastExport = fileName;
    return true;
}
