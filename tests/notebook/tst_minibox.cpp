// The Minibox window on its own: which lines it shows, shown modally with its timer running, Esc, the
// right click that selects a whole line, the keys that move and select, and the clipboard left alone. Where
// it appears (its frame at the pointer, reaching past a screen edge) is the window manager's doing and is
// checked on a real desktop: the offscreen platform places every window itself when it is shown.
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <functional>

#include "core/notebook/MiniboxText.h"
#include "gui/minibox/MiniboxWindow.h"

namespace {

// Runs `whileShown` once the window is up, then closes it with Esc; fails if it never came up.
bool runShown(MiniboxWindow& box, const QString& text, const std::function<void()>& whileShown) {
    bool ran = false;
    QTimer::singleShot(0, &box, [&] {
        if (!QTest::qWaitFor([&] { return box.isVisible(); }, 2000)) {
            return;
        }
        ran = true;
        whileShown();
        QTest::keyClick(box.textView, Qt::Key_Escape);
    });
    // A guard so a window that never closes cannot hang the test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &box, [&] { box.reject(); });
    guard.start(10000);
    const bool shown = box.ShowText(text);
    return shown && ran;
}

} // namespace

class TestMinibox : public QObject {
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void shownModally();
    void nothingLeftIsNotShown_data();
    void nothingLeftIsNotShown();
    void rightClickSelectsWholeLine_data();
    void rightClickSelectsWholeLine();
    void keyboardMovesAndSelects_data();
    void keyboardMovesAndSelects();
    void windowSettings();
};

void TestMinibox::lines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("five lines, one empty, one of spaces")
        << "jeden\r\n\r\n dwa \r\n   \r\ntrzy" << QStringList{"jeden", " dwa ", "trzy"};
    QTest::newRow("editor selection separators")
        << QStringLiteral("a\u2029\u2029b\u2029\t\u2029c") << QStringList{"a", "b", "c"};
    QTest::newRow("LF, CR and LS alone")
        << QStringLiteral("a\nb\rc\u2028d") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("blank at both ends") << "\r\n  x\t\r\n\r\n" << QStringList{"  x\t"};
    QTest::newRow("one line") << "login@example.org" << QStringList{"login@example.org"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("white space only") << " \t\r\n \n\u00a0" << QStringList{};
}

void TestMinibox::lines() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(MiniboxLines(text), expected);

    MiniboxWindow box;
    QCOMPARE(box.FillText(text), !expected.isEmpty());
    QCOMPARE(box.textView->toPlainText(), expected.join(u'\n'));
}

void TestMinibox::shownModally() {
    MiniboxWindow box;
    QString shownText;
    int caret = -1;
    bool modal = false;
    bool timerRunning = false;
    const bool shown = runShown(box, QStringLiteral("jeden\n\n dwa\n  \ntrzy"), [&] {
        shownText = box.textView->toPlainText();
        caret = box.textView->textCursor().position();
        modal = QApplication::activeModalWidget() == &box;
        timerRunning = box.raiseTimer->isActive();
    });
    QVERIFY(shown);
    QCOMPARE(shownText, QStringLiteral("jeden\n dwa\ntrzy"));
    QCOMPARE(caret, 0);
    QVERIFY(modal);
    QVERIFY(timerRunning);
    QCOMPARE(box.raiseTimer->interval(), 500);
    QVERIFY(!box.isVisible());
    QVERIFY(!box.raiseTimer->isActive());
}

void TestMinibox::nothingLeftIsNotShown_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty grid value") << "";
    QTest::newRow("only blank lines") << "  \r\n\t\r\n";
}

void TestMinibox::nothingLeftIsNotShown() {
    QFETCH(QString, text);
    MiniboxWindow box;
    bool appeared = false;
    QTimer::singleShot(0, &box, [&] {
        appeared = box.isVisible();
        box.reject();
    });
    QVERIFY(!box.ShowText(text)); // returns at once, without the event loop of a modal window
    QCoreApplication::processEvents();
    QVERIFY(!appeared);
    QVERIFY(!box.raiseTimer->isActive());
}

void TestMinibox::rightClickSelectsWholeLine_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<double>("across"); // where in the visible width the click lands, 0..1

    QTest::newRow("wide line, near the left") << 1 << 0.1;
    QTest::newRow("wide line, near the right") << 1 << 0.9;
    QTest::newRow("short line, past its end") << 2 << 0.9;
    QTest::newRow("first line") << 0 << 0.5;
}

