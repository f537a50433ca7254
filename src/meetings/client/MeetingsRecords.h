/*
 * Ties the JSON of the meetings service to plain structs. Each struct lists its members in a
 * static jsonFields(), a tuple that pairs a wire key with a pointer to member, so one table
 * describes the record and no struct parses or writes by hand. Records nest through members whose
 * type has a jsonFields() of its own, as the lists of a transcript do. Whether a key may be absent
 * follows from std::optional on the member, not from the tuple. A member left out of the tuple
 * still compiles but has no wire key.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include "base/JsonCodec.h"

// The records the meetings service exchanges, under their wire keys. Optional fields are left out
// when absent and may be missing or null on reading; a required field that is missing or mistyped
// makes the whole answer unreadable.
namespace murmela::MeetingsClient {

// Only the id is required: {"id":"a"} reads as a meeting with all else unset, so test each
// optional before use.
struct Meeting
{
    QString id;
    std::optional<QString> title;
    std::optional<QString> status;
    std::optional<QString> source;
    std::optional<qint64> duration_ms;
    std::optional<QString> template_id;
    std::optional<QString> summary_md;
    std::optional<QString> created_at;

    // Compares all members, not just the id: the same meeting with a new summary or status is
    // unequal to its earlier copy.
    bool operator==(const Meeting &) const = default;
    static auto jsonFields()
    {
        using namespace json;
        using M = Meeting;
        // A tuple rather than a list, since the pointers to member differ in type.
        return std::tuple {field("id", &M::id), field("title", &M::title), field("status", &M::status),
            field("source", &M::source), field("duration_ms", &M::duration_ms), field("template_id", &M::template_id),
            field("summary_md", &M::summary_md), field("created_at", &M::created_at)};
    }
};

struct Usage
{
    std::optional<QString> year_month;
    // The zeros here only fill a fresh struct; they don't make the keys optional when an answer is
    // read.
    double minutes_used = 0;
    double minutes_limit = 0;

    static auto jsonFields()
    {
        using namespace json;
        using U = Usage;
        return std::tuple {field("year_month", &U::year_month), field("minutes_used", &U::minutes_used),
            field("minutes_limit", &U::minutes_limit)};
    }
};

struct CreateBody
{
    QString title;
    QString source;
    // Not optional, so a caller that leaves it alone sends 0 rather than no key. 90 minutes are
    // 5400000.
    qint64 planned_duration_ms = 0;
    std::optional<QString> language;

    static auto jsonFields()
    {
        using namespace json;
        using C = CreateBody;
        return std::tuple {field("title", &C::title), field("source", &C::source),
            field("planned_duration_ms", &C::planned_duration_ms), field("language", &C::language)};
    }
};

struct AudioPresignBody
{
    QString content_type;
    qint64 content_length = 0;

    static auto jsonFields()
    {
        using namespace json;
        using A = AudioPresignBody;
        return std::tuple {field("content_type", &A::content_type), field("content_length", &A::content_length)};
    }
};

// With every field optional, even {} reads without error: a successful read does not promise an
// upload_url.
struct AudioPresignResponse
{
    std::optional<QString> upload_url;
    std::optional<QString> download_url;
    std::optional<QString> cloud_key;
    std::optional<QString> expires_at;
    std::optional<qint64> max_bytes;
    std::optional<QString> backend;

    static auto jsonFields()
    {
        using namespace json;
        using A = AudioPresignResponse;
        return std::tuple {field("upload_url", &A::upload_url), field("download_url", &A::download_url),
            field("cloud_key", &A::cloud_key), field("expires_at", &A::expires_at), field("max_bytes", &A::max_bytes),
            field("backend", &A::backend)};
    }
};

// All three strings are required, so one speaker without a display_name makes the whole transcript
// unreadable.
struct TranscriptSpeaker
{
    QString id;
    QString label;
    QString display_name;

    bool operator==(const TranscriptSpeaker &) const = default;
    static auto jsonFields()
    {
        using namespace json;
        using S = TranscriptSpeaker;
        return std::tuple {field("id", &S::id), field("label", &S::label), field("display_name", &S::display_name)};
    }
};

struct TranscriptSegment
{
    // Unset and empty give the same identity(), "0-1500-" for the first 1.5 seconds, yet the two
    // segments compare unequal.
    std::optional<QString> speaker_id;
    qint64 start_ms = 0;
    qint64 end_ms = 0;
    QString text;

    // "<start>-<end>-<speaker>", the speaker empty when absent: the key of a list row.
    QString identity() const;
    // Takes in the text, which identity() leaves out: a segment with corrected text keeps its row
    // key but no longer equals the old one.
    bool operator==(const TranscriptSegment &) const = default;
    static auto jsonFields()
    {
        using namespace json;
        using S = TranscriptSegment;
        return std::tuple {field("speaker_id", &S::speaker_id), field("start_ms", &S::start_ms),
            field("end_ms", &S::end_ms), field("text", &S::text)};
    }
};

struct TranscriptBody
{
    std::optional<QString> meeting_id;
    // An empty list is a valid answer; a missing key is not.
    QList<TranscriptSpeaker> speakers;
    QList<TranscriptSegment> segments;

    static auto jsonFields()
    {
        using namespace json;
        using T = TranscriptBody;
        return std::tuple {
            field("meeting_id", &T::meeting_id), field("speakers", &T::speakers), field("segments", &T::segments)};
    }
};

struct Template
{
    QString id;
    QString title;

    bool operator==(const Template &) const = default;
    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &Template::id), field("title", &Template::title)};
    }
};

struct TemplatesResponse
{
    QList<Template> items;

    static auto jsonFields() { return std::tuple {json::field("items", &TemplatesResponse::items)}; }
};

struct TemplateBody
{
    QString template_id;

    static auto jsonFields() { return std::tuple {json::field("template_id", &TemplateBody::template_id)}; }
};

// The meeting sits one level down, under its own key, so this answer can't be read as a Meeting
// directly.
struct SetTemplateResponse
{
    Meeting meeting;

    static auto jsonFields() { return std::tuple {json::field("meeting", &SetTemplateResponse::meeting)}; }
};

struct AskBody
{
    QString question;

    static auto jsonFields() { return std::tuple {json::field("question", &AskBody::question)}; }
};

// The excerpt keeps two quotes of the same span apart, "0-1500-yes" and "0-1500-no"; the same
// words at the same times from two speakers share one identity().
struct AskCitation
{
    std::optional<QString> speaker;
    qint64 start_ms = 0;
    qint64 end_ms = 0;
    QString excerpt;

    // "<start>-<end>-<excerpt>"; the speaker takes no part.
    QString identity() const;
    static auto jsonFields()
    {
        using namespace json;
        using C = AskCitation;
        return std::tuple {field("speaker", &C::speaker), field("start_ms", &C::start_ms), field("end_ms", &C::end_ms),
            field("excerpt", &C::excerpt)};
    }
};

struct AskResponse
{
    QString answer;
    // Unset and an empty list are different values here; check for a value before going through
    // it.
    std::optional<QList<AskCitation>> citations;
    qint64 remaining_this_hour = 0;

    static auto jsonFields()
    {
        using namespace json;
        using A = AskResponse;
        return std::tuple {field("answer", &A::answer), field("citations", &A::citations),
            field("remaining_this_hour", &A::remaining_this_hour)};
    }
};

} // namespace murmela::MeetingsClient
