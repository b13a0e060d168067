#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Gives a test program its own configuration and runtime folders, so it never touches the user's
// settings nor meets a running copy of the program. Call before any window is created.
inline QTemporaryDir& IsolateTestEnvironment() {
    static QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (dir.path() + QStringLiteral("/run")).toUtf8());
    qputenv("HOME", (dir.path() + QStringLiteral("/home")).toUtf8());
    for (const char* sub : {"/config", "/run", "/home"}) {
        QDir().mkpath(dir.path() + QLatin1StringView(sub));
    }
    QFile::setPermissions(dir.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

// The `main` of a test program that opens windows: its own folders, an application that stays up when
// a test closes its last window, then the test class.
#define VELLUMAR_WINDOW_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char** argv) {                                                                        \
        IsolateTestEnvironment();                                                                            \
        QApplication app(argc, argv);                                                                        \
        app.setQuitOnLastWindowClosed(false);                                                                \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
