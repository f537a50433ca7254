/*
 * Shows the wizard step the model is on and turns the frame's skip, back and forward buttons into
 * calls on the model. The buttons change nothing here themselves: the model's stepChanged signal
 * leads to showStep(), which swaps the content widget and moves the progress, and its changed
 * signal leads to refresh(), which adapts only the footer. The view remembers just the number of
 * the step it has built, so that a step is not built twice.
 */
#include "onboarding/ui/OnboardingWizardView.h"

#include <QPushButton>
#include <QScrollArea>

#include "foundation/config/ConfigStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "onboarding/ui/FirstDictationTutorialView.h"
#include "onboarding/ui/OnboardingModel.h"
#include "onboarding/ui/PermissionsPrimerView.h"
#include "onboarding/ui/WelcomeView.h"

namespace murmela {

using uitext::t;

OnboardingWizardView::OnboardingWizardView(OnboardingModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_frame(OnboardingWidgets::stepFrame(this, t(u"onboarding.welcome")))
{
    setObjectName(QStringLiteral("onboardingWizard"));
    connect(m_frame.skip, &QPushButton::clicked, this, [this] { m_model.finish(true); });
    connect(m_frame.back, &QPushButton::clicked, this, [this] { m_model.wizardBack(); });
    connect(m_frame.forward, &QPushButton::clicked, this, [this] { m_model.wizardForward(); });
    connect(&model, &OnboardingModel::stepChanged, this, &OnboardingWizardView::showStep);
    connect(&model, &OnboardingModel::changed, this, &OnboardingWizardView::refresh);
    // The signals report later changes only, so the step the model is already on is drawn here.
    showStep();
}

void OnboardingWizardView::showStep()
{
    // A repeated signal for the step on show must not rebuild it, since that would throw away the
    // state of its content widget. The initial -1 matches no step, so the first call inside the
    // wizard builds one.
    if (!m_model.inWizard() || int(m_model.wizardStep()) == m_shownStep)
        return;
    m_shownStep = int(m_model.wizardStep());
    switch (m_model.wizardStep()) {
    case OnboardingWizardStep::welcome: {
        const AppConfig &config = m_model.configStore().config();
        // The permissions-first welcome, gone back to, is the text one: never the video.
        const OnboardingVariant shown = m_model.variant() == OnboardingVariant::permissionsFirst
            ? OnboardingVariant::textWelcome
            : m_model.variant();
        m_content = new WelcomeView(shown, config.hubURL, config.apiBaseURL);
        break;
    }
    case OnboardingWizardStep::permissions:
        m_content = new PermissionsPrimerView(m_model);
        break;
    case OnboardingWizardStep::tutorial:
        m_content = new FirstDictationTutorialView(m_model);
        break;
    }
    // Deletes the previous step's widget; m_content already points at the new one.
    OnboardingWidgets::setContent(m_frame, m_content);
    // The step's enum value is its zero-based position: permissions, with value 1, shows as step 2
    // of 3. A step added to the enum needs this total raised as well.
    OnboardingWidgets::showProgress(m_frame, u"onboarding.wizard.progress", m_shownStep + 1, 3);
    refresh();
}

void OnboardingWizardView::refresh()
{
    const OnboardingWizardStep step = m_model.wizardStep();
    m_frame.back->setHidden(step == OnboardingWizardStep::welcome);
    // After a first dictation the tutorial goes on; before one, it is skipped.
    const bool heard = m_model.tutorial().showSuccess;
    const char16_t *forwardKey = step == OnboardingWizardStep::welcome ? u"onboarding.getStarted"
        : step == OnboardingWizardStep::permissions || heard           ? u"common.next"
                                                                       : u"onboarding.tutorial.skipToSetup";
    // The one button changes its meaning with the step, so its accessible name has to follow the
    // visible text.
    m_frame.forward->setText(t(forwardKey));
    m_frame.forward->setAccessibleName(m_frame.forward->text());
    // Notifications are optional.
    m_frame.forward->setEnabled(step != OnboardingWizardStep::permissions || (m_model.micOK() && m_model.axOK()));
}

} // namespace murmela

#include "moc_OnboardingWizardView.cpp"
