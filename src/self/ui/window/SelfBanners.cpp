/*
 * Builds two framed notices: one for a refusal by the service, one for captures that wait to be
 * sent. The first is reused: each call of present sets its colours, texts and button action again
 * from the error kind. The second is fixed when built, except for its count. Both draw their frame
 * through a style sheet with translucent colours made by rgba.
 */
#include "self/ui/window/SelfBanners.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/UiCountText.h"
#include "foundation/L10n/UiText.h"
#include "foundation/ui/HelpArticleButton.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

const QColor kRed(0xD7, 0x37, 0x2F);
const QColor kOrange(0xE0, 0x7B, 0x00);

// Writes the colour as a style sheet value; the colour's own alpha is ignored in favour of
// `alpha`. kOrange at 0.12 gives "rgba(224,123,0,0.12)".
QString rgba(QColor color, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

} // namespace

SelfErrorBannerView::SelfErrorBannerView(QWidget *parent)
    : QFrame(parent)
    , m_title(new QLabel(this))
    , m_body(new QLabel(this))
    , m_action(new QPushButton(this))
{
    setObjectName(QStringLiteral("self-error-banner"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    QFont title = m_title->font();
    title.setBold(true);
    m_title->setFont(title);
    m_title->setWordWrap(true);
    m_body->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addWidget(m_body);
    layout->addWidget(m_action, 0, Qt::AlignLeft);
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run();
    });
}

void SelfErrorBannerView::present(
    SelfErrorKind kind, std::function<void()> onOpenPrivacySettings, std::function<void()> onEnableCloudSync)
{
    // Red goes with the two kinds that have a title and may offer an action; other kinds are
    // orange with the body alone.
    const bool red = kind == SelfErrorKind::disabled || kind == SelfErrorKind::trainingOptOut;
    const QColor color = red ? kRed : kOrange;
    // The object name in the selector keeps the border and background on the frame; a bare rule
    // would reach the labels inside too.
    setStyleSheet(QStringLiteral("#self-error-banner { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(rgba(color, red ? 0.08 : 0.10), rgba(color, 0.35)));
    m_title->setVisible(red);
    m_title->setText(kind == SelfErrorKind::disabled ? uitext::t(u"self.error.disabledTitle")
                                                     : uitext::t(u"self.error.trainingOptOutTitle"));
    m_body->setText(SelfApiErrors::body(kind));
    // Emptied first, since the banner is reused: an action left from an earlier kind would
    // otherwise keep the button visible. `disabled` without its callback thus ends with no button.
    m_run = {};
    if (kind == SelfErrorKind::disabled && onEnableCloudSync) {
        m_run = std::move(onEnableCloudSync);
        m_action->setText(uitext::t(u"self.error.enableCloudSync"));
    } else if (kind == SelfErrorKind::trainingOptOut && onOpenPrivacySettings) {
        m_run = std::move(onOpenPrivacySettings);
        m_action->setText(uitext::t(u"self.error.openPrivacySettings"));
    }
    m_action->setVisible(bool(m_run));
}

SelfCaptureOutboxBanner::SelfCaptureOutboxBanner(std::function<void()> onRetry, QWidget *parent)
    : QFrame(parent)
    , m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("self-capture-outbox-banner"));
    setStyleSheet(
        QStringLiteral("#self-capture-outbox-banner { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(rgba(kOrange, 0.12), rgba(kOrange, 0.35)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(themedIcon(QStringLiteral("mail-send")).pixmap(16, 16));
    layout->addWidget(icon);
    layout->addWidget(m_message);
    layout->addStretch(1);
    auto *retry = new QPushButton(uitext::t(u"self.captureOutboxRetry"), this);
    // Opens the article through the application's opener; without one it does nothing.
    auto *learn = new HelpArticleButton(QStringLiteral("troubleshooting"), QStringLiteral("sync-outbox"), this);
    layout->addWidget(retry);
    layout->addWidget(learn);
    // `onRetry` must hold a callable, as it is invoked without a check.
    connect(retry, &QPushButton::clicked, this, [onRetry] { onRetry(); });
}

// Sets the same text for the eye and for screen readers. Showing or hiding the banner is left to
// its owner, also at a count of 0.
void SelfCaptureOutboxBanner::setCount(int count)
{
    const QString text = uiCountText(u"self.captureOutboxBanner", count);
    m_message->setText(text);
    setAccessibleName(text);
}

} // namespace murmela

#include "moc_SelfBanners.cpp"
