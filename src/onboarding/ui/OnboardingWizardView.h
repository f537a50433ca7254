#pragma once

#include <QWidget>

#include "onboarding/ui/OnboardingWidgets.h"

namespace murmela {

class OnboardingModel;

// The first thing a new user sees: welcome, permissions and a first test dictation under one
// header (title, skip, progress) and footer (back, forward). Its step lives in the model; skip
// ends the whole first run, completing it hands over to the setup steps.
class OnboardingWizardView final : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingWizardView(OnboardingModel &model, QWidget *parent = nullptr);

    const OnboardingWidgets::StepFrame &frame() const { return m_frame; }
    QWidget *content() const { return m_content; }

private:
    void showStep();
    void refresh();

    OnboardingModel &m_model;
    OnboardingWidgets::StepFrame m_frame;
    QWidget *m_content = nullptr;
    int m_shownStep = -1;
};

} // namespace murmela
