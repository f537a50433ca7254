/*
 * Keeps the chat input in two places, a string that lives as long as the process and a stored
 * default, and tracks the message being sent in stored entries of its own. Loading prefers the
 * string and falls back on the stored copy. A send stores its text, the id before it and its time
 * together; they are read back as one record and removed together, by a caller that names the same
 * text.
 */
#include "self/window/SelfCompanionDraftStore.h"

#include "base/Paths.h"
#include "base/SettingsFiles.h"
#include "base/UserDefaults.h"
#include "foundation/navigation/DraftDefaults.h"

namespace murmela {

namespace {

// Built on first use, so there is no start-up order to mind; the reference lets the setter assign
// through it.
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
    // "  hi " is stored as "hi", while a text of spaces trims to nothing and so removes the entry.
    const QString trimmed = text.trimmed();
    draftDefaults::setOrRemove(key(), trimmed.isEmpty() ? std::nullopt : std::optional(trimmed));
}

QString SelfCompanionDraftStore::load()
{
    // Tests for empty, not blank: a memory draft of a single space still wins over the stored
    // text.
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
    // A blank entry counts as no message, but any other text is returned untrimmed, as it was
    // stored.
    if (text && text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

std::optional<SelfCompanionDraftStore::PendingSend> SelfCompanionDraftStore::pendingSend()
{
    const std::optional<QString> text = pending();
    if (!text)
        return std::nullopt;
    const std::optional<QString> at = draftDefaults::text(QString::fromLatin1(kPendingAtKey));
    // A missing or unparsable time gives an invalid sentAt; the text and the id are still
    // returned.
    return PendingSend {*text, draftDefaults::text(QString::fromLatin1(kPendingAfterKey)),
        at ? QDateTime::fromString(*at, Qt::ISODateWithMs) : QDateTime()};
}

QFuture<bool> SelfCompanionDraftStore::setPending(const QString &text, const std::optional<QString> &after)
{
    draftDefaults::setOrRemove(QString::fromLatin1(kPendingKey), text);
    draftDefaults::setOrRemove(QString::fromLatin1(kPendingAfterKey), after);
    draftDefaults::setOrRemove(
        QString::fromLatin1(kPendingAtKey), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    // A kill right after must find it: the defaults otherwise reach the disk a turn later.
    return UserDefaults::shared().written();
}

void SelfCompanionDraftStore::clearPending(const QString &text)
{
    // The comparison is exact, without trimming. With nothing pending the optional is empty,
    // differs from any text, and the method returns here too.
    if (pending() != text)
        return;
    for (const char *name : {kPendingKey, kPendingAfterKey, kPendingAtKey})
        draftDefaults::setOrRemove(QString::fromLatin1(name), std::nullopt);
}

std::optional<QString> SelfCompanionDraftStore::replying()
{
    return draftDefaults::text(QString::fromLatin1(kReplyingKey));
}

void SelfCompanionDraftStore::setReplying(const QString &text)
{
    draftDefaults::setOrRemove(QString::fromLatin1(kReplyingKey), text);
}

void SelfCompanionDraftStore::clearReplying()
{
    if (!replying())
        return;
    draftDefaults::setOrRemove(QString::fromLatin1(kReplyingKey), std::nullopt);
}

std::optional<QString> SelfCompanionDraftStore::fitForField(const QString &text, QString *keptAt)
{
    // size() counts UTF-16 units, so an emoji outside the basic plane takes two. 32767 units pass,
    // 32768 are kept aside.
    if (text.size() <= kFieldMaxChars)
        return text;
    // Laid out whole, a text of megabytes holds the window for minutes; cut, it would lose words.
    Paths::ensureDir(Paths::dataDir());
    const QString kept = SettingsFiles::keepCopy(
        Paths::dataDir() + QStringLiteral("/self-unsent-message"), QStringLiteral(".txt"), text.toUtf8());
    if (keptAt)
        *keptAt = kept;
    return std::nullopt;
}

} // namespace murmela
