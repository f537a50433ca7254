/*
 * Keeps the workflow list and its version as two separate entries of the shared user defaults, the
 * list as compact JSON. Loading is all or nothing, and saving replaces the whole list.
 */
#include "voice/workflows/VoiceWorkflowDefaultsStore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "base/UserDefaults.h"

namespace murmela {

QList<VoiceWorkflow> VoiceWorkflowDefaultsStore::load()
{
    const QVariant stored = UserDefaults::shared().value(QLatin1String(kItemsKey));
    if (!stored.isValid())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray());
    // Text that fails to parse gives a null document, which is no array, so damaged data ends here
    // too.
    if (!document.isArray())
        return {};
    QList<VoiceWorkflow> workflows;
    for (const QJsonValue &value : document.array()) {
        const std::optional<VoiceWorkflow> workflow
            = value.isObject() ? json::decode<VoiceWorkflow>(value.toObject()) : std::nullopt;
        // One unreadable object makes the whole list unreadable.
        if (!workflow)
            return {};
        workflows.append(*workflow);
    }
    return workflows;
}

qint64 VoiceWorkflowDefaultsStore::version()
{
    const QVariant stored = UserDefaults::shared().value(QLatin1String(kVersionKey));
    bool ok = false;
    const qint64 value = stored.toLongLong(&ok);
    // QVariant also converts text, so "7" would pass as 7 with ok set; the type check makes a
    // version stored as a string count as 0.
    return ok && stored.typeId() != QMetaType::QString ? value : 0;
}

void VoiceWorkflowDefaultsStore::save(const QList<VoiceWorkflow> &workflows, std::optional<qint64> version)
{
    QJsonArray array;
    for (const VoiceWorkflow &workflow : workflows)
        array.append(json::encode(workflow));
    UserDefaults &defaults = UserDefaults::shared();
    defaults.setValue(QLatin1String(kItemsKey), QJsonDocument(array).toJson(QJsonDocument::Compact));
    if (version)
        defaults.setValue(QLatin1String(kVersionKey), *version);
}

} // namespace murmela
