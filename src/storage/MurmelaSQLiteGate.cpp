#include "storage/MurmelaSQLiteGate.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include <pthread.h>
#include <sched.h>

namespace murmela {

namespace {

std::atomic<bool> g_marked {false};
std::mutex g_gate;
std::atomic<int> g_waiting {0};
thread_local bool t_onGate = false;
std::atomic<SerialQueue *> g_idleQueue {nullptr};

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

SerialQueue &MurmelaSQLiteGate::idleQueue()
{
    static std::once_flag made;
    std::call_once(made, [] {
        // Lives until the process ends, as the gate's queue does.
        auto *idle = new SerialQueue(QString::fromLatin1(kLabel) + QStringLiteral(".idle"));
        // Its thread runs only where no other thread of the machine wants the core, and gives
        // it up as soon as one does.
        idle->async([] {
            sched_param none {};
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
        });
        g_idleQueue.store(idle);
    });
    return *g_idleQueue.load();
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
    SerialQueue *idle = g_idleQueue.load();
    if (isCurrent() || queue().isCurrent() || (idle && idle->isCurrent()))
        return;
    queue().sync([] {});
    if (idle)
        idle->sync([] {});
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
