// Start-up benchmark: from starting the process to its first shown main window painted (and the process
// ended right after), the program against a bare QMainWindow program, both started in turn in the same
// run. Uses the display the environment gives (a real X server when DISPLAY is set), else offscreen.
//
//   bench_startup [--runs N]      (both programs are found beside this one)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds from start to exit of one run, or -1 when it failed.
double runOnce(const QString& program, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // The offscreen platform's notices would drown the table.
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int runs = 15;
    if (args.size() == 3 && args[1] == QStringLiteral("--runs")) {
        runs = std::max(1, args[2].toInt());
    }
    const QString here = QCoreApplication::applicationDirPath();
    const QString bare = here + QStringLiteral("/bare_window");
    const QString ours = QDir::cleanPath(here + QStringLiteral("/../vellumar"));

    // The program starts empty with fresh settings, as on a first start.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(QStringLiteral("VELLUMAR_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    if (!environment.contains(QStringLiteral("DISPLAY")) &&
        !environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    std::printf("Start-up to the first painted main window, %d runs each, in turn; platform: %s\n\n", runs,
                qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"),
                                             QStringLiteral("xcb on ") +
                                                 environment.value(QStringLiteral("DISPLAY")))));
    // One untimed run of each fills the system's file cache.
    runOnce(bare, environment);
    runOnce(ours, environment);
    std::vector<double> bareTimes;
    std::vector<double> ourTimes;
    for (int i = 0; i < runs; ++i) {
        const double b = runOnce(bare, environment);
        const double o = runOnce(ours, environment);
        if (b < 0 || o < 0) {
            std::fprintf(stderr, "a start failed (%s)\n", b < 0 ? "bare window" : "vellumar");
            return 1;
        }
        bareTimes.push_back(b);
        ourTimes.push_back(o);
    }
    const double bareMedian = median(bareTimes);
    const double ourMedian = median(ourTimes);
    std::printf("%-40s %10s %10s %7s %7s\n", "median start-up", "bare ms", "ours ms", "ratio", "limit");
    std::printf("%-40s %10.1f %10.1f %7.3f %7s\n", "start to first painted window", bareMedian, ourMedian,
                ourMedian / bareMedian, "1.5");
    return 0;
}
