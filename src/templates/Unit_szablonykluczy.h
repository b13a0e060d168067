#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

#include "CaptionPanel.h"
#include "TemplateStore.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableWidget;
class QToolBar;
class KeyTemplates;

class Prompts;
class TIniStrings;

// The key templates dialog. It owns the template store; while shown it edits a working copy of every
// template held in a TIniStrings, and only "OK" puts that copy into the store.
//
// The rows grid `SG2` keeps its row names in its vertical header, which plays the part of the fixed name
// column: rows are resized and dragged by it, as in a record grid. Its one real column (the value column)
// stays empty and stretches.
class TForm_SzablonyKluczy : public QDialog {
    Q_OBJECT

public:
    // Needs: the window it belongs to, the key templates (their store, which it edits), `Prompts`, and the
    // record grid whose name column width its rows grid copies.
    TForm_SzablonyKluczy(QWidget* parent, KeyTemplates& templates, Prompts& prompts,
                         const QTableWidget* recordGrid);
    ~TForm_SzablonyKluczy() override;

    const TemplateStore& Store() const { return m_templateStore; }
    int BaseRowHeight() const { return m_templateStore.BaseRowHeight(); }
    // The working copy while the dialog is shown; null otherwise.
    const TIniStrings* WorkingTemplates() const { return m_workingTemplates.get(); }

    // Operations of the dialog.
    void LoadWorkingCopy();
    bool SaveWorkingCopy();
    void FillTemplateList();
    void ShowTemplateRows();
    void StoreTemplateRows();
    void UpdateTemplateCommands();
    QTableWidget* PanelGrid(QWidget* panel) const;

    // Commands.
    void aSzablonDodajExecute();
    void aSzablonUsunExecute();
    void aSzablonNazwaExecute();
    void aWierszDodajExecute();
    void aWierszUsunExecute();
    void aWierszNazwaExecute();

    // Grid and panel events.
    void SG1SelectionChanged();
    void SG2MouseDown(int row);
    void SG2EndRowSize(int row);
    void SG2RowMoved(int from, int to);
    void AdvPanel12_OnEnter(TCaptionPanel* panel);
    void AdvPanel12_OnExit(TCaptionPanel* panel);
    void AdvPanel12_OnCaptionClick(TCaptionPanel* panel);
    void btnOKClick();

    // Row names and heights of `SG2`, row by row.
    QString RowName(int row) const;
    int RowHeight(int row) const;
    // The name of the selected template, or empty text when none is selected.
    QString SelectedTemplate() const;

    TCaptionPanel* AdvPanel1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QTableWidget* SG1 = nullptr;
    QSplitter* AdvSplitter1 = nullptr;
    TCaptionPanel* AdvPanel2 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QTableWidget* SG2 = nullptr;
    QWidget* Panel3 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAnuluj = nullptr;
    QMenu* popmenuSG1 = nullptr;
    QMenu* popmenuSG2 = nullptr;
    QAction *aSzablonDodaj = nullptr, *aSzablonUsun = nullptr, *aSzablonNazwa = nullptr;
    QAction *aWierszDodaj = nullptr, *aWierszUsun = nullptr, *aWierszNazwa = nullptr;
    QList<QAction*> ActionList1;

    // Selection colours of a grid whose panel has the focus, and of one whose panel has not.
    static const QColor ActiveSelectionFrom, ActiveSelectionTo, InactiveSelectionFrom, InactiveSelectionTo;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void CreateActions();
    void CreateWidgets();
    QAction* MakeAction(const char* name, const QString& caption, const char* imageOf);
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
    std::unique_ptr<TIniStrings> m_workingTemplates;
    QPointer<TCaptionPanel> m_activePanel;
    bool m_rowSizePressed = false;
    int m_resizedRow = -1;
};
