#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

#include "core/templates/TemplateStore.h"
#include "gui/templates/CaptionPanel.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableWidget;
class QToolBar;
class KeyTemplates;

class Prompts;
class IniText;

// The key templates dialog. It owns the template store; while shown it edits a working copy of every
// template held in a IniText, and only "OK" puts that copy into the store.
//
// The rows grid `rowList` keeps its row names in its vertical header, which plays the part of the fixed name
// column: rows are resized and dragged by it, as in a record grid. Its one real column (the value column)
// stays empty and stretches.
class KeyTemplatesDialog : public QDialog {
    Q_OBJECT

public:
    // Needs: the window it belongs to, the key templates (their store, which it edits), `Prompts`, and the
    // record grid whose name column width its rows grid copies.
    KeyTemplatesDialog(QWidget* parent, KeyTemplates& templates, Prompts& prompts,
                       const QTableWidget* recordGrid);
    ~KeyTemplatesDialog() override;

    const TemplateStore& Store() const { return m_templateStore; }
    int BaseRowHeight() const { return m_templateStore.BaseRowHeight(); }
    // The working copy while the dialog is shown; null otherwise.
    const IniText* WorkingTemplates() const { return m_workingTemplates.get(); }

    // Operations of the dialog.
    void LoadWorkingCopy();
    bool SaveWorkingCopy();
    void FillTemplateList();
    void ShowTemplateRows();
    void StoreTemplateRows();
    void UpdateTemplateCommands();
    QTableWidget* PanelGrid(QWidget* panel) const;

    // Commands.
    void onAddTemplateTriggered();
    void onDeleteTemplateTriggered();
    void onRenameTemplateTriggered();
    void onAddTemplateRowTriggered();
    void onDeleteTemplateRowTriggered();
    void onRenameTemplateRowTriggered();

    // Grid and panel events.
    void onTemplateSelectionChanged();
    void onRowListMousePressed(int row);
    void onRowListRowResized(int row);
    void onRowListRowMoved(int from, int to);
    void onPanelEntered(CaptionPanel* panel);
    void onPanelLeft(CaptionPanel* panel);
    void onPanelCaptionClicked(CaptionPanel* panel);
    void onOkClicked();

    // Row names and heights of `rowList`, row by row.
    QString RowName(int row) const;
    int RowHeight(int row) const;
    // The name of the selected template, or empty text when none is selected.
    QString SelectedTemplate() const;

    CaptionPanel* templatePanel = nullptr;
    QToolBar* templateToolBar = nullptr;
    QTableWidget* templateList = nullptr;
    QSplitter* splitter = nullptr;
    CaptionPanel* rowPanel = nullptr;
    QToolBar* rowToolBar = nullptr;
    QTableWidget* rowList = nullptr;
    QWidget* buttonPanel = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QMenu* templateListMenu = nullptr;
    QMenu* rowListMenu = nullptr;
    QAction* addTemplateAction = nullptr;
    QAction* deleteTemplateAction = nullptr;
    QAction* renameTemplateAction = nullptr;
    QAction* addTemplateRowAction = nullptr;
    QAction* deleteTemplateRowAction = nullptr;
    QAction* renameTemplateRowAction = nullptr;
    QList<QAction*> actionList;

    // Selection colours of a grid whose panel has the focus, and of one whose panel has not.
    static const QColor ActiveSelectionFrom;
    static const QColor ActiveSelectionTo;
    static const QColor InactiveSelectionFrom;
    static const QColor InactiveSelectionTo;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onShown();
    void CreateActions();
    void CreateWidgets();
    QAction* MakeAction(const char* name, const QString& caption);
    void FocusChanged(QWidget* now);
    void SetRowName(int row, const QString& name);
    // Removes a row the way the program's grids do: the texts below move up, heights stay in place.
    void DeleteGridRow(QTableWidget* grid, int row);
    void SetRows(const QList<TemplateRow>& rows);
    // True (after telling the user) when another template of the list already has this name.
    bool NameInUse(const QString& name, int exceptRow);

    Prompts& m_prompts;
    const QTableWidget* m_recordGrid;
    TemplateStore& m_templateStore;
    std::unique_ptr<IniText> m_workingTemplates;
    QPointer<CaptionPanel> m_activePanel;
    bool m_rowSizePressed = false;
    int m_resizedRow = -1;
};
