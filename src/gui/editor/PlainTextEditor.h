#pragma once

#include <QPlainTextEdit>

// A plain-text editor whose clipboard carries plain text only, in both directions, and that takes in no
// character a notebook cannot hold. What it copies out of a notebook with a password is marked secret
// (SecretClipboard). The notes editor `notesEditor` is one; the record grid's cell editor is
// another.
class PlainTextEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit PlainTextEditor(QWidget* parent = nullptr);

    // The whole text with its lines joined by LF, every character kept as typed (no-break spaces
    // included, which the document's plain-text export would turn into spaces).
    QString Lines() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};
