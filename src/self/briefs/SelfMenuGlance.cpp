/*
 * Shortens summaries to one line for two process-wide glances and passes every change through
 * `keep()`, which alone decides whether the caller is told.
 */
#include "self/briefs/SelfMenuGlance.h"

#include <QRegularExpression>

#include "base/Graphemes.h"

namespace murmela {

SelfMenuGlance &SelfMenuGlance::brief()
{
    static SelfMenuGlance glance;
    return glance;
}

SelfMenuGlance &SelfMenuGlance::insight()
{
    static SelfMenuGlance glance;
    return glance;
}

QString SelfMenuGlance::truncate(const QString &text, qsizetype maxLength)
{
    // The Unicode option lets `\s` match white space beyond ASCII too.
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString line = text;
    line.replace(spaces, QStringLiteral(" "));
    line = line.trimmed();
    if (line.isEmpty() || graphemeCount(line) <= maxLength)
        return line;
    // The ellipsis takes one place: at a limit of 72, a longer text keeps 71 characters.
    return leadingGraphemes(line, qMax<qsizetype>(0, maxLength - 1)) + QChar(0x2026);
}

void SelfMenuGlance::adoptSummary(const QString &summary, const std::function<void()> &onChanged)
{
    const QString snippet = truncate(summary, kMaxLength).trimmed();
    keep(snippet.isEmpty() ? std::nullopt : std::optional(snippet), onChanged);
}

void SelfMenuGlance::clear(const std::function<void()> &onChanged)
{
    keep(std::nullopt, onChanged);
}

void SelfMenuGlance::keep(std::optional<QString> snippet, const std::function<void()> &onChanged)
{
    // Repeating the same text stays silent. The new value is stored before the callback, which can
    // therefore already read it through `snippet()`.
    if (snippet == m_snippet)
        return;
    m_snippet = std::move(snippet);
    if (onChanged)
        onChanged();
}

} // namespace murmela
