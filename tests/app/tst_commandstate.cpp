#include <QTest>

#include "CommandState.h"

Q_DECLARE_METATYPE(CommandInputs)

namespace {

// Enabled commands as a compact string, so a table row states the whole expected outcome.
QString enabledOf(const CommandOutputs& o) {
    QStringList on;
    const std::pair<bool, const char*> all[] = {
        {o.aZapisz, "Zapisz"},         {o.aNowyKatalog, "NowyKatalog"},
        {o.aDodajWpis, "DodajWpis"},   {o.aUsun, "Usun"},
        {o.aCofnij, "Cofnij"},         {o.aWytnij, "Wytnij"},
        {o.aKopiuj, "Kopiuj"},         {o.aWklej, "Wklej"},
        {o.aMinibox, "Minibox"},       {o.aSG1DodajWiersz, "SG1Dodaj"},
        {o.aSG1UsunWiersz, "SG1Usun"}, {o.aSG1ZmienWiersz, "SG1Zmien"}};
    for (const auto& [enabled, name] : all) {
        if (enabled) {
            on << QLatin1StringView(name);
        }
    }
    return on.join(u' ');
}

CommandInputs memo() {
    CommandInputs in;
    in.selectedKind = 1;
    in.memoVisible = true;
    in.memoFocused = true;
    return in;
}

CommandInputs grid() {
    CommandInputs in;
    in.selectedKind = 2;
    in.gridVisible = true;
    in.gridFocused = true;
    in.gridRowCount = 3;
    return in;
}

} // namespace

class TestCommandState : public QObject {
    Q_OBJECT

private slots:
    void rules_data() {
        QTest::addColumn<CommandInputs>("in");
        QTest::addColumn<QString>("enabled");

        CommandInputs nothing;
        QTest::newRow("new notebook, nothing selected") << nothing << "NowyKatalog DodajWpis";
        CommandInputs modified = nothing;
        modified.modified = true;
        QTest::newRow("modified enables save") << modified << "Zapisz NowyKatalog DodajWpis";
        CommandInputs root = nothing;
        root.selectedKind = 0;
        QTest::newRow("root selected") << root << "NowyKatalog DodajWpis";
        CommandInputs folder = nothing;
        folder.selectedKind = 1;
        QTest::newRow("folder selected") << folder << "NowyKatalog DodajWpis Usun";
        CommandInputs record = nothing;
        record.selectedKind = 2;
        QTest::newRow("record selected") << record << "Usun";

        CommandInputs m = memo();
        QTest::newRow("memo focused, no selection") << m << "NowyKatalog DodajWpis Usun";
        m.memoHasSelection = true;
        QTest::newRow("memo selection") << m << "NowyKatalog DodajWpis Usun Wytnij Kopiuj Minibox";
        m.memoReadOnly = true;
        QTest::newRow("read-only memo cannot cut") << m << "NowyKatalog DodajWpis Usun Kopiuj Minibox";
        m = memo();
        m.clipboardHasText = true;
        QTest::newRow("paste into focused memo") << m << "NowyKatalog DodajWpis Usun Wklej";
        m.memoReadOnly = true;
        QTest::newRow("no paste into read-only memo") << m << "NowyKatalog DodajWpis Usun";
        m = memo();
        m.memoFocused = false;
        m.memoHasSelection = true;
        m.clipboardHasText = true;
        QTest::newRow("memo not focused: selection only feeds the Minibox")
            << m << "NowyKatalog DodajWpis Usun Minibox";
        m = memo();
        m.memoFocused = false;
        m.memoCanUndo = true;
        QTest::newRow("undo follows the visible memo, not the focus")
            << m << "NowyKatalog DodajWpis Usun Cofnij";

        CommandInputs g = grid();
        QTest::newRow("grid focused, three rows") << g << "Usun Minibox SG1Dodaj SG1Usun SG1Zmien";
        g.gridRowCount = 1;
        QTest::newRow("grid with one row") << g << "Usun Minibox SG1Dodaj SG1Zmien";
        g = grid();
        g.gridFocused = false;
        QTest::newRow("grid visible without focus") << g << "Usun";
        g = grid();
        g.cellEditing = true;
        QTest::newRow("editing a cell without selection") << g << "Usun SG1Dodaj SG1Usun SG1Zmien";
        g.cellEditorHasSelection = true;
        g.clipboardHasText = true;
        QTest::newRow("editing a cell with selection and clipboard text")
            << g << "Usun Wytnij Kopiuj Wklej Minibox SG1Dodaj SG1Usun SG1Zmien";
        g = grid();
        g.gridCanUndo = true;
        g.gridUndoListEmpty = true;
        QTest::newRow("grid undo needs a non-empty list") << g << "Usun Minibox SG1Dodaj SG1Usun SG1Zmien";
        g.gridUndoListEmpty = false;
        QTest::newRow("grid undo") << g << "Usun Cofnij Minibox SG1Dodaj SG1Usun SG1Zmien";
        g = grid();
        g.clipboardHasText = true;
        QTest::newRow("no paste into a grid that is not editing")
            << g << "Usun Minibox SG1Dodaj SG1Usun SG1Zmien";
        g = grid();
        g.gridVisible = false;
        g.gridFocused = true;
        g.cellEditing = true;
        g.cellEditorHasSelection = true;
        QTest::newRow("hidden grid counts for nothing") << g << "Usun";
    }
    void rules() {
        QFETCH(CommandInputs, in);
        QFETCH(QString, enabled);
        QCOMPARE(enabledOf(CommandState::Evaluate(in)), enabled);
    }

    void caption_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("caption");
        QTest::newRow("new notebook") << QString() << true << "Nowy - Vellumar";
        QTest::newRow("local file") << "/home/a/hasła.vlm" << true << QStringLiteral("hasła.vlm - Vellumar");
        QTest::newRow("url") << "ftp://host/dir/x.vlm" << true << "x.vlm - Vellumar";
        QTest::newRow("windows path") << "C:\\dane\\y.vlm" << true << "y.vlm - Vellumar";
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
