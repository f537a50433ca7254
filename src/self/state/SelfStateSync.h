#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "self/records/SelfStateRecords.h"

namespace murmela {

class SelfOfflineQueue;

// Keeps the assistant's shared state in step with the service: the changes made here go out
// as one diff every 30 seconds; a diff that fails stays pending and one copy of it waits in the
// offline queue, replaced at each failed flush and dropped once a later one is delivered.
// Persona changes made on other devices are posted as "murmela.selfRemotePersona" with the
// persona id as "personaID". Main thread.
class SelfStateSync final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 30000;
    static inline const QString kDiffPath = QStringLiteral("/self/state/diff");
    static constexpr const char *kRemotePersona = "murmela.selfRemotePersona";

    explicit SelfStateSync(SelfOfflineQueue *queue = nullptr, QObject *parent = nullptr);

    static SelfStateSync &shared();

    // The host name, a hyphen, 8 characters of a fresh UUID: new at every launch.
    static QString makeDeviceID();
    QString deviceID() const { return m_deviceID; }

    std::optional<QDateTime> lastSyncedAt() const { return m_lastSyncedAt; }
    int pendingCount() const { return int(m_pending.size()); }
    qint64 localVersion() const { return m_localVersion; }
    QList<SelfStateChange> pending() const { return m_pending; }

    void recordChange(const SelfStateChange &change);
    // Replaces the loop with one using `baseURL` and `token`, and reads the service's version.
    void start(const QString &baseURL, const QString &token);
    // Sends what is pending now.
    QCoro::Task<void> flush(QString baseURL, QString token);
    void applyRemote(const SelfStateChange &change);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> readVersion(QString baseURL, QString token);
    QCoro::Task<void> pass();

    SelfOfflineQueue *m_queue;
    QString m_deviceID;
    QList<SelfStateChange> m_pending;
    qint64 m_localVersion = 0;
    std::optional<QDateTime> m_lastSyncedAt;
    QTimer m_timer;
    QString m_baseURL;
    QString m_token;
};

} // namespace murmela
