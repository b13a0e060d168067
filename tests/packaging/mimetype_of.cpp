// Prints the MIME type the shared-mime-info database on XDG_DATA_DIRS gives each file, one a line.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QMimeDatabase db;
    for (const QString& path : QCoreApplication::arguments().mid(1)) {
        out << db.mimeTypeForFile(path).name() << '\n';
    }
    return 0;
}
