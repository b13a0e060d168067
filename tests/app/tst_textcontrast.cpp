#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <cmath>
#include <functional>
#include <memory>

#include "MainWindowParts.h"
#include "ModalDialogs.h"
#include "NotebookTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "app/MainWindow.h"
#include "core/notebook/RecordContent.h"
#include "core/templates/TemplateStore.h"
#include "gui/dialogs/PasswordDialog.h"
#include "gui/dialogs/PasswordStrengthLine.h"
#include "gui/minibox/MiniboxWindow.h"
#include "gui/templates/CaptionPanel.h"
#include "gui/templates/KeyTemplates.h"
#include "gui/templates/KeyTemplatesDialog.h"

using namespace NotebookTestSupport;
using namespace Qt::StringLiterals;

// Every text of the tree, the record grid, the notes, the Minibox, the templates dialog and the password
// dialog's warnings, selected or not, focused or not, is drawn readable: under a light and a dark palette,
// with the plain style and with a style of a desktop (Adwaita, light and dark), the text's pixels keep a
// contrast of at least 4.5:1 against the background they are drawn on. The pictures are measured as drawn;
// the colours the code chose are never asked.
class TestTextContrast : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void textReadable_data();
    void textReadable();
    void lightPaletteKeepsTheProgramsColours();
    void followsTheDesktopSwitchingToDark();
};

namespace {

const QString kNotebook = QStringLiteral(
    "<Root Name=\"Moje wpisy\">Notatki korzenia"
    "<Dir Name=\"Banki i konta\">Notatki o bankach\ndruga linia notatek"
    "<Key Name=\"Bank Wschodni\"><Row Name=\"Login\" Height=\"30\">jan.kowalski</Row></Key></Dir>"
    "<Key Name=\"Poczta domowa\"><Row Name=\"Nazwa konta\" Height=\"30\">poczta.example.pl</Row>"
    "<Row Name=\"Login / hasło\" Height=\"30\">jan@example.pl / zażółć</Row>"
    "<Row Name=\"Opis\" Height=\"30\">pierwsza linia opisu</Row></Key>"
    "<Key Name=\"Sklep internetowy\"/>"
    "</Root>");

// The WCAG contrast of two colours, written out here rather than taken from the program.
double luminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Measured {
    double contrast = 1.0;
    QRgb ink = 0;
    QRgb background = 0;
    bool found = false;
};

// The text in `area` of `picture`: each line of pixels has the background that covers most of it (a
// gradient differs from line to line); the ink is the pixel that stands out most from its line's
// background. The result is the ink's contrast against the worst background of the lines it is on.
Measured measureText(const QImage& picture, const QRect& area) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect box = area.intersected(image.rect());
    Measured result;
    if (box.isEmpty()) {
        return result;
    }
    QList<QRgb> backgrounds;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        QHash<QRgb, int> counts;
        for (int x = box.left(); x <= box.right(); ++x) {
            ++counts[image.pixel(x, y) & 0xffffff];
        }
        QRgb most = 0;
        int mostCount = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > mostCount) {
                most = it.key();
                mostCount = it.value();
            }
        }
        backgrounds << most;
    }
    double best = 1.0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const QRgb background = backgrounds[y - box.top()];
        for (int x = box.left(); x <= box.right(); ++x) {
            const double c = contrast(image.pixel(x, y), background);
            if (c > best) {
                best = c;
                result.ink = image.pixel(x, y) & 0xffffff;
            }
        }
    }
    result.contrast = best;
    result.background = backgrounds.constFirst();
    if (best <= 1.05) {
        return result; // nothing drawn that could be read
    }
    result.found = true;
    // Lines where the ink is drawn (a pixel close to it), against their own background.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const QRgb background = backgrounds[y - box.top()];
        bool inked = false;
        for (int x = box.left(); x <= box.right() && !inked; ++x) {
            inked = contrast(image.pixel(x, y), result.ink) < 1.15;
        }
        if (inked && contrast(result.ink, background) < result.contrast) {
            result.contrast = contrast(result.ink, background);
            result.background = background;
        }
    }
    return result;
}

