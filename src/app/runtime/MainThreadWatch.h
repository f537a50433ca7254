#pragma once

#include <memory>
#include <thread>

#include <QObject>
#include <QString>

namespace murmela {

class MainThreadSampler;

// Measures how long the main thread keeps a queued call waiting over the first seconds of the
// process, which is how long a key press would wait: a thread of its own posts one call at a
// time, every few milliseconds, and times its answer. When that time is over it writes
// "launch_ms=… longest_ms=… longest_at_ms=… over_16ms=… over_16ms_at=at:ms,…
// over_16ms_sched=at:run:queued:majflt,…" (times from the watch's start) to a file: the launch is
// the wait of the first call (the start-up up to the event loop's first turn), the others count
// after it; for each wait over 16 ms, the main thread's milliseconds on a core, runnable but
// waiting for one, and its pages read from disk. For the benchmarks: the environment's
// MURMELA_MAIN_THREAD_REPORT names the file; without it nothing is watched. With
// MURMELA_MAIN_THREAD_STACKS naming another, the main thread's stacks through each wait over
// 20 ms go there too.
class MainThreadWatch final : public QObject
{
    Q_OBJECT

public:
    // Watches from now when the environment asks for it; the watch lives as long as `parent`.
    static void installFromEnvironment(QObject *parent);

    // With `stacksPath`, the main thread's stacks through every wait over 20 ms go to that file.
    MainThreadWatch(QString reportPath, int windowMs, QObject *parent = nullptr, QString stacksPath = {});
    ~MainThreadWatch() override;

private:
    void probe();

    QString m_reportPath;
    QString m_stacksPath;
    int m_windowMs;
    std::unique_ptr<MainThreadSampler> m_sampler;
    std::jthread m_prober;
};

} // namespace murmela
