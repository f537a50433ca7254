#pragma once

#include <QString>
#include <QStringList>

#include "storage/InsightsRecords.h"

namespace murmela {

// The usage figures of one dictation for its insight event and the HUD's polish summary.
namespace InsightsAnalytics {

/// The words of `text` with white space and punctuation or symbols trimmed from each; order and
/// case kept.
QStringList tokenize(const QString &text);
/// The words of the trimmed text (each Hangul, CJK or kana character one word); 0 for blank text.
int countWords(const QString &text);
/// The corrections between `raw` and `polished`, in one forward walk over both word lists.
InsightsFixCounts countFixes(
    const QString &raw, const QString &polished, const QStringList &dictionary, int snippetHits);
/// The insights category key of the target application ("ai_prompts", "emails",
/// "work_messages", "personal_messages", "documents" or "other_tasks").
QString category(const QString &bundleId, const QString &appName);

} // namespace InsightsAnalytics

} // namespace murmela
