/*
 * Converts service messages into the chat's own form, merges local and fetched histories, picks
 * the source ids for a question and keeps the learning preferences of a notebook. Apart from the
 * preferences these are functions of their arguments without shared state. The source scope is
 * first synced with the current sources and then read when sending, and both steps count an
 * unknown id as included. The preferences object must be bound to a notebook before its setters
 * store anything; until then they change only memory.
 */
#include "mind/chat/MindChatPieces.h"

#include <QRegularExpression>
#include <QSet>

#include "base/UserDefaults.h"

namespace murmela {

namespace {

// Internet date-time with whole seconds and a zone; fractions or a bare date give no date.
std::optional<QDateTime> strictIsoDate(const QString &text)
{
    // The pattern comes first because Qt's ISO parser also takes bare dates and fractions of a
    // second.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    // The pattern checks digits only, so a month 13 gets this far and is refused here.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Role and text form one key: " User" with "Hi " becomes "user", a line feed and "Hi". The text
// keeps its case. A blank role or text gives no key, so such a message can be matched by id alone.
std::optional<QString> dedupeKey(const MindClient::ChatMessage &message)
{
    const QString role = message.role.trimmed().toLower();
    const QString content = message.content.trimmed();
    if (role.isEmpty() || content.isEmpty())
        return std::nullopt;
    return role + QLatin1Char('\n') + content;
}

bool isReadySource(const MindClient::Source &source)
{
    return source.status == QLatin1String("ready");
}

} // namespace

MindChatMessage MindChatMessage::fromAPI(const MindClient::ChatMessage &message)
{
    MindChatMessage result;
    result.id = message.id;
    if (message.role == QLatin1String("user"))
        result.role = Role::User;
    else if (message.role == QLatin1String("system"))
        result.role = Role::System;
    result.text = message.content;
    // The chunk id serves both as the citation's id and as its chunk; page and timestamp stay
    // empty.
    for (const MindClient::Citation &c : message.citations.value_or(QList<MindClient::Citation>()))
        result.citations.append(
            MindChatCitation {c.chunk_id, c.index, c.chunk_id, c.source_id, c.source_title, c.excerpt, {}, {}});
    result.createdAt = strictIsoDate(message.created_at);
    return result;
}

std::optional<MindChatMessage::Role> MindChatMessage::roleFromRaw(const QString &raw)
{
    if (raw == QLatin1String("user"))
        return Role::User;
    if (raw == QLatin1String("assistant"))
        return Role::Assistant;
    if (raw == QLatin1String("system"))
        return Role::System;
    // An unknown role gives nothing here, whereas fromAPI() falls back to Assistant.
    return std::nullopt;
}

QString MindChatMessage::rawRole(Role role)
{
    switch (role) {
    case Role::User:
        return QStringLiteral("user");
    case Role::System:
        return QStringLiteral("system");
    case Role::Assistant:
        break;
    }
    return QStringLiteral("assistant");
}

QList<MindClient::ChatMessage> mergeMindChatHistory(
    const QList<MindClient::ChatMessage> &local, const QList<MindClient::ChatMessage> &server)
{
    if (server.isEmpty())
        return local;
    QSet<QString> ids;
    QSet<QString> keys;
    ids.reserve(server.size());
    keys.reserve(server.size());
    // Keys come from the fetched list alone, so two equal local messages missing from it both
    // stay.
    for (const MindClient::ChatMessage &message : server) {
        ids.insert(message.id);
        if (auto key = dedupeKey(message))
            keys.insert(*key);
    }
    QList<MindClient::ChatMessage> result = server;
    for (const MindClient::ChatMessage &message : local) {
        if (ids.contains(message.id))
            continue;
        if (auto key = dedupeKey(message); key && keys.contains(*key))
            continue;
        // Survivors go to the end without sorting by time. If the service holds "Hi" and the local
        // list has "Hi " under another id and then "Bye", the result is "Hi", "Bye".
        result.append(message);
    }
    return result;
}

MindChatSourceScope mindChatSyncSourceScope(
    const QList<MindClient::Source> &sources, const MindChatSourceScope &previous)
{
    MindChatSourceScope scope;
    // With a and b switched off before and a and c in the list now, the scope is a off and c on.
    for (const MindClient::Source &source : sources)
        scope.insert(source.id, previous.value(source.id, true));
    return scope;
}

QStringList mindChatSourceIDsForSend(const QList<MindClient::Source> &sources, const MindChatSourceScope &scope)
{
    qsizetype ready = 0;
    QStringList ids;
    for (const MindClient::Source &source : sources) {
        // Sources that are not ready count on neither side, so switching one off does not narrow
        // the selection.
        if (!isReadySource(source))
            continue;
        ++ready;
        if (scope.value(source.id, true))
            ids.append(source.id);
    }
    // Ready sources a, b and c with b off give a and c. The list is empty both when all of them
    // are chosen and when none is.
    if (ids.isEmpty() || ids.size() == ready)
        return {};
    return ids;
}

QString rawValue(MindChatAPIPersonaID persona)
{
    // These strings are also what the user defaults store, so changing one makes stored choices
    // unreadable.
    switch (persona) {
    case MindChatAPIPersonaID::Tutor:
        return QStringLiteral("tutor");
    case MindChatAPIPersonaID::Analyst:
        return QStringLiteral("analyst");
    case MindChatAPIPersonaID::Skeptic:
        return QStringLiteral("skeptic");
    case MindChatAPIPersonaID::Eli5:
        break;
    }
    return QStringLiteral("eli5");
}

QList<MindChatAPIPersonaID> allMindChatAPIPersonas()
{
    return {MindChatAPIPersonaID::Tutor, MindChatAPIPersonaID::Analyst, MindChatAPIPersonaID::Skeptic,
        MindChatAPIPersonaID::Eli5};
}

std::optional<MindChatAPIPersonaID> mindChatAPIPersonaFromRaw(const QString &raw)
{
    // The lookup goes through the list above; a persona missing there could be stored but not read
    // back.
    for (MindChatAPIPersonaID persona : allMindChatAPIPersonas()) {
        if (rawValue(persona) == raw)
            return persona;
    }
    return std::nullopt;
}

void MindChatLearningPrefs::bind(const std::optional<QString> &notebookID)
{
    m_notebookID = notebookID.value_or(QString()).trimmed();
    // Both values are reset first so that nothing carries over from the notebook bound before,
    // even when the new id is blank.
    m_learningMode = false;
    m_persona.reset();
    if (!m_notebookID.isEmpty()) {
        const UserDefaults &defaults = UserDefaults::shared();
        m_learningMode = defaults.boolValue(learningKey(m_notebookID));
        const QVariant persona = defaults.value(personaKey(m_notebookID));
        // A stored value of another type, or a name that is not known, leaves no persona chosen.
        if (persona.typeId() == QMetaType::QString)
            m_persona = mindChatAPIPersonaFromRaw(persona.toString());
    }
    Q_EMIT changed();
}

void MindChatLearningPrefs::setLearningMode(bool on)
{
    m_learningMode = on;
    if (!m_notebookID.isEmpty())
        UserDefaults::shared().setValue(learningKey(m_notebookID), on);
    Q_EMIT changed();
}

void MindChatLearningPrefs::setAPIPersona(std::optional<MindChatAPIPersonaID> persona)
{
    m_persona = persona;
    if (!m_notebookID.isEmpty()) {
        // Clearing the persona removes its key instead of storing an empty value.
        if (persona)
            UserDefaults::shared().setValue(personaKey(m_notebookID), rawValue(*persona));
        else
            UserDefaults::shared().remove(personaKey(m_notebookID));
    }
    Q_EMIT changed();
}

} // namespace murmela

#include "moc_MindChatPieces.cpp"
