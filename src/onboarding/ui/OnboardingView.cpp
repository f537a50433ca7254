/*
 * Runs the first-run window in two phases: the wizard widget first, then one reusable frame whose
 * content is rebuilt for each setup step. The model holds the state and drives everything through
 * two signals: stepChanged builds the next step's widgets in showStep, and changed only redraws
 * the ones already there in refresh. The builder functions return a fresh widget tree, wire its
 * controls to the model's setters, and push a closure into m_updaters where something must follow
 * later changes. Those closures hold raw pointers into the current step, so the list is emptied
 * before another step replaces it.
 */
#include "foundation/ui/ScreenStyle.h"
#include "onboarding/ui/OnboardingView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "account/AuthStore.h"
#include "account/LoginViewModel.h"
#include "account/ui/LoginView.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicrophoneDevices.h"
#include "dictation/audio/ui/MicLevelVisualizerView.h"
#include "dictation/session/ui/DictationLanguagesSettingsSection.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/HubLinks.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/ui/PickedButton.h"
#include "foundation/ui/HotkeyRecorderView.h"
#include "onboarding/ui/FirstDictationTutorialView.h"
#include "onboarding/ui/OnboardingModel.h"
#include "onboarding/ui/OnboardingWizardView.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

using uitext::t;

namespace {

using namespace OnboardingWidgets;

constexpr float kHearingThreshold = 0.15f;

// The margins are zero because setContent wraps the step in its own padding; margins here would
// add to that.
QVBoxLayout *stepColumn(QWidget *step, int spacing = 14)
{
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The trailing stretch takes the spare width, so the widget keeps its natural size instead of
// filling the row. The row has no parent until the caller hands it to addLayout, which takes
// ownership.
QHBoxLayout *leading(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->addWidget(widget);
    row->addStretch();
    return row;
}

} // namespace

// The wizard is built from *m_model, so m_model must stay declared before m_wizard in the class:
// members are initialised in declaration order, whatever this list says. The model is a child of
// the view. The wizard starts without a parent and gets one when the layout takes it in.
OnboardingView::OnboardingView(AuthStore &authStore, ConfigStore &configStore, OnboardingActions actions,
    OnboardingPermissions permissions, std::function<void()> onComplete, QWidget *parent)
    : QWidget(parent)
    , m_authStore(authStore)
    , m_model(new OnboardingModel(configStore, std::move(actions), std::move(permissions), std::move(onComplete), this))
    , m_wizard(new OnboardingWizardView(*m_model))
{
    setObjectName(QStringLiteral("onboardingView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_wizard);
    connect(m_model, &OnboardingModel::stepChanged, this, &OnboardingView::showStep);
    connect(m_model, &OnboardingModel::changed, this, &OnboardingView::refresh);
    // Escape closes the welcome, as it closes a dialog; the first run stays in progress.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Window scope lets the key work wherever the focus is in the window, including inside a
    // step's input fields, unless the focused widget takes the key for itself.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { window()->close(); });
}

OnboardingView::~OnboardingView()
{
    // The views go before the model they read.
    m_updaters.clear();
}

// Qt can send show and hide events more than once in a widget's life, so appear() and disappear()
// have to tolerate being called in repeated pairs on the same model.
void OnboardingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->appear();
}

void OnboardingView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model->disappear();
}

// Callers pass a reference into the model's own actions, which would dangle if finishing destroyed
// the model. After finish() only the local copy is used and no member is touched. An empty action
// still ends the run; it just opens nothing.
void OnboardingView::finishThen(const std::function<void()> &open)
{
    const std::function<void()> copy = open;
    m_model->finish(false);
    if (copy)
        copy();
}

// Moves the window to the model's current setup step, building the frame on the first call and
// only swapping its content on later ones.
void OnboardingView::showStep()
{
    // stepChanged also fires for moves inside the wizard, which are ignored here. A repeated
    // signal for the step already shown is dropped too, so its widgets and any half-made input in
    // them are not rebuilt. m_shownStep starts at -1, so the microphone step, number 0, still
    // passes the first time.
    if (m_model->inWizard() || int(m_model->step()) == m_shownStep)
        return;
    // The handover from the wizard happens once: m_setup stays set from here on, and it is also
    // what tells refresh that the pointers in m_frame are valid.
    if (!m_setup) {
        m_wizard->hide();
        m_setup = new QWidget;
        m_setup->setObjectName(QStringLiteral("onboardingSetup"));
        m_frame = stepFrame(m_setup, t(u"onboarding.setup.title"));
        connect(m_frame.skip, &QPushButton::clicked, this, [this] { m_model->finish(true); });
        connect(m_frame.back, &QPushButton::clicked, this, [this] { m_model->goBack(); });
        // The forward button has two roles, so the step is read at the moment of the click rather
        // than when the connection is made.
        connect(m_frame.forward, &QPushButton::clicked, this, [this] {
            if (m_model->step() == SetupStep::finish)
                finishThen(m_model->actions().onOpenDashboard);
            else
                m_model->goNext();
        });
        layout()->addWidget(m_setup);
        // Added to a window on screen: it shows only when told.
        m_setup->show();
        // Deletion waits for the event loop because the signal that led here may come from a click
        // on one of the wizard's own buttons, whose handler is still on the stack. The pointer is
        // cleared at once so that wizard() does not hand out a widget about to go.
        m_wizard->deleteLater();
        m_wizard = nullptr;
    }
    m_shownStep = int(m_model->step());
    // Must come before the new step is built: the old closures point at widgets that setContent is
    // about to schedule for deletion, while the builders below append the closures of the new
    // step.
    m_updaters.clear();
    QWidget *content = nullptr;
    switch (m_model->step()) {
    case SetupStep::microphone:
        content = microphoneStep();
        break;
    case SetupStep::hotkey:
        content = hotkeyStep();
        break;
    case SetupStep::languages:
        content = languagesStep();
        break;
    case SetupStep::privacy:
        content = privacyStep();
        break;
    case SetupStep::account:
        content = accountStep();
        break;
    case SetupStep::demo:
        content = demoStep();
        break;
    case SetupStep::finish:
        content = finishStep();
        break;
    }
    setContent(m_frame, content);
    // Steps count from 0 and the display from 1: microphone (0) reads as 1 of 7, finish (6) as 7
    // of 7.
    showProgress(m_frame, u"onboarding.progress", m_shownStep + 1, OnboardingModel::kSetupSteps);
    // The builders leave some texts and visibilities unset, so this first run of the updaters
    // completes the step before it is painted.
    refresh();
}

// Redraws the frame's buttons and then the current step. It runs on every changed() signal,
// including those during the wizard phase, when there is no frame yet and it returns at once.
void OnboardingView::refresh()
{
    if (!m_setup)
        return;
    const SetupStep step = m_model->step();
    m_frame.back->setHidden(step == SetupStep::microphone);
    const QString forward = t(step == SetupStep::finish ? u"onboarding.getStarted" : u"common.next");
    m_frame.forward->setText(forward);
    m_frame.forward->setAccessibleName(forward);
    // The last step has nothing to go on to, so its button does not depend on canGoNext().
    m_frame.forward->setEnabled(step == SetupStep::finish || m_model->canGoNext());
    for (const auto &update : m_updaters)
        update();
}

// Builds the device picker, the level meter and four error panels that share the same place in the
// column. The updater shows at most one panel, the one matching the monitor's current error.
QWidget *OnboardingView::microphoneStep()
{
    auto *step = new QWidget;
    step->setObjectName(QStringLiteral("setupMicrophone"));
    QVBoxLayout *column = stepColumn(step);
    column->addWidget(headline(t(u"onboarding.step.microphone.title")));
    column->addWidget(caption(t(u"onboarding.mic.speakHint")));
    auto *pickerRow = new QHBoxLayout;
    pickerRow->addWidget(body(t(u"onboarding.mic.device")));
    auto *picker = new QComboBox;
    picker->setObjectName(QStringLiteral("microphonePicker"));
    picker->setAccessibleName(t(u"onboarding.mic.device"));
    // Rebuilds the list from the model's devices. Clearing and refilling a combo box moves its
    // current index, so its signals are blocked until the selection is back in place.
    const auto fillPicker = [this, picker] {
        const QSignalBlocker quiet(picker);
        picker->clear();
        picker->addItem(t(u"onboarding.mic.systemDefault"), QString());
        for (const MicrophoneDevice &device : m_model->micDevices())
            picker->addItem(device.name, device.id);
        // findData returns -1 when the selected microphone is not in the list, for example after
        // it was unplugged. max(0, -1) gives 0, so the system default row is shown; the model's
        // selection is not changed by this.
        picker->setCurrentIndex(std::max(0, picker->findData(m_model->selectedMicID())));
    };
    fillPicker();
    // A microphone plugged in (or out) while the step is open is offered (or gone) at once.
    if (const std::shared_ptr<AudioInputDevices> inputs = AudioPlatform::devices()) {
        // The picker is the connection's context, so the connection ends when the step is deleted.
        // The reload has to come first because fillPicker reads the model's list.
        connect(inputs.get(), &AudioInputDevices::inputsChanged, picker, [this, fillPicker] {
            m_model->reloadMicDevices();
            fillPicker();
        });
    }
    // activated fires only for a choice made by the user, not for setCurrentIndex. The updater can
    // therefore move the picker to the model's value without the change coming back here as a new
    // selection.
    connect(picker, &QComboBox::activated, this,
        [this, picker](int index) { m_model->selectMicrophone(picker->itemData(index).toString()); });
    pickerRow->addWidget(picker, 1);
    column->addLayout(pickerRow);

    auto *meterRow = new QHBoxLayout;
    meterRow->setContentsMargins(0, 8, 0, 8);
    auto *meter = new MicLevelVisualizerView(nullptr, 12);
    meter->setObjectName(QStringLiteral("microphoneMeter"));
    meterRow->addWidget(meter);
    meterRow->addStretch();
    QLabel *hearing = body(QStringLiteral("✓ ") + t(u"onboarding.mic.hearingYou"));
    hearing->setObjectName(QStringLiteral("hearingYou"));
    ScreenStyle::applyTone(hearing, ScreenStyle::Tone::Success);
    meterRow->addWidget(hearing);
    column->addLayout(meterRow);

    OnboardingModel &model = *m_model;
    const auto retry = [&model] { model.restartMicMonitor(); };
    // Entries of OnboardingPermissions may be empty, and calling an empty std::function throws,
    // hence the test.
    const auto openSettings = [&model] {
        if (model.permissions().openMicrophoneSettings)
            model.permissions().openMicrophoneSettings();
    };
    // The order here is tied to the kinds array in the updater below: position 0 is no device, 1
    // denied, 2 in use, 3 failed. The updater also addresses panels 0 and 3 directly, so a
    // reordering has to change all of these together.
    QFrame *panels[] = {
        errorPanel(t(u"onboarding.error.noMic.title"), MicrophoneDevices::noDeviceText(), t(u"onboarding.error.retry"),
            QStringLiteral("micErrorNoDevice"), retry),
        errorPanel(t(u"onboarding.error.micDenied.title"), t(u"onboarding.error.micDenied.body"),
            t(u"onboarding.error.openSettings"), QStringLiteral("micErrorDenied"), openSettings),
        errorPanel(t(u"onboarding.error.micInUse.title"), t(u"onboarding.error.micInUse.body"),
            t(u"onboarding.error.retry"), QStringLiteral("micErrorInUse"), retry),
        errorPanel(t(u"onboarding.error.micFailed.title"), {}, t(u"onboarding.error.retry"),
            QStringLiteral("micErrorFailed"), retry),
    };
    for (QFrame *panel : panels)
        column->addWidget(panel);
    column->addStretch();
    // The lambda copies the array of pointers, not the panels, so it stays usable after this
    // function returns and its local array is gone.
    m_updaters.push_back([this, meter, hearing, panels, picker] {
        MicLevelMonitor &monitor = m_model->micMonitor();
        meter->setLevel(monitor.level());
        // Strictly above: exactly the threshold is not yet a voice.
        hearing->setVisible(monitor.level() > kHearingThreshold);
        const std::optional<MicMonitorError> &error = monitor.error();
        const MicMonitorError::Kind kinds[] = {MicMonitorError::Kind::noDevice, MicMonitorError::Kind::denied,
            MicMonitorError::Kind::inUse, MicMonitorError::Kind::failed};
        // Without an error the test fails for all four, which hides every panel. With a denied
        // error only index 1 matches.
        for (int i = 0; i < 4; ++i)
            panels[i]->setVisible(error && error->kind == kinds[i]);
        if (error && error->kind == MicMonitorError::Kind::noDevice) {
            // No device, or no sound server to ask: said as the last listing found it.
            const QList<QLabel *> labels = panels[0]->findChildren<QLabel *>();
            if (labels.size() > 1)
                labels.at(1)->setText(MicrophoneDevices::noDeviceText());
        }
        if (error && error->kind == MicMonitorError::Kind::failed) {
            // The platform's own description, shown unchanged.
            const QList<QLabel *> labels = panels[3]->findChildren<QLabel *>();
            if (labels.size() > 1)
                labels.at(1)->setText(error->text);
        }
        // Brings the picker back in line when the selection changed in the model, with the same
        // fallback to row 0 as in fillPicker.
        picker->setCurrentIndex(std::max(0, picker->findData(m_model->selectedMicID())));
    });
    return step;
}

// Registers no updater: the recorder is given the binding once, when the step is built, and from
// then on changes flow only from it to the model. Coming back to the step builds a new recorder
// from the stored binding.
QWidget *OnboardingView::hotkeyStep()
{
    auto *step = new QWidget;
    step->setObjectName(QStringLiteral("setupHotkey"));
    QVBoxLayout *column = stepColumn(step);
    column->addWidget(headline(t(u"onboarding.step.hotkey.title")));
    column->addWidget(caption(t(u"onboarding.step.hotkey.subtitle")));
    auto *recorder = new HotkeyRecorderView(m_model->hotkeyBinding(), HotkeyTrigger::Hold,
        HotkeyBinding::fromLegacy(HotkeyMode::Fn), nullptr, m_model->actions().hotkeyRefusal);
    recorder->setObjectName(QStringLiteral("hotkeyRecorder"));
    recorder->setAccessibleName(t(u"onboarding.step.hotkey.title"));
    connect(recorder, &HotkeyRecorderView::bindingChanged, this,
        [this](const HotkeyBinding &binding) { m_model->setHotkeyBinding(binding); });
    column->addLayout(leading(recorder));
    column->addStretch();
    return step;
}

// Like the hotkey step it needs no updater: both controls start from the model's values and report
// each change back through its setters.
QWidget *OnboardingView::languagesStep()
{
    auto *step = new QWidget;
    step->setObjectName(QStringLiteral("setupLanguages"));
    QVBoxLayout *column = stepColumn(step);
    column->addWidget(headline(t(u"onboarding.step.languages.title")));
    column->addWidget(caption(t(u"onboarding.step.languages.subtitle")));
    auto *row = new QHBoxLayout;
    row->addWidget(body(t(u"menu.language")));
    auto *picker = new QComboBox;
    picker->setObjectName(QStringLiteral("uiLanguagePicker"));
    picker->setAccessibleName(t(u"menu.language"));
    static constexpr AppLanguage all[] = {AppLanguage::En, AppLanguage::Ru, AppLanguage::ZhHans, AppLanguage::Es,
        AppLanguage::De, AppLanguage::Fr, AppLanguage::Ja, AppLanguage::PtBR, AppLanguage::Ko, AppLanguage::It};
    // Each row shows the language's own name and carries its raw code as data, so the handlers
    // work with codes and do not depend on row order. A language left out of the array cannot be
    // picked here.
    for (AppLanguage language : all)
        picker->addItem(nativeName(language), toRaw(language));
    picker->setCurrentIndex(picker->findData(toRaw(m_model->uiLanguage())));
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        // The code is parsed back into the enum, and a value that does not parse is ignored,
        // leaving the language as it was.
        if (const auto language = fromRaw<AppLanguage>(picker->itemData(index).toString()))
            m_model->setUILanguage(*language);
    });
    row->addWidget(picker, 1);
    column->addLayout(row);
    auto *section = new DictationLanguagesSettingsSection(m_model->dictationLanguages(),
        [this](const DictationLanguagePreferences &languages) { m_model->setDictationLanguages(languages); });
    column->addWidget(section);
    column->addStretch();
    return step;
}

