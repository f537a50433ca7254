/*
 * Routes named notifications through one Qt signal: each observation is a connection that sees
 * every post and filters by name, so the context object's thread and lifetime govern delivery.
 */
#include "base/NotificationCenter.h"

#include "base/MainThreadInstance.h"

namespace murmela {

NotificationCenter &NotificationCenter::shared()
{
    // Never deleted, so it stays usable while other statics are destroyed.
    static NotificationCenter *center = onMainThread(new NotificationCenter);
    return *center;
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    Q_EMIT posted(name, userInfo);
}

QMetaObject::Connection NotificationCenter::observe(const QString &name, const QObject *context, Handler handler)
{
    return connect(this, &NotificationCenter::posted, context,
        [name, handler = std::move(handler)](const QString &posted, const QVariantMap &userInfo) {
            if (posted == name)
                handler(userInfo);
        });
}

void NotificationCenter::stopObserving(const QObject *context)
{
    disconnect(this, nullptr, context, nullptr);
    // findChildren searches recursively, so grandchildren are covered too.
    for (const QObject *child : context->findChildren<QObject *>())
        disconnect(this, nullptr, child, nullptr);
}

} // namespace murmela

#include "moc_NotificationCenter.cpp"