// A dark palette as a desktop sets one: light text on a dark base, a bright selection.
QPalette darkPalette() {
    const QColor window(49, 54, 59);
    const QColor text(239, 240, 241);
    const QColor base(35, 38, 41);
    QPalette palette(text, window, window.lighter(140), window.darker(140), window.darker(110), text,
                     QColor(Qt::white), base, window);
    palette.setColor(QPalette::Highlight, QColor(61, 174, 233));
    palette.setColor(QPalette::HighlightedText, QColor(252, 252, 252));
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, QColor(110, 113, 116));
    }
    return palette;
}

// The looks a user may have: the plain style light and dark, a desktop's style light and dark.
bool useLook(const QString& look) {
    const bool fusionDark = look == u"Fusion dark"_s;
    const QString styleName = look.startsWith(u"Fusion"_s) ? u"Fusion"_s : look;
    QStyle* style = QStyleFactory::create(styleName);
    if (!style) {
        qWarning("no style %s (scripts/install-deps.sh installs it)", qPrintable(styleName));
        return false;
    }
    QApplication::setStyle(style);
    QApplication::setPalette(fusionDark ? darkPalette() : style->standardPalette());
    return true;
}

// A measured text: what it is and where, in a picture of the widget that shows it.
struct Sample {
    QString state;
    QImage picture;
    QRect area;
};

// The rectangle of an item's text in a view: the item's cell without a picture at its left and a margin
// kept from the cell's edges (grid lines, focus frames).
QRect itemTextArea(const QAbstractItemView* view, const QModelIndex& index, int pictureWidth) {
    const QRect cell = view->visualRect(index);
    const int textWidth = view->fontMetrics().horizontalAdvance(index.data().toString().section(u'\n', 0, 0));
    QRect area = cell.adjusted(3 + pictureWidth, 3, -3, -3);
    // Wide enough that the background covers most of every line of pixels, bold text included.
    area.setWidth(std::min(area.width(), 3 * textWidth + 24));
    return area;
}

// The rectangle of a line of `editor`'s text, in its viewport.
QRect lineArea(const QPlainTextEdit* editor, int blockNumber) {
    QTextCursor cursor(editor->document()->findBlockByNumber(blockNumber));
    const QRect start = editor->cursorRect(cursor);
    cursor.movePosition(QTextCursor::EndOfBlock);
    const QRect end = editor->cursorRect(cursor);
    return QRect(QPoint(start.left() + 2, start.top()), QPoint(end.right() + 2, end.bottom()));
}

QImage grabbed(QWidget* widget) {
    QCoreApplication::processEvents();
    return widget->grab().toImage();
}

