/*
 * Filters, updates and searches an ordered list of transforms. The id decides what upsert()
 * replaces, and list order decides which name wins in matchingPrompt().
 */
#include "foundation/transforms/CustomTransformsCollection.h"

namespace murmela {

QList<CustomTransform> CustomTransformsCollection::enabledItems() const
{
    QList<CustomTransform> enabled;
    for (const CustomTransform &item : items)
        if (item.enabled)
            enabled.append(item);
    return enabled;
}

void CustomTransformsCollection::upsert(const CustomTransform &transform)
{
    for (CustomTransform &item : items) {
        if (item.id == transform.id) {
            item = transform;
            return;
        }
    }
    // Only appending is limited: with eight items stored, a known id has already been replaced
    // above.
    if (items.size() >= kMaxItems)
        return;
    items.append(transform);
}

std::optional<QString> CustomTransformsCollection::matchingPrompt(const QString &spokenCommand) const
{
    // NFC makes an accented letter typed as one character equal to the same letter with a
    // combining mark.
    const QString command = spokenCommand.trimmed().toLower().normalized(QString::NormalizationForm_C);
    if (command.isEmpty())
        return std::nullopt;
    for (const CustomTransform &item : items) {
        if (!item.enabled)
            continue;
        // Names are compared as stored, untrimmed; words after the name are not passed on.
        const QString name = item.name.toLower().normalized(QString::NormalizationForm_C);
        // The added space keeps to whole words: "fix" matches "fix this" but not "fixture".
        if (command == name || command.startsWith(name + QLatin1Char(' ')))
            return item.prompt;
    }
    return std::nullopt;
}

} // namespace murmela
