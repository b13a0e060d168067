#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "core/templates/TemplateStore.h"

class TestTemplateStore : public QObject {
    Q_OBJECT

private slots:
    // Row names become captions in a notebook: characters no XML file may hold are left out when a
    // template is read, so the new record shows what will be saved.
    void rowNamesLeaveOutWhatXmlCannotHold() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VellumarTemp.ini"));
        QVERIFY(writeFile(
            path,
            "[Karta]\r\nRowCount=3\r\nRow1Name=PIN\x0C kod\r\nRow1Height=30\r\nRow2Name=\x1B[1mNumer\r\n"
            "Row2Height=45\r\nRow3Name=Data\tważności \xEF\xBF\xBE\r\n"));
        const TemplateStore store(path, 30);
        const QList<TemplateRow> rows = store.Rows(QStringLiteral("Karta"));
        QCOMPARE(rows, (QList<TemplateRow>{{QStringLiteral("PIN kod"), 30},
                                           {QStringLiteral("[1mNumer"), 45},
                                           {QStringLiteral("Data\tważności "), 30}}));
    }
};

QTEST_GUILESS_MAIN(TestTemplateStore)
#include "tst_templatestore.moc"
