#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "dictation/cloud/DictationContextPayload.h"
#include "dictation/insertion/TextInsertionService.h"
#include "foundation/config/AppConfig.h"

namespace murmela {

class CloudEngineClient;
class DictationCoordinator;
class DictationDelivery;
class DictationTargetTracker;

// The coordinator's actions that record nothing: the last transcript and clipboard entries put
// into the application the user works in, and a workflow or custom transform run over its
// selection through the service. The insertion runs off the main thread; everything else here
// runs on it.
class DictationActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DictationActions)

public:
    // A prompt to run over the selection, with how its answer is booked.
    struct SelectionAction
    {
        QString name; // booked as the history row's raw text
        QString prompt;
        bool useLifeContext = false;
        bool appendToLife = false;
        bool isWorkflow = false; // false: a custom transform
    };

    struct Options
    {
        std::chrono::milliseconds reprobePause {80};
        std::chrono::milliseconds secondReprobePause {50};
        int pasteDelayMs = 80;
        // How long a selection action may take before it is force-ended.
        std::chrono::milliseconds watchdog {std::chrono::seconds(300)};
    };

    DictationActions(DictationDelivery &delivery, TextInsertionService &insertion, DictationTargetTracker &targets,
        std::shared_ptr<CloudEngineClient> cloud);
    DictationActions(DictationDelivery &delivery, TextInsertionService &insertion, DictationTargetTracker &targets,
        std::shared_ptr<CloudEngineClient> cloud, Options options);
    ~DictationActions() override;

    void pasteLastTranscript(DictationCoordinator &coordinator);
    void insertClipboardText(DictationCoordinator &coordinator, const QString &text, std::optional<QString> entryID);
    /// Busy and lookup are the caller's; this checks the selection and runs the action.
    void applySelectionAction(DictationCoordinator &coordinator, const SelectionAction &action);

private:
    struct Target
    {
        std::optional<QString> bundleId; // resolved
        std::optional<qint64> menuWindow; // the menu target's own window
    };
    Target menuTarget() const;
    void bringForward(const Target &target);
    // A text that could not be inserted, or whose insertion nobody could check, stays on the
    // clipboard; true when it was inserted (checked, or typed where nothing can be read back).
    bool settle(DictationCoordinator &coordinator, const QString &text, InsertionResult result);
    QCoro::Task<InsertionResult> insertWithReprobe(QString text, AppConfig config, Target target);
    // Hides the HUD, raises the target and inserts `text` off the main thread; `outcome` follows.
    void startInsertion(DictationCoordinator &coordinator, const QString &text, const AppConfig &config,
        const Target &target, const std::function<void(DictationCoordinator &, InsertionResult)> &outcome);
    QCoro::Task<void> runInsertion(QString text, AppConfig config, Target target,
        std::function<void(DictationCoordinator &, InsertionResult)> outcome);
    QCoro::Task<void> runSelectionAction(
        SelectionAction action, QString selection, DictationContextPayload context, quint64 session);
    QCoro::Task<void> deliverAnswer(SelectionAction action, QString answer, AppConfig config,
        std::optional<QString> target, std::optional<qint64> window);
    void endAction(quint64 session);

    DictationDelivery &m_delivery;
    TextInsertionService &m_insertion;
    DictationTargetTracker &m_targets;
    std::shared_ptr<CloudEngineClient> m_cloud;
    Options m_options;
    DictationCoordinator *m_coordinator = nullptr; // of the running selection action
    QTimer m_watchdog;
    quint64 m_watchedSession = 0;
};

} // namespace murmela
