#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include "base/BusSignalFailures.h"

namespace murmela::DBusSignals {

/// QDBusConnection::connect, checked: a signal that does not connect on a bus that is there (a
/// slot whose arguments Qt cannot take from the signal) is logged and counted, never silent.
inline bool connect(QDBusConnection &bus, const QString &service, const QString &path, const QString &interface,
    const QString &name, QObject *receiver, const char *slot)
{
    // Qt looks a slot's argument types up by name, and knows D-Bus's own types by name only once
    // something registered them: before that a slot taking one does not connect.
    static const bool typesKnown = [] {
        qRegisterMetaType<QDBusVariant>();
        qRegisterMetaType<QDBusObjectPath>();
        qRegisterMetaType<QDBusSignature>();
        qRegisterMetaType<QDBusUnixFileDescriptor>();
        return true;
    }();
    Q_UNUSED(typesKnown);
    if (bus.connect(service, path, interface, name, receiver, slot))
        return true;
    const QString what = interface + QLatin1Char('.') + name + QStringLiteral(" on ")
        + (path.isEmpty() ? QStringLiteral("any path") : path) + QStringLiteral(" to ") + QLatin1String(slot + 1);
    // Without a bus nothing is heard anyway, and the caller knows it has none.
    if (bus.isConnected())
        BusSignalFailures::record(what);
    return false;
}

} // namespace murmela::DBusSignals
