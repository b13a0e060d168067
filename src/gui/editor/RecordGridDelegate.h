#pragma once

#include <QFont>

#include "gui/common/FocusColours.h"

#include "gui/editor/PlainTextEditor.h"

class QTableWidget;

// The cell editor of the record grid: several lines; Enter ends the edit, Shift+Enter or Ctrl+Enter
// breaks the line.
class GridCellEditor : public PlainTextEditor {
    Q_OBJECT

public:
    explicit GridCellEditor(QWidget* parent = nullptr);

    // F2 alone: in the grid it edits the current cell, not the window's "Zmień nazwę".
    static bool IsEditKey(const QKeyEvent* event);

signals:
    void editingAccepted();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Draws and edits the record grid `recordGrid`: the name column is never edited, values show and edit their
// CR LF line breaks as lines, and the fonts follow the cell: names, the current cell, the other values.
// The selected cell is drawn in the grid's selection gradient.
class RecordGridDelegate : public SelectionDelegate {
    Q_OBJECT

public:
    explicit RecordGridDelegate(QTableWidget* grid);

    QFont cellFont;    // values
    QFont currentFont; // the current cell
    QFont nameFont;    // the name column

    // Writes the open editor's text into its cell, leaving the editor open.
    void FlushEditor(GridCellEditor* editor, const QModelIndex& index);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;

signals:
    // Editing of a cell begins (the editor is made) and ends (the editor goes away, however that came
    // about); a cell's text changed through its editor.
    void editingStarted(GridCellEditor* editor, const QModelIndex& index);
    void editingEnded();
    void cellEdited(int row, int column, const QString& before, const QString& after);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    // The view's watch over the open editor: a focus leaving it ends the edit, except the menu bar's.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QTableWidget* m_grid;
};
