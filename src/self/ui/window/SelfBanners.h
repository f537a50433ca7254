#pragma once

#include <functional>

#include <QFrame>

#include "self/errors/SelfApiErrors.h"

class QLabel;
class QPushButton;

namespace murmela {

// Why the service refuses the assistant, with the one fix for the first two kinds: cloud sync
// on for `disabled`, the privacy settings for `trainingOptOut`, each only when given.
class SelfErrorBannerView final : public QFrame
{
    Q_OBJECT

public:
    explicit SelfErrorBannerView(QWidget *parent = nullptr);

    void present(
        SelfErrorKind kind, std::function<void()> onOpenPrivacySettings, std::function<void()> onEnableCloudSync);

private:
    QLabel *m_title;
    QLabel *m_body;
    QPushButton *m_action;
    std::function<void()> m_run;
};

// How many captures wait in the outboxes, with a retry and a help link.
class SelfCaptureOutboxBanner final : public QFrame
{
    Q_OBJECT

public:
    explicit SelfCaptureOutboxBanner(std::function<void()> onRetry, QWidget *parent = nullptr);

    void setCount(int count);

private:
    QLabel *m_message;
};

} // namespace murmela