void selectLine(QPlainTextEdit* editor, int blockNumber) {
    QTextCursor cursor(editor->document()->findBlockByNumber(blockNumber));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

bool focusOn(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor([widget] { return widget->hasFocus(); });
}

// The main window shown and active with the notebook above, the record "Poczta domowa" chosen.
struct ShownWindow {
    LoadedWindow w;
    bool ready = false;
    ShownWindow() {
        // A style may animate the tree's folders opening: the pictures are taken of the opened tree.
        notebookTree(w.form)->setAnimated(false);
        ready = w.Show() && w.Load(kNotebook);
    }
    QModelIndex Item(const QString& path) { return item(w.form, path); }
    bool Choose(const QString& path) {
        const QModelIndex index = Item(path);
        if (!index.isValid()) {
            return false;
        }
        notebookTree(w.form)->setCurrentIndex(index);
        return QTest::qWaitFor([this, index] { return notebookTree(w.form)->currentIndex() == index; });
    }
};

QList<Sample> treeSamples() {
    ShownWindow shown;
    if (!shown.ready || !shown.Choose(u"Moje wpisy/Poczta domowa"_s)) {
        return {};
    }
    QTreeView* tree = notebookTree(shown.w.form);
    const int picture = tree->iconSize().width() > 0 ? tree->iconSize().width() + 4 : 20;
    const QModelIndex chosen = shown.Item(u"Moje wpisy/Poczta domowa"_s);
    const QModelIndex other = shown.Item(u"Moje wpisy/Sklep internetowy"_s);
    QList<Sample> samples;
    if (!focusOn(tree)) {
        return {};
    }
    const QImage focused = grabbed(tree->viewport());
    samples << Sample{u"selected, focused"_s, focused, itemTextArea(tree, chosen, picture)}
            << Sample{u"unselected, focused"_s, focused, itemTextArea(tree, other, picture)};
    if (!focusOn(notesEditor(shown.w.form)) && !focusOn(recordGrid(shown.w.form))) {
        return {};
    }
    const QImage unfocused = grabbed(tree->viewport());
    samples << Sample{u"selected, not focused"_s, unfocused, itemTextArea(tree, chosen, picture)}
            << Sample{u"unselected, not focused"_s, unfocused, itemTextArea(tree, other, picture)};
    return samples;
}

QList<Sample> gridSamples() {
    ShownWindow shown;
    if (!shown.ready || !shown.Choose(u"Moje wpisy/Poczta domowa"_s)) {
        return {};
    }
    RecordGrid* grid = recordGrid(shown.w.form);
    if (!focusOn(grid)) {
        return {};
    }
    grid->setCurrentCell(1, 1);
    QList<Sample> samples;
    const QImage focused = grabbed(grid->viewport());
    samples << Sample{u"selected value, focused"_s, focused,
                      itemTextArea(grid, grid->model()->index(1, 1), 0)}
            << Sample{u"value, focused"_s, focused, itemTextArea(grid, grid->model()->index(2, 1), 0)}
            << Sample{u"name, focused"_s, focused, itemTextArea(grid, grid->model()->index(1, 0), 0)};
    if (!focusOn(notebookTree(shown.w.form))) {
        return {};
    }
    const QImage unfocused = grabbed(grid->viewport());
    samples << Sample{u"selected value, not focused"_s, unfocused,
                      itemTextArea(grid, grid->model()->index(1, 1), 0)}
            << Sample{u"value, not focused"_s, unfocused, itemTextArea(grid, grid->model()->index(2, 1), 0)}
            << Sample{u"name, not focused"_s, unfocused, itemTextArea(grid, grid->model()->index(0, 0), 0)};
    return samples;
}

QList<Sample> notesSamples() {
    ShownWindow shown;
    if (!shown.ready || !shown.Choose(u"Moje wpisy/Banki i konta"_s)) {
        return {};
    }
    NotesEditor* notes = notesEditor(shown.w.form);
    if (!QTest::qWaitFor([notes] { return notes->isVisible() && notes->document()->blockCount() >= 2; }) ||
        !focusOn(notes)) {
        return {};
    }
    selectLine(notes, 0);
    QList<Sample> samples;
    const QImage focused = grabbed(notes->viewport());
    samples << Sample{u"selected, focused"_s, focused, lineArea(notes, 0)}
            << Sample{u"text, focused"_s, focused, lineArea(notes, 1)};
    if (!focusOn(notebookTree(shown.w.form))) {
        return {};
    }
    const QImage unfocused = grabbed(notes->viewport());
    samples << Sample{u"selected, not focused"_s, unfocused, lineArea(notes, 0)}
            << Sample{u"text, not focused"_s, unfocused, lineArea(notes, 1)};
    return samples;
}

QList<Sample> miniboxSamples() {
    MiniboxWindow box;
    box.FillText(u"login: jan.kowalski\nhasło: zażółć gęślą"_s);
    box.show();
    box.activateWindow();
    if (!QTest::qWaitForWindowActive(&box)) {
        return {};
    }
    QList<Sample> samples;
    samples << Sample{u"text"_s, grabbed(box.textView->viewport()), lineArea(box.textView, 0)};
    selectLine(box.textView, 1); // a right click selects a line
    const QImage selected = grabbed(box.textView->viewport());
    samples << Sample{u"selected line"_s, selected, lineArea(box.textView, 1)}
            << Sample{u"text beside a selected line"_s, selected, lineArea(box.textView, 0)};
    return samples;
}

QList<Sample> templatesSamples() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TemplateStore store{TemplateStore::FileNameIn(dir.path() + u'/'), RecordContent::DefaultRowHeight};
    KeyTemplates templates{store, prompts};
    QTableWidget recordGrid{0, 2};
    KeyTemplatesDialog dialog(nullptr, templates, prompts, &recordGrid);
    dialog.show();
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog) || dialog.templateList->rowCount() < 1 ||
        dialog.rowList->rowCount() < 2) {
        return {};
    }
    QList<Sample> samples;
    const auto captionArea = [](CaptionPanel* panel) {
        QLabel* caption = panel->Caption();
        return caption->contentsRect().adjusted(0, 1, 0, -1);
    };
    const auto headerArea = [](QTableWidget* grid, int row) {
        QHeaderView* header = grid->verticalHeader();
        return QRect(3, header->sectionViewportPosition(row) + 3, header->width() - 6,
                     header->sectionSize(row) - 6);
    };
    for (QTableWidget* focused : {dialog.templateList, dialog.rowList}) {
        if (!focusOn(focused)) {
            return {};
        }
        focused->selectRow(0);
        QTableWidget* other = focused == dialog.templateList ? dialog.rowList : dialog.templateList;
        const QString focusedName = focused == dialog.templateList ? u"templates"_s : u"rows"_s;
        const QString otherName = focused == dialog.templateList ? u"rows"_s : u"templates"_s;
        if (focused == dialog.templateList) {
            samples << Sample{u"templates selected, focused"_s, grabbed(focused->viewport()),
                              itemTextArea(focused, focused->model()->index(0, 0), 0)};
        } else {
            // The rows' one column stays empty: their names are in the header.
            const QImage header = grabbed(focused->verticalHeader());
            samples << Sample{u"row name selected, focused"_s, header, headerArea(focused, 0)}
                    << Sample{u"row name, focused"_s, header, headerArea(focused, 1)};
        }
        CaptionPanel* activePanel = focused == dialog.templateList ? dialog.templatePanel : dialog.rowPanel;
        CaptionPanel* inactivePanel = focused == dialog.templateList ? dialog.rowPanel : dialog.templatePanel;
        samples << Sample{focusedName + u" caption, focused"_s, grabbed(activePanel->Caption()),
                          captionArea(activePanel)}
                << Sample{otherName + u" caption, not focused"_s, grabbed(inactivePanel->Caption()),
                          captionArea(inactivePanel)};
        if (other == dialog.templateList) {
            samples << Sample{u"templates selected, not focused"_s, grabbed(other->viewport()),
                              itemTextArea(other, other->model()->index(other->currentRow(), 0), 0)};
        }
    }
    dialog.reject();
    return samples;
}

