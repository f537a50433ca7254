#pragma once

#include <QDateTime>
#include <QObject>

namespace murmela {

// The wall clock of whatever runs on time (scheduled notifications), so that tests can move it.
class Clock : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Clock() override;

    virtual QDateTime now() const = 0;

Q_SIGNALS:
    // The time moved by more than running does (a test's step forward, a wake from sleep).
    void jumped();
};

// The system's clock.
class SystemClock final : public Clock
{
    Q_OBJECT

public:
    using Clock::Clock;

    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace murmela
