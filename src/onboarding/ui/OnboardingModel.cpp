/*
 * Drives the first run in two stages, the wizard and then the setup steps, and holds what the
 * views show. Views call in, the model changes its state or calls one of the functions it was
 * given, and changed() or stepChanged() tells them to read again. appear() starts the permission
 * poll and loads the configuration; disappear() stops the poll, the level monitor and the tests,
 * and finish() does so for good. Late answers from tests, captures and the notification query
 * carry the counter value they were asked with, and are dropped once that counter has moved on.
 */
#include "onboarding/ui/OnboardingModel.h"

#include <QTimer>

#include "dictation/audio/PermissionsStore.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/L10n/UiText.h"
#include "onboarding/OnboardingAnalytics.h"

namespace murmela {

using uitext::t;

namespace {

constexpr int kPollMs = 500;

bool fact(const std::function<bool()> &read)
{
    return read && read();
}

void perform(const std::function<void()> &action)
{
    if (action)
        action();
}

} // namespace

// The first step depends on the variant. Members are initialised in their declared order, so
// m_variant has to be declared before m_wizardStep. Reading the variant can itself draw and store
// one.
OnboardingModel::OnboardingModel(ConfigStore &configStore, OnboardingActions actions, OnboardingPermissions permissions,
    std::function<void()> onComplete, QObject *parent)
    : QObject(parent)
    , m_configStore(configStore)
    , m_actions(std::move(actions))
    , m_permissions(std::move(permissions))
    , m_onComplete(std::move(onComplete))
    , m_poll(new QTimer(this))
    , m_variant(OnboardingStore::variant())
    , m_wizardStep(m_variant == OnboardingVariant::permissionsFirst ? OnboardingWizardStep::permissions
                                                                    : OnboardingWizardStep::welcome)
{
    m_micOK = fact(m_permissions.microphone);
    m_axOK = fact(m_permissions.accessibility);
    m_uiLanguage = AppLanguageStore::shared().current();
    m_privacyConsent = OnboardingStore::privacyConsent();
    // Only set up here; appear() starts the timer.
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &OnboardingModel::refreshPermissions);
    connect(&m_micMonitor, &MicLevelMonitor::levelChanged, this, &OnboardingModel::changed);
    connect(&m_micMonitor, &MicLevelMonitor::errorChanged, this, &OnboardingModel::changed);
}

OnboardingModel::~OnboardingModel()
{
    // The microphone is never left on unseen: a view torn down without hiding stops it too.
    abandonTest(Test::tutorial);
    abandonTest(Test::demo);
}

// Steps move by their number, so the enumerators must be consecutive, with microphone first and
// finish last. At either end the same step comes back, which setStep() then ignores.
SetupStep OnboardingModel::previous(SetupStep step)
{
    return step == SetupStep::microphone ? step : SetupStep(int(step) - 1);
}

SetupStep OnboardingModel::next(SetupStep step)
{
    return step == SetupStep::finish ? step : SetupStep(int(step) + 1);
}

bool OnboardingModel::isPollRunning() const
{
    return m_poll->isActive();
}

// Can run again after disappear(): the step is kept, while permissions, devices and configuration
// are read afresh. Once finished it does nothing, so a late call cannot restart the poll.
void OnboardingModel::appear()
{
    if (m_finished)
        return;
    OnboardingStore::markInProgress();
    refreshPermissions();
    m_micDevices = m_permissions.devices ? m_permissions.devices() : QList<MicrophoneDevice>();
    const AppConfig &config = m_configStore.config();
    m_selectedMicID = config.microphoneDeviceID.value_or(QString());
    // Without a binding of its own, the configuration's older hotkey value is converted; the
    // result is not written back here.
    m_hotkeyBinding = config.dictationHotkey.value_or(HotkeyBinding::fromLegacy(config.hotkey));
    m_uiLanguage = AppLanguageStore::shared().current();
    m_dictationLanguages = config.dictationLanguages;
    m_privacyMode = config.privacyMode;
    m_privacyConsent = OnboardingStore::privacyConsent();
    m_poll->start();
    if (!m_inWizard && m_step == SetupStep::microphone)
        restartMicMonitor();
    // Needed on a return to the tutorial, because disappear() gave the capture back; on other
    // steps it does nothing.
    armTutorialCapture();
    Q_EMIT changed();
}

