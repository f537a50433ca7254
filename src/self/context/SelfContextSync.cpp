/*
 * Gathers context from the switched-on sources, posts it to the service and lets a chat message
 * wait a bounded time for that. refreshWithin starts refresh as a detached coroutine and races it
 * against a bound; both sides report to one shared Finish, and the first to report decides the
 * result. refresh itself runs collect and then the ingest request. The switches come from
 * UserDefaults at each collect, while the sources are passed in by the caller.
 */
#include "self/context/SelfContextSync.h"

#include <memory>

#include <QObject>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include "base/Coro.h"
#include "base/Dates.h"
#include "base/UserDefaults.h"
#include "self/client/SelfClient.h"
#include "self/context/SelfCalendarService.h"
#include "self/context/SelfGitHubService.h"
#include "self/context/SelfMailService.h"
#include "self/context/SelfSlackService.h"

namespace murmela {

namespace {

// Built on first use with four null pointers, which collect treats as sources that answer nothing
// until install() is called.
SelfContextSources &installedSources()
{
    static SelfContextSources sources;
    return sources;
}

bool enabled(const char *key)
{
    return UserDefaults::shared().boolValue(QString::fromLatin1(key));
}

// Ends once, by whichever side finishes first.
class Finish final : public QObject
{
    Q_OBJECT

public:
    bool done = false;
    bool inTime = false;

    // The loser's later call returns at the done check, so ended() is emitted at most once and
    // inTime keeps the winner's value. Both flags are set before the emit because the waiter it
    // wakes reads inTime.
    void end(bool refreshed)
    {
        if (done)
            return;
        done = true;
        inTime = refreshed;
        Q_EMIT ended();
    }

Q_SIGNALS:
    void ended();
};

// Reports true even when the refresh threw, so inTime means that the refresh ended before the
// bound, not that the service took the context. The parameters are held by value because this
// coroutine can outlive the caller that started it.
QCoro::Task<void> refreshThenEnd(
    std::shared_ptr<Finish> finish, SelfContextSources sources, QString baseURL, QString token)
{
    try {
        auto refreshing = SelfContextSync::refresh(sources, std::move(baseURL), std::move(token));
        co_await refreshing;
    } catch (const std::exception &) {
        // The message goes without fresh context.
    }
    finish->end(true);
}

QCoro::Task<void> boundThenEnd(std::shared_ptr<Finish> finish, SelfContextSync::Bound bound)
{
    auto waiting = bound();
    co_await waiting;
    finish->end(false);
}

QCoro::Task<void> fiveSeconds()
{
    // The timer lives in the coroutine's frame, so it stays alive while the coroutine is suspended
    // on it. It is not stopped when the refresh wins; its later end(false) then does nothing.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(SelfContextSync::kPreSendWaitMs);
    co_await timer;
}

} // namespace

// Copies the raw pointers without taking ownership. A refresh already running works on its own
// copy, so the earlier sources must outlive it even after a new install.
void SelfContextSources::install(SelfContextSources sources)
{
    installedSources() = sources;
}

const SelfContextSources &SelfContextSources::installed()
{
    return installedSources();
}

namespace SelfContextSync {

bool anyEnabled()
{
    return enabled(kCalendarKey) || enabled(kMailKey) || enabled(kSlackKey) || enabled(kGitHubKey);
}

QCoro::Task<SelfClient::ContextIngestRequest> collect(SelfContextSources sources, QDateTime now)
{
    // Every switch is read before any source is asked.
    const bool calendar = enabled(kCalendarKey);
    // The values are held in locals, so a switch flipped while a source is being awaited counts
    // from the next collect and cannot change this body halfway.
    const bool mail = enabled(kMailKey);
    const bool slack = enabled(kSlackKey);
    const bool github = enabled(kGitHubKey);
    SelfClient::ContextIngestRequest body;
    if (calendar) {
        QList<SelfCalendarService::BusySlot> slots;
        if (sources.calendar) {
            auto reading = sources.calendar->busySlots(kCalendarHours, now);
            slots = co_await reading;
        }
        // Only the start and end of a slot are used; the title is a fixed word and the last field
        // stays empty.
        QList<SelfClient::ContextCalendarEvent> events;
        for (const SelfCalendarService::BusySlot &slot : slots)
            events.append(
                {QStringLiteral("Busy"), Dates::toIso8601(slot.start), Dates::toIso8601(slot.end), QString()});
        // Assigned even when the list is empty, which keeps a source that is on but has nothing
        // apart from one that is off, whose field is left untouched. The three sources below
        // follow the same rule.
        body.calendar = events;
    }
    if (mail) {
        QList<SelfMailService::MailItem> items;
        if (sources.mail) {
            auto reading = sources.mail->unreadSubjects(kMailLimit);
            items = co_await reading;
        }
        body.mail = SelfMailService::toAPI(items);
    }
    if (slack) {
        QList<SelfSlackService::Mention> mentions;
        if (sources.slack) {
            auto reading = sources.slack->recentMentions(kSlackLimit);
            mentions = co_await reading;
        }
        body.slack = SelfSlackService::toAPI(mentions);
    }
    if (github) {
        QList<SelfGitHubService::Item> items;
        if (sources.github) {
            auto reading = sources.github->myAssignedItems();
            items = co_await reading;
        }
        body.github = SelfGitHubService::toAPI(items);
    }
    co_return body;
}

QCoro::Task<SelfClient::ContextSnapshot> refresh(SelfContextSources sources, QString baseURL, QString token)
{
    // The calendar window is counted from this moment in UTC.
    auto collecting = collect(sources, QDateTime::currentDateTimeUtc());
    SelfClient::ContextIngestRequest body = co_await collecting;
    auto sending = SelfClient::ingestContext(std::move(baseURL), std::move(token), std::move(body));
    co_return co_await sending;
}

QCoro::Task<bool> refreshWithin(SelfContextSources sources, QString baseURL, QString token, Bound bound)
{
    // Shared ownership keeps Finish alive for the slower side, which calls end() after this
    // function has returned.
    auto finish = std::make_shared<Finish>();
    detach(refreshThenEnd(finish, sources, std::move(baseURL), std::move(token)), QStringLiteral("Self context"));
    if (!finish->done)
        detach(
            boundThenEnd(finish, bound ? std::move(bound) : Bound(&fiveSeconds)), QStringLiteral("Self context wait"));
    // A coroutine runs at once up to its first real suspension, so either side may already have
    // ended. Waiting for ended() then would never finish, as the signal has already gone out;
    // hence done is tested first, here and before the bound is started.
    if (!finish->done) {
        auto ending = qCoro(finish.get(), &Finish::ended);
        co_await ending;
    }
    co_return finish->inTime;
}

} // namespace SelfContextSync

} // namespace murmela

#include "SelfContextSync.moc"
