#include "storage/MurmelaSQLiteGate.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace murmela {

namespace {

std::atomic<bool> g_marked {false};
std::mutex g_gate;
std::atomic<int> g_waiting {0};
thread_local bool t_onGate = false;

// Touched only on the gate. Lives until the process ends, as the gate does: a store held by a
// static unregisters from its destructor, after a function's own static would be gone.
std::vector<SQLiteGateClient *> &clients()
{
    static auto *list = new std::vector<SQLiteGateClient *>;
    return *list;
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
    if (isCurrent() || queue().isCurrent())
        return;
    queue().sync([] {});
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
