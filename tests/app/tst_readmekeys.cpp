#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QMap>
#include <QMenuBar>
#include <QTest>

#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "app/MainWindow.h"

// The README's table of keys is what a newcomer learns the window from: it must name every key the
// window's commands and menus answer to, and no key they do not.
namespace {

struct KeyRow {
    QStringList keys;    // "Ctrl+N", or several: "F3, Shift+F3"
    QString description; // the rest of the row
};

// The first table under "## Keyboard": its rows after the header and the separator line.
QList<KeyRow> readmeKeyTable(QString* error) {
    QFile file(qEnvironmentVariable("VELLUMAR_TEST_SOURCE") + QStringLiteral("/../README.md"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.fileName() + QStringLiteral(": ") + file.errorString();
        return {};
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    const qsizetype section = lines.indexOf(QStringLiteral("## Keyboard"));
    if (section < 0) {
        *error = QStringLiteral("README.md has no section \"## Keyboard\"");
        return {};
    }
    QList<KeyRow> rows;
    bool inTable = false;
    int tableLine = 0;
    for (qsizetype i = section + 1; i < lines.size() && !lines[i].startsWith(u"## "); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith(u'|')) {
            if (inTable) {
                break; // the end of the first table
            }
            continue;
        }
        inTable = true;
        if (tableLine++ < 2) {
            continue; // header and separator
        }
        const QStringList cells = line.mid(1).split(u'|');
        if (cells.size() < 2) {
            *error = QStringLiteral("README.md: a key row without a description: ") + line;
            return {};
        }
        KeyRow row;
        for (const QString& key : cells[0].split(u',')) {
            row.keys << key.trimmed();
        }
        row.description = cells.mid(1).join(u'|');
        rows << row;
    }
    if (rows.isEmpty()) {
        *error = QStringLiteral("README.md: no table of keys under \"## Keyboard\"");
    }
    return rows;
}

} // namespace

class TestReadmeKeys : public QObject {
    Q_OBJECT

private slots:
    void tableNamesEveryKeyOfTheWindowAndItsCommand() {
        QString error;
        const QList<KeyRow> table = readmeKeyTable(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        ScriptedPrompts prompts;
        MainWindow form(prompts);
        // What each key does in the window: an action's caption, or a menu's title for Alt+letter. Only
        // the commands shown in a menu or on a bar with their caption must be named in their row.
        QMap<QString, QString> windowKeys;
        QMap<QString, QString> shownCaptions;
        for (const QAction* action : form.actions()) {
            for (const QKeySequence& shortcut : action->shortcuts()) {
                const QString key = shortcut.toString(QKeySequence::PortableText);
                windowKeys.insert(key, action->text());
                if (!action->statusTip().isEmpty()) {
                    shownCaptions.insert(key, action->text());
                }
            }
        }
        for (const QAction* menu : form.menuBar()->actions()) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(menu->text());
            if (!mnemonic.isEmpty()) {
                const QString key = mnemonic.toString(QKeySequence::PortableText);
                const QString title = QString(menu->text()).remove(u'&');
                windowKeys.insert(key, title);
                shownCaptions.insert(key, title);
            }
        }
        QVERIFY(windowKeys.size() > 10);

        QMap<QString, QString> readmeKeys;
        for (const KeyRow& row : table) {
            for (const QString& key : row.keys) {
                // Written as the window writes it: the portable text of the same sequence.
                QCOMPARE(QKeySequence(key, QKeySequence::PortableText).toString(QKeySequence::PortableText),
                         key);
                const QString twice = QStringLiteral("README.md lists %1 twice").arg(key);
                QVERIFY2(!readmeKeys.contains(key), qPrintable(twice));
                readmeKeys.insert(key, row.description);
            }
        }
        for (auto it = windowKeys.cbegin(); it != windowKeys.cend(); ++it) {
            const QString lacking =
                QStringLiteral("README.md's table of keys lacks %1 (\"%2\")").arg(it.key(), it.value());
            QVERIFY2(readmeKeys.contains(it.key()), qPrintable(lacking));
        }
        for (auto it = readmeKeys.cbegin(); it != readmeKeys.cend(); ++it) {
            const QString extra =
                QStringLiteral("README.md lists %1, which no command of the window has").arg(it.key());
            QVERIFY2(windowKeys.contains(it.key()), qPrintable(extra));
        }
        for (auto it = shownCaptions.cbegin(); it != shownCaptions.cend(); ++it) {
            const QString quoted = QStringLiteral("\"%1\"").arg(it.value());
            const QString unnamed =
                QStringLiteral("README.md's row of %1 does not name %2").arg(it.key(), quoted);
            QVERIFY2(readmeKeys.value(it.key()).contains(quoted), qPrintable(unnamed));
        }
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestReadmeKeys)
#include "tst_readmekeys.moc"
