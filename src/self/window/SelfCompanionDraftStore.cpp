#include "self/window/SelfCompanionDraftStore.h"

#include "foundation/navigation/DraftDefaults.h"

namespace murmela {

namespace {

QString &memory()
{
    static QString draft;
    return draft;
}

QString key()
{
    return QString::fromLatin1(SelfCompanionDraftStore::kDefaultsKey);
}

} // namespace

QString SelfCompanionDraftStore::memoryDraft()
{
    return memory();
}

void SelfCompanionDraftStore::setMemoryDraft(const QString &text)
{
    memory() = text;
}

void SelfCompanionDraftStore::save(const QString &text)
{
    const QString trimmed = text.trimmed();
    draftDefaults::setOrRemove(key(), trimmed.isEmpty() ? std::nullopt : std::optional(trimmed));
}

QString SelfCompanionDraftStore::load()
{
    if (!memory().isEmpty())
        return memory();
    return draftDefaults::text(key()).value_or(QString());
}

void SelfCompanionDraftStore::clear()
{
    memory().clear();
    draftDefaults::setOrRemove(key(), std::nullopt);
}

} // namespace murmela
