#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace murmela {

class OnboardingModel;

// The wizard's permissions step: one card per permission (microphone, accessibility,
// notifications) with its state and, while it is missing, the way to grant it. The flags are
// the model's, which its poll keeps current.
class PermissionsPrimerView final : public QWidget
{
    Q_OBJECT

public:
    explicit PermissionsPrimerView(OnboardingModel &model, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Card
    {
        QLabel *symbol;
        QLabel *status;
        QPushButton *button;
        // Why it is missing, where something can be said (the microphone without a sound server).
        QLabel *reason;
    };

    void refresh();

    OnboardingModel &m_model;
    Card m_cards[3];
};

} // namespace murmela
