// Starts the real murmela executable on a private session bus with a fake panel and measures the
// time until its tray item registers, then its resident memory, CPU and wake-ups while idle over a
// minute. Run it under the suite's X server: xvfb-run -a build/bench/bench_shell
// MURMELA_BENCH_EXECUTABLE names another build of murmela to compare with.
#include <unistd.h>

#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "support/DBusSession.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/TempHome.h"

namespace {

using Clock = std::chrono::steady_clock;

murmela::test::DBusSession *g_bus = nullptr;
constexpr auto kIdleWindow = std::chrono::seconds(60);

// Resident memory in kB, from /proc.
double residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

// User plus system CPU time in clock ticks.
double cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which may hold spaces, start past the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toDouble() + fields.at(12).toDouble() : 0;
}

// Context switches of all the process's threads: each one is a wake-up or a preemption.
double contextSwitches(qint64 pid)
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    return total;
}

QString executable()
{
    const QString other = qEnvironmentVariable("MURMELA_BENCH_EXECUTABLE");
    return other.isEmpty() ? QStringLiteral(MURMELA_EXECUTABLE) : other;
}

void StartToTrayRegistered(benchmark::State &state)
{
    double rssKb = 0;
    double idleCpuPercent = 0;
    double wakeupsPerSecond = 0;
    for (auto _ : state) {
        murmela::test::TempHome home;
        murmela::test::FakeStatusNotifierWatcher watcher;
        if (!watcher.registerOn(g_bus->connect(QStringLiteral("panel%1").arg(state.iterations())))) {
            state.SkipWithError("the fake panel could not take its name");
            return;
        }
        QProcess murmela;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        murmela.setProcessEnvironment(environment);
        const auto start = Clock::now();
        murmela.start(executable(), {});
        while (watcher.registeredItems().isEmpty() && Clock::now() - start < std::chrono::seconds(30))
            murmela.waitForFinished(1);
        const auto registered = watcher.firstRegistration();
        if (watcher.registeredItems().isEmpty()) {
            murmela.kill();
            murmela.waitForFinished();
            state.SkipWithError("the tray item never registered");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(registered - start).count());

        state.PauseTiming();
        const qint64 pid = murmela.processId();
        // Launch work settles (the 1 s re-probe, the 5 s visibility checks) before the idle window.
        murmela.waitForFinished(6000);
        const double ticksBefore = cpuTicks(pid);
        const double switchesBefore = contextSwitches(pid);
        murmela.waitForFinished(int(std::chrono::milliseconds(kIdleWindow).count()));
        const double ticks = cpuTicks(pid) - ticksBefore;
        idleCpuPercent = 100.0 * ticks / double(sysconf(_SC_CLK_TCK)) / double(kIdleWindow.count());
        wakeupsPerSecond = (contextSwitches(pid) - switchesBefore) / double(kIdleWindow.count());
        rssKb = residentKb(pid);
        murmela.terminate();
        murmela.waitForFinished(10000);
        state.ResumeTiming();
    }
    state.counters["rss_MB"] = rssKb / 1024.0;
    state.counters["idle_cpu_pct"] = idleCpuPercent;
    state.counters["idle_wakeups_per_s"] = wakeupsPerSecond;
}

BENCHMARK(StartToTrayRegistered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    murmela::test::DBusSession bus;
    g_bus = &bus;
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