// Builds the mode choice, the consent box and the two legal links. Only the hint below the modes
// follows the model through an updater; the buttons are set once from its values.
QWidget *OnboardingView::privacyStep()
{
    auto *step = new QWidget;
    step->setObjectName(QStringLiteral("setupPrivacy"));
    QVBoxLayout *column = stepColumn(step);
    column->addWidget(headline(t(u"onboarding.step.privacy.title")));
    column->addWidget(caption(t(u"onboarding.step.privacy.subtitle")));
    column->addWidget(body(t(u"settings.privacy.modeLabel")));
    auto *standard = new QRadioButton(t(u"settings.privacy.modeStandard"));
    standard->setObjectName(QStringLiteral("privacyStandard"));
    auto *privateMode = new QRadioButton(t(u"settings.privacy.modePrivate"));
    privateMode->setObjectName(QStringLiteral("privacyPrivate"));
    auto *group = new QButtonGroup(step);
    // The enum's value serves as the button's id, so the handler below can turn the id straight
    // back into a PrivacyMode.
    group->addButton(standard, int(PrivacyMode::Standard));
    group->addButton(privateMode, int(PrivacyMode::Private));
    (m_model->privacyMode() == PrivacyMode::Private ? privateMode : standard)->setChecked(true);
    // Connected after the initial check above, so showing the stored mode does not write it back
    // to the model as if it had been picked. The consent box keeps the same order.
    onPicked(group, this, [this](int id) { m_model->setPrivacyMode(PrivacyMode(id)); });
    column->addWidget(standard);
    column->addWidget(privateMode);
    QLabel *hint = caption({});
    column->addWidget(hint);
    auto *consent = new QCheckBox(t(u"onboarding.step.privacy.consent"));
    consent->setObjectName(QStringLiteral("privacyConsent"));
    consent->setChecked(m_model->privacyConsent());
    connect(consent, &QCheckBox::toggled, this, [this](bool on) { m_model->setPrivacyConsent(on); });
    column->addWidget(consent);
    auto *links = new QHBoxLayout;
    links->setSpacing(12);
    OnboardingModel &model = *m_model;
    // Hub address and language are read on each click, not when the step is built, so a link
    // follows whatever the configuration and the model hold at that moment.
    const auto openLink = [&model](bool terms) {
        const std::optional<QString> hub = model.configStore().config().hubURL;
        const QString language = toRaw(model.uiLanguage());
        QDesktopServices::openUrl(
            terms ? HubLegalLinks::termsOfService(hub, language) : HubLegalLinks::privacyPolicy(hub, language));
    };
    links->addWidget(
        button(t(u"settings.privacy.privacyPolicy"), QStringLiteral("privacyPolicy"), [openLink] { openLink(false); }));
    links->addWidget(
        button(t(u"settings.privacy.terms"), QStringLiteral("privacyTerms"), [openLink] { openLink(true); }));
    links->addStretch();
    column->addLayout(links);
    column->addStretch();
    m_updaters.push_back([this, hint] {
        // The settings page's hint points down that page; here it names where the setting is.
        hint->setText(m_model->privacyMode() == PrivacyMode::Private
                ? t(u"settings.privacy.modePrivateHint")
                : AppLanguageStore::fillPlaceholders(
                    t(u"onboarding.step.privacy.standardHint"), {t(u"settings.tab.privacy")}));
    });
    return step;
}

