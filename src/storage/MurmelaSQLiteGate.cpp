#include "storage/MurmelaSQLiteGate.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace murmela {

namespace {

std::atomic<bool> g_marked {false};
std::mutex g_gate;
std::atomic<int> g_waiting {0};
thread_local bool t_onGate = false;
std::atomic<SerialQueue *> g_backgroundQueue {nullptr};
// The nice value of the background queue's thread: beside a busy thread of normal priority it
// gets about a tenth of the core, and a thread of normal priority that wakes gets the core before
// it. Raising it back would need a privilege, so the thread keeps it.
constexpr int kBackgroundNice = 10;

// Touched only on the gate.
std::vector<SQLiteGateClient *> &clients()
{
    static std::vector<SQLiteGateClient *> list;
    return list;
}

} // namespace

MurmelaSQLiteGate::Hold::Hold()
{
    if (!g_gate.try_lock()) {
        g_waiting.fetch_add(1);
        g_gate.lock();
        g_waiting.fetch_sub(1);
    }
    t_onGate = true;
}

MurmelaSQLiteGate::Hold::~Hold()
{
    t_onGate = false;
    g_gate.unlock();
}

SerialQueue &MurmelaSQLiteGate::queue()
{
    // Lives until the process ends: stores may still run statements from static destructors.
    static auto *gate = new SerialQueue(QString::fromLatin1(kLabel));
    return *gate;
}

SerialQueue &MurmelaSQLiteGate::backgroundQueue()
{
    static std::once_flag made;
    std::call_once(made, [] {
        // Lives until the process ends, as the gate's queue does.
        auto *background = new SerialQueue(QString::fromLatin1(kLabel) + QStringLiteral(".background"));
        background->async([] { setpriority(PRIO_PROCESS, gettid(), kBackgroundNice); });
        g_backgroundQueue.store(background);
    });
    return *g_backgroundQueue.load();
}

void MurmelaSQLiteGate::markQueue()
{
    queue();
    g_marked.store(true);
}

bool MurmelaSQLiteGate::isMarked()
{
    return g_marked.load();
}

bool MurmelaSQLiteGate::isCurrent()
{
    return t_onGate;
}

bool MurmelaSQLiteGate::isAwaited()
{
    return g_waiting.load() > 0;
}

void MurmelaSQLiteGate::drain()
{
    SerialQueue *background = g_backgroundQueue.load();
    if (isCurrent() || queue().isCurrent() || (background && background->isCurrent()))
        return;
    queue().sync([] {});
    if (background)
        background->sync([] {});
}

void MurmelaSQLiteGate::registerClient(SQLiteGateClient *client)
{
    sync([client] {
        auto &list = clients();
        if (std::find(list.begin(), list.end(), client) == list.end())
            list.push_back(client);
    });
}

void MurmelaSQLiteGate::unregisterClient(SQLiteGateClient *client)
{
    // A store unregisters as it goes away: the reads it queued without waiting still name it.
    drain();
    sync([client] { std::erase(clients(), client); });
}

bool MurmelaSQLiteGate::withConnectionsClosed(const std::function<bool()> &body)
{
    return sync([&] {
        const std::vector<SQLiteGateClient *> open = clients();
        for (SQLiteGateClient *client : open)
            client->closeConnection();
        bool result = false;
        try {
            result = body();
        } catch (...) {
            for (SQLiteGateClient *client : open)
                client->reopenConnection();
            throw;
        }
        for (SQLiteGateClient *client : open)
            client->reopenConnection();
        return result;
    });
}

} // namespace murmela