void OnboardingModel::reloadMicDevices()
{
    QList<MicrophoneDevice> devices = m_permissions.devices ? m_permissions.devices() : QList<MicrophoneDevice>();
    if (devices == m_micDevices)
        return;
    m_micDevices = std::move(devices);
    Q_EMIT changed();
}

void OnboardingModel::disappear()
{
    stopPoll();
    m_micMonitor.stop();
    abandonTest(Test::tutorial);
    abandonTest(Test::demo);
    Q_EMIT changed();
}

void OnboardingModel::stopPoll()
{
    m_poll->stop();
    // An answer still on its way once the window is gone changes nothing.
    ++m_notificationEpoch;
    // A dropped answer returns before it clears this flag, so it is cleared here; otherwise no
    // later poll would ask again.
    m_notificationAsking = false;
}

// Runs on every poll, so it signals only a difference from the last reading.
void OnboardingModel::refreshPermissions()
{
    const bool mic = fact(m_permissions.microphone);
    const bool ax = fact(m_permissions.accessibility);
    if (mic != m_micOK || ax != m_axOK) {
        m_micOK = mic;
        m_axOK = ax;
        Q_EMIT changed();
    }
    // One question at a time: a server slower than the poll is not asked again meanwhile.
    if (!m_permissions.notifications || m_notificationAsking)
        return;
    m_notificationAsking = true;
    // stopPoll() raises the epoch: a question asked at 4 and answered at 5 is ignored. The guarded
    // pointer covers a model already destroyed.
    const quint64 epoch = m_notificationEpoch;
    QPointer<OnboardingModel> self(this);
    m_permissions.notifications([self, epoch](bool shown) {
        if (!self || epoch != self->m_notificationEpoch)
            return;
        self->m_notificationAsking = false;
        if (shown == self->m_notificationsOK)
            return;
        self->m_notificationsOK = shown;
        Q_EMIT self->changed();
    });
}

void OnboardingModel::setWizardStep(OnboardingWizardStep step)
{
    if (step == m_wizardStep)
        return;
    // Comes before m_tutorial is cleared below, as abandonTest() needs isRecording to know whether
    // the recorder must be stopped.
    if (m_wizardStep == OnboardingWizardStep::tutorial)
        abandonTest(Test::tutorial);
    m_wizardStep = step;
    if (step == OnboardingWizardStep::tutorial) {
        // Every entry starts the tutorial afresh.
        m_tutorial = {};
        m_textEditorOpened = false;
        armTutorialCapture();
    }
    Q_EMIT stepChanged();
    Q_EMIT changed();
}

void OnboardingModel::wizardForward()
{
    switch (m_wizardStep) {
    case OnboardingWizardStep::welcome:
        welcomeDone();
        break;
    case OnboardingWizardStep::permissions:
        // Both grants are needed to leave this step; notifications are not.
        if (!m_micOK || !m_axOK)
            return;
        OnboardingAnalytics::track(QStringLiteral("onboarding_wizard_permissions_done"));
        setWizardStep(OnboardingWizardStep::tutorial);
        break;
    case OnboardingWizardStep::tutorial:
        if (m_tutorial.showSuccess) {
            OnboardingAnalytics::track(QStringLiteral("onboarding_wizard_complete"));
            wizardComplete();
        } else {
            skipToSetup();
        }
        break;
    }
}

