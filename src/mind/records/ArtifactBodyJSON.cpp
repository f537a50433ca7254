/*
 * Picks a chapter's identity and slide, the chart kind and the map's root from fields that may be
 * absent.
 */
#include "mind/records/ArtifactBodyJSON.h"

namespace murmela::MindClient {

QString AudioChapterJSON::idResolved() const
{
    if (id)
        return *id;
    if (title)
        return *title;
    return QStringLiteral("ch");
}

std::optional<qint64> AudioChapterJSON::slideResolved(qint64 slideCount) const
{
    const qint64 index = slide_index.value_or(0);
    // Of 3 slides, indexes 0 to 2 pass and 3 gives none; with no slides even the default 0 gives
    // none.
    if (index < 0 || index >= slideCount)
        return std::nullopt;
    return index;
}

ArtifactBodyJSON::ChartKind ArtifactBodyJSON::chartKind() const
{
    const QString lowered = kind.value_or(QString()).toLower();
    if (lowered == QLatin1String("line"))
        return ChartKind::Line;
    if (lowered == QLatin1String("pie"))
        return ChartKind::Pie;
    return ChartKind::Bar;
}

std::optional<QString> ArtifactBodyJSON::rootResolved() const
{
    // A root that is present wins, even an empty one.
    if (root)
        return root;
    if (nodes && !nodes->isEmpty())
        return nodes->first().id;
    return std::nullopt;
}

} // namespace murmela::MindClient
