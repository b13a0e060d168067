#include "core/templates/TemplateStore.h"

#include "core/xml/XmlCheck.h"

#include <algorithm>

#include "core/ini/IniFile.h"
#include "core/ini/IniText.h"

namespace {

// Ends a batch of writes: all of them in one write when every one succeeded, none otherwise. `error`
// keeps the first failure's reason, or gets the write's.
bool finishBatch(IniFile& ini, bool ok, QString& error) {
    if (!ok) {
        if (error.isEmpty()) {
            error = ini.errorString();
        }
        ini.rollback();
        return false;
    }
    if (!ini.commit()) {
        error = ini.errorString();
        return false;
    }
    return true;
}

const QString kStandard = QStringLiteral("Standard");

int boundedRowCount(int count) {
    return std::clamp(count, 0, TemplateStore::MaxRowCount);
}

} // namespace

TemplateStore::TemplateStore(QString fileName, int baseRowHeight)
    : m_fileName(std::move(fileName)), m_baseRowHeight(baseRowHeight) {}

QString TemplateStore::FileNameIn(const QString& settingsFolder) {
    return settingsFolder + QStringLiteral("VellumarTemp.ini");
}

QString TemplateStore::RowCountKey() {
    return QStringLiteral("RowCount");
}

QString TemplateStore::RowNameKey(int n) {
    return QStringLiteral("Row") + QString::number(n) + QStringLiteral("Name");
}

QString TemplateStore::RowHeightKey(int n) {
    return QStringLiteral("Row") + QString::number(n) + QStringLiteral("Height");
}

int TemplateStore::RowCountIn(const IniFile& ini, const QString& section) const {
    return boundedRowCount(ini.ReadInteger(section, RowCountKey(), 1));
}

bool TemplateStore::EnsureStandardTemplate() {
    m_error.clear();
    IniFile ini(m_fileName);
    if (ini.SectionExists(kStandard)) {
        return true; // whatever it holds
    }
    ini.beginBatch();
    bool ok = ini.WriteInteger(kStandard, RowCountKey(), 3);
    ok = ok && ini.WriteString(kStandard, RowNameKey(1), QStringLiteral("Nazwa"));
    ok = ok && ini.WriteInteger(kStandard, RowHeightKey(1), m_baseRowHeight);
    ok = ok && ini.WriteString(kStandard, RowNameKey(2), QStringLiteral("Login / hasło"));
    ok = ok && ini.WriteInteger(kStandard, RowHeightKey(2), 2 * m_baseRowHeight);
    ok = ok && ini.WriteString(kStandard, RowNameKey(3), QStringLiteral("Opis"));
    ok = ok && ini.WriteInteger(kStandard, RowHeightKey(3), 6 * m_baseRowHeight);
    return finishBatch(ini, ok, m_error);
}

QStringList TemplateStore::TemplateNames() const {
    return IniFile(m_fileName).ReadSections();
}

QList<TemplateRow> TemplateStore::Rows(const QString& templateName) const {
    IniFile ini(m_fileName);
    ini.beginBatch(); // read once; nothing is written
    const int count = RowCountIn(ini, templateName);
    QList<TemplateRow> rows;
    rows.reserve(count);
    for (int n = 1; n <= count; ++n) {
        // A row name becomes a `Row` caption in the notebook: what XML cannot hold is left out here, so
        // the grid shows what will be saved.
        rows.append({XmlCheck::WithoutForbidden(ini.ReadString(templateName, RowNameKey(n), QString())),
                     ini.ReadInteger(templateName, RowHeightKey(n), m_baseRowHeight)});
    }
    ini.commit();
    return rows;
}

void TemplateStore::LoadWorkingCopy(IniText& working) const {
    QStringList held;
    working.ReadSections(held);
    for (const QString& section : std::as_const(held)) {
        working.EraseSection(section);
    }
    IniFile ini(m_fileName);
    ini.beginBatch();
    for (const QString& section : ini.ReadSections()) {
        const int count = RowCountIn(ini, section);
        working.WriteInteger(section, RowCountKey(), count);
        for (int n = 1; n <= count; ++n) {
            // An empty name leaves no key behind, which reads back as the same empty name.
            working.WriteString(section, RowNameKey(n), ini.ReadString(section, RowNameKey(n), QString()));
            working.WriteInteger(section, RowHeightKey(n),
                                 ini.ReadInteger(section, RowHeightKey(n), m_baseRowHeight));
        }
    }
    ini.commit();
}

bool TemplateStore::SaveWorkingCopy(const IniText& working) {
    m_error.clear();
    IniFile ini(m_fileName);
    ini.beginBatch(); // the old templates and the new ones are swapped in one write
    bool ok = true;
    const auto note = [&](bool written) {
        if (!written && ok) {
            m_error = ini.errorString();
            ok = false;
        }
    };
    for (const QString& section : ini.ReadSections()) {
        note(ini.EraseSection(section));
    }
    QStringList sections;
    working.ReadSections(sections);
    for (const QString& section : std::as_const(sections)) {
        const int count = boundedRowCount(working.ReadInteger(section, RowCountKey(), 1));
        note(ini.WriteInteger(section, RowCountKey(), count));
        for (int n = 1; n <= count; ++n) {
            note(ini.WriteString(section, RowNameKey(n),
                                 working.ReadString(section, RowNameKey(n), QString())));
            note(ini.WriteInteger(section, RowHeightKey(n),
                                  working.ReadInteger(section, RowHeightKey(n), m_baseRowHeight)));
        }
    }
    // A half-replaced set of templates must never reach the file.
    return finishBatch(ini, ok, m_error);
}
