#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <QVariantMap>

namespace murmela::test {

// Sends a fake portal's Response for `request` after the method's reply, as the real portal
// answers once the user has chosen.
inline void respondLater(QObject *context, const QDBusConnection &connection, const QString &request, uint response,
    const QVariantMap &results)
{
    QTimer::singleShot(0, context, [connection, request, response, results] {
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        QDBusConnection(connection).send(signal);
    });
}

} // namespace murmela::test
