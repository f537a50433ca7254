#pragma once

#include <optional>

#include <QString>

#include "base/RawValues.h"

namespace murmela {

// Local counts of notes events and sums of their latencies, kept in the user defaults and read
// by nobody; and the one error report of a failed notes sync. Callable from any thread (saves on
// the main thread, the sync's tasks, the SQLite gate); updates are serialised within the process.
// Never fails visibly: unreadable stored values are replaced by a fresh table on the next write.
class NotesTelemetry final
{
public:
    NotesTelemetry() = delete;

    enum class Event {
        syncPushOk,
        syncPushFail,
        syncPullOk,
        syncConflict,
        tombstoneApplied,
        localSearch,
        autosaveOk,
        autosaveFail,
    };

    // Counter key to count, as a table of integers.
    static constexpr const char *kCountersKey = "murmela.notes.telemetry.v1";
    // Event key to the sum of its latencies in whole milliseconds.
    static constexpr const char *kLatencySumsKey = "murmela.notes.telemetry.latency_ms_sum.v1";

    // Adds `count` (nothing when not above 0) to the event's counter, the one of `entityType` when
    // one is given and not empty.
    static void record(Event event, qint64 count = 1, const std::optional<QString> &entityType = std::nullopt);
    // Adds `milliseconds` (nothing when negative; 0 still creates the entry) to the event's sum.
    static void recordLatency(Event event, qint64 milliseconds);
    // Sends "Notes sync failed HTTP <status>" through the telemetry client.
    static void reportSyncFailure(int statusCode, const QString &baseURL, const std::optional<QString> &accessToken);

    // The event's key text, or that text, "." and the entity type.
    static QString counterKey(Event event, const std::optional<QString> &entityType);
};

using NotesTelemetryEvent = NotesTelemetry::Event;
MURMELA_RAW_VALUES(NotesTelemetryEvent, {NotesTelemetryEvent::syncPushOk, "sync_push_ok"},
    {NotesTelemetryEvent::syncPushFail, "sync_push_fail"}, {NotesTelemetryEvent::syncPullOk, "sync_pull_ok"},
    {NotesTelemetryEvent::syncConflict, "sync_conflict"}, {NotesTelemetryEvent::tombstoneApplied, "tombstone_applied"},
    {NotesTelemetryEvent::localSearch, "local_search"}, {NotesTelemetryEvent::autosaveOk, "autosave_ok"},
    {NotesTelemetryEvent::autosaveFail, "autosave_fail"})

} // namespace murmela
