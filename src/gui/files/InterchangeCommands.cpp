#include "gui/files/InterchangeCommands.h"

#include "core/contracts/Prompts.h"
#include "core/files/WholeFile.h"
#include "core/interchange/KeePassCsv.h"
#include "core/interchange/NotebookInterchange.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"
#include "core/notebook/NotebookTreeModel.h"

#include <QFileInfo>

using NotebookInterchange::Format;

const QString InterchangeCommands::kImportFilter = QStringLiteral(
    "Pliki KeePass XML i CSV|*.xml;*.csv|Pliki KeePass XML|*.xml|Pliki CSV|*.csv|Wszystkie pliki|*.*");
const QString InterchangeCommands::kExportFilter = QStringLiteral("Pliki KeePass XML|*.xml|Pliki CSV|*.csv");

InterchangeCommands::InterchangeCommands(NotebookDocument& doc, NotebookSession& session, Prompts& prompts,
                                         QObject* parent)
    : QObject(parent), m_doc(doc), m_session(session), m_prompts(prompts) {}

bool InterchangeCommands::onImportTriggered() {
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
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const Format format = suffix == u"csv"   ? Format::Csv
                          : suffix == u"xml" ? Format::KeePassXml
                                             : NotebookInterchange::GuessFormat(bytes);
    emit aboutToUse();
    // Through the tree showing the new folder, which a big import makes long too.
    const bool big = bytes.size() >= kBigImportBytes;
    if (big) {
        emit busyStarted(QStringLiteral("Importowanie…"));
    }
    const pugi::xml_node root = m_doc.RootElement();
    const NotebookInterchange::ImportResult result =
        NotebookInterchange::Import(root, bytes, format, fileName);
    if (result.ok) {
        m_session.SetModified(true);
        emit imported(result.folder);
    }
    if (big) {
        emit busyEnded();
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
    const Format format = QFileInfo(fileName).suffix().toLower() == u"csv" ? Format::Csv : Format::KeePassXml;
    emit aboutToUse();
    if (format == Format::Csv) {
        const KeePassCsv::Loss loss = KeePassCsv::WhatIsLeftOut(m_doc);
        if (loss.Any() &&
            m_prompts.question(loss.Describe() + QStringLiteral("\nCzy mimo to zapisać plik CSV?")) !=
                Prompts::Answer::Yes) {
            return false;
        }
    }
    const bool big =
        NotebookTreeModel::CountItemsBelow(m_doc.RootElement(), true, kBigExportItems) >= kBigExportItems;
    if (big) {
        emit busyStarted(QStringLiteral("Eksportowanie…"));
    }
    QString reason;
    const bool written =
        NotebookInterchange::WriteClearFile(fileName, NotebookInterchange::Export(m_doc, format), &reason);
    if (big) {
        emit busyEnded();
    }
    if (!written) {
        m_prompts.notice(QStringLiteral("Błąd zapisu pliku:\n") + fileName + u'\n' + reason);
        return false;
    }
    m_lastExport = fileName;
    return true;
}
