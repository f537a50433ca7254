#pragma once

#include <QDateTime>
#include <QString>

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

} // namespace murmela
