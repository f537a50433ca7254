/*
 * Takes one dictated note into the life log through a fixed sequence: a token, the life status, an
 * optional notes sync, then the capture request. Each step starts only when the one before it
 * succeeded. A std::exception ends the sequence, silently while the token is fetched and with a
 * log line after that.
 */
#include "self/delivery/SelfLifeCapture.h"

#include "base/MurmelaLog.h"
#include "mind/MindHost.h"
#include "self/client/SelfClient.h"

namespace murmela::SelfLifeCapture {

QCoro::Task<void> capture(QString noteID, Environment environment)
{
    if (!environment.host)
        co_return;
    const QString baseURL = environment.host->apiBaseURL();
    QString token;
    try {
        auto pendingToken = environment.host->validAccessToken(baseURL);
        token = co_await pendingToken;
    } catch (const std::exception &) {
        co_return;
    }
    try {
        auto reading = SelfClient::life(baseURL, token);
        const SelfClient::LifeStatus status = co_await reading;
        // All three switches must be on: with sync_notes off, neither the sync nor the capture
        // request is made.
        if (!status.enabled || !status.cloud_sync || !status.sync_notes)
            co_return;
        if (environment.syncNotes) {
            auto syncing = environment.syncNotes(baseURL, token);
            co_await syncing;
        }
        // The request carries the note's id and not its text, which is why the sync comes first.
        SelfClient::LifeCaptureNoteRequest request;
        request.note_id = noteID;
        auto capturing = SelfClient::captureLifeNote(baseURL, token, request);
        const SelfClient::LifeCaptureNoteResult result = co_await capturing;
        if (result.ingested)
            MurmelaLog::info(QStringLiteral("Life voice capture: note ") + noteID + QStringLiteral(" \u2192 notebook ")
                + result.notebook_id.value_or(QString()));
    } catch (const std::exception &error) {
        MurmelaLog::info(QStringLiteral("Life voice capture skipped: ") + describe(error));
    }
}

} // namespace murmela::SelfLifeCapture
