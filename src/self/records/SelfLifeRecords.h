/*
 * Describes the JSON bodies of the life log, its scripts and the weekly insight as plain structs.
 * Each one pairs its JSON keys with its members in jsonFields(), the table the JSON codec works
 * from, so a member missing there never reaches the wire. Members that may be absent are
 * std::optional, the others start from a default. Small records are declared before the ones that
 * hold them by value, up to the whole answers and request bodies. The two weekly insight rows can
 * also be compared and hashed.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "base/JsonCodec.h"

// The assistant's life log, life scripts and weekly insight, keyed as the service writes them.
namespace murmela::SelfClient {

// Figures of the last life sync.
struct LifeSyncStats
{
    qint64 notes_upserted = 0;
    qint64 history_upserted = 0;
    qint64 notes_skipped = 0;
    qint64 history_skipped = 0;
    // Unset is not zero: unset means no figure was given, while 0 says that a purge count was
    // given and nothing went.
    std::optional<qint64> retention_purged;
    qint64 duration_ms = 0;

    static auto jsonFields()
    {
        using namespace json;
        using S = LifeSyncStats;
        // Each key is written out by hand next to its member pointer; renaming a member leaves the
        // wire format alone, changing the string does not.
        return std::tuple {field("notes_upserted", &S::notes_upserted), field("history_upserted", &S::history_upserted),
            field("notes_skipped", &S::notes_skipped), field("history_skipped", &S::history_skipped),
            field("retention_purged", &S::retention_purged), field("duration_ms", &S::duration_ms)};
    }
};

// Number of life-log sources by kind.
struct LifeSourceBreakdown
{
    // All six counts start at 0, so a default breakdown reads as no sources. No total is stored,
    // and nothing here compares the sum with LifeStatus::source_count.
    qint64 note_ref = 0;
    qint64 history_ref = 0;
    qint64 recap = 0;
    qint64 pdf = 0;
    qint64 file = 0;
    qint64 other = 0;

    static auto jsonFields()
    {
        using namespace json;
        using B = LifeSourceBreakdown;
        return std::tuple {field("note_ref", &B::note_ref), field("history_ref", &B::history_ref),
            field("recap", &B::recap), field("pdf", &B::pdf), field("file", &B::file), field("other", &B::other)};
    }
};

// Identity `id`.
struct LifeRecentSource
{
    QString id;
    QString type;
    QString title;
    QString status;
    // Kept as the text received; nothing here parses or checks it as a date.
    QString updated_at;
    // The local note or dictation-history entry the source came from.
    std::optional<QString> note_id;
    // Independent of note_id: the type allows both, either or neither to be set, so test each
    // before use.
    std::optional<QString> history_id;

    static auto jsonFields()
    {
        using namespace json;
        using S = LifeRecentSource;
        return std::tuple {field("id", &S::id), field("type", &S::type), field("title", &S::title),
            field("status", &S::status), field("updated_at", &S::updated_at), field("note_id", &S::note_id),
            field("history_id", &S::history_id)};
    }
};

// Identity `id`.
struct WeeklyRecapEntry
{
    QString id;
    QString title;
    // A plain string beside generated_at; neither is derived from the other here.
    QString week_key;
    QString generated_at;
    QString notebook_id;

    static auto jsonFields()
    {
        using namespace json;
        using E = WeeklyRecapEntry;
        return std::tuple {field("id", &E::id), field("title", &E::title), field("week_key", &E::week_key),
            field("generated_at", &E::generated_at), field("notebook_id", &E::notebook_id)};
    }
};

// Identity `id`.
struct LifeSectionItem
{
    QString id;
    // Carried by the item itself, although LifeSections already sorts items into lists; nothing
    // here checks that the two agree.
    QString kind;
    QString name;
    std::optional<QString> description;
    // An unset list and an empty one are different values, so a reader that only wants names
    // should treat both as none.
    std::optional<QStringList> aliases;

    static auto jsonFields()
    {
        using namespace json;
        using I = LifeSectionItem;
        return std::tuple {field("id", &I::id), field("kind", &I::kind), field("name", &I::name),
            field("description", &I::description), field("aliases", &I::aliases)};
    }
};

// Extracted people, projects and goals.
struct LifeSections
{
    // Each group is optional on its own: a missing list can be told from one that is present but
    // has no entries.
    std::optional<QList<LifeSectionItem>> people;
    std::optional<QList<LifeSectionItem>> projects;
    std::optional<QList<LifeSectionItem>> goals;

    static auto jsonFields()
    {
        using namespace json;
        using S = LifeSections;
        return std::tuple {field("people", &S::people), field("projects", &S::projects), field("goals", &S::goals)};
    }
};

// The life settings and figures: the answer of GET and PUT /self/life and of POST /self/life/sync.
struct LifeStatus
{
    // The four switches start as false, so a default LifeStatus shows everything off until an
    // answer has been decoded.
    bool enabled = false;
    bool sync_notes = false;
    bool sync_history = false;
    bool cloud_sync = false;
    std::optional<QString> notebook_id;
    // Always has a value, unlike the optional breakdown below, so the total can be shown when the
    // split by kind is missing.
    qint64 source_count = 0;
    std::optional<qint64> history_retention_days;
    // The nested records are optional as a whole: test the outer optional first, then the
    // optionals inside, as with sync_stats and its retention_purged.
    std::optional<LifeSyncStats> sync_stats;
    std::optional<LifeSourceBreakdown> source_breakdown;
    std::optional<QList<LifeRecentSource>> recent_sources;
    std::optional<QList<WeeklyRecapEntry>> weekly_recaps;
    std::optional<LifeSections> life_sections;

    static auto jsonFields()
    {
        using namespace json;
        using S = LifeStatus;
        // Nested structs and lists are named like scalars here; their own jsonFields() describe
        // what lies inside.
        return std::tuple {field("enabled", &S::enabled), field("sync_notes", &S::sync_notes),
            field("sync_history", &S::sync_history), field("cloud_sync", &S::cloud_sync),
            field("notebook_id", &S::notebook_id), field("source_count", &S::source_count),
            field("history_retention_days", &S::history_retention_days), field("sync_stats", &S::sync_stats),
            field("source_breakdown", &S::source_breakdown), field("recent_sources", &S::recent_sources),
            field("weekly_recaps", &S::weekly_recaps), field("life_sections", &S::life_sections)};
    }
};

// The body of PUT /self/life: only what is set is sent.
struct LifePatch
{
    // Three states matter here: unset leaves the key out, while false is a real value that
    // switches the setting off. A patch with only enabled = false therefore sends one key and does
    // not mention the sync switches.
    std::optional<bool> enabled;
    std::optional<bool> sync_notes;
    std::optional<bool> sync_history;
    std::optional<qint64> history_retention_days;

    static auto jsonFields()
    {
        using namespace json;
        using P = LifePatch;
        // The keys match those of LifeStatus, but cloud_sync is not among them, so this body
        // cannot change it.
        return std::tuple {field("enabled", &P::enabled), field("sync_notes", &P::sync_notes),
            field("sync_history", &P::sync_history), field("history_retention_days", &P::history_retention_days)};
    }
};

// The body of POST /self/life/capture/note.
struct LifeCaptureNoteRequest
{
    QString note_id;

    // std::tuple here deduces a one-element tuple, so a single field has the same shape as the
    // longer lists.
    static auto jsonFields() { return std::tuple {json::field("note_id", &LifeCaptureNoteRequest::note_id)}; }
};

// The outcome of capturing one note. Check ingested first; the optional members add detail and may
// be unset either way.
struct LifeCaptureNoteResult
{
    bool ingested = false;
    // Why not, when it was not.
    std::optional<QString> reason;
    std::optional<QString> notebook_id;
    // Optional here, though plain in LifeStatus: an unset count says nothing about the total and
    // must not be shown as 0.
    std::optional<qint64> source_count;

    static auto jsonFields()
    {
        using namespace json;
        using R = LifeCaptureNoteResult;
        return std::tuple {field("ingested", &R::ingested), field("reason", &R::reason),
            field("notebook_id", &R::notebook_id), field("source_count", &R::source_count)};
    }
};

// What sets a script off. The kind is always held, the other members are optional details, and the
// type does not enforce which of them belongs to which kind.
struct LifeScriptTrigger
{
    QString kind;
    std::optional<QString> cron;
    std::optional<QString> phrase;
    std::optional<QString> ingest_kind;

    static auto jsonFields()
    {
        using namespace json;
        using T = LifeScriptTrigger;
        return std::tuple {field("kind", &T::kind), field("cron", &T::cron), field("phrase", &T::phrase),
            field("ingest_kind", &T::ingest_kind)};
    }
};

// One step of a script, flattened: a single struct has room for the details of different kinds
// instead of one type for each. Readers go by kind and must expect any other member to be unset.
struct LifeScriptAction
{
    QString kind;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> prompt;
    std::optional<QString> preset_id;
    std::optional<QString> message;

    static auto jsonFields()
    {
        using namespace json;
        using A = LifeScriptAction;
        return std::tuple {field("kind", &A::kind), field("title", &A::title), field("body", &A::body),
            field("prompt", &A::prompt), field("preset_id", &A::preset_id), field("message", &A::message)};
    }
};

// One life script; identity `id`.
struct LifeScriptItem
{
    QString id;
    QString name;
    bool enabled = false;
    // Unset and false are distinct, so use value_or(false) where only a plain yes or no is needed.
    std::optional<bool> system;
    LifeScriptTrigger trigger;
    // A QList, so the actions keep the order in which they were decoded.
    QList<LifeScriptAction> actions;
    QString updated_at;

    static auto jsonFields()
    {
        using namespace json;
        using I = LifeScriptItem;
        return std::tuple {field("id", &I::id), field("name", &I::name), field("enabled", &I::enabled),
            field("system", &I::system), field("trigger", &I::trigger), field("actions", &I::actions),
            field("updated_at", &I::updated_at)};
    }
};

// The answer of GET /self/life/scripts.
struct LifeScriptsSnapshot
{
    // Starts at 0, which a default snapshot shares with an answer that really says 0; the number
    // alone does not prove that one was read.
    qint64 version = 0;
    QList<LifeScriptItem> items;

    static auto jsonFields()
    {
        using namespace json;
        using S = LifeScriptsSnapshot;
        return std::tuple {field("version", &S::version), field("items", &S::items)};
    }
};

// The event a dry run simulates; the scripts section's run-now sends kind "manual".
struct LifeScriptEvent
{
    // The phrase and ingest_kind below carry the same names as in LifeScriptTrigger, where a
    // script states its own; cron has no counterpart here.
    QString kind;
    std::optional<QString> phrase;
    std::optional<QString> ingest_kind;

    static auto jsonFields()
    {
        using namespace json;
        using E = LifeScriptEvent;
        return std::tuple {field("kind", &E::kind), field("phrase", &E::phrase), field("ingest_kind", &E::ingest_kind)};
    }
};

// The body of POST /self/life/scripts/dry-run; no `script_id` tries every script.
struct LifeScriptDryRunRequest
{
    std::optional<QString> script_id;
    // Held by value and not optional, so a request always has an event, even when script_id is
    // unset.
    LifeScriptEvent event;

    static auto jsonFields()
    {
        using namespace json;
        using R = LifeScriptDryRunRequest;
        return std::tuple {field("script_id", &R::script_id), field("event", &R::event)};
    }
};

// The verdict on one script in a dry run. It carries both id and name, so it can be shown without
// looking the script up in a LifeScriptsSnapshot.
struct LifeScriptPlanStep
{
    QString script_id;
    QString script_name;
    QString summary;
    bool would_run = false;
    // Nothing ties this to would_run, so decide on the flag and use the text only as an
    // explanation.
    std::optional<QString> blocked_reason;

    static auto jsonFields()
    {
        using namespace json;
        using S = LifeScriptPlanStep;
        return std::tuple {field("script_id", &S::script_id), field("script_name", &S::script_name),
            field("summary", &S::summary), field("would_run", &S::would_run),
            field("blocked_reason", &S::blocked_reason)};
    }
};

struct LifeScriptDryRunResult
{
    // Narrower than LifeScriptEvent: just the kind is kept from the answer, so a phrase or
    // ingest_kind that was sent has to be remembered by the caller.
    struct Event
    {
        QString kind;

        static auto jsonFields() { return std::tuple {json::field("kind", &Event::kind)}; }
    };

    Event event;
    QList<LifeScriptPlanStep> steps;
    // Separate from the length of steps; the two are not checked against each other.
    qint64 script_count = 0;

    static auto jsonFields()
    {
        using namespace json;
        using R = LifeScriptDryRunResult;
        return std::tuple {
            field("event", &R::event), field("steps", &R::steps), field("script_count", &R::script_count)};
    }
};

// Equal, and hashed, by all five fields.
struct WeeklyInsightEpisodeRef
{
    QString id;
    std::optional<QString> kind;
    std::optional<QString> title;
    std::optional<QString> snippet;
    std::optional<QString> occurred_at;

    // Unset equals only unset: a missing title and an empty title make two references differ. A
    // member added to the struct joins this comparison by itself, but qHash has to be extended by
    // hand.
    bool operator==(const WeeklyInsightEpisodeRef &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using R = WeeklyInsightEpisodeRef;
        return std::tuple {field("id", &R::id), field("kind", &R::kind), field("title", &R::title),
            field("snippet", &R::snippet), field("occurred_at", &R::occurred_at)};
    }
};

// Identity `goal`; equal, and hashed, by all four fields.
struct WeeklyInsightGoalRow
{
    QString goal;
    // "active" and "quiet" have labels; anything else reads as no data.
    QString signal;
    std::optional<QList<WeeklyInsightEpisodeRef>> matched_episodes;
    // Held apart from matched_episodes, so a count may be present without the list, or differ from
    // its size.
    std::optional<qint64> match_count;

    // Compares the episode lists element by element and in order, through the operator above; the
    // same episodes in another order make a different row.
    bool operator==(const WeeklyInsightGoalRow &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using R = WeeklyInsightGoalRow;
        return std::tuple {field("goal", &R::goal), field("signal", &R::signal),
            field("matched_episodes", &R::matched_episodes), field("match_count", &R::match_count)};
    }
};

// Declared in the namespace of the types so that Qt's hash containers find them by
// argument-dependent lookup.
size_t qHash(const WeeklyInsightEpisodeRef &ref, size_t seed = 0);
size_t qHash(const WeeklyInsightGoalRow &row, size_t seed = 0);

// The answer of GET /self/insights/weekly.
struct WeeklyInsight
{
    // Both ends of the week stay text as received; convert them before doing any date arithmetic.
    QString week_start;
    QString week_end;
    std::optional<qint64> episode_count;
    // Unset when the answer had no goals, which differs from an empty list. WeeklyInsight itself
    // has no operator==, so compare these rows to find changes.
    std::optional<QList<WeeklyInsightGoalRow>> goals;
    QString summary;
    std::optional<QString> generated_at;
    // This flag and refined are separate optionals; neither is computed from the other, and each
    // may be unset.
    std::optional<bool> heuristic_only;
    std::optional<bool> refined;

    static auto jsonFields()
    {
        using namespace json;
        using W = WeeklyInsight;
        return std::tuple {field("week_start", &W::week_start), field("week_end", &W::week_end),
            field("episode_count", &W::episode_count), field("goals", &W::goals), field("summary", &W::summary),
            field("generated_at", &W::generated_at), field("heuristic_only", &W::heuristic_only),
            field("refined", &W::refined)};
    }
};

} // namespace murmela::SelfClient
