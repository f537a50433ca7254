/*
 * Hashes the weekly insight rows so that values equal under their defaulted comparison hash alike.
 * Each field's hash becomes the seed of the next, and a goal row runs its episodes through the
 * episode hash.
 */
#include "self/records/SelfLifeRecords.h"

#include <QHashFunctions>

namespace murmela::SelfClient {

namespace {

// An unset value hashes apart from every set one, as it compares apart.
template <typename T> size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace

size_t qHash(const WeeklyInsightEpisodeRef &ref, size_t seed)
{
    seed = qHashMulti(seed, ref.id);
    for (const auto *text : {&ref.kind, &ref.title, &ref.snippet, &ref.occurred_at})
        seed = hashOptional(*text, seed);
    return seed;
}

size_t qHash(const WeeklyInsightGoalRow &row, size_t seed)
{
    seed = qHashMulti(seed, row.goal, row.signal);
    seed = hashOptional(row.match_count, seed);
    if (!row.matched_episodes)
        return qHashMulti(seed, false);
    for (const WeeklyInsightEpisodeRef &ref : *row.matched_episodes)
        seed = qHash(ref, seed);
    // The flag keeps an empty list apart from an unset one, which returned earlier with false.
    return qHashMulti(seed, true, row.matched_episodes->size());
}

} // namespace murmela::SelfClient
