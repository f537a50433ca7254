// Starts the real murmela executable on a private session bus, with a fake panel or without one
// (the dashboard stands in for the tray), in a fresh home or for a later start of one, and
// measures the time until its tray item registers and first answers a panel's question
// (without a panel: its launch up to the event loop's first wait), the longest stretch its main
// thread holds the event loop in its first 10 s (and in its first 2 s: the wait of a queued call
// sent then, as a hotkey press is), then its resident memory, CPU and wake-ups while
// idle over a minute, with the wake-ups of each kind of thread. Run it under the suite's X server:
// xvfb-run -a build/bench/bench_shell
// MURMELA_BENCH_EXECUTABLE names another build of murmela to compare with; the stretches are the
// median (and the longest) over the starts, so `--benchmark_repetitions=N` gives more starts.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QDBusVariant>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "PeakMemory.h"
#include "base/UserDefaults.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "support/DBusSession.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/TempHome.h"

namespace {

using Clock = std::chrono::steady_clock;

murmela::test::DBusSession *g_bus = nullptr;

// The minute at rest; MURMELA_BENCH_IDLE_SECONDS shortens it for runs that look at the start alone.
std::chrono::seconds idleWindow()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("MURMELA_BENCH_IDLE_SECONDS", &ok);
    return std::chrono::seconds(ok && seconds > 0 ? seconds : 60);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Resident memory in kB, from /proc.
double residentKb(qint64 pid)
{
    return double(std::max(0L, murmela::bench::statusKilobytes("VmRSS:", QString::number(pid))));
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

struct ThreadSwitches
{
    std::string name;
    double count = 0;
};

// Context switches of each of the process's threads by thread id, with the thread's name (the
// main thread as "main"): each one is a wake-up or a preemption.
std::map<QString, ThreadSwitches> contextSwitches(qint64 pid)
{
    std::map<QString, ThreadSwitches> byThread;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (!status.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        // Numbered pools ("Thread (pooled)", "QThread") count together.
        QString name
            = task == QString::number(pid) ? QStringLiteral("main") : QString::fromUtf8(comm.readAll()).trimmed();
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]+")));
        ThreadSwitches &thread = byThread[task];
        thread.name = name.toStdString();
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                thread.count += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    return byThread;
}

// The switches per second of each kind of thread between two readings; a thread that began
// meanwhile counts from nothing, one that ended is left out.
std::map<std::string, double> wakeupRates(
    const std::map<QString, ThreadSwitches> &before, const std::map<QString, ThreadSwitches> &after, double seconds)
{
    std::map<std::string, double> rates;
    for (const auto &[tid, thread] : after) {
        const auto earlier = before.find(tid);
        rates[thread.name] += (thread.count - (earlier == before.end() ? 0 : earlier->second.count)) / seconds;
    }
    return rates;
}

double total(const std::map<std::string, double> &byName)
{
    double sum = 0;
    for (const auto &[name, count] : byName)
        sum += count;
    return sum;
}

// The figures murmela's main-thread watch wrote, by name ("longest_ms", …). Its list of waits
// over 16 ms ("over_16ms_at=at:ms,…") gives "first_2s_longest_ms": the longest wait of a queued
// call (as a hotkey press reaches the main thread) posted in the first two seconds after the
// launch's own first turn, 0 when none waited past 16 ms.
std::map<std::string, double> mainThreadReport(const QString &path)
{
    std::map<std::string, double> figures;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return figures;
    QByteArray overList;
    for (const QByteArray &pair : file.readAll().trimmed().split(' ')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0 && pair.left(equals) == "over_16ms_at")
            overList = pair.mid(equals + 1);
        else if (equals > 0)
            figures[pair.left(equals).toStdString()] = pair.mid(equals + 1).toDouble();
    }
    const double launch = std::max(0.0, figures["launch_ms"]);
    double first2s = 0;
    for (const QByteArray &entry : overList.split(',')) {
        const QList<QByteArray> atAndWait = entry.split(':');
        if (atAndWait.size() == 2 && atAndWait.at(0).toDouble() < launch + 2000)
            first2s = std::max(first2s, atAndWait.at(1).toDouble());
    }
    figures["first_2s_longest_ms"] = first2s;
    return figures;
}

QString executable()
{
    const QString other = qEnvironmentVariable("MURMELA_BENCH_EXECUTABLE");
    return other.isEmpty() ? QStringLiteral(MURMELA_EXECUTABLE) : other;
}

// A start in `home` until its tray item registers, ended then as a session ends it: what makes a
// later start of the same home.
bool startOnce(const murmela::test::TempHome &home, murmela::test::FakeStatusNotifierWatcher &watcher)
{
    Q_UNUSED(home);
    QProcess murmela;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    murmela.setProcessEnvironment(environment);
    const auto start = Clock::now();
    murmela.start(executable(), {});
    while (watcher.registeredItems().isEmpty() && Clock::now() - start < std::chrono::seconds(30))
        murmela.waitForFinished(1);
    // The launch's own work settles, as a user's first minute would let it.
    murmela.waitForFinished(3000);
    murmela.terminate();
    return murmela.waitForFinished(10000) && !watcher.registeredItems().isEmpty();
}

// A start in `home` before the one measured, its onboarding then done: empty, else why it failed.
const char *startedBefore(const murmela::test::TempHome &home, murmela::test::FakeStatusNotifierWatcher &watcher)
{
    if (!startOnce(home, watcher))
        return "the start before did not come up";
    murmela::UserDefaults::shared().setValue(QStringLiteral("murmela.onboarding.completed"), true);
    murmela::UserDefaults::shared().sync();
    watcher.forgetItems();
    return nullptr;
}

// Starts murmela with its main-thread watch writing to `reportPath`, over `watchSeconds` when
// given (else the watch's own 10 s).
void startWatched(QProcess &murmela, const QString &reportPath, int watchSeconds = 0)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("MURMELA_MAIN_THREAD_REPORT"), reportPath);
    if (watchSeconds > 0)
        environment.insert(QStringLiteral("MURMELA_MAIN_THREAD_REPORT_SECONDS"), QString::number(watchSeconds));
    murmela.setProcessEnvironment(environment);
    murmela.start(executable(), {});
}

