#pragma once

#include <QDateTime>
#include <QString>

#include "base/RawValues.h"

namespace murmela {

// The corrections the polish step made in one dictation.
struct InsightsFixCounts
{
    int wordsCorrected = 0;
    int dictionaryFixes = 0;
    int fillerRemovals = 0;
    int snippetExpansions = 0;

    int total() const { return wordsCorrected + dictionaryFixes + fillerRemovals + snippetExpansions; }
    bool operator==(const InsightsFixCounts &) const = default;
};

// The usage statistics of one delivered dictation.
struct InsightsSessionEvent
{
    qint64 id = 0;
    QDateTime createdAt;
    qint64 durationMS = 0;
    int wordCount = 0; // words of the polished text
    int rawWordCount = 0; // words of the raw transcript
    InsightsFixCounts fixes;
    QString appBundleId;
    QString appName;
    QString insightsCategory; // a category key such as "other_tasks"
    QString engine;
};

// The tabs of the insights window, kept by their raw text in the section's draft.
enum class InsightsTab { Usage, Voice, Leaderboard };
MURMELA_RAW_VALUES(InsightsTab, {InsightsTab::Usage, "usage"}, {InsightsTab::Voice, "voice"},
    {InsightsTab::Leaderboard, "leaderboard"})

} // namespace murmela
