#pragma once

#include <chrono>
#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

class ContextCollector;
class DictationCoordinator;
class DictationDelivery;
class DictationTargetTracker;
class TextInsertionService;

// The diagnostic paste run: finds the window to paste into (the one forced by name, else the
// frontmost application that is not ours), brings it forward, and delivers a text there the way
// a dictation does, or over the selection the test driver makes in the window meanwhile. Logs
// each step for the driver to read. Main thread between its waits.
class SelfTestPaste final
{
public:
    struct Waits
    {
        std::chrono::milliseconds betweenCaptures {150};
        int captureAttempts = 8;
        std::chrono::milliseconds afterForcedActivation {250};
        std::chrono::milliseconds afterActivation {200};
        // The driver selects text in the target meanwhile.
        std::chrono::milliseconds selectionWindow {3000};
    };

    SelfTestPaste(DictationCoordinator &coordinator, DictationDelivery &delivery, DictationTargetTracker &targets,
        TextInsertionService &insertion, ContextCollector &collector, QString ownAppId);

    /// Delivers `text` to `forcedTarget` (a window class; none, empty or "unknown": the
    /// frontmost other application), replacing the selection made meanwhile when asked.
    QCoro::Task<void> run(QString text, std::optional<QString> forcedTarget, bool replaceSelection);
    /// The same with other waits (tests).
    QCoro::Task<void> run(QString text, std::optional<QString> forcedTarget, bool replaceSelection, Waits waits);

private:
    bool isUsableTarget(const std::optional<QString> &appId) const;

    DictationCoordinator &m_coordinator;
    DictationDelivery &m_delivery;
    DictationTargetTracker &m_targets;
    TextInsertionService &m_insertion;
    ContextCollector &m_collector;
    QString m_ownAppId;
};

} // namespace murmela
