#pragma once

#include <QString>
#include <QStringList>

#include "storage/InsightsRecords.h"

namespace murmela {

// The usage figures of one dictation for its insight event and the HUD's polish summary.
namespace InsightsAnalytics {

/// The words of the trimmed text; 0 for blank text.
int countWords(const QString &text);
/// The corrections between `raw` and `polished`. Until the usage insights exist no correction is
/// counted: every count is 0.
InsightsFixCounts countFixes(
    const QString &raw, const QString &polished, const QStringList &dictionary, int snippetHits);
/// The insights category key of the target application; "other_tasks" until the insights exist.
QString category(const QString &bundleId, const QString &appName);

} // namespace InsightsAnalytics

} // namespace murmela
