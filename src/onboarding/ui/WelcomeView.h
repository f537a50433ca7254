#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "onboarding/OnboardingStore.h"

class QMediaPlayer;
class QStackedLayout;

namespace murmela {

// The wizard's first step: a hero (the muted, looping intro video, or three icons), the three
// benefits and a get-started button. A video that cannot play gives way to the icons and is
// recorded locally once per showing.
class WelcomeView final : public QWidget
{
    Q_OBJECT

public:
    // Its way on is the wizard's footer button.
    WelcomeView(OnboardingVariant variant, std::optional<QString> hubBase, QString apiBase, QWidget *parent = nullptr);
    ~WelcomeView() override;

    bool showsVideo() const;
    bool videoFailed() const { return m_videoFailed; }
    QMediaPlayer *player() const { return m_player; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void prepareVideo();
    void releaseVideo();
    void fail(const QString &reason, bool record);

    OnboardingVariant m_variant;
    std::optional<QString> m_hubBase;
    QString m_apiBase;
    bool m_videoFailed = false;
    QMediaPlayer *m_player = nullptr;
    QStackedLayout *m_hero;
    QWidget *m_icons;
    QWidget *m_videoSlot;
};

} // namespace murmela
