#include "dictation/session/InsightsAnalytics.h"

#include <QRegularExpression>

namespace murmela::InsightsAnalytics {

int countWords(const QString &text)
{
    return int(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
}

InsightsFixCounts countFixes(const QString &, const QString &, const QStringList &, int)
{
    return {};
}

QString category(const QString &, const QString &)
{
    return QStringLiteral("other_tasks");
}

} // namespace murmela::InsightsAnalytics
