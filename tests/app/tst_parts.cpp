// Each part built on its own, from real widgets and without the main window: what its constructor takes
// is all it needs, and what it announces arrives by its signals.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstring>

#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "UrlCatcher.h"
#include "app/MainState.h"
#include "app/SettingsStore.h"
#include "app/SingleCopyGuard.h"
#include "app/TrayIcon.h"
#include "core/ini/IniFile.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"
#include "core/notebook/NotebookTreeModel.h"
#include "core/notebook/RecordContent.h"
#include "core/templates/TemplateStore.h"
#include "gui/dialogs/AboutWindow.h"
#include "gui/dialogs/OptionsDialog.h"
#include "gui/editor/NotesEditor.h"
#include "gui/editor/RecordEditor.h"
#include "gui/editor/RecordGrid.h"
#include "gui/editor/RecordGridDelegate.h"
#include "gui/files/NotebookFiles.h"
#include "gui/templates/KeyTemplates.h"
#include "gui/templates/KeyTemplatesDialog.h"
#include "gui/tree/NotebookTree.h"
#include "gui/tree/NotebookTreeView.h"

using namespace Qt::StringLiterals;

namespace {

// The notebook written to disk by the open test: a root named "Moje wpisy" holding one Dir "Banki"
// with one Key "Konto" of two Rows (heights 30 and 60). So after selection the grid shows two
// rows, and the second row's value "Konto osobiste" sits at row 1, column 1.
const QByteArray kNotebook = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<Root Name=\"Moje wpisy\">Notatki"
                             "<Dir Name=\"Banki\">"
                             "<Key Name=\"Konto\"><Row Name=\"Nazwa\" Height=\"30\">Bank</Row>"
                             "<Row Name=\"Opis\" Height=\"60\">Konto osobiste</Row></Key>"
                             "</Dir></Root>";

// The widgets and parts the main window would make, on a plain widget.
struct Workbench {
    // Members are built in declaration order, so prompts, options, doc and session already exist
    // here. The template store's file lies in the given folder, so a temporary folder removes it
    // along with everything else.
    explicit Workbench(const QString& folder)
        : templateStore(TemplateStore::FileNameIn(folder), RecordContent::DefaultRowHeight),
          templates(templateStore, prompts) {
        // The notes editor and the record grid are the two pages of one stacked widget.
        // RecordEditor switches between them, which is how the open test can see the grid become
        // the current page after a record is selected.
        auto* layout = new QVBoxLayout(&host);
        view = new NotebookTreeView(&host);
        area = new QStackedWidget(&host);
        notes = new NotesEditor(area);
        grid = new RecordGrid(area);
        area->addWidget(notes);
        area->addWidget(grid);
        layout->addWidget(view);
        layout->addWidget(area);
        // Both menus are children of host, so host deletes them. NotebookFiles gets the
        // recent-files menu and NotebookTree gets the template menu.
        recentMenu = new QMenu(&host);
        templateMenu = new QMenu(&host);
        // The editor is made before the tree because the tree takes it by reference (*editor).
        files = std::make_unique<NotebookFiles>(doc, session, prompts, options, recentMenu);
        editor = std::make_unique<RecordEditor>(session, prompts, area, grid, notes);
        tree = std::make_unique<NotebookTree>(doc, session, prompts, view, *editor, templates, templateMenu);
        // Without this connection, opening a file would leave the tree showing the old notebook.
        // The open test reads the root caption straight after OpenLocation.
        QObject::connect(files.get(), &NotebookFiles::notebookReplaced, tree.get(),
                         &NotebookTree::RebuildTree);
        // Saving first commits what is pending in the grid. Without this, the renamed row would
        // not be in the file that the open test reads back.
        QObject::connect(files.get(), &NotebookFiles::aboutToSave, editor.get(),
                         &RecordEditor::CommitRecordEditor);
    }
    // Running in the destructor body, these resets remove the tree, which refers to the editor,
    // and then the editor, before files, host and every other member they were given references
    // to.
    ~Workbench() {
        tree.reset();
        editor.reset();
    }

    // Walks down from the root index, taking the child whose Caption equals each caption in turn.
    // For example, {"Banki", "Konto"} goes root → Banki → Konto. An empty list returns the root
    // index itself.
    QModelIndex item(const QStringList& captions) const {
        NotebookTreeModel* model = tree->Model();
        QModelIndex at = model->RootIndex();
        for (const QString& caption : captions) {
            QModelIndex found;
            // The scan stops at the first match, so of several children with the same caption the
            // one in the lowest row is taken.
            for (int row = 0; row < model->rowCount(at) && !found.isValid(); ++row) {
                if (model->Caption(model->index(row, 0, at)) == caption) {
                    found = model->index(row, 0, at);
                }
            }
            // When no child matched, found is still a default-constructed, invalid index, and that
            // is what at becomes.
            at = found;
        }
        return at;
    }

