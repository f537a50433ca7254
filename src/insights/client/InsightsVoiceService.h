#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"
#include "insights/records/InsightsSummary.h"
#include "storage/HistoryEntry.h"

namespace murmela {

// A generated portrait of how the user dictates; the first five keys are required.
struct InsightsVoiceProfile
{
    QString persona;
    QString headline;
    QString superpower;
    QString peakTime;
    QString peakPlace;
    std::optional<QString> catchPhrase;
    std::optional<QString> mostUsedWord;
    std::optional<QString> mostCorrectedWord;
    std::optional<QString> generatedAt; // as received, never parsed
    std::optional<qint64> wordCountAtGeneration;

    bool operator==(const InsightsVoiceProfile &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using P = InsightsVoiceProfile;
        return std::tuple {field("persona", &P::persona), field("headline", &P::headline),
            field("superpower", &P::superpower), field("peak_time", &P::peakTime), field("peak_place", &P::peakPlace),
            field("catch_phrase", &P::catchPhrase), field("most_used_word", &P::mostUsedWord),
            field("most_corrected_word", &P::mostCorrectedWord), field("generated_at", &P::generatedAt),
            field("word_count_at_generation", &P::wordCountAtGeneration)};
    }
};

// The unlock state and the stored profile as the service keeps them.
struct InsightsVoiceState
{
    qint64 unlockWords = 0;
    qint64 totalWords = 0;
    bool unlocked = false;
    std::optional<InsightsVoiceProfile> profile;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("unlock_words", &InsightsVoiceState::unlockWords),
            field("total_words", &InsightsVoiceState::totalWords), field("unlocked", &InsightsVoiceState::unlocked),
            field("profile", &InsightsVoiceState::profile)};
    }
};

struct InsightsVoiceCategoryStat
{
    QString category;
    qint64 words = 0;

    bool operator==(const InsightsVoiceCategoryStat &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("category", &InsightsVoiceCategoryStat::category), field("words", &InsightsVoiceCategoryStat::words)};
    }
};

// The digest a profile is generated from; every key is always written.
struct InsightsVoiceGenerateInput
{
    qint64 totalWords = 0;
    QStringList samples;
    QList<InsightsVoiceCategoryStat> categories;
    qint64 peakHour = 10;
    QString topApp;
    QString mostUsedWord;
    QString mostCorrectedWord;
    QString locale;

    static auto jsonFields()
    {
        using namespace json;
        using G = InsightsVoiceGenerateInput;
        return std::tuple {field("total_words", &G::totalWords), field("samples", &G::samples),
            field("categories", &G::categories), field("peak_hour", &G::peakHour), field("top_app", &G::topApp),
            field("most_used_word", &G::mostUsedWord), field("most_corrected_word", &G::mostCorrectedWord),
            field("locale", &G::locale)};
    }
};

namespace InsightsVoiceService {

inline constexpr int kTimeoutMs = 60000;
inline constexpr int kSampleLimit = 15;

/// GET "<base>/insights/voice" (the base as given). Exactly 200 or UrlError badServerResponse
/// (the body unread); badURL before sending; the decoder's error for a state without its keys.
QCoro::Task<InsightsVoiceState> fetch(QString baseURL, QString token);
/// POST "<base>/insights/voice/generate" with the digest as JSON; the reply is the profile itself.
QCoro::Task<InsightsVoiceProfile> generate(QString baseURL, QString token, InsightsVoiceGenerateInput input);

// Where the digest's local parts come from; an empty entry reads the local database.
struct Sources
{
    std::function<QStringList(int limit)> polishedSamples;
    std::function<QList<InsightsSessionEvent>()> events; // the newest 2,000
    std::function<QList<HistoryEntry>(int limit)> history;
};

/// The digest of the summary's week, the newest polished samples, the voice statistics and the
/// UI language's code.
InsightsVoiceGenerateInput buildGenerateInput(const InsightsSummary &summary, Sources sources = {});

} // namespace InsightsVoiceService

} // namespace murmela
