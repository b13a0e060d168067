/*
 * Tests where the program finds Qt's Polish translation file and how its tray icon is drawn.
 * translationFile builds a temporary tree with a "bin" folder, puts copies of Qt's qtbase_pl.qm in
 * the build folder, the installed prefix, both or neither, and checks which path
 * VellumarApplication::TranslationFile returns. The other tests check that the file found really
 * translates into Polish, that the built-in icon has true high-resolution pictures, and that an
 * icon from an installed theme replaces the built-in one.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include "TestEnvironment.h"
#include "app/VellumarApplication.h"
#include "gui/common/AppIcons.h"

// Where the program finds Qt's Polish texts and its icon, built or installed.
class TestAppResources : public QObject {
    Q_OBJECT

private slots:
    void translationFile_data();
    void translationFile();
    void translationFileIsReallyPolish();
    void iconStaysSharpWhenScaled();
    void themeIconWinsOverBuiltIn();
};

namespace {

// Qt's own Polish file: every copy is taken from it, and translationFile first checks that it
// exists.
const QString kQtFile = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_pl.qm");

// Makes the folder with any missing parents, then copies Qt's file into it under the same name.
void placeCopy(const QString& folder) {
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(kQtFile, folder + QStringLiteral("/qtbase_pl.qm")));
}

} // namespace

void TestAppResources::translationFile_data() {
    QTest::addColumn<bool>("inBuildFolder");
    QTest::addColumn<bool>("inPrefix");
    QTest::addColumn<QString>("expected"); // relative to the temporary folder, or "qt" for Qt's own

    QTest::newRow("build folder") << true << false << "bin/translations/qtbase_pl.qm";
    QTest::newRow("installed prefix") << false << true << "share/vellumar/translations/qtbase_pl.qm";
    // With copies in both places, the one under the build folder is expected.
    QTest::newRow("build folder first") << true << true << "bin/translations/qtbase_pl.qm";
    // With no copy at all, Qt's own file is expected, compared in cleaned form.
    QTest::newRow("neither: Qt's folder") << false << false << "qt";
}

void TestAppResources::translationFile() {
    QFETCH(bool, inBuildFolder);
    QFETCH(bool, inPrefix);
    QFETCH(QString, expected);
    QVERIFY2(QFile::exists(kQtFile), qPrintable(kQtFile));

    QTemporaryDir dir;
    const QString bin = dir.path() + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(bin));
    if (inBuildFolder) {
        placeCopy(bin + QStringLiteral("/translations"));
    }
    if (inPrefix) {
        placeCopy(dir.path() + QStringLiteral("/share/vellumar/translations"));
    }
    // A relative answer is joined to the temporary folder, e.g.
    // "<tmp>/bin/translations/qtbase_pl.qm"; "qt" stands for Qt's path cleaned.
    const QString want = expected == QStringLiteral("qt") ? QDir::cleanPath(kQtFile)
                                                          : dir.path() + QLatin1Char('/') + expected;
    QCOMPARE(VellumarApplication::TranslationFile(bin), want);
}

void TestAppResources::translationFileIsReallyPolish() {
    QTemporaryDir dir;
    const QString bin = dir.path() + QStringLiteral("/bin");
    placeCopy(dir.path() + QStringLiteral("/share/vellumar/translations"));
    QTranslator translator;
    QVERIFY(translator.load(VellumarApplication::TranslationFile(bin)));
    // Only a Polish file turns the platform theme's "Cancel" into "Anuluj", so this proves the
    // file from the prefix was the one loaded.
    QCOMPARE(translator.translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
}

void TestAppResources::iconStaysSharpWhenScaled() {
    QIcon::setThemeSearchPaths({}); // no installed theme: the built-in picture
    const QIcon icon = AppIcons::TrayIcon();
    QVERIFY(!icon.isNull());
    // At twice the pixel ratio an icon of N pixels must be drawn at 2N device pixels, the same picture
    // as an icon of 2N pixels, for tray sizes as well as the large window and task bar sizes.
    for (int size : {16, 24, 48, 128}) {
        // At size 16 and ratio 2.0 this must be a 32×32 pixmap that keeps ratio 2.0.
        const QPixmap scaled = icon.pixmap(QSize(size, size), 2.0);
        QCOMPARE(scaled.size(), QSize(2 * size, 2 * size));
        QCOMPARE(scaled.devicePixelRatio(), 2.0);
        QImage sharp = scaled.toImage().convertToFormat(QImage::Format_ARGB32);
        // Set to 1.0 so that it compares with the picture made at ratio 1.0 by its pixels alone.
        sharp.setDevicePixelRatio(1.0);
        const QImage big =
            icon.pixmap(QSize(2 * size, 2 * size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(sharp, big);
        // Not the small picture blown up.
        const QImage blownUp =
            icon.pixmap(QSize(size, size), 1.0)
                .toImage()
                .scaled(2 * size, 2 * size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32);
        QVERIFY(sharp != blownUp);
    }
}

// Builds a minimal hicolor theme with one fixed 32×32 applications folder holding a solid red
// vellumar.png; the tray icon's centre pixel must then be red.
void TestAppResources::themeIconWinsOverBuiltIn() {
    QTemporaryDir dir;
    const QString theme = dir.path() + QStringLiteral("/icons/hicolor");
    QVERIFY(QDir().mkpath(theme + QStringLiteral("/32x32/apps")));
    QFile index(theme + QStringLiteral("/index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n"
                "[32x32/apps]\nSize=32\nContext=Applications\nType=Fixed\n");
    index.close();
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(theme + QStringLiteral("/32x32/apps/vellumar.png")));

    QIcon::setThemeSearchPaths({dir.path() + QStringLiteral("/icons")});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QImage shown = AppIcons::TrayIcon().pixmap(QSize(32, 32)).toImage();
    QCOMPARE(shown.pixelColor(16, 16), QColor(Qt::red));
    // Clears the search paths again, so later tests find no theme and get the built-in picture.
    QIcon::setThemeSearchPaths({});
}

int main(int argc, char** argv) {
    // Called before the QApplication is made.
    IsolateTestEnvironment();
    QApplication app(argc, argv);
    TestAppResources test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appresources.moc"