void OnboardingModel::welcomeDone()
{
    // A welcome that ends late, after the user moved on, must not pull the wizard back to the
    // permissions.
    if (!m_inWizard || m_wizardStep != OnboardingWizardStep::welcome)
        return;
    OnboardingAnalytics::track(QStringLiteral("onboarding_wizard_welcome_done"));
    setWizardStep(OnboardingWizardStep::permissions);
}

void OnboardingModel::wizardBack()
{
    // The variant that begins at the permissions can still go back to the welcome.
    if (m_wizardStep != OnboardingWizardStep::welcome)
        setWizardStep(OnboardingWizardStep(int(m_wizardStep) - 1));
}

void OnboardingModel::skipToSetup()
{
    if (!m_inWizard)
        return;
    OnboardingAnalytics::track(QStringLiteral("onboarding_wizard_tutorial_skipped"));
    wizardComplete();
}

void OnboardingModel::wizardComplete()
{
    // The tutorial lets go of the recorder before the level monitor starts for the first setup
    // step.
    abandonTest(Test::tutorial);
    m_inWizard = false;
    m_step = SetupStep::microphone;
    OnboardingAnalytics::track(QStringLiteral("onboarding_setup_started"));
    restartMicMonitor();
    Q_EMIT stepChanged();
    Q_EMIT changed();
}

void OnboardingModel::probeMicrophone()
{
    if (m_micOK || m_micProbing || !m_permissions.probeMicrophone)
        return;
    m_micProbing = true;
    QPointer<OnboardingModel> self(this);
    // The answer itself is not used: refreshPermissions() reads the state again, so that one
    // source decides.
    m_permissions.probeMicrophone([self](bool) {
        if (!self)
            return;
        self->m_micProbing = false;
        self->refreshPermissions();
    });
}

void OnboardingModel::openMicrophone()
{
    perform(m_permissions.requestMicrophone);
}

void OnboardingModel::openAccessibility()
{
    perform(m_permissions.openAccessibilitySettings);
}

void OnboardingModel::openNotifications()
{
    // Freedesktop servers ask nothing: a server that answers shows notices, so the button can
    // only lead to the desktop's settings; the flag is read again either way.
    perform(m_permissions.openNotificationSettings);
    refreshPermissions();
}

void OnboardingModel::openTextEditor()
{
    perform(m_actions.onOpenTextEditTutorial);
    m_textEditorOpened = true;
    OnboardingAnalytics::track(QStringLiteral("onboarding_tutorial_textedit_opened"));
    Q_EMIT changed();
}

void OnboardingModel::toggleTutorialTest()
{
    if (!m_inWizard || m_wizardStep != OnboardingWizardStep::tutorial)
        return;
    if (m_tutorial.isRecording)
        stopTest(Test::tutorial);
    else if (m_micOK)
        startTest(Test::tutorial);
}

void OnboardingModel::toggleDemoTest()
{
    if (m_inWizard || m_step != SetupStep::demo)
        return;
    if (m_demo.isRecording)
        stopTest(Test::demo);
    else if (m_micOK)
        startTest(Test::demo);
}

// Shows the listening state before the recorder is called, so that a refusal given from inside
// that call has the last word.
void OnboardingModel::startTest(Test which)
{
    OnboardingTestRun &test = run(which);
    test.result.reset();
    test.showSuccess = false;
    test.status = t(u"main.listening");
    test.isRecording = true;
    // A new number makes answers to earlier runs of this test stale. The method is called through
    // this because the local variable of the same name hides it.
    const quint64 generation = ++this->generation(which);
    if (which == Test::tutorial)
        OnboardingAnalytics::track(QStringLiteral("onboarding_tutorial_record_start"));
    Q_EMIT changed();
    if (!m_actions.onDemoRecordStart)
        return;
    QPointer<OnboardingModel> self(this);
    m_actions.onDemoRecordStart([self, which, generation](const QString &reason) {
        if (!self || generation != self->generation(which))
            return;
        OnboardingTestRun &blocked = self->run(which);
        blocked.isRecording = false;
        blocked.result.reset();
        blocked.status = reason;
        Q_EMIT self->changed();
    });
}