// The password dialog's warnings, in the program's own red: a wrong password's message and the strength
// line under a weak new password.
QList<Sample> passwordSamples() {
    PasswordDialog dialog;
    QList<Sample> samples;
    const auto labelArea = [](QLabel* label) { return label->rect(); };
    onNextActiveDialog<PasswordDialog>([&](PasswordDialog* shown) {
        samples << Sample{u"message"_s, grabbed(shown->messageLabel), labelArea(shown->messageLabel)}
                << Sample{u"file name"_s, grabbed(shown->fileNameLabel), labelArea(shown->fileNameLabel)};
    });
    dialog.AskPassword(u"/tmp/notatnik.vlm"_s, u"Nieprawidłowe hasło"_s);
    onNextActiveDialog<PasswordDialog>([&](PasswordDialog* shown) {
        shown->passwordEdit->setText(u"abc"_s);
        samples << Sample{u"strength warning"_s, grabbed(shown->strengthLine),
                          labelArea(shown->strengthLine)};
    });
    dialog.AskNewPassword(u"/tmp/notatnik.vlm"_s, QString());
    return samples.size() == 3 ? samples : QList<Sample>();
}

const QList<std::pair<QString, std::function<QList<Sample>()>>>& widgets() {
    static const QList<std::pair<QString, std::function<QList<Sample>()>>> list{
        {u"tree"_s, treeSamples},
        {u"record grid"_s, gridSamples},
        {u"notes"_s, notesSamples},
        {u"Minibox"_s, miniboxSamples},
        {u"templates dialog"_s, templatesSamples},
        {u"password dialog"_s, passwordSamples},
    };
    return list;
}

QString hex(QRgb rgb) {
    return QColor(rgb).name();
}

// The same colour but for what the style's drawing adds (a frame drawn over it, rounding): a few steps.
bool near(QRgb drawn, const QColor& expected) {
    const QColor d(drawn);
    return std::abs(d.red() - expected.red()) <= 4 && std::abs(d.green() - expected.green()) <= 4 &&
           std::abs(d.blue() - expected.blue()) <= 4;
}

} // namespace

