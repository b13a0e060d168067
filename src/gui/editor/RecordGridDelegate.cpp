#include "gui/editor/RecordGridDelegate.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTableWidget>

#include "core/notebook/RecordContent.h"
#include "gui/common/FocusColours.h"

GridCellEditor::GridCellEditor(QWidget* parent) : PlainTextEditor(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

bool GridCellEditor::IsEditKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier;
}

bool GridCellEditor::event(QEvent* event) {
    // F2 belongs to the grid while a cell is being edited too: it must not rename the tree's item and
    // end the edit.
    if (event->type() == QEvent::ShortcutOverride && IsEditKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return PlainTextEditor::event(event);
}

void GridCellEditor::keyPressEvent(QKeyEvent* event) {
    if (IsEditKey(event)) {
        event->accept(); // already editing
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
            insertPlainText(QStringLiteral("\n"));
        } else {
            emit editingAccepted();
        }
        event->accept();
        return;
    }
    PlainTextEditor::keyPressEvent(event);
}

RecordGridDelegate::RecordGridDelegate(QTableWidget* grid) : SelectionDelegate(grid), m_grid(grid) {}

QWidget* RecordGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
    // Row names change only through the rename command.
    if (index.column() != 1) {
        return nullptr;
    }
    auto* editor = new GridCellEditor(parent);
    editor->setFont(cellFont);
    auto* self = const_cast<RecordGridDelegate*>(this);
    connect(editor, &GridCellEditor::editingAccepted, self, [self, editor] {
        emit self->commitData(editor);
        emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    });
    emit self->editingStarted(editor, index);
    return editor;
}

void RecordGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    QStyledItemDelegate::destroyEditor(editor, index);
    emit const_cast<RecordGridDelegate*>(this)->editingEnded();
}

void RecordGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* cell = qobject_cast<GridCellEditor*>(editor);
    if (!cell) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // Called when editing begins, and again whenever the cell's data changes while it is edited (our
    // own flush included): only the first call selects the text.
    const QString text = RecordContent::ToLf(index.data(Qt::EditRole).toString());
    const bool first = !cell->property("vellumarLoaded").toBool();
    if (first || cell->Lines() != text) {
        const QSignalBlocker blocker(cell);
        cell->setPlainText(text);
        cell->document()->setModified(false);
    }
    if (first) {
        cell->setProperty("vellumarLoaded", true);
        cell->selectAll();
    }
}

void RecordGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    auto* cell = qobject_cast<GridCellEditor*>(editor);
    if (!cell) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString before = index.data(Qt::EditRole).toString();
    const QString after = RecordContent::ToCrLf(cell->Lines());
    if (before == after) {
        return;
    }
    model->setData(index, after, Qt::EditRole);
    emit const_cast<RecordGridDelegate*>(this)->cellEdited(index.row(), index.column(), before, after);
}

void RecordGridDelegate::FlushEditor(GridCellEditor* editor, const QModelIndex& index) {
    if (editor && index.isValid()) {
        setModelData(editor, m_grid->model(), index);
    }
}

void RecordGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

QString RecordGridDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    if (value.userType() != QMetaType::QString) {
        return QStyledItemDelegate::displayText(value, locale);
    }
    QString text = RecordContent::ToLf(RecordContent::ShownText(value.toString()));
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

bool RecordGridDelegate::eventFilter(QObject* object, QEvent* event) {
    // A menu opened from the keyboard (Alt with a letter) takes the focus to the menu bar while it is
    // open. That is no end of the edit: the menu's commands act on the editor's selection, and the bar
    // gives the focus back when it closes. `RecordGrid` ends the edit if the focus goes on elsewhere.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason &&
        FocusColours::InMenuBar(QApplication::focusWidget())) {
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void RecordGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == 0) {
        option->font = nameFont;
    } else if (index == m_grid->currentIndex()) {
        option->font = currentFont;
    } else {
        option->font = cellFont;
    }
    option->fontMetrics = QFontMetrics(option->font);
    option->displayAlignment = Qt::AlignLeft | Qt::AlignTop;
    // The name column is fixed: never shown as selected.
    if (index.column() == 0) {
        option->state &= ~QStyle::State_Selected;
    }
}
