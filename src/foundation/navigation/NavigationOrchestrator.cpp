/*
 * Asks the section being left to save or refuse, then either switches sections through the host or
 * shows an alert. navigate() acts on the registry's answer: Proceed records the target as active
 * and opens it, while Blocked and Failed end in showAlert() and leave the active section as it
 * was. Quitting takes a separate path: flushAllDraftsOnTerminate() runs the callbacks installed
 * earlier with setQuitFlushStep(). The host and the alerts are borrowed pointers that may be null,
 * so they are checked before use.
 */
#include "foundation/navigation/NavigationOrchestrator.h"

#include <exception>

#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "foundation/navigation/UiText.h"

namespace murmela {

namespace {

QString stepName(QuitFlushStep step)
{
    switch (step) {
    case QuitFlushStep::Notes:
        return QStringLiteral("notes");
    case QuitFlushStep::TeamNotes:
        return QStringLiteral("team notes");
    case QuitFlushStep::MindChat:
        return QStringLiteral("mind chat");
    case QuitFlushStep::SelfBio:
        return QStringLiteral("self bio");
    case QuitFlushStep::Compose:
        return QStringLiteral("compose");
    case QuitFlushStep::Graph:
        return QStringLiteral("graph");
    case QuitFlushStep::Clipboard:
        return QStringLiteral("clipboard");
    case QuitFlushStep::Voice:
        return QStringLiteral("voice");
    case QuitFlushStep::Insights:
        return QStringLiteral("insights");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can point out a missing step.
    return {};
}

} // namespace

NavigationOrchestrator::NavigationOrchestrator(DirtyStateRegistry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(&registry)
{
}

NavigationOrchestrator::~NavigationOrchestrator() = default;

NavigationOrchestrator &NavigationOrchestrator::shared()
{
    // Allocated once and never deleted, so no destructor runs at exit and objects torn down late
    // can still reach it.
    static NavigationOrchestrator *instance = new NavigationOrchestrator();
    return *instance;
}

void NavigationOrchestrator::setActiveSection(NavigationSection section)
{
    if (m_activeSection == section)
        return;
    m_activeSection = section;
    Q_EMIT activeSectionChanged(section);
}

void NavigationOrchestrator::navigate(NavigationSection target, std::optional<NavigationSection> source)
{
    // An explicit source overrides the active section: navigate(Notes, Mind) while Main is active
    // asks about leaving Mind, not Main.
    const NavigationSection leaving = source.value_or(m_activeSection);
    if (target == leaving) {
        // Already there: bring its window back; nothing is left, so no controller is asked.
        if (!m_host)
            return;
        if (m_host->isSectionWindowVisible(target)) {
            m_host->raiseSectionWindow(target);
            // The source may have been passed in and differ from the active section, so the target
            // is recorded here as well.
            setActiveSection(target);
        } else {
            m_host->openSection(target);
        }
        return;
    }

    const NavigationPrepareResult result = m_registry->prepareForNavigation(leaving);
    switch (result.kind()) {
    case NavigationPrepareResult::Kind::Blocked:
        presentBlockedAlert(result.reason());
        return;
    case NavigationPrepareResult::Kind::Failed:
        presentFailedAlert(result.message());
        return;
    case NavigationPrepareResult::Kind::Proceed:
        // Recorded before the host opens the section, so the host already finds the new value; if
        // it sets the same section again, no second signal is sent.
        setActiveSection(target);
        if (m_host)
            m_host->openSection(target);
        return;
    }
}

void NavigationOrchestrator::flushAllDraftsOnTerminate()
{
    // A failure must not stop the quit, but it must not vanish either.
    for (const auto &[step, action] : m_quitSteps) {
        // The try sits inside the loop, so a step that throws is logged and the later ones still
        // run.
        try {
            const NavigationPrepareResult result = action();
            if (result.kind() == NavigationPrepareResult::Kind::Failed)
                MurmelaLog::error(QStringLiteral("Quit flush of %1 failed: %2").arg(stepName(step), result.message()));
        } catch (const Error &error) {
            MurmelaLog::error(QStringLiteral("Quit flush of %1 failed: %2").arg(stepName(step), error.message()));
        } catch (const std::exception &error) {
            MurmelaLog::error(
                QStringLiteral("Quit flush of %1 failed: %2").arg(stepName(step), QString::fromUtf8(error.what())));
        } catch (...) {
            MurmelaLog::error(QStringLiteral("Quit flush of %1 failed").arg(stepName(step)));
        }
    }
}

// The map is sorted by enum value, so steps run in declaration order whatever the order of
// installation: Voice installed before Notes still runs after it.
void NavigationOrchestrator::setQuitFlushStep(QuitFlushStep step, QuitAction action)
{
    // Calling an empty std::function throws, so one is never stored; it takes the step out
    // instead.
    if (action)
        m_quitSteps[step] = std::move(action);
    else
        m_quitSteps.erase(step);
}

void NavigationOrchestrator::presentBlockedAlert(NavigationBlockReason reason)
{
    switch (reason) {
    case NavigationBlockReason::RecordingInProgress:
        showAlert(
            uiText(QStringLiteral("nav.unsaved.recordingTitle")), uiText(QStringLiteral("nav.unsaved.recordingBody")));
        return;
    case NavigationBlockReason::SaveInProgress:
        showAlert(uiText(QStringLiteral("nav.unsaved.savingTitle")), uiText(QStringLiteral("nav.unsaved.savingBody")));
        return;
    }
}

void NavigationOrchestrator::presentFailedAlert(const QString &message)
{
    showAlert(uiText(QStringLiteral("nav.unsaved.failedTitle")), message);
}

void NavigationOrchestrator::showAlert(const QString &title, const QString &informativeText)
{
    if (!m_alerts) {
        MurmelaLog::error(QStringLiteral("Navigation refused: ") + title + QStringLiteral(": ") + informativeText);
        return;
    }
    m_alerts->showWarning(title, informativeText, uiText(QStringLiteral("nav.unsaved.ok")));
}

} // namespace murmela

#include "moc_NavigationOrchestrator.cpp"
