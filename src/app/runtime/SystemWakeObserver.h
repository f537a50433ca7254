#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace murmela {

// Hears logind's PrepareForSleep on the system bus (or the bus at `busAddress`, when given) and
// reports the wake after a sleep. Only the bus name of logind is listened to. Main thread.
class SystemWakeObserver final : public QObject
{
    Q_OBJECT

public:
    explicit SystemWakeObserver(const QString &busAddress = {}, QObject *parent = nullptr);
    ~SystemWakeObserver() override;

    bool isListening() const { return m_listening; }

Q_SIGNALS:
    void woke();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
    QString m_connectionName;
    bool m_listening = false;
};

} // namespace murmela
