#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

namespace murmela::test {

// A Secret Service that owns its name (registered by the test on its private bus) and then
// refuses every call, or never answers one (a keyring prompt that nobody answers).
class UnhelpfulSecretService final : public QDBusVirtualObject
{
public:
    bool answers = true;

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (answers)
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("refused")));
        return true;
    }
    QString introspect(const QString &) const override { return {}; }
};

} // namespace murmela::test
