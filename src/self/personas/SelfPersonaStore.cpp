#include "self/personas/SelfPersonaStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "account/UserPreferencesClient.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "base/SettingsFiles.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/stores/MindStoreFile.h"
#include "self/client/SelfClient.h"
#include "self/delivery/SelfStoreFile.h"
#include "self/errors/SelfApiErrors.h"
#include "self/state/SelfStateSync.h"

namespace murmela {

SelfPersonaStore::SelfPersonaStore(QString cachePath, SelfStateSync *sync, MindStoreWriter *writer, QObject *parent)
    : QObject(parent)
    , m_cachePath(std::move(cachePath))
    , m_sync(sync ? sync : &SelfStateSync::shared())
    , m_writer(writer ? writer : &MindStoreWriter::shared())
{
    loadCache();
}

QString SelfPersonaStore::defaultCachePath()
{
    return Paths::appSupportDir() + QStringLiteral("/self-personas-cache.json");
}

SelfPersona SelfPersonaStore::defaultPersona()
{
    SelfPersona persona;
    persona.id = QStringLiteral("default");
    persona.name = QStringLiteral("Murmela Self");
    persona.systemPrompt = AppLanguageStore::shared().t(u"self.persona.defaultPrompt");
    persona.avatarSymbol = QString::fromLatin1(kPersonaSymbol);
    persona.isDefault = true;
    return persona;
}

SelfPersona SelfPersonaStore::createBlank()
{
    SelfPersona persona = defaultPersona();
    persona.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    persona.name = AppLanguageStore::shared().t(u"self.persona.new");
    persona.isDefault = false;
    return persona;
}

SelfPersona SelfPersonaStore::activePersona() const
{
    for (const SelfPersona &persona : m_personas)
        if (persona.id == m_activePersonaID)
            return persona;
    return m_personas.isEmpty() ? defaultPersona() : m_personas.first();
}

void SelfPersonaStore::loadCache()
{
    m_personas.clear();
    const SettingsFiles::ReadResult read = SettingsFiles::read(m_cachePath);
    bool damaged = read.status != SettingsFiles::ReadStatus::ok && read.status != SettingsFiles::ReadStatus::missing;
    if (read.status == SettingsFiles::ReadStatus::ok) {
        const QJsonObject cache = QJsonDocument::fromJson(read.bytes).object();
        const QJsonValue list = cache.value(QStringLiteral("personas"));
        const QJsonValue active = cache.value(QStringLiteral("activePersonaID"));
        damaged = !list.isArray() || !active.isString();
        QList<SelfPersona> personas;
        for (const QJsonValue &value : list.toArray()) {
            auto persona = value.isObject() ? json::decode<SelfPersona>(value.toObject()) : std::nullopt;
            if (!persona) {
                damaged = true;
                break;
            }
            personas.append(std::move(*persona));
        }
        if (!damaged && !personas.isEmpty()) {
            m_personas = personas.mid(0, kMaxSlots);
            m_activePersonaID = active.toString();
            m_dirty = cache.value(QStringLiteral("dirty")).toBool();
            return;
        }
    }
    if (damaged) {
        // The user's personas may still be read out of it; the next write must not replace it.
        const QString aside = SelfStoreFile::setAside(m_cachePath);
        MurmelaLog::info(aside.isEmpty() ? QStringLiteral("Self personas: the unreadable cache could not be moved")
                                         : QStringLiteral("Self personas: an unreadable cache was moved to ") + aside);
    }
    m_personas = {defaultPersona()};
    m_activePersonaID = m_personas.first().id;
}

void SelfPersonaStore::persistCache()
{
    QJsonArray list;
    for (const SelfPersona &persona : m_personas)
        list.append(json::encode(persona));
    QJsonObject cache {{QStringLiteral("personas"), list}, {QStringLiteral("activePersonaID"), m_activePersonaID}};
    if (m_dirty)
        cache.insert(QStringLiteral("dirty"), true);
    m_writer->schedule(m_cachePath, [cache] { return QJsonDocument(cache).toJson(QJsonDocument::Compact); });
}

void SelfPersonaStore::selectPersona(const QString &id)
{
    const bool listed = std::any_of(
        m_personas.cbegin(), m_personas.cend(), [&](const SelfPersona &persona) { return persona.id == id; });
    if (!listed)
        return;
    m_activePersonaID = id;
    persistCache();
    m_sync->recordChange(SelfStateChange::personaActivate(id, m_sync->deviceID()));
    Q_EMIT changed();
}

bool SelfPersonaStore::upsert(const SelfPersona &persona)
{
    bool kept = true;
    auto found
        = std::find_if(m_personas.begin(), m_personas.end(), [&](const SelfPersona &p) { return p.id == persona.id; });
    if (found != m_personas.end()) {
        *found = persona;
    } else if (m_personas.size() < kMaxSlots) {
        m_personas.append(persona);
        m_activePersonaID = persona.id;
    } else {
        kept = false;
    }
    persistCache();
    Q_EMIT changed();
    return kept;
}

bool SelfPersonaStore::remove(const QString &id)
{
    QList<SelfPersona> remaining = m_personas;
    remaining.removeIf([&](const SelfPersona &p) { return p.id == id; });
    // Slots sharing one id could otherwise empty the list.
    if (m_personas.size() < 2 || remaining.isEmpty())
        return false;
    m_personas = std::move(remaining);
    if (std::none_of(
            m_personas.cbegin(), m_personas.cend(), [&](const SelfPersona &p) { return p.id == m_activePersonaID; }))
        m_activePersonaID = m_personas.first().id;
    persistCache();
    Q_EMIT changed();
    return true;
}

QCoro::Task<void> SelfPersonaStore::saveToCloud(QString baseURL, QString token)
{
    m_syncing = true;
    Q_EMIT changed();
    SelfClient::PersonaPatch patch;
    patch.active_slot_id = m_activePersonaID;
    QList<SelfClient::PersonaSlot> slots;
    for (const SelfPersona &persona : m_personas)
        slots.append(persona.toSlot());
    patch.slots = slots;
    try {
        auto sending = SelfClient::updatePersona(std::move(baseURL), std::move(token), patch);
        co_await sending;
    } catch (...) {
        // Kept for the next sync, which pushes it before it reads the service's list.
        m_dirty = true;
        m_syncing = false;
        persistCache();
        Q_EMIT changed();
        throw;
    }
    m_dirty = false;
    m_syncing = false;
    persistCache();
    Q_EMIT changed();
}

QCoro::Task<void> SelfPersonaStore::syncFromCloud(QString baseURL, QString token)
{
    if (m_dirty) {
        try {
            auto pushing = saveToCloud(baseURL, token);
            co_await pushing;
        } catch (const std::exception &error) {
            m_lastError = SelfApiErrors::failureText(error);
            Q_EMIT changed();
            co_return;
        }
    }
    m_syncing = true;
    Q_EMIT changed();
    SelfClient::Persona document;
    try {
        auto reading = SelfClient::persona(baseURL, token);
        document = co_await reading;
    } catch (const std::exception &error) {
        m_lastError = SelfApiErrors::failureText(error);
        m_syncing = false;
        Q_EMIT changed();
        co_return;
    }
    // An edit made while the read was out is newer than what the service sent.
    if (m_dirty) {
        m_syncing = false;
        Q_EMIT changed();
        co_return;
    }
    QList<SelfPersona> personas;
    for (const SelfClient::PersonaSlot &slot : document.slots.value_or(QList<SelfClient::PersonaSlot>()))
        personas.append(SelfPersona::fromSlot(slot));
    if (personas.isEmpty())
        personas = {defaultPersona()};
    m_personas = personas.mid(0, kMaxSlots);
    m_activePersonaID = document.active_slot_id.value_or(m_personas.first().id);
    auto fetching = UserPreferencesClient::fetch(baseURL, token);
    const auto preferences = co_await fetching;
    if (preferences)
        m_evolutionEnabled = preferences->self_persona_evolution.value_or(false);
    persistCache();
    m_lastError.reset();
    m_syncing = false;
    Q_EMIT changed();
}

QCoro::Task<void> SelfPersonaStore::setEvolutionEnabled(bool enabled, QString baseURL, QString token)
{
    m_evolutionEnabled = enabled;
    Q_EMIT changed();
    auto saving = UserPreferencesClient::savePreferences(
        QJsonObject {{QStringLiteral("self_persona_evolution"), enabled}}, std::move(baseURL), std::move(token));
    co_await saving;
}

} // namespace murmela

#include "moc_SelfPersonaStore.cpp"
