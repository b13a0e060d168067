#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "app/MainWindow.h"
#include "gui/common/AppIcons.h"
#include "gui/templates/KeyTemplatesDialog.h"

using namespace Qt::StringLiterals;

// The picture of every command: on a bare session (no icon theme) each command shows the program's own
// picture the table names, none like another command's and none of the style's standard pictures; a
// desktop theme's picture is taken where the table has a standard name for it and the theme has it, and
// only there. Every picture reads on a light and on a dark background.
class TestCommandPictures : public QObject {
    Q_OBJECT

private slots:
    void init();
    void bareSessionShowsTheTablesOwnPictures();
    void noTwoCommandsLookAlike();
    void themePictureOnlyForAStandardName();
    void ownPicturesReadOnLightAndDark_data();
    void ownPicturesReadOnLightAndDark();
};

namespace {

QImage pixels(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(QSize(size, size), 1.0, mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The SVG of the program's picture drawn as the build renders it: the picture every size must show.
QImage drawnFromSvg(const QString& picture, int size) {
    QSvgRenderer renderer(AppIcons::ScalablePicturePath(picture));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!renderer.isValid()) {
        return {};
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return image;
}

const AppIcons::CommandPicture* rowFor(const QString& command) {
    for (const AppIcons::CommandPicture& row : AppIcons::CommandPictures()) {
        if (command == QLatin1StringView(row.command)) {
            return &row;
        }
    }
    return nullptr;
}

// The main window and the templates dialog, with every command of both.
struct Windows {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    MainWindow form{prompts};
    QList<QAction*> Commands() {
        form.templatesDialog(); // made on first use, a child of the window
        const QList<QAction*> commands = form.findChildren<QAction*>();
        QList<QAction*> withPictures;
        for (QAction* command : commands) {
            if (!command->icon().isNull() && !command->objectName().isEmpty()) {
                withPictures << command;
            }
        }
        return withPictures;
    }
};

// A bare session: no icon theme anywhere.
void noIconTheme() {
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName(QString());
}

double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

void TestCommandPictures::init() {
    noIconTheme();
}

void TestCommandPictures::bareSessionShowsTheTablesOwnPictures() {
    Windows windows;
    const QList<QAction*> commands = windows.Commands();
    QStringList seen;
    for (QAction* command : commands) {
        const QString name = command->objectName();
        const AppIcons::CommandPicture* row = rowFor(name);
        QVERIFY2(row, qPrintable(name + u": a picture that is not in the table"_s));
        seen << name;
        for (int size : {16, 24, 32, 48}) {
            const QImage expected = drawnFromSvg(QLatin1StringView(row->picture), size);
            QVERIFY2(!expected.isNull(), row->picture);
            QVERIFY2(pixels(command->icon(), size) == expected,
                     qPrintable(u"%1 at %2: not the picture %3"_s.arg(name).arg(size).arg(row->picture)));
        }
        // Larger sizes come from the SVG itself.
        const QImage large = pixels(command->icon(), 96);
        QCOMPARE(large.size(), QSize(96, 96));
        QVERIFY2(large.pixelColor(48, 48).alpha() > 0 || large.pixelColor(40, 40).alpha() > 0,
                 qPrintable(name));
        // A disabled command shows the same picture greyed.
        QVERIFY2(pixels(command->icon(), 16, QIcon::Disabled) != pixels(command->icon(), 16),
                 qPrintable(name));
    }
    // Every command of the table is one of the windows' (the table holds no dead rows), and the tool bar
    // and menu commands that had pictures before still have them.
    for (const AppIcons::CommandPicture& row : AppIcons::CommandPictures()) {
        QVERIFY2(seen.contains(QLatin1StringView(row.command)), row.command);
    }
    QCOMPARE(seen.size(), AppIcons::CommandPictures().size());
}

void TestCommandPictures::noTwoCommandsLookAlike() {
    Windows windows;
    const QList<QAction*> commands = windows.Commands();
    QVERIFY(commands.size() >= 34);
    QList<QImage> styleStandard;
    for (int which = 0; which < int(QStyle::NStandardPixmap); ++which) {
        const QIcon standard = QApplication::style()->standardIcon(QStyle::StandardPixmap(which));
        if (!standard.isNull()) {
            styleStandard << pixels(standard, 16);
        }
    }
    for (int i = 0; i < commands.size(); ++i) {
        const QImage mine = pixels(commands[i]->icon(), 16);
        for (int j = i + 1; j < commands.size(); ++j) {
            QVERIFY2(mine != pixels(commands[j]->icon(), 16),
                     qPrintable(commands[i]->objectName() + u" looks like "_s + commands[j]->objectName()));
        }
        for (const QImage& standard : styleStandard) {
            QVERIFY2(mine != standard, qPrintable(commands[i]->objectName() + u": a style picture"_s));
        }
    }
}

void TestCommandPictures::themePictureOnlyForAStandardName() {
    // A theme with pictures for two standard names of the table and for two names of the same meanings
    // that no standard has: only the standard ones may be taken.
    QTemporaryDir dir;
    const QString theme = dir.path() + u"/icons/probe"_s;
    QVERIFY(QDir().mkpath(theme + u"/16x16/actions"_s));
    QFile index(theme + u"/index.theme"_s);
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Probe\nDirectories=16x16/actions\n\n"
                "[16x16/actions]\nSize=16\nContext=Actions\nType=Fixed\n");
    index.close();
    const QList<std::pair<QString, QColor>> themed{{u"document-new"_s, QColor(200, 0, 0)},
                                                   {u"edit-cut"_s, QColor(0, 200, 0)},
                                                   {u"edit-rename"_s, QColor(0, 0, 200)},
                                                   {u"document-export"_s, QColor(200, 200, 0)}};
    for (const auto& [name, colour] : themed) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        QVERIFY(image.save(theme + u"/16x16/actions/"_s + name + u".png"_s));
    }
    QIcon::setThemeSearchPaths({dir.path() + u"/icons"_s});
    QIcon::setThemeName(u"probe"_s);

    Windows windows;
    const auto shown = [&](const char* command) {
        for (QAction* action : windows.form.findChildren<QAction*>()) {
            if (action->objectName() == QLatin1StringView(command)) {
                return pixels(action->icon(), 16);
            }
        }
        return QImage();
    };
    QCOMPARE(shown("newAction").pixelColor(8, 8), QColor(200, 0, 0));
    QCOMPARE(shown("cutAction").pixelColor(8, 8), QColor(0, 200, 0));
    // The theme lacks it: the program's own.
    QCOMPARE(shown("copyAction"), drawnFromSvg(u"copy"_s, 16));
    // No standard name: the program's own, whatever the theme holds.
    QCOMPARE(shown("renameAction"), drawnFromSvg(u"rename"_s, 16));
    QCOMPARE(shown("exportAllAction"), drawnFromSvg(u"export-all"_s, 16));
}

void TestCommandPictures::ownPicturesReadOnLightAndDark_data() {
    QTest::addColumn<QString>("picture");
    for (const AppIcons::CommandPicture& row : AppIcons::CommandPictures()) {
        QTest::newRow(row.picture) << QString::fromLatin1(row.picture);
    }
}

void TestCommandPictures::ownPicturesReadOnLightAndDark() {
    QFETCH(QString, picture);
    const QImage drawn = pixels(AppIcons::OwnPicture(picture), 16);
    // On the background of a light and of a dark window, a good part of what is drawn stands out from it.
    for (const QColor& background : {QColor(239, 239, 239), QColor(45, 45, 45)}) {
        QImage shown(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(background);
        QPainter painter(&shown);
        painter.drawImage(0, 0, drawn);
        painter.end();
        int drawnPixels = 0;
        int standingOut = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixelColor(x, y).alpha() < 128) {
                    continue;
                }
                ++drawnPixels;
                if (contrast(shown.pixelColor(x, y), background) >= 3.0) {
                    ++standingOut;
                }
            }
        }
        QVERIFY(drawnPixels > 40);
        const double share = double(standingOut) / drawnPixels;
        qInfo("%-16s on %s: %3.0f%% of its pixels at 3:1 or more", qPrintable(picture),
              qPrintable(background.name()), 100 * share);
        QVERIFY2(share >= 0.3, qPrintable(u"%1 on %2"_s.arg(picture, background.name())));
    }
}

int main(int argc, char** argv) {
    IsolateTestEnvironment();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestCommandPictures test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_commandpictures.moc"
