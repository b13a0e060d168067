// Printing the notebook's text: wrapping, the page layout, the pages as they come out of a PDF printer
// (read back with poppler's pdftotext), and the print and export commands with their real dialogs.
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

#include "NotebookGenerator.h"
#include "PrintTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Tmpfs.h"
#include "UrlCatcher.h"
#include "core/contracts/OptionFlags.h"
#include "core/export/NotebookExport.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"
#include "gui/dialogs/WidgetPrompts.h"
#include "gui/print/NotebookPrinting.h"
#include "gui/print/PrintLinePainter.h"
#include "gui/print/PrintSupportModule.h"
#include "gui/print/PrintText.h"

namespace {

// The text of a PDF as poppler reads it back, one entry per page, each a list of lines with the empty
// lines at the end of the page dropped.
QList<QStringList> pdfPages(const QString& pdf) {
    QStringList texts = pdfText(pdf).split(u'\f');
    if (!texts.isEmpty() && texts.constLast().trimmed().isEmpty()) {
        texts.removeLast();
    }
    QList<QStringList> pages;
    for (const QString& text : texts) {
        QStringList lines = text.split(u'\n');
        while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty()) {
            lines.removeLast();
        }
        pages << lines;
    }
    return pages;
}

// Splits a page into its text lines and its page number line (the last one); the blank gap above the
// page number is not text.
QStringList textLinesOf(QStringList page, QString* footer) {
    *footer = page.isEmpty() ? QString() : page.takeLast().trimmed();
    while (!page.isEmpty() && page.constLast().trimmed().isEmpty()) {
        page.removeLast();
    }
    return page;
}

void setUpPdf(QPrinter& printer, const QString& path, const QPageSize& size) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(size);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

// Paragraphs of words of many lengths, each opened by its number ("P12:"), some with a word longer
// than a whole line.
QStringList paragraphs(int count, int columns) {
    static const char* const words[] = {
        "a",          "ul",    "kot",         "pies",      "gęślą", "zażółć", "ślimak", "żółtego",
        "przepustka", "hasło", "internetowe", "dwanaście", "x",     "konto",  "źdźbło", "mbank"};
    QStringList out;
    for (int p = 0; p < count; ++p) {
        QString line = QStringLiteral("P%1:").arg(p);
        const int n = (p * 7) % 23 + 1;
        for (int i = 0; i < n; ++i) {
            line += u' ';
            line += QString::fromUtf8(words[(p * 5 + i * 3) % std::size(words)]);
        }
        if (p % 10 == 3) {
            line += u' ' + QString(columns + 7, u'w') + QStringLiteral(" koniec");
        }
        out << line;
    }
    return out;
}

// Checks that `printed` is `source` broken by word wrap at `columns`: nothing lost or changed, every
// piece at most `columns` long, a break inside a word only where the line has no space at all, and no
// break earlier than needed (the next word would not have fitted).
QString wrapFault(const QString& source, const QStringList& printed, int columns) {
    qsizetype pos = 0;
    for (qsizetype i = 0; i < printed.size(); ++i) {
        const QString& line = printed.at(i);
        if (line.size() > columns) {
            return QStringLiteral("longer than %1: %2").arg(columns).arg(line);
        }
        if (!QStringView(source).sliced(pos).startsWith(line)) {
            return QStringLiteral("not the source at %1: %2").arg(pos).arg(line);
        }
        pos += line.size();
        if (pos == source.size()) {
            return i + 1 == printed.size() ? QString() : QStringLiteral("lines after the end");
        }
        if (source.at(pos) == u' ') {
            ++pos;
            qsizetype next = source.indexOf(u' ', pos);
            if (next < 0) {
                next = source.size();
            }
            if (line.size() + 1 + (next - pos) <= columns) {
                return QStringLiteral("broken too early: %1").arg(line);
            }
        } else if (line.size() != columns || line.contains(u' ')) {
            return QStringLiteral("broken inside a word: %1").arg(line);
        }
    }
    return pos == source.size() ? QString() : QStringLiteral("text missing from %1").arg(pos);
}

QStringList tokens(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The print part with its collaborators: a new notebook, its session and the options.
struct PrintPart {
    PrintPart() { doc.NewNotebook(); }
    ScriptedPrompts prompts;
    NotebookDocument doc;
    NotebookSession session;
    OptionFlags options;
    NotebookPrinting printing{doc, session, prompts, options, nullptr};
};

// The print part printing to a PDF file with the given page size, in a folder of its own.
struct PdfPrintPart : PrintPart {
    explicit PdfPrintPart(const QPageSize& size) { setUpPdf(*printing.Printer(), pdf, size); }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("wydruk.pdf"));
};

