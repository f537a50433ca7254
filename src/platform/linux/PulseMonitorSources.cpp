#include "platform/linux/PulseMonitorSources.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <pulse/pulseaudio.h>

namespace murmela {

namespace {

struct Query
{
    bool ready = false;
    bool failed = false;
    bool listed = false;
    bool found = false;
};

void onState(pa_context *context, void *data)
{
    auto *query = static_cast<Query *>(data);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        query->ready = true;
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        query->failed = true;
        break;
    default:
        break;
    }
}

void onSource(pa_context *, const pa_source_info *info, int eol, void *data)
{
    auto *query = static_cast<Query *>(data);
    if (eol != 0) {
        query->listed = true;
        return;
    }
    if (info && info->name && QByteArray(info->name).endsWith(".monitor"))
        query->found = true;
}

} // namespace

bool PulseMonitorSources::serverListsMonitor(int timeoutMs)
{
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return false;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Murmela");
    Query query;
    if (context) {
        pa_context_set_state_callback(context, onState, &query);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            query.failed = true;
        QElapsedTimer clock;
        clock.start();
        pa_operation *listing = nullptr;
        while (!query.failed && !query.listed && clock.elapsed() < timeoutMs) {
            if (query.ready && !listing) {
                listing = pa_context_get_source_info_list(context, onSource, &query);
                if (!listing)
                    break;
            }
            // Wakes at least every 50 ms to check the time left.
            if (pa_mainloop_prepare(loop, 50000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                break;
        }
        if (listing)
            pa_operation_unref(listing);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return query.found;
}

QCoro::Task<bool> PulseMonitorSources::monitorSourceListed()
{
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        if (device.id().endsWith(".monitor"))
            co_return true;
    }
    QFuture<bool> asking = QtConcurrent::run([] { return serverListsMonitor(); });
    co_return co_await asking;
}

} // namespace murmela