    // These are declared before the parts and widgets, so they are constructed before, and
    // destroyed after, everything that holds references to them.
    ScriptedPrompts prompts;
    OptionFlags options;
    NotebookDocument doc;
    NotebookSession session;
    TemplateStore templateStore;
    KeyTemplates templates;
    // host owns every widget below through Qt parenting; the raw pointers do not own anything.
    QWidget host;
    NotebookTreeView* view = nullptr;
    QStackedWidget* area = nullptr;
    NotesEditor* notes = nullptr;
    RecordGrid* grid = nullptr;
    QMenu* recentMenu = nullptr;
    QMenu* templateMenu = nullptr;
    // These are held by unique_ptr so they can be made in the constructor body, once the widgets
    // and menus they take exist.
    std::unique_ptr<NotebookFiles> files;
    std::unique_ptr<RecordEditor> editor;
    std::unique_ptr<NotebookTree> tree;
};

// The key templates and their store in a folder of their own, and a record grid for the dialog.
struct TemplatesOnTheirOwn {
    // The folder is declared first because the store's file name is built from its path.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TemplateStore store{TemplateStore::FileNameIn(dir.path() + u'/'), RecordContent::DefaultRowHeight};
    KeyTemplates templates{store, prompts};
    // No rows and two columns; the templates dialog is given this grid and takes the width of its
    // column 0 for its own row header.
    QTableWidget recordGrid{0, 2};
};

} // namespace

