#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "self/window/SelfWindowHooks.h"

namespace murmela {

class ApplicationWorkspace;
class Clock;
struct RunningApplication;

// With the user's consent, how long they work in each application: each stretch of at least two
// minutes in one application is posted as an "app_focus" episode when the user switches away.
// It follows the frontmost application from start() on whatever the opt-in, and reads the opt-in
// "self.context.appFocus" at each switch, so changing it needs no restart. Main thread.
class SelfAppFocusTracker final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kOptInKey = "self.context.appFocus";
    static constexpr int kMinDurationSeconds = 120;
    using SessionProvider = std::function<QCoro::Task<std::optional<SelfSession>>()>;

    // `workspace` and `clock` not owned; `session` asked at each post; `applicationDirs` are
    // where desktop files give applications their names.
    SelfAppFocusTracker(ApplicationWorkspace &workspace, Clock &clock, SessionProvider session,
        QStringList applicationDirs = {}, QObject *parent = nullptr);

    // Acts once: follows activations from now on and begins with the frontmost application.
    void start();

    // The desktop-file id of the application, else its WM_CLASS; empty when it has neither.
    QString identifierOf(const RunningApplication &app) const;
    // Our own windows, the desktop's shells, launchers, screen lockers, polkit agents and greeters.
    static bool shouldSkip(const QString &identifier);

Q_SIGNALS:
    // A post ended (sent, refused, failed, or given up without a session).
    void postEnded();

private:
    void onActivated(const RunningApplication &app);
    void beginSession(const RunningApplication &app);
    void flushCurrentSession();
    QString nameOf(const QString &identifier, const RunningApplication &app);
    QCoro::Task<void> post(QString identifier, QString name, qint64 minutes, QDateTime started);

    ApplicationWorkspace &m_workspace;
    Clock &m_clock;
    SessionProvider m_session;
    QStringList m_applicationDirs;
    QHash<QString, QString> m_names;
    std::optional<QString> m_currentID;
    std::optional<QString> m_currentName;
    std::optional<QDateTime> m_sessionStarted;
    std::optional<QString> m_lastPostedKey;
    bool m_started = false;
};

} // namespace murmela