// Waits until the panel has an item of the started `murmela` (30 s at most); false, with murmela
// ended, when none came.
bool itemRegistered(QProcess &murmela, const murmela::test::FakeStatusNotifierWatcher &watcher, Clock::time_point start)
{
    while (watcher.registeredItems().isEmpty() && Clock::now() - start < std::chrono::seconds(30))
        murmela.waitForFinished(1);
    if (!watcher.registeredItems().isEmpty())
        return true;
    murmela.kill();
    murmela.waitForFinished();
    return false;
}

// The bus name and object path of the first item the panel registered.
std::pair<QString, QString> itemAddress(const murmela::test::FakeStatusNotifierWatcher &watcher)
{
    QString service = watcher.registeredItems().constFirst();
    QString path = QStringLiteral("/StatusNotifierItem");
    if (const qsizetype slash = service.indexOf(QLatin1Char('/')); slash > 0) {
        path = service.mid(slash);
        service = service.left(slash);
    }
    return {service, path};
}

// state.range(0): 1 with a panel, 0 without one; state.range(1): 1 for a later start of a home
// (one start before it, its onboarding done), 0 for a fresh home's first.
void StartAndIdle(benchmark::State &state)
{
    const bool tray = state.range(0) != 0;
    const bool later = state.range(1) != 0;
    double rssKb = 0;
    double idleCpuPercent = 0;
    std::map<std::string, double> wakeups;
    std::map<std::string, double> stretches;
    std::vector<double> longest;
    std::vector<double> over16;
    std::vector<double> first2s;
    std::vector<double> answers;
    const std::chrono::seconds rest = idleWindow();
    for (auto _ : state) {
        murmela::test::TempHome home;
        murmela::test::FakeStatusNotifierWatcher watcher;
        if (tray && !watcher.registerOn(g_bus->connect(QStringLiteral("panel%1").arg(state.iterations())))) {
            state.SkipWithError("the fake panel could not take its name");
            return;
        }
        if (later) {
            state.PauseTiming();
            if (const char *failed = startedBefore(home, watcher)) {
                state.SkipWithError(failed);
                return;
            }
            state.ResumeTiming();
        }
        const QString reportPath = home.filePath(QStringLiteral("main-thread.txt"));
        QProcess murmela;
        const auto start = Clock::now();
        startWatched(murmela, reportPath);
        if (tray && !itemRegistered(murmela, watcher, start)) {
            state.SkipWithError("the tray item never registered");
            return;
        }
        // The item's first answer on the bus, as a panel asks it for its status once it registers.
        double answerMs = -1;
        if (tray) {
            const auto [service, path] = itemAddress(watcher);
            QDBusMessage ask = QDBusMessage::createMethodCall(
                service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            ask << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Status");
            const QDBusMessage reply
                = g_bus->connect(QStringLiteral("asker%1").arg(state.iterations())).call(ask, QDBus::Block, 30000);
            if (reply.type() == QDBusMessage::ReplyMessage)
                answerMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        answers.push_back(answerMs);
        state.PauseTiming();
        const qint64 pid = murmela.processId();
        // Launch work settles (the 1 s re-probe, the 5 s visibility checks) before the idle window;
        // the main thread's report is written 10 s after the start.
        murmela.waitForFinished(11000);
        // A build without the watch (to compare with) writes none: its figures read -1.
        stretches = mainThreadReport(reportPath);
        if (stretches.empty())
            stretches = {{"launch_ms", -1}, {"longest_ms", -1}, {"longest_at_ms", -1}, {"over_16ms", -1},
                {"first_2s_longest_ms", -1}};
        longest.push_back(stretches["longest_ms"]);
        first2s.push_back(stretches["first_2s_longest_ms"]);
        over16.push_back(stretches["over_16ms"]);
        const double ticksBefore = cpuTicks(pid);
        const std::map<QString, ThreadSwitches> switchesBefore = contextSwitches(pid);
        murmela.waitForFinished(int(std::chrono::milliseconds(rest).count()));
        const double ticks = cpuTicks(pid) - ticksBefore;
        idleCpuPercent = 100.0 * ticks / double(sysconf(_SC_CLK_TCK)) / double(rest.count());
        wakeups = wakeupRates(switchesBefore, contextSwitches(pid), double(rest.count()));
        rssKb = residentKb(pid);
        murmela.terminate();
        murmela.waitForFinished(10000);
        state.ResumeTiming();
        const double seconds = tray ? std::chrono::duration<double>(watcher.firstRegistration() - start).count()
                                    : std::max(0.0, stretches["launch_ms"]) / 1000.0;
        state.SetIterationTime(seconds);
    }
    state.counters["rss_MB"] = rssKb / 1024.0;
    state.counters["idle_cpu_pct"] = idleCpuPercent;
    state.counters["idle_wakeups_per_s"] = total(wakeups);
    for (const auto &[name, perSecond] : wakeups) {
        if (perSecond >= 0.05)
            state.counters["wakeups_" + name] = perSecond;
    }
    state.counters["launch_ms"] = stretches["launch_ms"];
    // From the launch to the tray item's first answer (median over the starts; -1 without a panel).
    state.counters["tray_answer_ms"] = median(answers);
    // The stretches of every start, not of the last alone: they move from start to start.
    state.counters["longest_stretch_ms"] = median(longest);
    state.counters["longest_stretch_max_ms"] = longest.empty() ? -1 : *std::max_element(longest.begin(), longest.end());
    state.counters["longest_at_ms"] = stretches["longest_at_ms"];
    // The longest a queued call sent in the first two seconds waited (median and longest over the starts).
    state.counters["first_2s_wait_ms"] = median(first2s);
    state.counters["first_2s_wait_max_ms"] = first2s.empty() ? -1 : *std::max_element(first2s.begin(), first2s.end());
    state.counters["stretches_over_16ms"] = median(over16);
}

BENCHMARK(StartAndIdle)
    ->ArgNames({"tray", "later"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// `notes` notes of about 290 words each from a vocabulary of 30,000, written straight into the
// file of a home that started once, with a whole full-text index of them whose stamp says it is of
// another layout: what a start after an older version's writes finds. False when the file refused.
bool writeStaleNotes(int notes)
{
    sqlite3 *db = nullptr;
    const QByteArray path = murmela::MurmelaSQLiteBackup::databasePath().toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, 10000);
    QRandomGenerator random(181);
    std::vector<QByteArray> words;
    for (int i = 0; i < 30000; ++i) {
        QByteArray word;
        const int length = 3 + int(random.bounded(8));
        for (int c = 0; c < length; ++c)
            word += char('a' + random.bounded(26));
        words.push_back(word);
    }
    bool ok = sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt *insert = nullptr;
    ok = ok
        && sqlite3_prepare_v2(db,
               "INSERT INTO notes (id, folder_id, title, body, created_at, updated_at) "
               "VALUES (?, '01900000-0000-7000-8000-000000000001', ?, ?, '2026-12-01T10:00:00Z', "
               "'2026-12-01T10:00:00Z');",
               -1, &insert, nullptr)
            == SQLITE_OK;
    for (int n = 0; ok && n < notes; ++n) {
        QByteArray body;
        const int count = 200 + int(random.bounded(180));
        for (int w = 0; w < count; ++w) {
            // Common words often, rare ones seldom, as in a person's notes.
            const double pick = random.generateDouble();
            body += words[std::size_t(pick * pick * pick * double(words.size()))];
            body += w % 17 == 16 ? ". " : " ";
        }
        const QByteArray id = "stale-" + QByteArray::number(n);
        const QByteArray title = "Note " + QByteArray::number(n);
        sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok
        && sqlite3_exec(db,
               "INSERT INTO notes_fts(rowid, note_id, title, body) SELECT rowid, id, title, body FROM notes "
               "WHERE deleted_at IS NULL AND id LIKE 'stale-%';"
               "INSERT INTO notes_fts(notes_fts) VALUES('optimize');"
               "UPDATE notes_index_state SET version = 0 WHERE name = 'notes_fts';"
               "COMMIT;",
               nullptr, nullptr, nullptr)
            == SQLITE_OK;
    ok = ok && sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

// A later start of a home whose notes' full-text index is out of date, with the tray's menu
// asked to refresh every 100 ms (as a user opening it would): the main thread's longest stretch
// over the watch's window, which covers the rebuild, and the longest the tray item's menu took to
// answer. MURMELA_BENCH_STALE_NOTES sets the notes (100,000 by default), MURMELA_BENCH_STALE_SECONDS
// the window (60 s).
void StaleIndexStart(benchmark::State &state)
{
    bool ok = false;
    const int notes = qEnvironmentVariableIntValue("MURMELA_BENCH_STALE_NOTES", &ok);
    const int noteCount = ok && notes > 0 ? notes : 100000;
    const int seconds = qEnvironmentVariableIntValue("MURMELA_BENCH_STALE_SECONDS", &ok);
    const int window = ok && seconds > 0 ? seconds : 60;
    std::map<std::string, double> stretches;
    double menuLongest = -1;
    double menuAsks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        murmela::test::TempHome home;
        murmela::test::FakeStatusNotifierWatcher watcher;
        if (!watcher.registerOn(g_bus->connect(QStringLiteral("stalepanel%1").arg(state.iterations())))) {
            state.SkipWithError("the fake panel could not take its name");
            return;
        }
        if (const char *failed = startedBefore(home, watcher)) {
            state.SkipWithError(failed);
            return;
        }
        if (!writeStaleNotes(noteCount)) {
            state.SkipWithError("the notes could not be written");
            return;
        }
        state.ResumeTiming();
        const QString reportPath = home.filePath(QStringLiteral("main-thread.txt"));
        QProcess murmela;
        const auto start = Clock::now();
        startWatched(murmela, reportPath, window);
        if (!itemRegistered(murmela, watcher, start)) {
            state.SkipWithError("the tray item never registered");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        const auto [service, path] = itemAddress(watcher);
        QDBusConnection asker = g_bus->connect(QStringLiteral("staleasker%1").arg(state.iterations()));
        QDBusMessage menuProperty = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        menuProperty << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
        const QDBusMessage menuReply = asker.call(menuProperty, QDBus::Block, 30000);
        QString menuPath;
        if (menuReply.type() == QDBusMessage::ReplyMessage && !menuReply.arguments().isEmpty())
            menuPath = qvariant_cast<QDBusVariant>(menuReply.arguments().constFirst())
                           .variant()
                           .value<QDBusObjectPath>()
                           .path();
        // The menu's refresh reads the voice slots from the notes, as the panel's opening does.
        menuLongest = 0;
        menuAsks = 0;
        while (!menuPath.isEmpty() && Clock::now() - start < std::chrono::seconds(window)) {
            QDBusMessage show = QDBusMessage::createMethodCall(
                service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("AboutToShow"));
            show << 0;
            const auto asked = Clock::now();
            asker.call(show, QDBus::Block, 60000);
            menuLongest
                = std::max(menuLongest, std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
            ++menuAsks;
            murmela.waitForFinished(100);
        }
        const auto left = std::chrono::seconds(window + 2) - (Clock::now() - start);
        murmela.waitForFinished(
            int(std::max<qint64>(1, std::chrono::duration_cast<std::chrono::milliseconds>(left).count())));
        stretches = mainThreadReport(reportPath);
        // Where each stretch over 16 ms came (ms after the start: its length).
        if (QFile report(reportPath); report.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "main-thread watch: %s", report.readAll().constData());
        murmela.terminate();
        murmela.waitForFinished(10000);
        state.ResumeTiming();
    }
    state.counters["notes"] = noteCount;
    state.counters["launch_ms"] = stretches.count("launch_ms") ? stretches["launch_ms"] : -1;
    state.counters["longest_stretch_ms"] = stretches.count("longest_ms") ? stretches["longest_ms"] : -1;
    state.counters["longest_at_ms"] = stretches.count("longest_at_ms") ? stretches["longest_at_ms"] : -1;
    state.counters["stretches_over_16ms"] = stretches.count("over_16ms") ? stretches["over_16ms"] : -1;
    state.counters["first_2s_wait_ms"] = stretches.count("first_2s_longest_ms") ? stretches["first_2s_longest_ms"] : -1;
    state.counters["menu_longest_answer_ms"] = menuLongest;
    state.counters["menu_asks"] = menuAsks;
}

BENCHMARK(StaleIndexStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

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
