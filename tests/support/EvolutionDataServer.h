#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace murmela::test {

// Debian's evolution-data-server on the session bus of the process that makes it: the source
// registry and the calendar factory, which starts its backends as processes of its own. Its data
// is under the XDG folders of the environment as it is when made.
class EvolutionDataServer final
{
public:
    static inline const QString kSources = QStringLiteral("org.gnome.evolution.dataserver.Sources5");
    static inline const QString kCalendars = QStringLiteral("org.gnome.evolution.dataserver.Calendar8");

    EvolutionDataServer()
    {
        if (!start(m_registry, QStringLiteral("evolution-source-registry"), kSources))
            return;
        start(m_factory, QStringLiteral("evolution-calendar-factory"), kCalendars);
    }
    ~EvolutionDataServer()
    {
        for (QProcess *process : {&m_factory, &m_registry}) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    EvolutionDataServer(const EvolutionDataServer &) = delete;
    EvolutionDataServer &operator=(const EvolutionDataServer &) = delete;

    // Why it did not start, else empty.
    QString error;

private:
    bool start(QProcess &process, const QString &name, const QString &busName)
    {
        const QString program = QStringLiteral("/usr/libexec/") + name;
        if (!QFileInfo::exists(program)) {
            error = name + QStringLiteral(" is not installed (package evolution-data-server)");
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No dconf on a private bus.
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        process.setProcessEnvironment(environment);
        process.setProgram(program);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A group of its own: the factory signals its group when it stops.
        process.setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        });
        process.start();
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
            if (bus.interface()->isServiceRegistered(busName).value())
                return true;
            process.waitForFinished(50);
        }
        error = name + QStringLiteral(" did not claim ") + busName;
        return false;
    }

    QProcess m_registry;
    QProcess m_factory;
};

} // namespace murmela::test