// Shows either the signed-in line or the login form, depending on the account store rather than on
// the onboarding model.
QWidget *OnboardingView::accountStep()
{
    auto *step = new QWidget;
    step->setObjectName(QStringLiteral("setupAccount"));
    QVBoxLayout *column = stepColumn(step, 12);
    column->addWidget(headline(t(u"onboarding.step.account.title")));
    column->addWidget(markdown(t(u"onboarding.step2Auth"), true));
    QLabel *signedIn = body(QStringLiteral("✓ ") + t(u"menu.signedIn"));
    signedIn->setObjectName(QStringLiteral("accountSignedIn"));
    ScreenStyle::applyTone(signedIn, ScreenStyle::Tone::Success);
    column->addWidget(signedIn);
    auto *login = new LoginView(new LoginViewModel(m_authStore, m_model->configStore(), nullptr));
    // The view model is made a child of the form, so it is deleted along with it when the step is
    // replaced.
    login->model()->setParent(login);
    login->setObjectName(QStringLiteral("accountLogin"));
    column->addWidget(login);
    column->addStretch();
    const auto update = [this, signedIn, login] {
        const bool in = m_authStore.isLoggedIn();
        signedIn->setVisible(in);
        login->setVisible(!in);
    };
    // Signing in changes the store and need not make the model emit changed(), so the step listens
    // to the store directly. Using step as context ends the connection with the step's deletion.
    // The same closure is also an updater, which sets the right visibility when the step first
    // appears.
    connect(&m_authStore, &AuthStore::isLoggedInChanged, step, update);
    m_updaters.push_back(update);
    return step;
}

