#include "storage/MurmelaSQLiteGate.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace murmela {

namespace {

std::atomic<bool> g_marked {false};
thread_local bool t_onGate = false;

// A ticket lock: the gate is taken in the order it was asked for. A plain mutex let a thread that
// lets go and takes it again at once (a build's loop of steps) win over a waiting thread for
// seconds, since the waiter's wake-up comes after the retake.
struct Tickets
{
    std::mutex mutex;
    std::condition_variable turn;
    std::uint64_t next = 0;
    std::uint64_t serving = 0;
};

Tickets &tickets()
{
    // Lives until the process ends, as the queue does.
    static auto *gate = new Tickets;
    return *gate;
}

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
    Tickets &gate = tickets();
    std::unique_lock lock(gate.mutex);
    const std::uint64_t mine = gate.next++;
    gate.turn.wait(lock, [&] { return gate.serving == mine; });
    t_onGate = true;
}

MurmelaSQLiteGate::Hold::Hold(Taken)
{
    t_onGate = true;
}

bool MurmelaSQLiteGate::tryHold()
{
    Tickets &gate = tickets();
    std::lock_guard lock(gate.mutex);
    if (gate.next != gate.serving)
        return false;
    ++gate.next;
    return true;
}

MurmelaSQLiteGate::Hold::~Hold()
{
    t_onGate = false;
    Tickets &gate = tickets();
    {
        std::lock_guard lock(gate.mutex);
        ++gate.serving;
    }
    gate.turn.notify_all();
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
    // Every ticket after the one served is a thread waiting.
    Tickets &gate = tickets();
    std::lock_guard lock(gate.mutex);
    return gate.next - gate.serving > 1;
}

void MurmelaSQLiteGate::post(std::function<void()> body)
{
    queue().async([body = std::move(body)] {
        Hold hold;
        body();
    });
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
