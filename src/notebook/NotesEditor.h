#pragma once

#include <QPlainTextEdit>

// A plain-text editor whose clipboard carries plain text only, in both directions. `AdvMemo1` (the
// folder notes) is one; the grid's cell editor is another.
class NotesEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit NotesEditor(QWidget* parent = nullptr);

    // The whole text with its lines joined by LF, every character kept as typed (no-break spaces
    // included, which the document's plain-text export would turn into spaces).
    QString Lines() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
