#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QObject>

#include "foundation/navigation/DirtyStateRegistry.h"
#include "foundation/navigation/NavigationHost.h"

namespace murmela {

// The steps of the quit flush, in the order they run.
enum class QuitFlushStep {
    Notes, // the notes editor's flush
    TeamNotes, // the team-note editor
    MindChat,
    SelfBio,
    Compose,
    Graph,
    Clipboard,
    Voice,
    Insights,
};

// Every switch of section goes through here: the section being left may save or refuse first.
// At quit it flushes every section's draft in a fixed order. Main thread.
class NavigationOrchestrator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NavigationOrchestrator)

public:
    // One quit step: saves and answers; a `failed` answer (or a throw) is logged, never fatal.
    using QuitAction = std::function<NavigationPrepareResult()>;

    explicit NavigationOrchestrator(
        DirtyStateRegistry &registry = DirtyStateRegistry::shared(), QObject *parent = nullptr);
    ~NavigationOrchestrator() override;

    // The process-wide orchestrator.
    static NavigationOrchestrator &shared();

    NavigationSection activeSection() const { return m_activeSection; }
    // Used by the host's openSection; no controller is asked.
    void setActiveSection(NavigationSection section);

    // The application delegate; none before it exists. Not owned.
    void setHost(NavigationHost *host) { m_host = host; }
    // Where alerts are shown; without one an alert is only logged. Not owned.
    void setAlerts(NavigationAlerts *alerts) { m_alerts = alerts; }

    // Switches to `target`, leaving `source` (default: the active section).
    void navigate(NavigationSection target, std::optional<NavigationSection> source = std::nullopt);

    // Runs every installed quit step in order. Failures are logged and never stop the quit.
    void flushAllDraftsOnTerminate();

    // Installs (or, with an empty action, removes) one quit step. The application plugs in each
    // section's controller at launch.
    void setQuitFlushStep(QuitFlushStep step, QuitAction action);
    bool hasQuitFlushStep(QuitFlushStep step) const { return m_quitSteps.count(step) > 0; }

Q_SIGNALS:
    void activeSectionChanged(murmela::NavigationSection section);

private:
    void presentBlockedAlert(NavigationBlockReason reason);
    void presentFailedAlert(const QString &message);
    void showAlert(const QString &title, const QString &informativeText);

    DirtyStateRegistry *m_registry;
    NavigationHost *m_host = nullptr;
    NavigationAlerts *m_alerts = nullptr;
    NavigationSection m_activeSection = NavigationSection::Main;
    std::map<QuitFlushStep, QuitAction> m_quitSteps;
};

} // namespace murmela
