#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "self/personas/SelfPersona.h"

namespace murmela {

class MindStoreWriter;
class SelfStateSync;

// The user's personas (at most five) and the active one, cached in
// $XDG_DATA_HOME/Murmela/self-personas-cache.json and kept in step with the account service. A
// list whose push failed is marked dirty (in the cache too) and pushed before the next pull, so
// that the pull does not overwrite the user's edits. A cache that does not decode is moved aside.
// The list is never empty. Main thread.
class SelfPersonaStore final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxSlots = 5;

    explicit SelfPersonaStore(QString cachePath = defaultCachePath(), SelfStateSync *sync = nullptr,
        MindStoreWriter *writer = nullptr, QObject *parent = nullptr);

    static QString defaultCachePath();

    QList<SelfPersona> personas() const { return m_personas; }
    QString activePersonaID() const { return m_activePersonaID; }
    // The active persona, else the first one.
    SelfPersona activePersona() const;
    bool evolutionEnabled() const { return m_evolutionEnabled; }
    bool syncing() const { return m_syncing; }
    // The last sync's failure as a plain sentence for the user; none once one went through.
    std::optional<QString> lastError() const { return m_lastError; }
    // Local edits the service has not taken yet.
    bool dirty() const { return m_dirty; }

    static SelfPersona defaultPersona();
    static SelfPersona createBlank();

    // Makes a listed persona active and records the activation for the state sync.
    void selectPersona(const QString &id);
    // Replaces the persona with its id, or appends it and makes it active; false when five are
    // there already and it was dropped.
    bool upsert(const SelfPersona &persona);
    // False, and nothing changed, when it would leave no persona.
    bool remove(const QString &id);

    // Pushes a dirty list first; then the service's slots replace the list.
    QCoro::Task<void> syncFromCloud(QString baseURL, QString token);
    // Sends the whole list and the active id; throws what the service or the transport threw.
    QCoro::Task<void> saveToCloud(QString baseURL, QString token);
    QCoro::Task<void> setEvolutionEnabled(bool enabled, QString baseURL, QString token);

Q_SIGNALS:
    void changed();

private:
    void loadCache();
    void persistCache();

    QString m_cachePath;
    SelfStateSync *m_sync;
    MindStoreWriter *m_writer;
    QList<SelfPersona> m_personas;
    QString m_activePersonaID;
    bool m_evolutionEnabled = false;
    bool m_syncing = false;
    bool m_dirty = false;
    std::optional<QString> m_lastError;
};

} // namespace murmela
