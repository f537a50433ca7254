/*
 * Describes what a notebook's chat exchanges, as records that map members to JSON keys. Citations
 * are one type shared by stored messages, written answers and spoken answers. A thinking step can
 * be built in two ways, through its field mapping or leniently through fromStreamMember(). A
 * spoken answer carries its audio as Base64Audio, which stays text until someone asks for the
 * bytes.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include "mind/records/Base64Audio.h"
#include "mind/records/MindCoding.h"

// A notebook's chat: stored messages, answers with their citations, thinking steps, citation
// previews and spoken answers about an audio overview.
namespace murmela::MindClient {

// Used by three records below, so changing a key here changes the format of all of them.
struct Citation
{
    qint64 index = 0;
    QString chunk_id;
    QString source_id;
    QString source_title;
    QString excerpt;

    static auto jsonFields()
    {
        using namespace json;
        using C = Citation;
        return std::tuple {field("index", &C::index), field("chunk_id", &C::chunk_id),
            field("source_id", &C::source_id), field("source_title", &C::source_title), field("excerpt", &C::excerpt)};
    }
};

struct ChatMessage
{
    QString id;
    // Kept as free text, so a value the client does not know survives and must be handled where it
    // is read.
    QString role;
    QString content;
    // An absent list is kept apart from an empty one; check for a value before iterating.
    std::optional<QList<Citation>> citations;
    QString created_at;

    static auto jsonFields()
    {
        using namespace json;
        using M = ChatMessage;
        return std::tuple {field("id", &M::id), field("role", &M::role), field("content", &M::content),
            field("citations", &M::citations), field("created_at", &M::created_at)};
    }
};

// Marketplace prices in whole roubles.
struct PriceStats
{
    // The figures start at 0, so look at `count` before taking a price of 0 as real.
    qint64 count = 0;
    qint64 min_rub = 0;
    qint64 max_rub = 0;
    // Whole numbers hold no fractions: the mean of 99 and 100, 99.5, cannot be stored here
    // exactly.
    qint64 avg_rub = 0;
    qint64 median_rub = 0;
    std::optional<QString> query;

    static auto jsonFields()
    {
        using namespace json;
        using P = PriceStats;
        return std::tuple {field("count", &P::count), field("min_rub", &P::min_rub), field("max_rub", &P::max_rub),
            field("avg_rub", &P::avg_rub), field("median_rub", &P::median_rub), field("query", &P::query)};
    }
};

struct ChatResponse
{
    QString answer;
    std::optional<QList<Citation>> citations;
    // May be empty: the answer was not stored under an id of its own.
    QString message_id;
    std::optional<QStringList> suggested_questions;
    // Absent, false and true are three states. Used bare as a condition, the optional tells only
    // whether a value is present; compare it with true to read the flag.
    std::optional<bool> coverage_gap;
    std::optional<QString> find_sources_query;
    std::optional<QStringList> marketplace_urls;
    // Absent as a whole when there are no statistics. `price_confidence` is a separate optional,
    // so either can be present without the other.
    std::optional<PriceStats> price_stats;
    std::optional<QString> price_confidence;
    std::optional<bool> marketplace_blocked;
    // Nothing ties this to `marketplace_blocked`: a block may come without a reason, so test each
    // on its own.
    std::optional<QString> marketplace_block_reason;

    static auto jsonFields()
    {
        using namespace json;
        using R = ChatResponse;
        return std::tuple {field("answer", &R::answer), field("citations", &R::citations),
            field("message_id", &R::message_id), field("suggested_questions", &R::suggested_questions),
            field("coverage_gap", &R::coverage_gap), field("find_sources_query", &R::find_sources_query),
            field("marketplace_urls", &R::marketplace_urls), field("price_stats", &R::price_stats),
            field("price_confidence", &R::price_confidence), field("marketplace_blocked", &R::marketplace_blocked),
            field("marketplace_block_reason", &R::marketplace_block_reason)};
    }
};

struct ChatStep
{
    // fromStreamMember() fills the members by position, so their order matters: swapping `label`
    // and `detail` would still compile but exchange the two texts.
    QString id;
    std::optional<QString> label;
    std::optional<QString> detail;

    // A step whose detail arrives later is unequal to its earlier form, although the id is the
    // same.
    bool operator==(const ChatStep &) const = default;

    // The step of a chat stream event's `step` member, read leniently: taken only when `id` is a
    // string, and a `label` or `detail` that is not a string counts as absent.
    static std::optional<ChatStep> fromStreamMember(const QJsonValue &step);

    // Separate from fromStreamMember(), which reads its keys itself; a new member has to be added
    // in both places.
    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("id", &ChatStep::id), field("label", &ChatStep::label), field("detail", &ChatStep::detail)};
    }
};

struct CitationPreview
{
    QString chunk_id;
    QString source_id;
    QString source_title;
    std::optional<QString> source_type;
    QString excerpt;
    // A present 0 is a value of its own, distinct from no page, so test presence rather than the
    // number.
    std::optional<qint64> page;
    std::optional<qint64> start_ms;

    static auto jsonFields()
    {
        using namespace json;
        using P = CitationPreview;
        return std::tuple {field("chunk_id", &P::chunk_id), field("source_id", &P::source_id),
            field("source_title", &P::source_title), field("source_type", &P::source_type),
            field("excerpt", &P::excerpt), field("page", &P::page), field("start_ms", &P::start_ms)};
    }
};

struct InteractiveAudioAskResponse
{
    QString answer;
    std::optional<QList<Citation>> citations;
    // Optional here, while ChatResponse has a plain string that may be empty.
    std::optional<QString> message_id;
    std::optional<QString> audio_mime;
    // Copying the answer copies a shared handle, so bytes decoded through one copy serve the
    // others.
    std::optional<Base64Audio> audio_base64;
    // hasPlayableAudio() compares this with false, and an absent value does not equal false, so
    // audio without this flag does not count as playable. The check looks at the presence of the
    // audio, not at whether its text is empty or valid.
    std::optional<bool> audio_pending;
    std::optional<QString> audio_error;

    // There is a spoken answer to play: audio is present and the service says it is not pending.
    bool hasPlayableAudio() const { return audio_base64 && audio_pending == false; }

    static auto jsonFields()
    {
        using namespace json;
        using A = InteractiveAudioAskResponse;
        return std::tuple {field("answer", &A::answer), field("citations", &A::citations),
            field("message_id", &A::message_id), field("audio_mime", &A::audio_mime),
            field("audio_base64", &A::audio_base64), field("audio_pending", &A::audio_pending),
            field("audio_error", &A::audio_error)};
    }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::Citation)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ChatMessage)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::PriceStats)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ChatResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ChatStep)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::CitationPreview)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::InteractiveAudioAskResponse)
