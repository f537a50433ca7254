#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "onboarding/OnboardingActions.h"
#include "onboarding/ui/OnboardingPermissions.h"
#include "onboarding/ui/OnboardingWidgets.h"

namespace murmela {

class AuthStore;
class ConfigStore;
class OnboardingModel;
class OnboardingWizardView;

// The welcome window's content: the wizard, then the seven setup steps (microphone, hotkey,
// languages, privacy, account, demo, finish) in one frame. Every opening builds a new one, so
// the first run starts at the wizard's first step. Leaving the screen stops the poll, the level
// meter and any test dictation.
class OnboardingView final : public QWidget
{
    Q_OBJECT

public:
    OnboardingView(AuthStore &authStore, ConfigStore &configStore, OnboardingActions actions,
        OnboardingPermissions permissions, std::function<void()> onComplete, QWidget *parent = nullptr);
    ~OnboardingView() override;

    OnboardingModel &model() const { return *m_model; }
    OnboardingWizardView *wizard() const { return m_wizard; }
    // The setup steps' frame; its widgets exist once the wizard has handed over.
    QWidget *setup() const { return m_setup; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showStep();
    void refresh();
    QWidget *microphoneStep();
    QWidget *hotkeyStep();
    QWidget *languagesStep();
    QWidget *privacyStep();
    QWidget *accountStep();
    QWidget *demoStep();
    QWidget *finishStep();
    // Finishes as completed, then calls `open` (copied first: finishing closes the window).
    void finishThen(const std::function<void()> &open);

    AuthStore &m_authStore;
    OnboardingModel *m_model;
    OnboardingWizardView *m_wizard;
    QWidget *m_setup = nullptr;
    OnboardingWidgets::StepFrame m_frame {};
    int m_shownStep = -1;
    // What the current step redraws on every change of the model.
    std::vector<std::function<void()>> m_updaters;
};

} // namespace murmela
