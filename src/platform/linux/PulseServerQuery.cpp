/*
 * Runs one libpulse query on the caller's thread, over a main loop and connection made for that
 * call alone. The state callback sets flags during dispatch and the loop in askPulseServer acts on
 * them, so no locking is needed. All of it is torn down before the return, which lets callers have
 * their callbacks write to locals.
 */
#include "platform/linux/PulseServerQuery.h"

#include <QElapsedTimer>

#include <pulse/pulseaudio.h>

namespace murmela {

namespace {

struct PulseConnection
{
    bool ready = false;
    bool failed = false;
};

void onPulseConnectionState(pa_context *context, void *data)
{
    auto *connection = static_cast<PulseConnection *>(data);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        connection->ready = true;
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        connection->failed = true;
        break;
    default:
        break;
    }
}

} // namespace

bool askPulseServer(
    int timeoutMs, const std::function<pa_operation *(pa_context *)> &ask, const std::function<bool()> &answered)
{
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return false;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Murmela");
    PulseConnection connection;
    if (context) {
        pa_context_set_state_callback(context, onPulseConnectionState, &connection);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            connection.failed = true;
        QElapsedTimer clock;
        clock.start();
        pa_operation *asking = nullptr;
        // The time covers connecting and answering together; with a timeout of 0 the question is
        // not asked at all.
        while (!connection.failed && !answered() && clock.elapsed() < timeoutMs) {
            // The second test keeps the question from being sent again while its answer is on the
            // way.
            if (connection.ready && !asking) {
                asking = ask(context);
                if (!asking)
                    break;
            }
            // Wakes at least every 50 ms to check the time left.
            if (pa_mainloop_prepare(loop, 50000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                break;
        }
        if (asking)
            pa_operation_unref(asking);
        // Cleared before the disconnect, which would report PA_CONTEXT_TERMINATED to it.
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return answered();
}

} // namespace murmela