// QtTest runs each private slot as a test function; a slot ending in _data supplies the rows for
// the slot of the same name without the suffix.
class TestParts : public QObject {
    Q_OBJECT

private slots:
    // One row per session field; the test body runs once for each row.
    void sessionAnnouncesRealChangesOnly_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("Modified") << u"Modified"_s;
        QTest::newRow("SourceKind") << u"SourceKind"_s;
        QTest::newRow("Location") << u"Location"_s;
        QTest::newRow("Password") << u"Password"_s;
    }
    // For every field, a setter emits that field's own signal only when the value really changes,
    // and no other field's signal at all.
    void sessionAnnouncesRealChangesOnly() {
        QFETCH(QString, field);
        NotebookSession session;
        QSignalSpy modified(&session, &NotebookSession::modifiedChanged);
        QSignalSpy kind(&session, &NotebookSession::sourceKindChanged);
        QSignalSpy location(&session, &NotebookSession::locationChanged);
        QSignalSpy password(&session, &NotebookSession::passwordChanged);
        // Maps one string onto the chosen field. For Modified, a non-empty string means true, so
        // "HDD" sets it and an empty string clears it.
        const auto set = [&](const QString& value) {
            if (field == u"Modified"_s) {
                session.SetModified(!value.isEmpty());
            } else if (field == u"SourceKind"_s) {
                session.SetSourceKind(Locations::SourceKindOf(value));
            } else if (field == u"Location"_s) {
                session.SetLocation(value);
            } else {
                session.SetPassword(value);
            }
        };
        // The sum over all four spies, used to show that a single setter made only one signal in
        // total.
        const auto total = [&] { return modified.size() + kind.size() + location.size() + password.size(); };
        // The spy that belongs to the field under test.
        QSignalSpy* const own = field == u"Modified"_s     ? &modified
                                : field == u"SourceKind"_s ? &kind
                                : field == u"Location"_s   ? &location
                                                           : &password;

        set(u"HDD"_s);
        // The first "HDD" differs from the fresh session's value, so exactly one signal arrives.
        QCOMPARE(own->size(), 1);
        QCOMPARE(total(), 1); // no other field speaks
        set(u"HDD"_s);
        QCOMPARE(own->size(), 1); // the same value again is no change
        set(QString());
        // The empty string is a change back, giving a second signal. For Modified, the two signals
        // carry true and then false.
        QCOMPARE(own->size(), 2);
        if (field == u"Modified"_s) {
            QCOMPARE(modified.at(0).at(0).toBool(), true);
            QCOMPARE(modified.at(1).at(0).toBool(), false);
        }

        // Forgetting the source touches the three location fields and never Modified.
        set(u"x"_s);
        // set("x") first makes the field non-empty; in the Modified case that sets Modified to
        // true. ClearSource must then leave Modified as it is.
        const qsizetype modifiedBefore = modified.size();
        session.ClearSource();
        QCOMPARE(modified.size(), modifiedBefore);
        QVERIFY(session.SourceKind() == Locations::Kind::None && session.Location().isEmpty() &&
                session.Password().isEmpty());
    }

    // Opens, selects, edits and saves a notebook using only the parts and the connections
    // Workbench makes.
    void filesTreeAndEditorWorkWithoutTheWindow() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"notatnik.vlm"_s);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kNotebook);
        }
        Workbench bench(dir.path() + u'/');
        bench.options.offerEncryption = false; // saved as plain XML, without the password question
        bench.host.show();
        QSignalSpy replaced(bench.files.get(), &NotebookFiles::notebookReplaced);
        QSignalSpy refresh(bench.files.get(), &NotebookFiles::refreshNeeded);
        QSignalSpy location(&bench.session, &NotebookSession::locationChanged);

        // Opens the file with an empty password. One notebookReplaced is expected, and through the
        // Workbench connection it also rebuilds the tree.
        bench.files->OpenLocation(path, QString());
        QCOMPARE(replaced.size(), 1);
        // Only at least one refresh is required, since the number of refreshes is left to
        // NotebookFiles.
        QVERIFY(refresh.size() >= 1);
        QCOMPARE(location.size(), 1);
        QCOMPARE(bench.session.Location(), path);
        QCOMPARE(bench.session.SourceKind(), Locations::Kind::Local);
        QVERIFY(!bench.session.Modified());
        // The opened path becomes the first recent-file entry.
        QCOMPARE(bench.files->RecentFileCaption(0), path);
        // The root's caption comes from its Name attribute, "Moje wpisy", and not from its text
        // "Notatki".
        QCOMPARE(bench.tree->Model()->Caption(bench.tree->Model()->RootIndex()), u"Moje wpisy"_s);

        // Selecting a record shows it in the grid and makes it the current element.
        QSignalSpy commands(bench.tree.get(), &NotebookTree::commandStateChanged);
        // The index is found by caption path, as the view would give it on a click.
        bench.tree->SelectItem(bench.item({u"Banki"_s, u"Konto"_s}));
        QVERIFY(commands.size() >= 1);
        QCOMPARE(bench.area->currentWidget(), static_cast<QWidget*>(bench.grid));
        // name() gives a C string, so strcmp compares its characters and not the pointer.
        QCOMPARE(std::strcmp(bench.session.CurrentNode.name(), "Key"), 0);
        QCOMPARE(bench.grid->rowCount(), 2);
        QCOMPARE(bench.grid->item(1, 1)->text(), u"Konto osobiste"_s);

        // A row renamed in the grid marks the session, once.
        QSignalSpy modified(&bench.session, &NotebookSession::modifiedChanged);
        QSignalSpy editorCommands(bench.editor.get(), &RecordEditor::commandStateChanged);
        // Row 1 is the "Opis" row. The rename prompt takes its answer from prompts.texts, so the
        // next queued text "Uwagi" becomes the row's new name.
        bench.grid->setCurrentCell(1, 1);
        bench.prompts.texts << u"Uwagi"_s;
        bench.editor->onRenameRowTriggered();
        // The rename makes one modifiedChanged carrying true.
        QCOMPARE(modified.size(), 1);
        QCOMPARE(modified.at(0).at(0).toBool(), true);
        QVERIFY(editorCommands.size() >= 1);

        // Saving asks for pending edits first and writes them.
        QSignalSpy aboutToSave(bench.files.get(), &NotebookFiles::aboutToSave);
        // aboutToSave fires once, before writing. Clearing Modified after the write is the second
        // modifiedChanged, so the spy counts 2, and the file then holds the new row name.
        QVERIFY(bench.files->onSaveTriggered());
        QCOMPARE(aboutToSave.size(), 1);
        QVERIFY(!bench.session.Modified());
        QCOMPARE(modified.size(), 2);
        QVERIFY(readFile(path).contains("Name=\"Uwagi\""));
        // No notice was shown, so neither opening nor saving reported a problem.
        QVERIFY(bench.prompts.notices.isEmpty());
    }

    // The grid alone: loading, dragging rows, editing in a cell, and undo.
    void recordGridWorksOnItsOwn() {
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* grid = new RecordGrid(&host);
        layout->addWidget(grid);
        host.resize(400, 300);
        // The drag below needs real cell rectangles, so the window is shown and the test waits
        // until it is exposed.
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy edited(grid, &RecordGrid::edited);
        // Each row is flattened to "name|value|height" so whole grids compare as string lists.
        const auto rows = [grid] {
            QStringList out;
            for (const RecordContent::GridRow& row : grid->Rows()) {
                out << row.name + u'|' + row.value + u'|' + QString::number(row.height);
            }
            return out;
        };

        // Loading is not an edit: the grid is unmodified, nothing is emitted, and the cursor
        // starts in column 1, the value column.
        grid->LoadRows({{u"A"_s, u"a"_s, 30}, {u"B"_s, u"b"_s, 60}, {u"C"_s, u"c"_s, 90}});
        QCOMPARE(rows(), QStringList({u"A|a|30"_s, u"B|b|60"_s, u"C|c|90"_s}));
        QVERIFY(!grid->Modified());
        QCOMPARE(edited.size(), 0);
        QCOMPARE(grid->currentColumn(), 1);

        // A row dragged by its name cell takes its height along and is an edit.
        const QPoint from = grid->visualRect(grid->model()->index(0, 0)).center();
        const QPoint to = grid->visualRect(grid->model()->index(2, 0)).center();
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(grid->viewport(), to);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(rows(), QStringList({u"B|b|60"_s, u"C|c|90"_s, u"A|a|30"_s}));
        QVERIFY(grid->Modified());
        QCOMPARE(edited.size(), 1);
        QCOMPARE(grid->currentRow(), 2);

        // A value typed in its cell editor and undone; loading again forgets the undo steps.
        QSignalSpy started(grid, &RecordGrid::cellEditingStarted);
        QSignalSpy ended(grid, &RecordGrid::cellEditingEnded);
        // After the drag, row 0 is B, so the cell edited here holds "b". Return on the focused
        // grid opens the cell editor and emits cellEditingStarted.
        grid->setFocus();
        grid->setCurrentCell(0, 1);
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(grid->CellEditing());
        QCOMPARE(started.size(), 1);
        // The committed text is only the typed "nowe", so the old "b" is not left in front of it.
        // The second Return closes the editor and emits cellEditingEnded.
        QTest::keyClicks(grid->CellEditor(), u"nowe"_s);
        QTest::keyClick(grid->CellEditor(), Qt::Key_Return);
        QVERIFY(!grid->CellEditing());
        QCOMPARE(ended.size(), 1);
        QCOMPARE(grid->item(0, 1)->text(), u"nowe"_s);
        QVERIFY(grid->CanUndo());
        // Undo puts back the value that was there before the edit.
        grid->UndoCellEdit();
        QCOMPARE(grid->item(0, 1)->text(), u"b"_s);
        // A fresh load clears both the undo steps and the modified state.
        grid->LoadRows({{u"X"_s, u"x"_s, 30}});
        QVERIFY(!grid->CanUndo());
        QVERIFY(!grid->Modified());
    }

    // Showing or clearing text is loading, not editing: only typing emits edited and marks the
    // document.
    void notesEditorTellsEditsFromLoading() {
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* notes = new NotesEditor(&host);
        // A second focusable widget, so Ctrl+Tab has somewhere to move the focus.
        auto* next = new QLineEdit(&host);
        layout->addWidget(notes);
        layout->addWidget(next);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy edited(notes, &NotesEditor::edited);

        notes->ShowText(u"pierwsza\ndruga"_s);
        notes->ClearText();
        notes->ShowText(u"notatki"_s);
        QCOMPARE(edited.size(), 0);
        QVERIFY(!notes->document()->isModified());

        notes->setFocus();
        // Focus arrives once the window is activated, so this waits for it instead of checking at
        // once.
        QTRY_VERIFY(notes->hasFocus());
        // Ctrl+End puts the cursor after "notatki", so the Tab lands at the end of the text.
        QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(notes, Qt::Key_Tab);
        QCOMPARE(notes->Lines(), u"notatki\t"_s); // a plain Tab is text
        // Only at least one edit is required; the number of edited signals per key is left to the
        // editor.
        QVERIFY(edited.size() >= 1);
        QTest::keyClick(notes, Qt::Key_Tab, Qt::ControlModifier);
        QTRY_VERIFY(next->hasFocus()); // Ctrl+Tab passes the focus on
        QCOMPARE(notes->Lines(), u"notatki\t"_s);
    }

    // A record added from the built-in "Standard" template gets that template's row names and
    // heights, with empty values.
    void newRecordTakesTheRowsOfItsTemplate() {
        QTemporaryDir dir;
        Workbench bench(dir.path() + u'/');
        // Makes an empty notebook, so there is a root to add the record under.
        bench.files->onNewTriggered();
        QVERIFY(bench.tree->Model()->RootIndex().isValid());
        QSignalSpy modified(&bench.session, &NotebookSession::modifiedChanged);

        bench.tree->onNewRecordFromTemplate(u"Standard"_s);
        // The new record's caption editing is ended here. Only after that is the session marked
        // once and CurrentNode the new Key.
        bench.tree->FinishTreeEdit();
        QCOMPARE(modified.size(), 1);
        QCOMPARE(std::strcmp(bench.session.CurrentNode.name(), "Key"), 0);
        QStringList rows;
        for (const RecordContent::GridRow& row : RecordContent::ReadRecord(bench.session.CurrentNode)) {
            rows << row.name + u'|' + row.value + u'|' + QString::number(row.height);
        }
        // The record's three rows have empty values and heights 30, 60 and 180.
        QCOMPARE(rows, QStringList({u"Nazwa||30"_s, u"Login / hasło||60"_s, u"Opis||180"_s}));
        // The template menu lists the store's templates.
        emit bench.templateMenu->aboutToShow();
        QCOMPARE(bench.templateMenu->actions().size(), 1);
        QCOMPARE(bench.templateMenu->defaultAction()->text(), u"Standard"_s);
    }

    // The dialog shows the flags it was given by reference and writes them back only in
    // onOkClicked.
    void optionsDialogEditsTheFlagsItIsGiven() {
        OptionFlags flags;
        flags.offerEncryption = false;
        OptionsDialog dialog(nullptr, flags);
        dialog.show();
        QVERIFY(!dialog.offerEncryptionBox->isChecked());
        // minimizeToTray is not set here, so its checked box shows the value a fresh OptionFlags
        // holds.
        QVERIFY(dialog.minimizeToTrayBox->isChecked());
        dialog.minimizeToTrayBox->setChecked(false);
        dialog.reject();
        QVERIFY(flags.minimizeToTray); // nothing changes without "OK"

        dialog.show();
        dialog.minimizeToTrayBox->setChecked(false);
        dialog.offerEncryptionBox->setChecked(true);
        dialog.onOkClicked();
        QVERIFY(!flags.minimizeToTray);
        QVERIFY(flags.offerEncryption);
    }

    // Constructing the dialog seeds the store, the dialog works on the very store object it was
    // handed, and its row header takes the record grid's name-column width.
    void templatesDialogWorksOnTheStoreItIsGiven() {
        TemplatesOnTheirOwn own;
        // The width is set before construction; the check below shows the dialog took it from this
        // grid.
        own.recordGrid.setColumnWidth(0, 123);
        KeyTemplatesDialog dialog(nullptr, own.templates, own.prompts, &own.recordGrid);
        // Made, it has put the built-in template into the store.
        QCOMPARE(own.store.TemplateNames(), QStringList({u"Standard"_s}));
        QCOMPARE(&dialog.Store(), &own.store);
        int headerWidth = -1;
        // A zero-time single shot runs only once exec() has entered its event loop. It reads the
        // header width there and then ends the dialog, so exec() returns.
        QTimer::singleShot(0, &dialog, [&] {
            headerWidth = dialog.rowList->verticalHeader()->width();
            dialog.reject();
        });
        dialog.exec();
        QCOMPARE(headerWidth, 123); // the record grid's name column
        QVERIFY(own.prompts.notices.isEmpty());
    }

    // The templates dialog with only its store and the key templates: "OK" puts what was edited into
    // the store, where the key templates read it at once; any other way out leaves the file as it was.
    void templatesDialogEditsTheStoreOnlyOnOk() {
        TemplatesOnTheirOwn own;
        ScriptedPrompts& prompts = own.prompts;
        KeyTemplates& templates = own.templates;
        // Lists a template's rows as "name|height" through KeyTemplates, so the check sees what
        // the key templates read and not the dialog's own copy.
        const auto rowsOf = [&templates](const QString& name) {
            QStringList rows;
            for (const TemplateRow& row : templates.Rows(name)) {
                rows << row.name + u'|' + QString::number(row.height);
            }
            return rows;
        };
        // Each call makes a fresh dialog and runs act inside exec(). If act did not close the
        // dialog, it is rejected, so exec() always returns; its result is returned.
        const auto runDialog = [&](const std::function<void(KeyTemplatesDialog&)>& act) {
            KeyTemplatesDialog dialog(nullptr, templates, prompts, &own.recordGrid);
            QTimer::singleShot(0, &dialog, [&dialog, &act] {
                act(dialog);
                if (dialog.isVisible()) {
                    dialog.reject();
                }
            });
            return dialog.exec();
        };

        // Two answers for the two text prompts in order: "Bank" names the new template and "PIN"
        // names its new row.
        prompts.texts << u"Bank"_s << u"PIN"_s;
        QCOMPARE(runDialog([](KeyTemplatesDialog& d) {
                     d.onAddTemplateTriggered();
                     QCOMPARE(d.SelectedTemplate(), u"Bank"_s);
                     d.onAddTemplateRowTriggered();
                     d.onOkClicked();
                 }),
                 int(QDialog::Accepted));
        // Each asked prompt is recorded as caption|label, which shows that exactly these two
        // questions came, in this order.
        QCOMPARE(prompts.textPrompts, QStringList({u"Nowy szablon|Nazwa:"_s, u"Nowy wiersz|Nazwa:"_s}));
        QCOMPARE(own.store.TemplateNames(), QStringList({u"Standard"_s, u"Bank"_s}));
        const QStringList bankRows = rowsOf(u"Bank"_s);
        // After one added row, Bank has four rows, one of them PIN at height 30.
        QCOMPARE(bankRows.size(), 4);
        QVERIFY(bankRows.contains(u"PIN|30"_s));
        QCOMPARE(rowsOf(u"Standard"_s), QStringList({u"Nazwa|30"_s, u"Login / hasło|60"_s, u"Opis|180"_s}));
        // A second, independent menu filled from the key templates lists both templates, with Bank
        // after Standard in store order.
        QMenu menu;
        templates.FillTemplateMenu(&menu, [](const QString&) {});
        QCOMPARE(menu.actions().size(), 2);
        QCOMPARE(menu.actions().at(1)->text(), u"Bank"_s);

        // A byte snapshot of the store file written by the accepted run. It is not empty, because
        // the accepted run wrote the file.
        const QByteArray before = readFile(own.store.fileName());
        QVERIFY(!before.isEmpty());
        // The added "Tymczasowy" is dropped on reject: the file stays byte-for-byte the same and
        // the names stay unchanged.
        prompts.texts << u"Tymczasowy"_s;
        QCOMPARE(runDialog([](KeyTemplatesDialog& d) { d.onAddTemplateTriggered(); }),
                 int(QDialog::Rejected));
        QCOMPARE(readFile(own.store.fileName()), before);
        QCOMPARE(own.store.TemplateNames(), QStringList({u"Standard"_s, u"Bank"_s}));
        QVERIFY(prompts.notices.isEmpty());
    }

    // The values written by one complete set of objects come back in a second set built from
    // scratch, so they can only arrive through the saved settings.
    void settingsRoundTripWithoutTheWindow() {
        ScriptedPrompts prompts;
        // Builds the window pieces, state and files that SettingsStore reads from and writes to.
        // When saving, act changes them first; when loading, act checks them after LoadSettings.
        const auto makeAndRun = [&prompts](bool save,
                                           const std::function<void(QWidget&, QTableWidget&, QAction&,
                                                                    MainState&, NotebookFiles&)>& act) {
            QWidget window;
            auto* splitter = new QSplitter(&window);
            splitter->addWidget(new QWidget);
            splitter->addWidget(new QWidget);
            QTableWidget grid;
            grid.setColumnCount(2);
            QAction readOnly(nullptr);
            readOnly.setCheckable(true);
            MainState state;
            NotebookDocument doc;
            NotebookSession session;
            QMenu menu;
            NotebookFiles files(doc, session, prompts, state.Options, &menu);
            SettingsStore settings(window, splitter, &grid, &readOnly, state, files, prompts);
            // Prepares the settings folder before SaveSettings or LoadSettings is called.
            settings.InitSettingsFolder();
            if (save) {
                act(window, grid, readOnly, state, files);
                QVERIFY(settings.SaveSettings());
            } else {
                settings.LoadSettings();
                act(window, grid, readOnly, state, files);
            }
        };
        makeAndRun(true, [](QWidget& window, QTableWidget& grid, QAction& readOnly, MainState& state,
                            NotebookFiles& files) {
            window.resize(640, 480);
            grid.setColumnWidth(0, 77);
            readOnly.setChecked(true);
            state.Options.rememberFtpFiles = false;
            files.SetRecentFileCaption(0, u"/tmp/a.vlm"_s);
            files.RecentHttpFiles() << u"http://example.invalid/b.vlm"_s;
        });
        makeAndRun(false, [](QWidget& window, QTableWidget& grid, QAction& readOnly, MainState& state,
                             NotebookFiles& files) {
            QCOMPARE(window.size(), QSize(640, 480));
            QCOMPARE(grid.columnWidth(0), 77);
            QVERIFY(readOnly.isChecked());
            QVERIFY(!state.Options.rememberFtpFiles);
            // rememberHttpFiles was never turned off, so it comes back true; only the changed FTP
            // flag reads false.
            QVERIFY(state.Options.rememberHttpFiles);
            QCOMPARE(files.RecentFileCaption(0), u"/tmp/a.vlm"_s);
            // The HTTP recent list comes back even though remembering FTP files was switched off.
            QCOMPARE(files.RecentHttpFiles(), QStringList({u"http://example.invalid/b.vlm"_s}));
        });
        // No notice appeared, so neither the save nor the load reported a problem.
        QVERIFY(prompts.notices.isEmpty());
    }

    // The icon asks for the window back on a click, a double click or "Przywróć"; nothing else does.
    void trayIconAnnouncesRestoreRequests() {
        QWidget window;
        QAction quit(u"Zakończ"_s);
        quit.setObjectName(u"quitAction"_s);
        // The quit action is shared and not owned by the tray: it is the tray menu's second entry,
        // and triggering it never asks for the window.
        TrayIcon tray(&quit, &window);
        QSignalSpy restore(&tray, &TrayIcon::restoreRequested);
        QSignalSpy quitting(&quit, &QAction::triggered);

        QCOMPARE(tray.objectName(), u"trayIcon"_s);
        QCOMPARE(tray.toolTip(), u"Vellumar"_s);
        QVERIFY(!tray.icon().isNull());
        // The tray is created hidden; only its owner shows it.
        QVERIFY(!tray.isVisible()); // its owner shows it
        QCOMPARE(tray.contextMenu(), tray.trayMenu);
        // The menu is a child of the window under the name "trayMenu", so it can be found through
        // the window.
        QCOMPARE(window.findChild<QMenu*>(u"trayMenu"_s), tray.trayMenu);
        QCOMPARE(tray.trayMenu->actions(), QList<QAction*>({tray.restoreAction, &quit}));
        QCOMPARE(tray.restoreAction->text(), u"Przywróć"_s);
        QVERIFY(tray.restoreAction->font().bold());

        // Each reason is paired with the running total of restore requests after it. Trigger and
        // DoubleClick add one each; Context, MiddleClick and Unknown add nothing.
        const QList<std::pair<QSystemTrayIcon::ActivationReason, int>> clicks = {
            {QSystemTrayIcon::Context, 0},
            {QSystemTrayIcon::MiddleClick, 0},
            {QSystemTrayIcon::Trigger, 1},
            {QSystemTrayIcon::DoubleClick, 2},
            {QSystemTrayIcon::Unknown, 2}};
        for (const auto& [reason, expected] : clicks) {
            // activated is emitted by hand in place of the system tray.
            emit tray.activated(reason);
            QCOMPARE(restore.size(), expected);
        }
        // The menu's restore entry is the third way to ask for the window.
        tray.restoreAction->trigger();
        QCOMPARE(restore.size(), 3);
        quit.trigger();
        QCOMPARE(restore.size(), 3);
        QCOMPARE(quitting.size(), 1);
    }

    // Copies meeting in one folder: the first finds nobody and listens; a later one is asked, and "Tak"
    // brings a running copy to the front while "Nie" lets it run beside; with the guard off nobody is
    // asked; without a folder nothing is met.
    void singleCopyGuardWithoutTheWindow() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"kopie"_s);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + u"/zwykly-plik"_s, "x")); // not a socket: passed over, kept
        ScriptedPrompts prompts;                             // a question nobody scripted throws
        // Counts the folder's entries, including system and hidden ones so socket files are seen,
        // minus one for the plain file planted above.
        const auto sockets = [&folder] {
            return QDir(folder).entryList(QDir::System | QDir::Files | QDir::Hidden).size() - 1;
        };

        SingleCopyGuard first(prompts, folder);
        QSignalSpy firstRestored(&first, &SingleCopyGuard::restoreRequested);
        // false means this copy keeps running: nobody else answered, so it listens and makes the
        // first socket.
        QVERIFY(!first.CheckSingleCopy(true));
        QVERIFY(first.Listening());
        QCOMPARE(sockets(), 1);
        QVERIFY(prompts.questions.isEmpty());

        SingleCopyGuard unguarded(prompts, folder);
        // With the guard off, no question is asked even though a copy is listening, and this copy
        // listens as well.
        QVERIFY(!unguarded.CheckSingleCopy(false));
        QVERIFY(prompts.questions.isEmpty());
        QVERIFY(unguarded.Listening());
        QCOMPARE(sockets(), 2);

        SingleCopyGuard beside(prompts, folder);
        // The queued No answers the one question, which comes with its text and caption. This copy
        // then keeps running and listens too, making a third socket.
        prompts.answers << Prompts::Answer::No;
        QVERIFY(!beside.CheckSingleCopy(true));
        QCOMPARE(prompts.questions, QStringList({u"Ten program jest już uruchomiony. Przełączyć?"_s}));
        QCOMPARE(prompts.questionCaptions, QStringList({u"Vellumar"_s}));
        QVERIFY(beside.Listening());
        QCOMPARE(sockets(), 3);

        QSignalSpy unguardedRestored(&unguarded, &SingleCopyGuard::restoreRequested);
        QSignalSpy besideRestored(&beside, &SingleCopyGuard::restoreRequested);
        const auto restored = [&] {
            return firstRestored.size() + unguardedRestored.size() + besideRestored.size();
        };
        // The wait gives any stray connection time to arrive; none of the three guards is asked to
        // come forward.
        QTest::qWait(50);
        QCOMPARE(restored(), 0); // "Nie" asked nobody to come to the front

        SingleCopyGuard switching(prompts, folder);
        prompts.answers << Prompts::Answer::Yes;
        // The Yes answer makes this copy report true, meaning it should end. It does not listen,
        // so the socket count stays at 3.
        QVERIFY(switching.CheckSingleCopy(true));
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY(!switching.Listening()); // the copy that ends is found by nobody
        QCOMPARE(sockets(), 3);
        // Exactly one of the three listening guards receives the request; the second wait shows it
        // is not repeated.
        QTRY_COMPARE(restored(), 1);
        QTest::qWait(50);
        QCOMPARE(restored(), 1); // one copy, once

        // With no folder there is nothing to meet: no question, no listening, and the question
        // count stays at 2.
        SingleCopyGuard nowhere(prompts, QString());
        QVERIFY(!nowhere.CheckSingleCopy(true));
        QVERIFY(!nowhere.Listening());
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY(prompts.notices.isEmpty());
    }

    // The about window on its own: the version when shown, the links' press and click, "Kopiuj link"
    // copying the link last pressed, and the close picture.
    void aboutWindowOnItsOwn() {
        QWidget owner;
        AboutWindow about(&owner);
        QVERIFY(!about.isVisible());
        // The window is hidden until onAboutTriggered, which shows it with the version text.
        about.onAboutTriggered();
        QVERIFY(about.isVisible());
        QCOMPARE(about.versionLabel->text(), AboutWindow::VersionText());
        QVERIFY(about.versionLabel->text().startsWith(u"v. "_s));
        // The centering is checked only when there is a primary screen.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QCOMPARE(about.geometry().center(), screen->availableGeometry().center());
        }
        QCOMPARE(about.webLink->Target(), AboutWindow::WebAddress());
        // The email label's target is its address with a mailto: prefix, while its caption is the
        // bare address, as the copy check below shows.
        QCOMPARE(about.emailLink->Target(), u"mailto:"_s + AboutWindow::EmailAddress());

        QSignalSpy pressed(about.webLink, &LinkLabel::linkPressed);
        QSignalSpy clicked(about.webLink, &LinkLabel::linkClicked);
        // The catcher takes https URLs through its "open" slot, so a click records the URL instead
        // of opening it; the handler is removed right after the click.
        UrlCatcher opened;
        QDesktopServices::setUrlHandler(u"https"_s, &opened, "open");
        // A press released away from the link is no click.
        QTest::mousePress(about.webLink, Qt::LeftButton);
        // Released at (-5, -5), outside the label: the press counts, the click does not.
        QTest::mouseRelease(about.webLink, Qt::LeftButton, {}, QPoint(-5, -5));
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(clicked.size(), 0);
        // A right click presses and opens nothing.
        QTest::mouseClick(about.webLink, Qt::RightButton);
        QCOMPARE(pressed.size(), 2);
        QCOMPARE(clicked.size(), 0);
        // A full left click gives the third press and the only click, both carrying the web
        // address, and one URL reaches the catcher.
        QTest::mouseClick(about.webLink, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QCOMPARE(pressed.size(), 3);
        QCOMPARE(pressed.at(2).at(0).toString(), AboutWindow::WebAddress());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), AboutWindow::WebAddress());
        QCOMPARE(opened.urls, QList<QUrl>({QUrl(AboutWindow::WebAddress())}));

        // What "Kopiuj link" copies is the caption of the link pressed last.
        QApplication::clipboard()->clear();
        about.copyLinkAction->trigger();
        QCOMPARE(QApplication::clipboard()->text(), AboutWindow::WebAddress());
        // A right press and release on the email label makes it the last pressed link, so the copy
        // gives the bare address without mailto:.
        QTest::mousePress(about.emailLink, Qt::RightButton);
        QTest::mouseRelease(about.emailLink, Qt::RightButton);
        about.copyLinkAction->trigger();
        QCOMPARE(QApplication::clipboard()->text(), AboutWindow::EmailAddress());

        // The close picture closes on a left click only.
        QSignalSpy closing(about.closeImage, &CloseImage::clicked);
        // A right click neither emits clicked nor hides the window; a left click does both.
        QTest::mouseClick(about.closeImage, Qt::RightButton);
        QVERIFY(about.isVisible());
        QCOMPARE(closing.size(), 0);
        QTest::mouseClick(about.closeImage, Qt::LeftButton);
        QCOMPARE(closing.size(), 1);
        QVERIFY(!about.isVisible());
    }
};

// TestParts declares Q_OBJECT inside this source file, so its meta-object comes from the moc
// output included after this line.
VELLUMAR_WINDOW_TEST_MAIN(TestParts)

#include "tst_parts.moc"
