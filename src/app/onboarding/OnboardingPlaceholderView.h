#pragma once

#include <functional>

#include <QWidget>

namespace murmela {

// The welcome window's content while the guided first run is not built: it says so and offers
// the ways in that exist (the microphone and accessibility settings of the desktop, the
// application's settings) and a way past it.
class OnboardingPlaceholderView final : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> openMicrophoneSettings;
        std::function<void()> openAccessibilitySettings;
        std::function<void()> openSettings;
        // The user is done with the first run.
        std::function<void()> finish;
        // The user closed the welcome window (its close button or Escape) without finishing.
        std::function<void()> dismiss;
    };

    explicit OnboardingPlaceholderView(Actions actions, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::function<void()> m_dismiss;
    QWidget *m_watched = nullptr;
};

} // namespace murmela
