#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class IniFile;
class IniText;

// One row of a key template: its name and its height in pixels.
struct TemplateRow {
    QString name;
    int height = 0;

    bool operator==(const TemplateRow&) const = default;
};

// The template store: an INI file with one section per template, named after it, holding RowCount and
// RowNName / RowNHeight for n = 1 ... RowCount. Sections and keys are matched without regard to case, as
// in every INI file of the program. Every write goes to the file at once; nothing is kept open.
class TemplateStore {
public:
    // A row count read from the store is taken between 0 and this, so that a hand-edited count cannot
    // make the program build millions of rows.
    static constexpr int MaxRowCount = 1000;

    TemplateStore(QString fileName, int baseRowHeight);

    // The store's file in the settings folder: the application title + "Temp.ini".
    static QString FileNameIn(const QString& settingsFolder);

    const QString& fileName() const { return m_fileName; }
    // Height of rows without a stored height, of new rows, and the unit of the built-in template.
    int BaseRowHeight() const { return m_baseRowHeight; }
    // The reason of the last failed write: "<file>: <system reason>".
    const QString& errorString() const { return m_error; }

    // Writes the built-in template "Standard" when the store has no section of that name.
    bool EnsureStandardTemplate();
    // Template names in the store's order.
    QStringList TemplateNames() const;
    // The rows of a template: RowCount (default 1) rows, names default empty, heights default the base
    // height. A name the store does not hold gives one nameless row of the base height. Characters a
    // notebook cannot hold (control characters, U+FFFE, U+FFFF) are left out of the names.
    QList<TemplateRow> Rows(const QString& templateName) const;

    // Copies every template of the store into `working` (erasing what it held), in the store's order.
    void LoadWorkingCopy(IniText& working) const;
    // Replaces the store's templates by those of `working`, in its order, in one write.
    bool SaveWorkingCopy(const IniText& working);

    // Key names of row n (from 1).
    static QString RowNameKey(int n);
    static QString RowHeightKey(int n);
    static QString RowCountKey();

private:
    int RowCountIn(const IniFile& ini, const QString& section) const;

    QString m_fileName;
    int m_baseRowHeight;
    QString m_error;
};
