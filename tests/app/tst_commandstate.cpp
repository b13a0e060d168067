/*
 * Table-driven test of the command rules and the window caption, run without a GUI. Each rules row
 * builds a CommandInputs from a short word list with inputs(), and rules() passes it through
 * CommandState::Evaluate and renders the result with enabledOf, so one string compares the whole
 * outcome. The caption rows pass a location and an active flag straight to CommandState::Caption
 * and compare the text it returns.
 */
#include <QHash>
#include <QTest>

#include "core/commands/CommandState.h"

// Needed so CommandInputs can be a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(CommandInputs)

namespace {

// Enabled commands as a compact string, so a table row states the whole expected outcome.
QString enabledOf(const CommandOutputs& o) {
    QStringList on;
    // The order of this array fixes the order of names in the result, so each expected string in
    // rules_data must list commands in this order: "Usun Cofnij Minibox", never "Cofnij Usun
    // Minibox".
    const std::pair<bool, const char*> all[] = {
        {o.saveAction, "Zapisz"},     {o.newFolderAction, "NowyKatalog"}, {o.newRecordAction, "DodajWpis"},
        {o.deleteAction, "Usun"},     {o.undoAction, "Cofnij"},           {o.cutAction, "Wytnij"},
        {o.copyAction, "Kopiuj"},     {o.pasteAction, "Wklej"},           {o.miniboxAction, "Minibox"},
        {o.addRowAction, "SG1Dodaj"}, {o.deleteRowAction, "SG1Usun"},     {o.renameRowAction, "SG1Zmien"}};
    for (const auto& [enabled, name] : all) {
        if (enabled) {
            on << QLatin1StringView(name);
        }
    }
    // Nothing enabled gives an empty string, which the rows never expect because every row has at
    // least one command on.
    return on.join(u' ');
}

// Inputs from a few words, so a table row states the whole situation too. "memo" is the focused notes
// editor of a folder, "grid" the focused grid of a record with three rows; "kind=N" and "rows=N" set the
// selected kind and the grid's row count; any other word sets the flag of that name, "-word" clears it.
CommandInputs inputs(const QString& words) {
// The macro stringizes the member name, so the word a row uses is exactly the field's name, paired
// with a pointer to that bool member.
#define FLAG(name)                                                                                           \
    { QStringLiteral(#name), &CommandInputs::name }
    // Static, so the table is built once on the first call and shared by every row.
    static const QHash<QString, bool CommandInputs::*> flags = {
        FLAG(modified),        FLAG(memoVisible),       FLAG(memoFocused), FLAG(memoHasSelection),
        FLAG(memoReadOnly),    FLAG(memoCanUndo),       FLAG(gridVisible), FLAG(gridFocused),
        FLAG(gridCanUndo),     FLAG(gridUndoListEmpty), FLAG(cellEditing), FLAG(cellEditorHasSelection),
        FLAG(clipboardHasText)};
#undef FLAG
    // Rows start from the type's own defaults, and words apply left to right, so later words
    // override earlier ones: "grid rows=1" sets 3 rows and then 1, and "memo -memoFocused" sets
    // the focus and then clears it.
    CommandInputs in;
    for (const QString& word : words.split(u' ', Qt::SkipEmptyParts)) {
        if (word == QLatin1StringView("memo")) {
            in.selectedKind = 1;
            in.memoVisible = in.memoFocused = true;
        } else if (word == QLatin1StringView("grid")) {
            in.selectedKind = 2;
            in.gridVisible = in.gridFocused = true;
            in.gridRowCount = 3;
        } else if (word.startsWith(QLatin1StringView("kind="))) {
            // toInt gives 0 for text that is not a number, so "kind=x" reads the same as "kind=0".
            in.selectedKind = word.mid(5).toInt();
        } else if (word.startsWith(QLatin1StringView("rows="))) {
            in.gridRowCount = word.mid(5).toInt();
        } else if (const bool on = !word.startsWith(u'-'); flags.contains(on ? word : word.mid(1))) {
            in.*flags.value(on ? word : word.mid(1)) = on;
        } else {
            // qFatal ends the whole run, so a misspelled word in a row stops the test instead of
            // being ignored.
            qFatal("inputs: no such word: %s", qPrintable(word));
        }
    }
    return in;
}

} // namespace

class TestCommandState : public QObject {
    Q_OBJECT

private slots:
    void rules_data() {
        QTest::addColumn<CommandInputs>("in");
        QTest::addColumn<QString>("enabled");

        // An empty word list tests the defaults alone.
        QTest::newRow("new notebook, nothing selected") << inputs("") << "NowyKatalog DodajWpis";
        QTest::newRow("modified enables save") << inputs("modified") << "Zapisz NowyKatalog DodajWpis";
        QTest::newRow("root selected") << inputs("kind=0") << "NowyKatalog DodajWpis";
        QTest::newRow("folder selected") << inputs("kind=1") << "NowyKatalog DodajWpis Usun";
        // Unlike a folder, a selected record enables only Usun.
        QTest::newRow("record selected") << inputs("kind=2") << "Usun";

        QTest::newRow("memo focused, no selection") << inputs("memo") << "NowyKatalog DodajWpis Usun";
        QTest::newRow("memo selection")
            << inputs("memo memoHasSelection") << "NowyKatalog DodajWpis Usun Wytnij Kopiuj Minibox";
        QTest::newRow("read-only memo cannot cut")
            << inputs("memo memoHasSelection memoReadOnly") << "NowyKatalog DodajWpis Usun Kopiuj Minibox";
        QTest::newRow("paste into focused memo")
            << inputs("memo clipboardHasText") << "NowyKatalog DodajWpis Usun Wklej";
        QTest::newRow("no paste into read-only memo")
            << inputs("memo clipboardHasText memoReadOnly") << "NowyKatalog DodajWpis Usun";
        QTest::newRow("memo not focused: selection only feeds the Minibox")
            << inputs("memo -memoFocused memoHasSelection clipboardHasText")
            << "NowyKatalog DodajWpis Usun Minibox";
        QTest::newRow("undo follows the visible memo, not the focus")
            << inputs("memo -memoFocused memoCanUndo") << "NowyKatalog DodajWpis Usun Cofnij";

        QTest::newRow("grid focused, three rows")
            << inputs("grid") << "Usun Minibox SG1Dodaj SG1Usun SG1Zmien";
        // With one row SG1Usun drops out, while SG1Dodaj and SG1Zmien stay.
        QTest::newRow("grid with one row") << inputs("grid rows=1") << "Usun Minibox SG1Dodaj SG1Zmien";
        QTest::newRow("grid visible without focus") << inputs("grid -gridFocused") << "Usun";
        QTest::newRow("editing a cell without selection")
            << inputs("grid cellEditing") << "Usun SG1Dodaj SG1Usun SG1Zmien";
        QTest::newRow("editing a cell with selection and clipboard text")
            << inputs("grid cellEditing cellEditorHasSelection clipboardHasText")
            << "Usun Wytnij Kopiuj Wklej Minibox SG1Dodaj SG1Usun SG1Zmien";
        // gridCanUndo alone is not enough: Cofnij appears only in the next row, where
        // gridUndoListEmpty is cleared.
        QTest::newRow("grid undo needs a non-empty list")
            << inputs("grid gridCanUndo gridUndoListEmpty") << "Usun Minibox SG1Dodaj SG1Usun SG1Zmien";
        QTest::newRow("grid undo") << inputs("grid gridCanUndo -gridUndoListEmpty")
                                   << "Usun Cofnij Minibox SG1Dodaj SG1Usun SG1Zmien";
        QTest::newRow("no paste into a grid that is not editing")
            << inputs("grid clipboardHasText") << "Usun Minibox SG1Dodaj SG1Usun SG1Zmien";
        // The grid words set gridFocused and the cell flags, yet with gridVisible cleared the
        // outcome matches the unfocused grid row.
        QTest::newRow("hidden grid counts for nothing")
            << inputs("grid -gridVisible cellEditing cellEditorHasSelection") << "Usun";
    }
    void rules() {
        QFETCH(CommandInputs, in);
        QFETCH(QString, enabled);
        // Comparing strings rather than structs lets a failure print the whole expected and actual
        // lists.
        QCOMPARE(enabledOf(CommandState::Evaluate(in)), enabled);
    }

    void caption_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("caption");
        // An empty location with an active document gives the caption "Nowy - Vellumar".
        QTest::newRow("new notebook") << QString() << true << "Nowy - Vellumar";
        // The local path, the URL and the backslash path each keep only their last component.
        QTest::newRow("local file") << "/home/a/hasła.vlm" << true << QStringLiteral("hasła.vlm - Vellumar");
        QTest::newRow("url") << "ftp://host/dir/x.vlm" << true << "x.vlm - Vellumar";
        QTest::newRow("windows path") << "C:\\dane\\y.vlm" << true << "y.vlm - Vellumar";
        // An inactive document drops the file name entirely, leaving the bare program name.
        QTest::newRow("inactive document") << "/a/b.vlm" << false << "Vellumar";
    }
    void caption() {
        QFETCH(QString, location);
        QFETCH(bool, active);
        QFETCH(QString, caption);
        QCOMPARE(CommandState::Caption(location, active), caption);
    }
};

QTEST_GUILESS_MAIN(TestCommandState)
#include "tst_commandstate.moc"
