/*
 * Reads a job's status text to decide whether polling ends, which progress to show and which error
 * to report. Statuses match exactly, letter case included, so an unknown one is neither final nor
 * an error.
 */
#include "mind/records/ArtifactJob.h"

#include <algorithm>

namespace murmela::MindClient {

bool ArtifactJob::isFinal() const
{
    return status == QLatin1String("done") || status == QLatin1String("failed") || status == QLatin1String("cancelled");
}

int ArtifactJob::shownProgress() const
{
    if (progress_pct)
        return int(std::clamp<qint64>(*progress_pct, 0, 100));
    if (status == QLatin1String("queued"))
        return 12;
    // Two attempts show 35 + 15 * 2 = 65; four or more would give 95 and are cut to 88.
    if (status == QLatin1String("running"))
        return int(std::min<qint64>(35 + 15 * std::clamp<qint64>(attempts, 0, 4), 88));
    if (status == QLatin1String("done"))
        return 100;
    return 0;
}

std::optional<ArtifactJobTerminalError> ArtifactJob::terminalError() const
{
    if (status == QLatin1String("failed"))
        return ArtifactJobTerminalError::failed(last_error.value_or(QStringLiteral("Studio generation failed")));
    if (status == QLatin1String("done") && artifact_id.value_or(QString()).isEmpty())
        return ArtifactJobTerminalError::failed(QStringLiteral("Studio job finished without artifact_id"));
    return std::nullopt;
}

} // namespace murmela::MindClient