// Recording ends at once and the text comes later through the completion. The number is read, not
// raised, since the answer belongs to the run startTest() opened; a new start or abandonTest() in
// between makes it stale.
void OnboardingModel::stopTest(Test which)
{
    OnboardingTestRun &test = run(which);
    test.isRecording = false;
    test.status = t(u"main.transcribing");
    const quint64 generation = this->generation(which);
    Q_EMIT changed();
    QPointer<OnboardingModel> self(this);
    const auto completion = [self, which, generation](const std::optional<QString> &answer) {
        if (!self || generation != self->generation(which))
            return;
        OnboardingTestRun &done = self->run(which);
        // No answer and an empty one are treated alike, and neither counts as the tutorial's
        // success.
        if (!answer || answer->isEmpty()) {
            done.result.reset();
            done.status = t(u"main.testNoResult");
            Q_EMIT self->changed();
            return;
        }
        done.result = *answer;
        done.status = t(u"onboarding.step.demo.success");
        if (which == Test::demo) {
            Q_EMIT self->changed();
            return;
        }
        // The transcript stays in view; the footer's Continue goes on.
        done.showSuccess = true;
        OnboardingAnalytics::track(QStringLiteral("onboarding_tutorial_success"));
        Q_EMIT self->changed();
        // The test's own answer took the place of the capture: the next dictation is the tutorial's too.
        self->armTutorialCapture();
    };
    // Without a recorder the completion runs with no answer, so that the status does not stay at
    // transcribing.
    if (m_actions.onDemoRecordStop)
        m_actions.onDemoRecordStop(completion);
    else
        completion(std::nullopt);
}

// Asks for the text of a dictation made without the test button. The handler arms the next request
// after each answer, and the raised epoch turns off a handler still held from before.
void OnboardingModel::armTutorialCapture()
{
    if (!m_actions.onTutorialCapture || !m_inWizard || m_wizardStep != OnboardingWizardStep::tutorial)
        return;
    QPointer<OnboardingModel> self(this);
    const quint64 epoch = ++m_captureEpoch;
    m_actions.onTutorialCapture([self, epoch](const std::optional<QString> &text) {
        if (!self || epoch != self->m_captureEpoch)
            return;
        OnboardingTestRun &heard = self->m_tutorial;
        heard.isRecording = false;
        heard.result = text && !text->isEmpty() ? text : std::nullopt;
        heard.status = t(heard.result ? u"onboarding.step.demo.success" : u"main.testNoResult");
        // Recorded once: further dictations replace the text but do not count as another success.
        if (heard.result && !heard.showSuccess) {
            heard.showSuccess = true;
            OnboardingAnalytics::track(QStringLiteral("onboarding_tutorial_success"));
        }
        Q_EMIT self->changed();
        self->armTutorialCapture();
    });
}

// Ends a test without wanting its text, and may be called when none runs. The number is raised
// before the early return, as a test already stopped may still await its transcript: started at 7,
// its answer meets 8 and is dropped.
void OnboardingModel::abandonTest(Test which)
{
    OnboardingTestRun &test = run(which);
    ++generation(which);
    if (which == Test::tutorial) {
        // Given back before a test is dropped: the dropped test's answer is caught by its own stop.
        ++m_captureEpoch;
        if (m_actions.onTutorialCapture)
            m_actions.onTutorialCapture({});
    }
    if (!test.isRecording)
        return;
    test.isRecording = false;
    test.status.clear();
    // The recorder must still be stopped. The completion is empty and holds no pointer, so it may
    // run after the model is gone.
    if (m_actions.onDemoRecordStop)
        m_actions.onDemoRecordStop([](const std::optional<QString> &) {});
}

