/*
 * Reads and writes optional texts in the user defaults, checking the stored type so that a value
 * of another type counts as none instead of being converted.
 */
#include "foundation/navigation/DraftDefaults.h"

#include <QVariant>

#include "base/UserDefaults.h"

namespace murmela::draftDefaults {

std::optional<QString> text(const QString &key)
{
    const QVariant value = UserDefaults::shared().value(key);
    // An absent key gives an invalid QVariant, which fails this check too. A stored empty text
    // passes and is returned as empty, not as none.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> textArray(const QString &key)
{
    const QVariant value = UserDefaults::shared().value(key);
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString:
        return QStringList {value.toString()};
    case QMetaType::QVariantList: {
        QStringList result;
        const QVariantList list = value.toList();
        for (const QVariant &element : list) {
            // One wrong element rejects the whole array: "a", 5 gives none, not just "a". An empty
            // list gives an empty array.
            if (element.typeId() != QMetaType::QString)
                return std::nullopt;
            result.append(element.toString());
        }
        return result;
    }
    default:
        return std::nullopt;
    }
}

void setOrRemove(const QString &key, const std::optional<QString> &value)
{
    if (value)
        UserDefaults::shared().setValue(key, *value);
    else
        UserDefaults::shared().remove(key);
}

} // namespace murmela::draftDefaults
