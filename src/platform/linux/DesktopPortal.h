#pragma once

#include <QDBusObjectPath>
#include <QString>
#include <QVariant>

namespace murmela::DesktopPortal {

// The desktop portal's bus name and object path, shared by all its interfaces.
inline QString service()
{
    return QStringLiteral("org.freedesktop.portal.Desktop");
}

inline QString objectPath()
{
    return QStringLiteral("/org/freedesktop/portal/desktop");
}

// The path of a request or session object ("request", "session") the portal makes for the client
// with unique bus name `sender` from the `token` it chose, so that it can subscribe beforehand.
inline QString handlePath(const QString &kind, QString sender, const QString &token)
{
    sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return objectPath() + QLatin1Char('/') + kind + QLatin1Char('/') + sender + QLatin1Char('/') + token;
}

// An object path from a portal's results, which may carry it as a path or as a text.
inline QString objectPathText(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace murmela::DesktopPortal