void TestMinibox::rightClickSelectsWholeLine() {
    QFETCH(int, line);
    QFETCH(double, across);
    const QStringList lines{QStringLiteral("pierwsza"),
                            QStringLiteral("bardzo-dluga-linia-").repeated(12) + QStringLiteral("koniec"),
                            QStringLiteral("hasło")};
    QApplication::clipboard()->setText(QStringLiteral("wartownik"));

    MiniboxWindow box;
    QString selected;
    QString clipboardAfterClick;
    QString clipboardAfterCopy;
    int horizontalRange = 0;
    const bool shown = runShown(box, lines.join(u'\n'), [&] {
        QPlainTextEdit* edit = box.textView;
        horizontalRange = edit->horizontalScrollBar()->maximum();
        QTextCursor at(edit->document()->findBlockByNumber(line));
        const QRect rect = edit->cursorRect(at);
        const QPoint click(int(edit->viewport()->width() * across), rect.center().y());
        QTest::mouseClick(edit->viewport(), Qt::RightButton, {}, click);
        selected = edit->textCursor().selectedText();
        // The window itself leaves the clipboard alone; the user takes the line with Ctrl+C.
        clipboardAfterClick = QApplication::clipboard()->text();
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        clipboardAfterCopy = QApplication::clipboard()->text();
    });
    QVERIFY(shown);
    QVERIFY2(horizontalRange > 0, "the wide line should not fit the window");
    QCOMPARE(selected, lines.at(line));
    QCOMPARE(clipboardAfterClick, QStringLiteral("wartownik"));
    QCOMPARE(clipboardAfterCopy, lines.at(line));
}

void TestMinibox::keyboardMovesAndSelects_data() {
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("caret");

    // The lines shown: "pierwsza", "login@example.org", "hasło" (positions 0, 9 and 27).
    const auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> clicks) {
        QTestEventList list;
        for (const auto& [key, modifiers] : clicks) {
            list.addKeyClick(key, modifiers);
        }
        return list;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    QTest::newRow("Down, then Shift+End picks the second line")
        << keys({{Qt::Key_Down, none}, {Qt::Key_End, shift}}) << QStringLiteral("login@example.org") << 26;
    QTest::newRow("End, then Shift+Home picks the first line")
        << keys({{Qt::Key_End, none}, {Qt::Key_Home, shift}}) << QStringLiteral("pierwsza") << 0;
    QTest::newRow("Shift+Right three times")
        << keys({{Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Right, shift}})
        << QStringLiteral("pie") << 3;
    QTest::newRow("Down twice, Right, then Shift+Left")
        << keys({{Qt::Key_Down, none}, {Qt::Key_Down, none}, {Qt::Key_Right, none}, {Qt::Key_Left, shift}})
        << QStringLiteral("h") << 27;
    QTest::newRow("Shift+Down takes the whole first line and its break")
        << keys({{Qt::Key_Down, shift}}) << QStringLiteral("pierwsza\u2029") << 9;
    QTest::newRow("plain arrows move without selecting")
        << keys({{Qt::Key_Down, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}}) << QString() << 11;
}

void TestMinibox::keyboardMovesAndSelects() {
    QFETCH(QTestEventList, keys);
    QFETCH(QString, selected);
    QFETCH(int, caret);
    QApplication::clipboard()->setText(QStringLiteral("wartownik"));

    MiniboxWindow box;
    QWidget* focused = nullptr;
    QString selectedText;
    int position = -1;
    QString copied;
    const bool shown = runShown(box, QStringLiteral("pierwsza\nlogin@example.org\nhasło"), [&] {
        // Keys go where the user's keys go: to the widget that has the focus in the shown window.
        const bool focusedView =
            QTest::qWaitFor([&] { return QApplication::focusWidget() == box.textView; }, 2000);
        Q_UNUSED(focusedView); // compared below, where a failure can be reported
        focused = QApplication::focusWidget();
        keys.simulate(focused ? focused : box.textView);
        selectedText = box.textView->textCursor().selectedText();
        position = box.textView->textCursor().position();
        QTest::keyClick(box.textView, Qt::Key_C, Qt::ControlModifier);
        copied = QApplication::clipboard()->text();
    });
    QVERIFY(shown);
    QCOMPARE(focused, static_cast<QWidget*>(box.textView));
    QCOMPARE(selectedText, selected);
    QCOMPARE(position, caret);
    // What the keys selected is what Ctrl+C takes, line breaks as LF.
    QCOMPARE(copied, selected.isEmpty() ? QStringLiteral("wartownik") : selected.replace(u'\u2029', u'\n'));
}

void TestMinibox::windowSettings() {
    MiniboxWindow box;
    QCOMPARE(box.windowTitle(), QStringLiteral("Minibox"));
    QCOMPARE(box.size(), QSize(171, 130));
    const Qt::WindowFlags flags = box.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    // Its own top-level window: not a dialog the window manager would hide with the main window.
    QCOMPARE(box.windowType(), Qt::Window);
    QVERIFY(box.textView->isReadOnly());
    QCOMPARE(box.textView->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(QFontInfo(box.textView->font()).fixedPitch());
    QCOMPARE(box.textView->font().pixelSize(), 13);
}

QTEST_MAIN(TestMinibox)
#include "tst_minibox.moc"
