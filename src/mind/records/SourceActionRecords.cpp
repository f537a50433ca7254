#include "mind/records/SourceActionRecords.h"

#include <cmath>

namespace murmela::MindClient {

int ArticleAnalysis::confidencePercent() const
{
    const double percent = confidence.value_or(0.0) * 100.0;
    // Beyond what an int holds the figure means nothing; keep the cast defined.
    if (!std::isfinite(percent) || std::abs(percent) > 1e9)
        return 0;
    return int(std::trunc(percent));
}

} // namespace murmela::MindClient