// Builds empty widgets for one test dictation; their texts, the result and the button's title all
// come from the model through the updater.
QWidget *OnboardingView::demoStep()
{
    auto *step = new QWidget;
    step->setObjectName(QStringLiteral("setupDemo"));
    QVBoxLayout *column = stepColumn(step);
    column->addWidget(headline(t(u"onboarding.step.demo.title")));
    QLabel *subtitle = markdown({}, true);
    column->addWidget(subtitle);
    QLabel *status = caption({});
    status->setObjectName(QStringLiteral("demoStatus"));
    column->addWidget(status);
    QFrame *result = resultBox(QStringLiteral("demoResult"));
    column->addWidget(result);
    // One button both starts and stops the test: the model decides which on toggleDemoTest(), and
    // the updater changes the title to match isRecording.
    QPushButton *test = button(
        {}, QStringLiteral("demoTest"), [this] { m_model->toggleDemoTest(); }, true);
    column->addLayout(leading(test));
    column->addStretch();
    m_updaters.push_back([this, subtitle, status, result, test] {
        subtitle->setText(FirstDictationTutorialView::howToDictate(*m_model, u"onboarding.step.demo.subtitle"));
        const OnboardingTestRun &run = m_model->demo();
        status->setText(run.status);
        showResult(result, run.result);
        const QString title = t(run.isRecording ? u"main.testStop" : u"onboarding.step.demo.tryButton");
        test->setText(title);
        test->setAccessibleName(title);
        // The poll keeps micOK() current, so the button becomes usable without leaving the step
        // once the microphone is granted.
        test->setEnabled(m_model->micOK());
    });
    return step;
}

