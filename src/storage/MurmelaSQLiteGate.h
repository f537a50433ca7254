#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include "base/FutureAwait.h"
#include "base/SerialQueue.h"

namespace murmela {

// A store whose connection to the shared file can be closed and opened again on the gate, so
// that the file can be replaced while nothing holds it open.
class SQLiteGateClient
{
public:
    virtual ~SQLiteGateClient() = default;
    // Called on the gate: finish every statement and close the connection.
    virtual void closeConnection() = 0;
    // Called on the gate: open the file again (and set it up as at start).
    virtual void reopenConnection() = 0;
};

// The one serial gate, "app.murmela.sqlite.gate", through which every store of the shared file
// runs its statements, so that no two of their statements ever run at the same time.
//
// A synchronous body runs on the caller's thread while it holds the gate (as a serial dispatch
// queue runs a synchronous block), which spares every store call two thread switches; the gate's
// queue serves the asynchronous bodies and holds the gate while it runs each one.
class MurmelaSQLiteGate final
{
public:
    MurmelaSQLiteGate() = delete;

    static constexpr const char *kLabel = "app.murmela.sqlite.gate";

    // Marks the gate as set up for the process; the start-up migration does it first. Repeating
    // it changes nothing.
    static void markQueue();
    static bool isMarked();

    // True when the caller is running on the gate (inside a body).
    static bool isCurrent();
    // True while another thread waits to take the gate: a long body on the gate can end its work
    // early and let that thread in, as a trim's step does.
    static bool isAwaited();

    // Runs `body` holding the gate and returns its value or rethrows its exception. Called from
    // a body already on the gate it runs in place, so gate work may nest.
    template <typename F> static auto sync(F &&body) -> std::invoke_result_t<F>
    {
        if (isCurrent())
            return body();
        Hold hold;
        return body();
    }

    // Runs `body` holding the gate when the gate is free (or already the caller's) and answers
    // true; answers false at once, without running it, while another thread holds or awaits it.
    template <typename F> static bool trySync(F &&body)
    {
        if (isCurrent()) {
            body();
            return true;
        }
        if (!tryHold())
            return false;
        Hold hold(Hold::taken);
        body();
        return true;
    }

    // Runs `body` on the gate's queue without blocking the caller, and resumes the caller with
    // its value on the caller's thread from its event loop (which it needs), never inside this
    // call, even when the body ended first. `body` must not throw.
    template <typename F> static auto awaitSync(F body) -> QCoro::Task<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        queue().async([promise, body = std::move(body)]() mutable {
            Hold hold;
            if constexpr (std::is_void_v<R>) {
                body();
            } else {
                promise->addResult(body());
            }
            promise->finish();
        });
        if constexpr (std::is_void_v<R>) {
            co_await awaitFromLoop(std::move(future));
        } else {
            co_return co_await awaitFromLoop(std::move(future));
        }
    }

    // Runs `body` on the gate's queue holding the gate; the caller goes on at once. What is queued
    // runs in order, and before a store that goes away closes (unregisterClient() drains).
    // `body` must not throw.
    static void post(std::function<void()> body);

    // Waits until every body queued by awaitSync or post so far has run, so that a store can go away
    // without a queued body running on it afterwards. Does nothing on the gate itself.
    static void drain();

    // Connections of the stores that the gate may close and reopen. Unregistering first drains
    // the queue, so a store that goes away has no queued body left to run on it.
    static void registerClient(SQLiteGateClient *client);
    static void unregisterClient(SQLiteGateClient *client);

    // On the gate: closes every registered connection, runs `body` (which may move, restore or
    // delete the file), then opens every connection again. No statement of a gate store runs in
    // between. Returns what `body` returned.
    static bool withConnectionsClosed(const std::function<bool()> &body);

private:
    // Holds the gate for the calling thread for its lifetime.
    class Hold final
    {
    public:
        enum Taken { taken };
        Hold();
        // Holds the gate that tryHold() took.
        explicit Hold(Taken);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
    };

    // Takes the gate for the calling thread when nobody holds or awaits it.
    static bool tryHold();
    static SerialQueue &queue();
};

} // namespace murmela
