/*
 * Table-driven test of Locations::MoveToTop. Each row gives a starting recent list, the text to
 * bring forward and the list expected afterwards. The call edits the list in place. The rows cover
 * local paths, HTTP and FTP addresses, an upper-case scheme and an empty list.
 */
#include <QTest>

#include "core/remote/Locations.h"

class TestLocations : public QObject {
    Q_OBJECT

private slots:
    // The recent lists keep one entry per notebook: local paths that differ only in letter case are two
    // notebooks; HTTP and FTP addresses are matched without regard to case and keep their first spelling.
    void moveToTop_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");

        const QStringList local{"/home/ala/a.vlm", "/home/ala/b.vlm"};
        QTest::newRow("local, same spelling moves up")
            << local << "/home/ala/b.vlm" << QStringList{"/home/ala/b.vlm", "/home/ala/a.vlm"};
        // A local path that differs only in case is not matched, so it is put in front and the
        // list grows from two entries to three.
        QTest::newRow("local, other case is another file")
            << local << "/home/ala/A.vlm"
            << QStringList{"/home/ala/A.vlm", "/home/ala/a.vlm", "/home/ala/b.vlm"};
        QTest::newRow("local, other case of the folder")
            << local << "/home/Ala/b.vlm"
            << QStringList{"/home/Ala/b.vlm", "/home/ala/a.vlm", "/home/ala/b.vlm"};
        const QStringList remote{"http://host/Notes.vlm", "ftp://Host/dir/x.vlm", "/home/ala/a.vlm"};
        QTest::newRow("HTTP, other case is the same address")
            << remote << "http://HOST/notes.VLM"
            << QStringList{"http://host/Notes.vlm", "ftp://Host/dir/x.vlm", "/home/ala/a.vlm"};
        QTest::newRow("FTP, other case is the same address")
            << remote << "ftp://host/DIR/x.vlm"
            << QStringList{"ftp://Host/dir/x.vlm", "http://host/Notes.vlm", "/home/ala/a.vlm"};
        QTest::newRow("a local name that only looks like an address")
            << remote << "HTTP://host/Notes.vlm"
            << QStringList{"HTTP://host/Notes.vlm", "http://host/Notes.vlm", "ftp://Host/dir/x.vlm",
                           "/home/ala/a.vlm"};
        QTest::newRow("new entry") << QStringList{} << "/x.vlm" << QStringList{"/x.vlm"};
    }
    void moveToTop() {
        QFETCH(QStringList, list);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // MoveToTop takes the list by reference, so the comparison is made on the same variable
        // the row filled.
        Locations::MoveToTop(list, text);
        QCOMPARE(list, expected);
    }
};

QTEST_GUILESS_MAIN(TestLocations)
#include "tst_locations.moc"
