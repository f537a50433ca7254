#pragma once

#include <array>
#include <vector>

#include <QByteArray>
#include <QtGlobal>

namespace murmela {

// Looks at one thread of this process from another: its scheduler figures (time on a core,
// time runnable but waiting for one, page faults) and, on request, its stack, taken by a signal
// the thread answers wherever it is. For the main-thread watch: what a long wait was made of.
class MainThreadSampler final
{
public:
    struct Figures
    {
        qint64 runNs = 0;
        qint64 queuedNs = 0;
        qint64 minorFaults = 0;
        qint64 majorFaults = 0;
        char state = '?';
    };

    struct Stack
    {
        qint64 atMs = 0;
        char state = '?';
        std::vector<void *> frames;
    };

    // Samples the calling thread from now on. Only one sampler at a time in a process.
    MainThreadSampler();
    ~MainThreadSampler();
    Q_DISABLE_COPY_MOVE(MainThreadSampler)

    // The thread's figures now (from /proc); zeros where the kernel keeps none.
    Figures figures() const;
    // The thread's stack, or no frames when it did not answer within `waitMs` (a thread held in
    // the kernel answers once it comes back; the next call waits for that answer first).
    Stack stack(qint64 atMs, int waitMs);
    // One line a frame: "module+0xoffset function", for addr2line where the name is not exported.
    static QByteArray describe(const Stack &stack);

private:
    int m_tid = 0;
    bool m_pending = false;
    bool m_installed = false;
};

} // namespace murmela