// The export text of a notebook generated with these sizes.
QString generatedText(int records, int topFolders, int subFolders) {
    NotebookGeneratorOptions options;
    options.records = records;
    options.topFolders = topFolders;
    options.subFolders = subFolders;
    NotebookDocument doc;
    GenerateNotebook(doc, options);
    return NotebookExport::ExportText(doc);
}

// `text` printed whole into the PDF file `pdf`, as "Drukuj wszystko" prints it.
bool printedToPdf(const QString& text, const QString& pdf) {
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, pdf, QPageSize(QPageSize::A4));
    return PrintSupportModule::PrintLines(printer, text, QStringLiteral("Moje wpisy"));
}

// A stored sample of this folder.
QString samplePath(const QString& name) {
    return qEnvironmentVariable("VELLUMAR_TEST_SOURCE") + QStringLiteral("/document/samples/") + name;
}

} // namespace

class TestNotebookPrinting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        IsolateTestEnvironment();
        NotebookPrinting::UseModuleFile(QStringLiteral(VELLUMAR_PRINT_MODULE_FILE));
    }

    void wrapLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("short line") << "krótki" << 10 << QStringList{"krótki"};
        QTest::newRow("exactly the width") << "abcdefghij" << 10 << QStringList{"abcdefghij"};
        QTest::newRow("break at the last space that fits")
            << "ala ma kota i psa" << 10 << QStringList{"ala ma", "kota i psa"};
        QTest::newRow("space right after a full line")
            << "abcdefghij klm" << 10 << QStringList{"abcdefghij", "klm"};
        QTest::newRow("word longer than a line")
            << "abcdefghijklmnopqrstuvwxy" << 10 << QStringList{"abcdefghij", "klmnopqrst", "uvwxy"};
        QTest::newRow("short word, then a word longer than a line")
            << "ab abcdefghijkl" << 10 << QStringList{"ab", "abcdefghij", "kl"};
        QTest::newRow("tabs to the next multiple of two")
            << "a\tb\n\tx\nab\tc\nabc\td" << 10 << QStringList{"a b", "  x", "ab  c", "abc d"};
        QTest::newRow("expanded tabs wrap like spaces") << "a\tb\tc\td" << 4 << QStringList{"a b", "c d"};
        QTest::newRow("trailing spaces kept") << "abc   " << 10 << QStringList{"abc   "};
        QTest::newRow("every kind of line break, empty lines kept")
            << "a\n\nb\r\nc\rd\n"
            << 10 << QStringList{"a", "", "b", "c", "d"};
        QTest::newRow("empty text: no line") << "" << 10 << QStringList{};
        QTest::newRow("a surrogate pair is never split")
            << QStringLiteral("ab\U0001F511cd") << 3 << QStringList{"ab", QStringLiteral("\U0001F511c"), "d"};
        QTest::newRow("one column") << "ab c" << 1 << QStringList{"a", "b", "c"};
    }
    void wrapLines() {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QFETCH(QStringList, expected);
        QCOMPARE(NotebookPrinting::WrapLines(text, columns), expected);
    }

    // Margins are a twentieth of the page width and the right margin in characters fills the rest with
    // the 13-pixel monospaced font; a narrow page gives few characters.
    void layoutFollowsThePage_data() {
        QTest::addColumn<QPageSize>("size");
        QTest::newRow("A4") << QPageSize(QPageSize::A4);
        QTest::newRow("A5") << QPageSize(QPageSize::A5);
        QTest::newRow("narrow 40 mm") << QPageSize(QSizeF(40, 150), QPageSize::Millimeter);
        QTest::newRow("A3 landscape width") << QPageSize(QSizeF(420, 297), QPageSize::Millimeter);
    }
    void layoutFollowsThePage() {
        QFETCH(QPageSize, size);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        setUpPdf(printer, dir.filePath(QStringLiteral("a.pdf")), size);
        // The page width in device pixels, as the printer gives it (its own rounding of the paper size).
        const int pageWidth = printer.width();
        QVERIFY(std::abs(pageWidth - size.size(QPageSize::Inch).width() * printer.resolution()) < 10);
        // 13 pixels of a 96 dpi screen, as points.
        QFont mono(QStringLiteral("Liberation Mono"));
        mono.setPointSizeF(9.75);
        const int x = int(std::ceil(QFontMetricsF(mono, &printer).horizontalAdvance(QStringLiteral("X"))));

        const PrintSupportModule::PageLayout layout = PrintSupportModule::LayoutFor(printer);
        QCOMPARE(layout.margin, pageWidth / 20);
        QCOMPARE(layout.charWidth, x);
        QCOMPARE(layout.columns, (pageWidth - 2 * (pageWidth / 20)) / x);
        QVERIFY(layout.linesPerPage >= 1);
    }

    void printFontIsThe13PixelMonospace() {
        const QFont font = NotebookPrinting::PrintFont();
        const QFontInfo info(font);
        QVERIFY(info.fixedPitch());
        QCOMPARE(info.family(), QStringLiteral("Liberation Mono"));
        QCOMPARE(font.pointSizeF(), 13.0 * 72 / 96);
    }

    // The pages as printed: full pages of text, each with its number at the foot, and the lines wrapped
    // at the computed width.
    void pdfPagesWrapAndNumbers_data() { layoutFollowsThePage_data(); }
    void pdfPagesWrapAndNumbers() {
        QFETCH(QPageSize, size);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("strony.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        setUpPdf(printer, pdf, size);
        const PrintSupportModule::PageLayout layout = PrintSupportModule::LayoutFor(printer);
        const QStringList source = paragraphs(140, layout.columns);
        QVERIFY(PrintSupportModule::PrintLines(printer, source.join(u'\n'), QStringLiteral("Próba")));

        const QList<QStringList> pages = pdfPages(pdf);
        QVERIFY(pages.size() >= 3);
        QStringList printed;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            QString footer;
            const QStringList lines = textLinesOf(pages.at(i), &footer);
            QCOMPARE(footer, QStringLiteral("Strona %1").arg(i + 1));
            if (i + 1 < pages.size()) {
                QCOMPARE(lines.size(), layout.linesPerPage);
            } else {
                QVERIFY(lines.size() <= layout.linesPerPage);
            }
            printed += lines;
        }
        // Back into paragraphs by their numbers, each checked against its source.
        QList<QStringList> pieces;
        static const QRegularExpression opening(QStringLiteral("^P\\d+:"));
        for (const QString& line : printed) {
            if (opening.match(line).hasMatch()) {
                pieces.append(QStringList());
            }
            QVERIFY2(!pieces.isEmpty(), qPrintable(line));
            pieces.last() << line;
        }
        QCOMPARE(pieces.size(), source.size());
        for (qsizetype p = 0; p < source.size(); ++p) {
            const QString fault = wrapFault(source.at(p), pieces.at(p), layout.columns);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("P%1: %2").arg(p).arg(fault)));
        }
        QCOMPARE(printer.docName(), QStringLiteral("Próba"));
    }

    // A whole notebook printed: every word of every item's block, in order, and nothing else but the
    // page numbers.
    void everyItemPrinted() {
        NotebookGeneratorOptions options;
        options.records = 300;
        options.topFolders = 4;
        options.subFolders = 3;
        NotebookDocument doc;
        GenerateNotebook(doc, options);
        const QString text = NotebookExport::ExportText(doc);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("notatnik.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        setUpPdf(printer, pdf, QPageSize(QPageSize::A4));
        QVERIFY(PrintSupportModule::PrintLines(printer, text, QStringLiteral("Moje wpisy")));
        QStringList printed;
        const QList<QStringList> pages = pdfPages(pdf);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            QString footer;
            printed += tokens(textLinesOf(pages.at(i), &footer).join(u'\n'));
            QCOMPARE(footer, QStringLiteral("Strona %1").arg(i + 1));
        }
        const QStringList expected = tokens(text);
        QCOMPARE(printed.size(), expected.size());
        QCOMPARE(printed, expected);
        QVERIFY(text.contains(QStringLiteral("Moje wpisy >> Bankowość 1 >> Podkatalog 2 >> ")));
    }

    // Printing everything gives, page for page, the text it gave before printing was made faster: the
    // fixture is pdftotext's reading of a small generated notebook printed by the earlier code.
    void printedTextAsBefore() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("notatnik.pdf"));
        QVERIFY(printedToPdf(generatedText(120, 3, 2), pdf));
        const QString printed = pdfText(pdf);
        QFile fixture(samplePath(QStringLiteral("print-all-small.txt")));
        QVERIFY2(fixture.open(QIODevice::ReadOnly), qPrintable(fixture.fileName()));
        const QString expected = QString::fromUtf8(fixture.readAll());
        QVERIFY(expected.count(u'\f') >= 5);
        QCOMPARE(printed.split(u'\n'), expected.split(u'\n'));
    }

    // Every word of the pages stands where the earlier code put it, to the millionth of a point: the
    // fixture holds pdftotext's word boxes of a small notebook printed by the code before lines that come
    // again were drawn from glyphs laid out once. The lines added after the notebook's text come three
    // times each, with tabs, combining accents, other scripts, ligature pairs, characters no print font
    // has and a word longer than a line.
    void printedPlacesAsBefore() {
        QString text = generatedText(40, 2, 1);
        const QStringList extra{
            QStringLiteral("\tWcięcie tabulatorem\ti dalej"),
            QStringLiteral("Cafe\u0301 i zaz\u0307o\u0301\u0142c\u0301 z akcentami osobno"),
            QStringLiteral("Кириллица и ελληνικά obok siebie"),
            QStringLiteral("office ffl fi fl waffle -> => != ---"),
            QStringLiteral("Emotka \U0001F600 i 漢字 obok"),
            QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ zażółć gęślą jaźń"),
            QString(150, u'x') + QStringLiteral(" koniec"),
        };
        for (int round = 0; round < 3; ++round) {
            text += extra.join(u'\n') + u'\n';
        }
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("notatnik.pdf"));
        QVERIFY(printedToPdf(text, pdf));
        const QStringList boxes = pdfWordBoxes(pdf);
        QFile fixture(samplePath(QStringLiteral("print-all-small-boxes.txt")));
        QVERIFY2(fixture.open(QIODevice::ReadOnly), qPrintable(fixture.fileName()));
        const QStringList expected = QString::fromUtf8(fixture.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(expected.count(QStringLiteral("page 3")) == 1);
        QCOMPARE(boxes, expected);
    }

    // Lines drawn by PrintLinePainter sit where drawText puts them, word for word: random lines of Polish
    // words, punctuation, digits, other scripts, combining accents, ligature pairs and runs of spaces,
    // some coming twice, printed both ways into PDFs read back by pdftotext.
    void linesDrawnWhereDrawTextPutsThem() {
        const QStringList pieces{
            QStringLiteral("zażółć"),     QStringLiteral("GĘŚLĄ"),    QStringLiteral("jaźń"),
            QStringLiteral("Login:"),     QStringLiteral("hasło123"), QStringLiteral("office"),
            QStringLiteral("ffl"),        QStringLiteral("waffle"),   QStringLiteral("->"),
            QStringLiteral("!="),         QStringLiteral("(x)"),      QStringLiteral("a,b;c."),
            QStringLiteral("Кириллица"),  QStringLiteral("ελληνικά"), QStringLiteral("Cafe\u0301"),
            QStringLiteral("n\u0303"),    QStringLiteral("~`^'\""),   QStringLiteral("«cudzysłów»"),
            QStringLiteral("AV"),         QStringLiteral("To"),       QStringLiteral("1/2"),
            QStringLiteral("@#$%&*"),     QStringLiteral("שלום"),     QStringLiteral("\U0001F600"),
            QStringLiteral("ab\u00ADcd"), QStringLiteral("ß"),        QStringLiteral("Ǆ"),
        };
        QRandomGenerator random(20261217);
        QStringList lines;
        for (int i = 0; i < 300; ++i) {
            QString line;
            const int words = 1 + random.bounded(9);
            for (int w = 0; w < words; ++w) {
                // One draw per statement: the order of two in one expression is the compiler's.
                const int spaces = random.bounded(3);
                const int piece = random.bounded(int(pieces.size()));
                line += QString(spaces, u' ') + pieces.at(piece);
            }
            lines << line;
            if (i % 50 == 0) {
                lines << line;
            }
        }
        // A rule as between entries: put together the first time, from its layout after.
        for (int i = 0; i < 3; ++i) {
            lines << QString(60, u'-');
        }
        QTemporaryDir dir;
        const auto print = [&](const QString& file, bool plain) {
            QPdfWriter writer(file);
            writer.setResolution(1200);
            writer.setPageSize(QPageSize(QPageSize::A4));
            QPainter painter(&writer);
            painter.setFont(PrintText::Font());
            PrintLinePainter drawer(painter);
            const int lineHeight = 160;
            int baseline = lineHeight;
            for (const QString& line : std::as_const(lines)) {
                if (baseline > writer.height() - lineHeight) {
                    writer.newPage();
                    baseline = lineHeight;
                }
                if (plain) {
                    painter.drawText(300, baseline, line);
                } else {
                    drawer.Draw(300, baseline, line);
                }
                baseline += lineHeight;
            }
            painter.end();
            return drawer.Drawn();
        };
        const QString plain = dir.filePath(QStringLiteral("drawText.pdf"));
        const QString drawn = dir.filePath(QStringLiteral("lines.pdf"));
        print(plain, true);
        const PrintLinePainter::Counts counts = print(drawn, false);
        const QStringList expected = pdfWordBoxes(plain);
        QVERIFY(expected.size() > 1000);
        QCOMPARE(pdfWordBoxes(drawn), expected);
        // Each way of drawing was taken: most lines put together, the repeated ones from their layout, and
        // those with a right-to-left script, a missing character or a soft hyphen by drawText.
        QVERIFY2(counts.composed > 50 && counts.repeated >= 2 && counts.shaped > 20,
                 qPrintable(QStringLiteral("%1 composed, %2 repeated, %3 shaped")
                                .arg(counts.composed)
                                .arg(counts.repeated)
                                .arg(counts.shaped)));
    }

    // A print stopped before any page, in the middle or before the last page leaves no PDF behind: none
    // where there was none, the old file byte for byte where there was one, and no temporary file.
    void stoppedPrintLeavesNoFile_data() {
        QTest::addColumn<int>("stopAt"); // the page whose progress call says stop
        QTest::addColumn<bool>("oldFile");
        for (const bool old : {false, true}) {
            const char* const what = old ? "over an old file" : "new file";
            QTest::addRow("before the first page, %s", what) << 1 << old;
            QTest::addRow("in the middle, %s", what) << 3 << old;
            QTest::addRow("before the last page, %s", what) << 5 << old;
        }
    }
    void stoppedPrintLeavesNoFile() {
        QFETCH(int, stopAt);
        QFETCH(bool, oldFile);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("wydruk.pdf"));
        const QByteArray old("%PDF-1.4 stary wydruk\n");
        if (oldFile) {
            QVERIFY(writeFile(pdf, old));
        }
        QPrinter printer(QPrinter::HighResolution);
        setUpPdf(printer, pdf, QPageSize(QPageSize::A5));
        const PrintSupportModule::PageLayout layout = PrintSupportModule::LayoutFor(printer);
        QStringList lines;
        for (int i = 0; i < 5 * layout.linesPerPage; ++i) {
            lines << QStringLiteral("wiersz %1").arg(i);
        }
        QList<int> calls;
        QString reason;
        bool stopped = false;
        QVERIFY(!PrintSupportModule::PrintLines(
            printer, lines.join(u'\n'), QStringLiteral("zatrzymany"), &reason,
            [&](int page, int pages) {
                calls << page;
                return !(page == stopAt && pages == 5);
            },
            &stopped));
        QVERIFY(stopped);
        QCOMPARE(calls.size(), stopAt); // nothing more once told to stop
        QCOMPARE(calls.constLast(), stopAt);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 oldFile ? QStringList{QStringLiteral("wydruk.pdf")} : QStringList());
        if (oldFile) {
            QCOMPARE(readFile(pdf), old);
        }
        QCOMPARE(printer.outputFileName(), pdf);
        // The next print, not stopped, replaces the file whole.
        QVERIFY(PrintSupportModule::PrintLines(printer, lines.join(u'\n'), QStringLiteral("cały"), &reason,
                                               [](int, int) { return true; }));
        QCOMPARE(pdfPages(pdf).size(), 5);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("wydruk.pdf")});
    }

    // Printing a long text shows "Drukowanie… strona N z M" with "Anuluj"; Anuluj stops it, with no file
    // and no message.
    void progressWindowCancels() {
        PdfPrintPart part{QPageSize(QPageSize::A4)};
        NotebookGeneratorOptions options;
        options.records = 8000;
        GenerateNotebook(part.doc, options);
        onNextModal<QPrintDialog>([](QPrintDialog* d) {
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        QString label;
        QString cancelText;
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!progress || !progress->isVisible() || progress->value() < 1) {
                return;
            }
            label = progress->labelText();
            if (auto* button = progress->findChild<QPushButton*>()) {
                cancelText = button->text();
                button->click();
            }
            watcher.stop();
        });
        watcher.start();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!part.printing.Print(
            [&part] {
                return NotebookPrinting::PrintJob{NotebookExport::ExportText(part.doc),
                                                  QStringLiteral("Moje wpisy")};
            },
            QStringLiteral("Moje wpisy")));
        QVERIFY2(label.startsWith(QStringLiteral("Drukowanie… strona ")), qPrintable(label));
        QVERIFY(label.contains(QStringLiteral(" z ")));
        QCOMPARE(cancelText, QStringLiteral("Anuluj"));
        QVERIFY(!QFile::exists(part.pdf));
        QCOMPARE(QDir(part.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(part.prompts.notices.isEmpty());
    }

    // A page range chosen in the dialog prints only those pages, with their own numbers.
    void pageRange() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("zakres.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        setUpPdf(printer, pdf, QPageSize(QPageSize::A5));
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        const PrintSupportModule::PageLayout layout = PrintSupportModule::LayoutFor(printer);
        QStringList lines;
        for (int i = 0; i < 4 * layout.linesPerPage; ++i) {
            lines << QStringLiteral("wiersz %1").arg(i);
        }
        QVERIFY(PrintSupportModule::PrintLines(printer, lines.join(u'\n'), QStringLiteral("zakres")));
        const QList<QStringList> pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QString footer;
            const QStringList text = textLinesOf(pages.at(i), &footer);
            QCOMPARE(footer, QStringLiteral("Strona %1").arg(i + 2));
            QCOMPARE(text.constFirst().trimmed(), lines.at((i + 1) * layout.linesPerPage));
        }
    }

    // A PDF that cannot be written says where and why.
    void unwritablePdf() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("brak/plik.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        setUpPdf(printer, pdf, QPageSize(QPageSize::A4));
        QString reason;
        QVERIFY(!PrintSupportModule::PrintLines(printer, QStringLiteral("x"), QStringLiteral("t"), &reason));
        QVERIFY2(reason.startsWith(pdf + u'\n') && reason.size() > pdf.size() + 1, qPrintable(reason));
        QVERIFY(!QFile::exists(pdf));
    }

    // Without its print module the program still runs: the print command says that printing cannot be
    // loaded and why, shows no dialog and builds nothing; the export, which needs no printer, still works.
    void printModuleNotLoadable_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << QStringLiteral("brak/libvellumar-print.so")
                                 << QStringLiteral("No such file");
        QTest::newRow("not a library") << QStringLiteral("tekst.so") << QStringLiteral("tekst.so");
        QTest::newRow("no entry point")
            << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Test.so.6")
            << QStringLiteral("vellumar_print_module");
    }
    void printModuleNotLoadable() {
        QFETCH(QString, file);
        QFETCH(QString, why);
        QTemporaryDir dir;
        if (QFileInfo(file).isRelative()) {
            file = dir.filePath(file);
        }
        QFile text(dir.filePath(QStringLiteral("tekst.so")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("to nie jest biblioteka\n");
        text.close();
        if (QTest::currentDataTag() == QByteArray("no entry point")) {
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        }
        NotebookPrinting::UseModuleFile(file);
        const auto restore =
            qScopeGuard([] { NotebookPrinting::UseModuleFile(QStringLiteral(VELLUMAR_PRINT_MODULE_FILE)); });

        PrintPart part;
        PrintDialogsCancelled dialogs;
        bool built = false;
        QSignalSpy about(&part.printing, &NotebookPrinting::aboutToPrint);
        QVERIFY(!part.printing.Print(
            [&built] {
                built = true;
                return NotebookPrinting::PrintJob{QStringLiteral("x"), QStringLiteral("t")};
            },
            QStringLiteral("t")));
        QCOMPARE(dialogs.count, 0);
        QCOMPARE(about.size(), 0);
        QVERIFY(!built);
        QCOMPARE(part.prompts.notices.size(), 1);
        const QString notice = part.prompts.notices.first();
        QVERIFY2(
            notice.startsWith(QStringLiteral("Błąd drukowania:\nNie można wczytać modułu drukowania.\n")),
            qPrintable(notice));
        QVERIFY2(notice.contains(why), qPrintable(notice));
        QVERIFY(part.printing.Printer() == nullptr);

        const QString exported = dir.filePath(QStringLiteral("eksport.txt"));
        part.prompts.saveFiles << exported;
        QVERIFY(part.printing.Export(part.doc, false));
        QVERIFY(QFileInfo(exported).size() > 0);
        QCOMPARE(part.prompts.notices.size(), 1);
    }

    // Cancelling the print dialog builds nothing and prints nothing.
    void printDialogCancelled() {
        PdfPrintPart part{QPageSize(QPageSize::A4)};
        onNextModal<QPrintDialog>([](QPrintDialog* d) { d->reject(); });
        bool built = false;
        QSignalSpy about(&part.printing, &NotebookPrinting::aboutToPrint);
        QVERIFY(!part.printing.Print(
            [&built] {
                built = true;
                return NotebookPrinting::PrintJob{QStringLiteral("x"), QStringLiteral("t")};
            },
            QStringLiteral("t")));
        QCOMPARE(about.size(), 0);
        QVERIFY(!built);
        QVERIFY(!QFile::exists(part.pdf));
        QVERIFY(part.prompts.notices.isEmpty());
    }

    // OK in the print dialog prints to the printer chosen there, here a PDF file.
    void printDialogConfirmed() {
        PdfPrintPart part{QPageSize(QPageSize::A4)};
        QString shownFile;
        onNextModal<QPrintDialog>([&shownFile](QPrintDialog* d) {
            if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("filename"))) {
                shownFile = edit->text();
            }
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        QSignalSpy about(&part.printing, &NotebookPrinting::aboutToPrint);
        QVERIFY(part.printing.Print(
            [&part] {
                return NotebookPrinting::PrintJob{NotebookExport::ItemText(part.doc.RootElement()),
                                                  QStringLiteral("Moje wpisy")};
            },
            QStringLiteral("Moje wpisy")));
        QCOMPARE(about.size(), 1);
        QCOMPARE(part.printing.Printer()->docName(), QStringLiteral("Moje wpisy"));
        QCOMPARE(shownFile, part.pdf);
        const QList<QStringList> pages = pdfPages(part.pdf);
        QCOMPARE(pages.size(), 1);
        QString footer;
        QCOMPARE(textLinesOf(pages.constFirst(), &footer),
                 QStringList({QString(60, u'-'), QStringLiteral("Moje wpisy"), QString(60, u'-')}));
        QCOMPARE(footer, QStringLiteral("Strona 1"));
        QVERIFY(part.prompts.notices.isEmpty());
    }

    // "Podgląd..." in the print dialog shows the pages instead of printing them.
    void previewFromThePrintDialog() {
        PdfPrintPart part{QPageSize(QPageSize::A5)};
        const PrintSupportModule::PageLayout layout = PrintSupportModule::LayoutFor(*part.printing.Printer());
        QStringList lines;
        for (int i = 0; i < 2 * layout.linesPerPage + 1; ++i) {
            lines << QStringLiteral("wiersz %1").arg(i);
        }
        int previewPages = -1;
        QString previewTitle;
        onNextModal<QPrintDialog>([&](QPrintDialog* d) {
            onNextModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
                previewTitle = preview->windowTitle();
                previewPages = preview->findChild<QPrintPreviewWidget*>()->pageCount();
                preview->reject();
            });
            auto* button = d->findChild<QPushButton*>(QStringLiteral("previewButton"));
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("Podgląd..."));
            button->click();
        });
        QVERIFY(part.printing.Print(
            [&lines] {
                return NotebookPrinting::PrintJob{lines.join(u'\n'), QStringLiteral("t")};
            },
            QStringLiteral("t")));
        QCOMPARE(previewTitle, QStringLiteral("Podgląd wydruku"));
        QCOMPARE(previewPages, 3);
        QVERIFY(!QFile::exists(part.pdf)); // seen, not printed
        QVERIFY(part.prompts.notices.isEmpty());
    }

    // With no printer at all the dialog offers a PDF file named after the title, and it is written.
    void noPrinterStillGivesPdf() {
        if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
            QSKIP("this machine has printers");
        }
        PrintPart part;
        QCOMPARE(part.printing.Printer()->outputFormat(), QPrinter::PdfFormat);
        const QString expected = QDir::home().filePath(QStringLiteral("Moje wpisy_Banki.pdf"));
        QFile::remove(expected);
        QString shownFile;
        onNextModal<QPrintDialog>([&shownFile](QPrintDialog* d) {
            shownFile = d->findChild<QLineEdit*>(QStringLiteral("filename"))->text();
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        QVERIFY(part.printing.Print(
            [] {
                return NotebookPrinting::PrintJob{QStringLiteral("notatki"), QStringLiteral("Banki")};
            },
            QStringLiteral("Moje wpisy/Banki")));
        QCOMPARE(shownFile, expected);
        const QList<QStringList> pages = pdfPages(expected);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.constFirst().constFirst().trimmed(), QStringLiteral("notatki"));
        QVERIFY(part.prompts.notices.isEmpty());
        QFile::remove(expected);
    }

    // Cancelling the save dialog ends the command: no message, nothing opened.
    void exportCancelled() {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        PrintPart part;
        QVERIFY(!part.printing.Export(part.doc, true));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QVERIFY(catcher.urls.isEmpty());
        QCOMPARE(part.prompts.saveDialogs, 1);
        QCOMPARE(part.prompts.lastFilter, QStringLiteral("Pliki TXT|*.txt|Wszystkie pliki|*.*"));
        QCOMPARE(part.prompts.lastSaveSuffix, QStringLiteral("txt"));
        QVERIFY(part.prompts.notices.isEmpty());
    }

    // The chosen file gets the export bytes; the desktop opens it only when the option asks for it.
    void exportWritesAndOpens_data() {
        QTest::addColumn<bool>("openAfter");
        QTest::newRow("open after export") << true;
        QTest::newRow("do not open") << false;
    }
    void exportWritesAndOpens() {
        QFETCH(bool, openAfter);
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("eksport.txt"));
        PrintPart part;
        part.prompts.saveFiles << path << QString();
        NotebookDocument& doc = part.doc;
        NotebookDocument::SetElementText(doc.RootElement(), QStringLiteral("raz\ndwa"));
        QVERIFY(part.printing.Export(doc, openAfter));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(readFile(path), NotebookExport::ExportFileBytes(doc));
        QCOMPARE(catcher.urls, openAfter ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>{});
        QVERIFY(part.prompts.notices.isEmpty());
        // The next export proposes the same file.
        QVERIFY(!part.printing.Export(doc, openAfter));
        QCOMPARE(part.prompts.lastSaveProposal, path);
    }

    // A write that fails shows the system's reason, keeps the old file and opens nothing.
    void exportFailureKeepsTheOldFile() {
        QTemporaryDir base;
        const QString folder = base.filePath(QStringLiteral("ro"));
        Tmpfs tmpfs(folder, "size=64k,mode=0755");
        VELLUMAR_SKIP_UNLESS_MOUNTED(tmpfs);
        const QString path = folder + QStringLiteral("/eksport.txt");
        QVERIFY(writeFile(path, "stary"));
        QVERIFY(tmpfs.remount(MS_RDONLY, "size=64k"));
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        PrintPart part;
        part.prompts.saveFiles << path;
        QVERIFY(!part.printing.Export(part.doc, true));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(part.prompts.notices, QStringList({QStringLiteral("Błąd zapisu pliku:\n") + path + u'\n' +
                                                    QString::fromLocal8Bit(std::strerror(EROFS))}));
        QCOMPARE(readFile(path), QByteArray("stary"));
        QVERIFY(catcher.urls.isEmpty());
    }

    // The real save dialog: its filters and default extension, and a question before an existing file is
    // replaced.
    void realSaveDialog() {
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("stary.txt"));
        QVERIFY(writeFile(existing, "stary"));
        WidgetPrompts prompts;
        QStringList filters;
        QString suffix;
        QString overwriteQuestion;
        onNextModal<QFileDialog>([&](QFileDialog* d) {
            filters = d->nameFilters();
            suffix = d->defaultSuffix();
            onNextModal<QMessageBox>([&](QMessageBox* box) {
                overwriteQuestion = box->text();
                box->button(QMessageBox::No)->click();
            });
            d->selectFile(existing);
            static_cast<QDialog*>(d)->accept(); // asks, "No" keeps the dialog open
            QVERIFY(d->isVisible());
            d->selectFile(dir.filePath(QStringLiteral("nowy")));
            static_cast<QDialog*>(d)->accept();
        });
        const QString chosen = prompts.chooseSaveFile(QString(), NotebookPrinting::kExportFilter, dir.path(),
                                                      QStringLiteral("txt"));
        QCOMPARE(filters,
                 QStringList({QStringLiteral("Pliki TXT (*.txt)"), QStringLiteral("Wszystkie pliki (*)")}));
        QCOMPARE(suffix, QStringLiteral("txt"));
        QVERIFY2(overwriteQuestion.contains(QStringLiteral("stary.txt")), qPrintable(overwriteQuestion));
        QCOMPARE(chosen, dir.filePath(QStringLiteral("nowy.txt")));
        QCOMPARE(readFile(existing), QByteArray("stary"));
    }
};

QTEST_MAIN(TestNotebookPrinting)
#include "tst_notebookprinting.moc"