// Static text and two ways out. Both end the run as completed, not skipped, before opening their
// target; the dashboard button does the same as the frame's forward button on this step.
QWidget *OnboardingView::finishStep()
{
    auto *step = new QWidget;
    step->setObjectName(QStringLiteral("setupFinish"));
    QVBoxLayout *column = stepColumn(step);
    column->addWidget(headline(t(u"onboarding.step.finish.title")));
    column->addWidget(body(t(u"onboarding.step3"), true));
    column->addWidget(body(t(u"onboarding.step.finish.notesHint"), true));
    QPushButton *settings = button(t(u"onboarding.step.finish.openSettings"), QStringLiteral("finishOpenSettings"),
        [this] { finishThen(m_model->actions().onOpenSettings); });
    settings->setIcon(themedIcon(QStringLiteral("preferences-system")));
    column->addLayout(leading(settings));
    QPushButton *dashboard = button(t(u"onboarding.step.finish.openDashboard"), QStringLiteral("finishOpenDashboard"),
        [this] { finishThen(m_model->actions().onOpenDashboard); });
    dashboard->setIcon(themedIcon(QStringLiteral("window-new")));
    column->addLayout(leading(dashboard));
    column->addStretch();
    return step;
}

} // namespace murmela

#include "moc_OnboardingView.cpp"
