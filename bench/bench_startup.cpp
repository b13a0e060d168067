// Start-up benchmark: from starting the process to its first shown main window painted (and the process
// ended right after), the program against a bare QMainWindow program, both started in turn in the same
// run. Uses the display the environment gives (a real X server when DISPLAY is set), else offscreen.
// Each round starts the bare program and then ours; the ratio is the median of the rounds' ratios, so a
// change of the machine's load between rounds falls on both sides of each ratio. The processor time the
// two processes used (user and system) is reported beside the wall-clock time: it does not count time
// spent waiting for a processor that other work on the machine holds.
// Both programs run on one processor, the first this benchmark may use: on a machine of few shared
// (virtual) processors, where a start lands and how long an idle processor takes to wake for the
// painting threads Qt's raster engine starts otherwise swing the times by a third between rounds.
// --any-cpu lets the system place them.
//
//   bench_startup [--runs N] [--any-cpu]      (both programs are found beside this one)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace {

struct Run {
    double wallMs = -1; // from start to exit; -1 when the run failed
    double cpuMs = -1;  // user and system time of the process
};

double msSince(const timespec& start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - start.tv_sec) * 1e3 + double(now.tv_nsec - start.tv_nsec) / 1e6;
}

double ms(const timeval& t) {
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

// One start of `program`, its standard error thrown away (the offscreen platform's notices would drown
// the table).
Run runOnce(const QByteArray& program, const std::vector<QByteArray>& environment) {
    std::vector<char*> envp;
    for (const QByteArray& entry : environment) {
        envp.push_back(const_cast<char*>(entry.constData()));
    }
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return run;
    }
    const double wall = msSince(start);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        run.wallMs = wall;
        run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    }
    return run;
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
    bool anyCpu = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--runs") && i + 1 < args.size()) {
            runs = std::max(1, args[++i].toInt());
        } else if (args[i] == QStringLiteral("--any-cpu")) {
            anyCpu = true;
        } else {
            std::fprintf(stderr, "usage: bench_startup [--runs N] [--any-cpu]\n");
            return 2;
        }
    }
    QString placement = QStringLiteral("any processor");
    if (!anyCpu) {
        // The children take this process's processor set with them.
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                if (CPU_ISSET(cpu, &allowed)) {
                    cpu_set_t one;
                    CPU_ZERO(&one);
                    CPU_SET(cpu, &one);
                    if (sched_setaffinity(0, sizeof(one), &one) == 0) {
                        placement = QStringLiteral("processor %1 only").arg(cpu);
                    }
                    break;
                }
            }
        }
    }
    const QString here = QCoreApplication::applicationDirPath();
    const QByteArray bare = QFile::encodeName(here + QStringLiteral("/bare_window"));
    const QByteArray ours = QFile::encodeName(QDir::cleanPath(here + QStringLiteral("/../vellumar")));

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
    std::vector<QByteArray> envp;
    for (const QString& entry : environment.toStringList()) {
        envp.push_back(entry.toLocal8Bit());
    }
    std::printf(
        "Start-up to the first painted main window, %d rounds (bare, then ours); %s; platform: %s\n\n", runs,
        qPrintable(placement),
        qPrintable(
            environment.value(QStringLiteral("QT_QPA_PLATFORM"),
                              QStringLiteral("xcb on ") + environment.value(QStringLiteral("DISPLAY")))));
    // One untimed run of each fills the system's file cache.
    runOnce(bare, envp);
    runOnce(ours, envp);
    std::vector<double> bareWall, ourWall, wallRatios, bareCpu, ourCpu, cpuRatios;
    for (int i = 0; i < runs; ++i) {
        const Run b = runOnce(bare, envp);
        const Run o = runOnce(ours, envp);
        if (b.wallMs < 0 || o.wallMs < 0) {
            std::fprintf(stderr, "a start failed (%s)\n", b.wallMs < 0 ? "bare window" : "vellumar");
            return 1;
        }
        bareWall.push_back(b.wallMs);
        ourWall.push_back(o.wallMs);
        wallRatios.push_back(o.wallMs / b.wallMs);
        bareCpu.push_back(b.cpuMs);
        ourCpu.push_back(o.cpuMs);
        if (b.cpuMs > 0) {
            cpuRatios.push_back(o.cpuMs / b.cpuMs);
        }
    }
    std::printf("%-44s %9s %9s %7s %7s\n", "medians", "bare ms", "ours ms", "ratio", "limit");
    std::printf("%-44s %9.1f %9.1f %7.3f %7s\n", "start to first painted window (wall clock)",
                median(bareWall), median(ourWall), median(wallRatios), "1.5");
    if (!cpuRatios.empty()) {
        std::printf("%-44s %9.1f %9.1f %7.3f %7s\n", "  processor time of the same starts", median(bareCpu),
                    median(ourCpu), median(cpuRatios), "-");
    }
    std::printf("  (ratio: the median of the rounds' own ratios; the times: each program's median)\n");
    return 0;
}
