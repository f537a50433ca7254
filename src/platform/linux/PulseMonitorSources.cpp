/*
 * Tells whether a monitor source exists, going by the ".monitor" ending of source names. Qt's
 * device list is looked at first, and only when it holds none is the sound server asked.
 */
#include "platform/linux/PulseMonitorSources.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <pulse/pulseaudio.h>

#include "base/FutureAwait.h"
#include "platform/linux/PulseServerQuery.h"

namespace murmela {

namespace {

struct MonitorListing
{
    bool listed = false;
    bool found = false;
};

void onMonitorSource(pa_context *, const pa_source_info *info, int eol, void *data)
{
    auto *listing = static_cast<MonitorListing *>(data);
    if (eol != 0) {
        listing->listed = true;
        return;
    }
    if (info && info->name && QByteArray(info->name).endsWith(".monitor"))
        listing->found = true;
}

} // namespace

bool PulseMonitorSources::serverListsMonitor(int timeoutMs)
{
    MonitorListing listing;
    askPulseServer(
        timeoutMs,
        [&](pa_context *context) { return pa_context_get_source_info_list(context, onMonitorSource, &listing); },
        [&] { return listing.listed; });
    // The result of askPulseServer is not used: a monitor seen before a timeout still counts, and
    // false means none was seen, with or without an answer.
    return listing.found;
}

QCoro::Task<bool> PulseMonitorSources::monitorSourceListed()
{
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        if (device.id().endsWith(".monitor"))
            co_return true;
    }
    // The query can block for two seconds, so it runs on a pool thread while the coroutine waits.
    QFuture<bool> asking = QtConcurrent::run([] { return serverListsMonitor(); });
    co_return co_await awaitFromLoop(asking);
}

} // namespace murmela
