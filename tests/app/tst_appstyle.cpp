#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include "MainWindowParts.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "app/MainWindow.h"
#include "app/VellumarApplication.h"
#include "gui/common/AppIcons.h"
#include "gui/common/AppStyle.h"

// The program's style: the first painted main window reads no picture through Qt's image plug-ins, and
// every picture looks as the plain style draws it, at start-up and later.
class TestAppStyle : public QObject {
    Q_OBJECT

private slots:
    // First: the process must not have loaded any plug-in before.
    void firstPaintedWindowLoadsNoImagePlugIn();
    void standardPictureIsTheStylesOwn_data();
    void standardPictureIsTheStylesOwn();
    void extensionArrowsShowWhenBarsAreTooNarrow();
    void windowLooksAsWithThePlainStyle();
    void programIconStillDrawnAfterTheFirstPaint();
};

namespace {

// The image plug-ins and the SVG library mapped into this process.
QStringList imageLibrariesLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("(no /proc/self/maps)")};
    }
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/") || line.contains("/iconengines/") || line.contains("libQt6Svg")) {
            const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
            if (!found.contains(path)) {
                found << path;
            }
        }
    }
    return found;
}

QImage pixels(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage pixels(const QIcon& icon, int size) {
    return pixels(icon.pixmap(QSize(size, size)));
}

std::unique_ptr<QStyle> plainStyle() {
    return std::unique_ptr<QStyle>(QStyleFactory::create(QStringLiteral("fusion")));
}

// Shows the window and paints every shown part of it.
QImage painted(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return {};
    }
    QCoreApplication::processEvents();
    return pixels(window.grab());
}

} // namespace

void TestAppStyle::firstPaintedWindowLoadsNoImagePlugIn() {
    QVERIFY(qobject_cast<AppStyle*>(QApplication::style()));
    // No plug-in before the window is made. The SVG library itself may be linked into this test program
    // (a build whose linker keeps every listed library does so): the window must map nothing more.
    const QStringList before = imageLibrariesLoaded();
    for (const QString& path : before) {
        QVERIFY2(path.contains(QStringLiteral("libQt6Svg")), qPrintable(path));
    }
    ScriptedPrompts prompts;
    MainWindow form(prompts);
    QVERIFY(!painted(form).isNull());
    // The tool bar's pictures were drawn.
    auto* nowy = qobject_cast<QToolButton*>(commandBar(form)->widgetForAction(action(form, "newAction")));
    QVERIFY(nowy);
    QVERIFY(!nowy->icon().pixmap(commandBar(form)->iconSize()).isNull());
    QCOMPARE(imageLibrariesLoaded(), before);
}

void TestAppStyle::standardPictureIsTheStylesOwn_data() {
    QTest::addColumn<int>("which");
    for (int which = 0; which < int(QStyle::NStandardPixmap); ++which) {
        AppStyle style(QStyleFactory::create(QStringLiteral("fusion")));
        if (!style.BuiltInPicture(QStyle::StandardPixmap(which)).isNull()) {
            QTest::addRow("%d", which) << which;
        }
    }
}

void TestAppStyle::standardPictureIsTheStylesOwn() {
    QFETCH(int, which);
    const auto sp = QStyle::StandardPixmap(which);
    QPixmapCache::clear();
    const QImage expected = pixels(plainStyle()->standardPixmap(sp)); // read by Qt's own reader
    QVERIFY(!expected.isNull());

    QPixmapCache::clear();
    AppStyle style(QStyleFactory::create(QStringLiteral("fusion")));
    const QPixmap drawn = style.standardPixmap(sp);
    QCOMPARE(pixels(drawn), expected);
    // The style took the picture read without the plug-ins, not a file read again.
    QCOMPARE(drawn.cacheKey(), style.BuiltInPicture(sp).cacheKey());
}

void TestAppStyle::extensionArrowsShowWhenBarsAreTooNarrow() {
    ScriptedPrompts prompts;
    MainWindow form(prompts);
    QVERIFY(!painted(form).isNull());
    auto* menuArrow = form.menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    auto* barArrow = commandBar(form)->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(menuArrow && barArrow);
    QVERIFY(!menuArrow->isVisible());
    QVERIFY(!barArrow->isVisible());

    form.resize(60, form.height());
    QTRY_VERIFY(menuArrow->isVisible());
    QTRY_VERIFY(barArrow->isVisible());
    const auto plain = plainStyle();
    QPixmapCache::clear();
    const QIcon expected = plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    for (QToolButton* arrow : {menuArrow, barArrow}) {
        QVERIFY(!arrow->icon().isNull());
        for (int size : {arrow->iconSize().width(), 8, 16, 32}) {
            QCOMPARE(pixels(arrow->icon(), size), pixels(expected, size));
        }
        QCOMPARE(arrow->icon().availableSizes(), expected.availableSizes());
        // Drawn on the button: not the empty button of a null icon.
        QImage empty(arrow->size() * arrow->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        QVERIFY(pixels(arrow->grab()) != pixels(QPixmap::fromImage(empty)));
    }
}

void TestAppStyle::windowLooksAsWithThePlainStyle() {
    QImage withPlain;
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
        QPixmapCache::clear();
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.resize(898, 600);
        withPlain = painted(form);
    }
    AppStyle::Install();
    QVERIFY(qobject_cast<AppStyle*>(QApplication::style()));
    QCOMPARE(QApplication::style()->objectName(), QStringLiteral("fusion"));
    QPixmapCache::clear();
    ScriptedPrompts prompts;
    MainWindow form(prompts);
    form.resize(898, 600);
    const QImage withOurs = painted(form);
    QVERIFY(!withPlain.isNull());
    QCOMPARE(withOurs.size(), withPlain.size());
    QVERIFY(withOurs == withPlain);
}

void TestAppStyle::programIconStillDrawnAfterTheFirstPaint() {
    AppIcons::UseProgramIcon();
    const QImage icon = pixels(QApplication::windowIcon(), 32);
    QCOMPARE(icon.size(), QSize(32, 32));
    QVERIFY(icon.pixelColor(16, 16).alpha() > 0);
}

int main(int argc, char** argv) {
    IsolateTestEnvironment();
    VellumarApplication app(argc, argv);
    TestAppStyle test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_appstyle.moc"