void TestTextContrast::cleanup() {
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    QApplication::setPalette(QApplication::style()->standardPalette());
}

void TestTextContrast::textReadable_data() {
    QTest::addColumn<QString>("look");
    QTest::addColumn<int>("widget");
    for (const QString& look : {u"Fusion light"_s, u"Fusion dark"_s, u"Adwaita"_s, u"Adwaita-Dark"_s}) {
        for (int i = 0; i < widgets().size(); ++i) {
            QTest::addRow("%s, %s", qPrintable(look), qPrintable(widgets()[i].first)) << look << i;
        }
    }
}

void TestTextContrast::textReadable() {
    QFETCH(QString, look);
    QFETCH(int, widget);
    QVERIFY(useLook(look));
    const QList<Sample> samples = widgets()[widget].second();
    QVERIFY2(!samples.isEmpty(), "the widget could not be put into its states");
    QStringList unreadable;
    for (const Sample& sample : samples) {
        const Measured m = measureText(sample.picture, sample.area);
        // The table of what was measured, one line per text.
        qInfo("%-13s | %-16s | %-34s | text %s on %s | %5.2f:1", qPrintable(look),
              qPrintable(widgets()[widget].first), qPrintable(sample.state), qPrintable(hex(m.ink)),
              qPrintable(hex(m.background)), m.contrast);
        if (!m.found || m.contrast < 4.5) {
            unreadable << u"%1 (%2:1)"_s.arg(sample.state).arg(m.contrast, 0, 'f', 2);
        }
    }
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u", "_s)));
}

void TestTextContrast::lightPaletteKeepsTheProgramsColours() {
    QVERIFY(useLook(u"Fusion light"_s));
    ShownWindow shown;
    QVERIFY(shown.ready);
    QVERIFY(shown.Choose(u"Moje wpisy/Poczta domowa"_s));
    QTreeView* tree = notebookTree(shown.w.form);
    const QModelIndex chosen = shown.Item(u"Moje wpisy/Poczta domowa"_s);
    const int picture = tree->iconSize().width() + 4;
    QVERIFY(focusOn(tree));
    Measured m = measureText(grabbed(tree->viewport()), itemTextArea(tree, chosen, picture));
    QVERIFY2(near(m.background, kSkyBlue), qPrintable(hex(m.background)));
    QVERIFY(focusOn(recordGrid(shown.w.form)));
    m = measureText(grabbed(tree->viewport()), itemTextArea(tree, chosen, picture));
    QVERIFY2(near(m.background, kSilver), qPrintable(hex(m.background)));
}

void TestTextContrast::followsTheDesktopSwitchingToDark() {
    QVERIFY(useLook(u"Fusion light"_s));
    ShownWindow shown;
    QVERIFY(shown.ready);
    QVERIFY(shown.Choose(u"Moje wpisy/Poczta domowa"_s));
    QTreeView* tree = notebookTree(shown.w.form);
    QVERIFY(focusOn(tree));
    const int picture = tree->iconSize().width() + 4;
    const QModelIndex chosen = shown.Item(u"Moje wpisy/Poczta domowa"_s);
    const QModelIndex other = shown.Item(u"Moje wpisy/Sklep internetowy"_s);
    // The desktop turns dark while the window is open.
    QApplication::setPalette(darkPalette());
    QTest::qWait(100); // the widgets hear of it through posted events
    const QImage picture2 = grabbed(tree->viewport());
    for (const QModelIndex& index : {chosen, other}) {
        const Measured m = measureText(picture2, itemTextArea(tree, index, picture));
        const QString measured =
            u"%1: text %2 on %3, %4:1"_s.arg(index.data().toString(), hex(m.ink), hex(m.background))
                .arg(m.contrast);
        QVERIFY2(m.found && m.contrast >= 4.5, qPrintable(measured));
        // A dark background, not the light selection kept.
        QVERIFY2(luminance(m.background) < 0.2, qPrintable(measured));
    }
}

int main(int argc, char** argv) {
    IsolateTestEnvironment();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestTextContrast test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_textcontrast.moc"
