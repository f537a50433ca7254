#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace murmela {

// In-process notifications by name ("murmela.historyDidChange") with a map of user info.
// Observers run in their context object's thread (the main thread for every view and store);
// a post from another thread is delivered there through the event loop. An observation ends
// when its context object is destroyed, or when its connection is disconnected.
class NotificationCenter final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const QVariantMap &userInfo)>;

    static NotificationCenter &shared();

    // Delivers `name` to its observers: at once for observers on the calling thread, queued for
    // observers living on other threads.
    void post(const QString &name, const QVariantMap &userInfo = {});

    // Observes `name` for as long as `context` lives.
    QMetaObject::Connection observe(const QString &name, const QObject *context, Handler handler);
    // Ends the observations of `context` and of every object under it: for a view about to go,
    // whose children would otherwise still be told while it is being taken apart.
    void stopObserving(const QObject *context);

Q_SIGNALS:
    void posted(const QString &name, const QVariantMap &userInfo);

private:
    NotificationCenter() = default;
};

} // namespace murmela
