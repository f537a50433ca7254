#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "dictation/audio/MicLevelMonitor.h"
#include "foundation/config/AppLanguage.h"
#include "foundation/config/ConfigEnums.h"
#include "foundation/config/DictationLanguagePreferences.h"
#include "foundation/config/HotkeyBinding.h"
#include "onboarding/OnboardingActions.h"
#include "onboarding/OnboardingStore.h"
#include "onboarding/ui/OnboardingPermissions.h"

class QTimer;

namespace murmela {

class ConfigStore;

enum class OnboardingWizardStep { welcome = 0, permissions = 1, tutorial = 2 };

enum class SetupStep { microphone = 0, hotkey, languages, privacy, account, demo, finish };

// One test dictation as a step shows it.
struct OnboardingTestRun
{
    bool isRecording = false;
    QString status;
    std::optional<QString> result;
    bool showSuccess = false;
};

// The state of one opening of the welcome window: the wizard, the setup steps, the permission
// flags the 0.5 s poll keeps current and the test dictations. It outlives no view: the root view
// owns it. Main thread.
class OnboardingModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingModel)

public:
    OnboardingModel(ConfigStore &configStore, OnboardingActions actions, OnboardingPermissions permissions,
        std::function<void()> onComplete, QObject *parent = nullptr);
    ~OnboardingModel() override;

    static SetupStep previous(SetupStep step);
    static SetupStep next(SetupStep step);
    static constexpr int kSetupSteps = 7;
    static constexpr int kWizardSteps = 3;

    ConfigStore &configStore() const { return m_configStore; }
    const OnboardingActions &actions() const { return m_actions; }
    const OnboardingPermissions &permissions() const { return m_permissions; }
    MicLevelMonitor &micMonitor() { return m_micMonitor; }

    bool inWizard() const { return m_inWizard; }
    bool isFinished() const { return m_finished; }
    OnboardingVariant variant() const { return m_variant; }
    OnboardingWizardStep wizardStep() const { return m_wizardStep; }
    SetupStep step() const { return m_step; }
    bool micOK() const { return m_micOK; }
    bool axOK() const { return m_axOK; }
    bool notificationsOK() const { return m_notificationsOK; }
    const QList<MicrophoneDevice> &micDevices() const { return m_micDevices; }
    // Lists the devices again (one came or went); changed() when the list differs.
    void reloadMicDevices();
    const QString &selectedMicID() const { return m_selectedMicID; }
    const HotkeyBinding &hotkeyBinding() const { return m_hotkeyBinding; }
    AppLanguage uiLanguage() const { return m_uiLanguage; }
    const DictationLanguagePreferences &dictationLanguages() const { return m_dictationLanguages; }
    PrivacyMode privacyMode() const { return m_privacyMode; }
    bool privacyConsent() const { return m_privacyConsent; }
    const OnboardingTestRun &tutorial() const { return m_tutorial; }
    bool textEditorOpened() const { return m_textEditorOpened; }
    const OnboardingTestRun &demo() const { return m_demo; }
    bool isPollRunning() const;

    /// The window came on screen: marks the run in progress, reads every value, starts the poll.
    void appear();
    /// The window left the screen: the poll, the level monitor and any test stop.
    void disappear();
    void refreshPermissions();
    // A microphone not granted yet is tried once more (the card is shown), one probe at a time.
    void probeMicrophone();

    // The wizard.
    void wizardForward();
    void wizardBack();
    void skipToSetup();
    // The welcome step is done: what its footer button does.
    void welcomeDone();
    void openMicrophone();
    void openAccessibility();
    void openNotifications();
    void openTextEditor();
    void toggleTutorialTest();

    // The setup steps.
    bool canGoNext() const;
    void goNext();
    void goBack();
    void selectMicrophone(const QString &deviceID);
    void restartMicMonitor();
    void setHotkeyBinding(const HotkeyBinding &binding);
    void setUILanguage(AppLanguage language);
    void setDictationLanguages(const DictationLanguagePreferences &languages);
    void setPrivacyMode(PrivacyMode mode);
    void setPrivacyConsent(bool consent);
    void toggleDemoTest();
    /// Ends the first run: `skipped` for every skip.
    void finish(bool skipped);

Q_SIGNALS:
    // Anything shown changed.
    void changed();
    // The wizard's step or the setup step changed, or the wizard handed over.
    void stepChanged();

private:
    enum class Test { tutorial, demo };

    void setWizardStep(OnboardingWizardStep step);
    void setStep(SetupStep step);
    void wizardComplete();
    void startTest(Test which);
    void stopTest(Test which);
    // Stops a running test whose step left the screen; its late answers are dropped.
    void abandonTest(Test which);
    OnboardingTestRun &run(Test which) { return which == Test::tutorial ? m_tutorial : m_demo; }
    quint64 &generation(Test which) { return which == Test::tutorial ? m_tutorialGeneration : m_demoGeneration; }
    void stopPoll();
    // The next dictation's transcript is the tutorial's while it shows.
    void armTutorialCapture();

    ConfigStore &m_configStore;
    OnboardingActions m_actions;
    OnboardingPermissions m_permissions;
    std::function<void()> m_onComplete;
    MicLevelMonitor m_micMonitor;
    QTimer *m_poll;
    bool m_inWizard = true;
    bool m_finished = false;
    OnboardingVariant m_variant;
    OnboardingWizardStep m_wizardStep;
    SetupStep m_step = SetupStep::microphone;
    bool m_micOK = false;
    bool m_axOK = false;
    bool m_notificationsOK = false;
    // A notification question is on its way; answers of one asked before the poll stopped are
    // dropped by the epoch.
    bool m_notificationAsking = false;
    bool m_micProbing = false;
    quint64 m_notificationEpoch = 0;
    QList<MicrophoneDevice> m_micDevices;
    QString m_selectedMicID;
    HotkeyBinding m_hotkeyBinding;
    AppLanguage m_uiLanguage = AppLanguage::En;
    DictationLanguagePreferences m_dictationLanguages;
    PrivacyMode m_privacyMode = PrivacyMode::Standard;
    bool m_privacyConsent = false;
    OnboardingTestRun m_tutorial;
    bool m_textEditorOpened = false;
    OnboardingTestRun m_demo;
    quint64 m_tutorialGeneration = 0;
    quint64 m_demoGeneration = 0;
    // Drops the answers of a capture given back since it was asked for.
    quint64 m_captureEpoch = 0;
};

} // namespace murmela