// Two steps hold the user back: the microphone, until it is granted and its monitor reports no
// error, and the privacy step, until consent is given.
bool OnboardingModel::canGoNext() const
{
    switch (m_step) {
    case SetupStep::microphone:
        return m_micOK && !m_micMonitor.error();
    case SetupStep::privacy:
        return m_privacyConsent;
    default:
        return true;
    }
}

// Moves without asking canGoNext(), which is left to goNext(). Entering the microphone step starts
// the level monitor, and entering another stops it.
void OnboardingModel::setStep(SetupStep step)
{
    if (step == m_step)
        return;
    if (m_step == SetupStep::demo)
        abandonTest(Test::demo);
    m_step = step;
    if (step == SetupStep::microphone)
        restartMicMonitor();
    else
        m_micMonitor.stop();
    Q_EMIT stepChanged();
    Q_EMIT changed();
}

void OnboardingModel::goNext()
{
    if (!m_inWizard && canGoNext())
        setStep(next(m_step));
}

void OnboardingModel::goBack()
{
    if (!m_inWizard)
        setStep(previous(m_step));
}

// Stopped first, so that a changed choice opens the new device. An empty ID stands for no chosen
// device and is passed on as nullopt, just as selectMicrophone() saves it.
void OnboardingModel::restartMicMonitor()
{
    m_micMonitor.stop();
    m_micMonitor.start(m_selectedMicID.isEmpty() ? std::nullopt : std::optional<QString>(m_selectedMicID));
    Q_EMIT changed();
}

void OnboardingModel::selectMicrophone(const QString &deviceID)
{
    if (deviceID == m_selectedMicID)
        return;
    m_selectedMicID = deviceID;
    m_configStore.saveMicrophoneDeviceID(deviceID.isEmpty() ? std::nullopt : std::optional<QString>(deviceID));
    if (!m_inWizard && m_step == SetupStep::microphone)
        restartMicMonitor();
    Q_EMIT changed();
}

void OnboardingModel::setHotkeyBinding(const HotkeyBinding &binding)
{
    m_hotkeyBinding = binding;
    if (m_actions.onHotkeyChange)
        m_actions.onHotkeyChange(binding);
    Q_EMIT changed();
}

void OnboardingModel::setUILanguage(AppLanguage language)
{
    if (language == m_uiLanguage)
        return;
    // Stored before the callback, so that a view refreshed from inside it already reads the new
    // language.
    m_uiLanguage = language;
    if (m_actions.onUILanguageChange)
        m_actions.onUILanguageChange(language);
    Q_EMIT changed();
}

void OnboardingModel::setDictationLanguages(const DictationLanguagePreferences &languages)
{
    m_dictationLanguages = languages;
    if (m_actions.onDictationLanguagesChange)
        m_actions.onDictationLanguagesChange(languages);
}

void OnboardingModel::setPrivacyMode(PrivacyMode mode)
{
    if (mode == m_privacyMode)
        return;
    m_privacyMode = mode;
    if (m_actions.onPrivacyModeChange)
        m_actions.onPrivacyModeChange(mode);
    Q_EMIT changed();
}

void OnboardingModel::setPrivacyConsent(bool consent)
{
    m_privacyConsent = consent;
    // Written at once, not at the end, so the consent outlasts a first run that is broken off.
    OnboardingStore::setPrivacyConsent(consent);
    Q_EMIT changed();
}

void OnboardingModel::finish(bool skipped)
{
    if (m_finished)
        return;
    // Set before the rest, so that a second call returns at once, even one made from inside
    // m_onComplete.
    m_finished = true;
    stopPoll();
    m_micMonitor.stop();
    abandonTest(Test::tutorial);
    abandonTest(Test::demo);
    PermissionsStore::recordCurrentState();
    OnboardingStore::markCompleted(skipped);
    // Runs last, with the completion already stored and no member used after it returns.
    if (m_onComplete)
        m_onComplete();
}

} // namespace murmela

#include "moc_OnboardingModel.cpp"
