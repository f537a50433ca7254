/*
 * Runs coroutines that nobody awaits and turns what they throw into a message: detach() wraps the
 * task in guarded(), which passes the text to reportUncaught() for the installed handler or, with
 * none set, a Qt warning.
 */
#include "base/Coro.h"

#include <exception>
#include <mutex>

#include <QDebug>

#include "base/Error.h"

namespace murmela {

namespace {

std::mutex g_handlerMutex;
UncaughtHandler g_handler;

QCoro::Task<void> guarded(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const Error &e) {
        reportUncaught(what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        reportUncaught(what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        reportUncaught(what + QStringLiteral(" failed with an unknown exception"));
    }
}

} // namespace

void setUncaughtHandler(UncaughtHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}

void reportUncaught(const QString &message)
{
    // The handler is copied under the mutex and called after its release, so one that calls
    // setUncaughtHandler() or reportUncaught() itself does not deadlock.
    UncaughtHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    if (handler)
        handler(message);
    else
        qWarning().noquote() << message;
}

void detach(QCoro::Task<void> task, QString what)
{
    // The guarded task starts at once and keeps itself alive until it finishes.
    guarded(std::move(task), std::move(what));
}

} // namespace murmela
