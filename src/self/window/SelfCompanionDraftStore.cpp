#include "self/window/SelfCompanionDraftStore.h"

#include "base/UserDefaults.h"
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

std::optional<QString> SelfCompanionDraftStore::pending()
{
    std::optional<QString> text = draftDefaults::text(QString::fromLatin1(kPendingKey));
    if (text && text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

void SelfCompanionDraftStore::setPending(const QString &text)
{
    draftDefaults::setOrRemove(QString::fromLatin1(kPendingKey), text);
    // A kill right after must find it: the defaults otherwise reach the disk a turn later.
    UserDefaults::shared().sync();
}

void SelfCompanionDraftStore::clearPending(const QString &text)
{
    if (pending() != text)
        return;
    draftDefaults::setOrRemove(QString::fromLatin1(kPendingKey), std::nullopt);
    UserDefaults::shared().sync();
}

} // namespace murmela
