/*
 * Builds the welcome step and runs the intro video over its icon tiles. The hero is a stack of two
 * pages, tiles and video slot, with the tiles in front by default. Showing the view creates the
 * player if the variant wants a video, and the first valid frame brings the video page forward. A
 * failure returns to the tiles and releases the player later; hiding the view releases it at once
 * and clears the failure, so the next showing tries again.
 */
#include "onboarding/ui/WelcomeView.h"

#include <QAudioOutput>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include "foundation/HubLinks.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "onboarding/OnboardingAnalytics.h"
#include "onboarding/ui/OnboardingWidgets.h"

namespace murmela {

using uitext::t;

namespace {

// One entry feeds both places a benefit appears: its tile in the hero and its row of text below.
struct Benefit
{
    const char16_t *key;
    const char *icon;
    QColor color;
};

const Benefit kBenefits[] = {
    {u"onboarding.welcome.benefit.dictate", "status/audio-input-microphone-symbolic", QColor(0x2F, 0x7B, 0xEA)},
    {u"onboarding.welcome.benefit.polish", "nav/sparkles", QColor(0x8E, 0x44, 0xAD)},
    {u"onboarding.welcome.benefit.mind", "nav/brain.head.profile", QColor(0x16, 0xA0, 0x85)},
};

// A 72 pixel tile with a 36 pixel glyph, its background a 12 percent tint of the glyph's own
// colour. It has no parent until the caller adds it to a layout.
QWidget *iconTile(const Benefit &benefit)
{
    QFrame *tile = OnboardingWidgets::tinted(benefit.color, 12, 14);
    tile->setFixedSize(72, 72);
    auto *layout = new QVBoxLayout(tile);
    auto *glyph = new QLabel;
    glyph->setPixmap(OnboardingWidgets::symbol(QString::fromLatin1(benefit.icon), 36, benefit.color));
    glyph->setAlignment(Qt::AlignCenter);
    layout->addWidget(glyph);
    return tile;
}

} // namespace

WelcomeView::WelcomeView(OnboardingVariant variant, std::optional<QString> hubBase, QString apiBase, QWidget *parent)
    : QWidget(parent)
    , m_variant(variant)
    , m_hubBase(std::move(hubBase))
    , m_apiBase(std::move(apiBase))
{
    setObjectName(QStringLiteral("wizardWelcome"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *heroBox = new QWidget;
    heroBox->setFixedHeight(160);
    m_hero = new QStackedLayout(heroBox);
    m_icons = new QWidget;
    m_icons->setObjectName(QStringLiteral("welcomeIcons"));
    auto *icons = new QHBoxLayout(m_icons);
    icons->setSpacing(20);
    icons->addStretch();
    for (const Benefit &benefit : kBenefits)
        icons->addWidget(iconTile(benefit));
    icons->addStretch();
    m_hero->addWidget(m_icons);
    m_videoSlot = new QWidget;
    m_videoSlot->setObjectName(QStringLiteral("welcomeVideo"));
    // The layout installs itself on the slot, which owns it; prepareVideo() and releaseVideo()
    // reach it through layout().
    new QVBoxLayout(m_videoSlot);
    m_videoSlot->layout()->setContentsMargins(0, 0, 0, 0);
    m_hero->addWidget(m_videoSlot);
    m_hero->setCurrentWidget(m_icons);
    column->addWidget(heroBox);

    auto *benefits = new QVBoxLayout;
    benefits->setSpacing(10);
    benefits->addWidget(OnboardingWidgets::headline(t(u"onboarding.step.welcome.title")));
    for (const Benefit &benefit : kBenefits) {
        auto *row = new QHBoxLayout;
        auto *glyph = new QLabel;
        glyph->setPixmap(OnboardingWidgets::symbol(QString::fromLatin1(benefit.icon), 18, benefit.color));
        row->addWidget(glyph, 0, Qt::AlignTop);
        row->addWidget(OnboardingWidgets::body(t(benefit.key)), 1);
        benefits->addLayout(row);
    }
    column->addLayout(benefits);
    column->addStretch();
}

// Disconnects and stops the player while the members its handlers use still exist; the base class
// deletes child objects only afterwards.
WelcomeView::~WelcomeView()
{
    releaseVideo();
}

// Tells whether this showing is meant to have a video, not whether a picture is visible: it is
// already true while the tiles stand in during loading.
bool WelcomeView::showsVideo() const
{
    return m_variant == OnboardingVariant::videoWelcome && !m_videoFailed;
}

void WelcomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A further show event with a player in place must not start a second one.
    if (showsVideo() && !m_player)
        prepareVideo();
}

void WelcomeView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Shown again, the step starts afresh.
    releaseVideo();
    m_videoFailed = false;
    m_hero->setCurrentWidget(m_icons);
}

void WelcomeView::prepareVideo()
{
    const std::optional<QUrl> address = HelpMediaURL::welcomeVideo(m_hubBase, m_apiBase);
    // Without an address there is nothing to play: the tiles stay and no failure is recorded. No
    // player exists yet, so the queued release finds nothing to do.
    if (!address) {
        fail({}, false);
        return;
    }
    // The tiles stand until the video has loaded: one that never opens (no network, a hub that
    // does not resolve) leaves them in place rather than an empty box.
    m_hero->setCurrentWidget(m_icons);
    m_player = new QMediaPlayer(this);
    auto *audio = new QAudioOutput(m_player);
    audio->setMuted(true);
    m_player->setAudioOutput(audio);
    m_player->setLoops(QMediaPlayer::Infinite);
    auto *video = new QVideoWidget;
    video->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_videoSlot->layout()->addWidget(video);
    m_player->setVideoOutput(video);
    // One broken video may be reported both here and as InvalidMedia below; fail() lets only the
    // first report through.
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &description) {
        fail(description.isEmpty() ? QStringLiteral("unplayable") : description, true);
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            fail(QStringLiteral("unplayable"), true);
    });
    // Shown from its first picture on: a stream that loads but never draws (offline, a codec
    // missing) would leave an empty box where the tiles stood.
    connect(video->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        // Frames may still arrive between a failure and the queued release. Without the check of
        // m_videoFailed, one of them would bring the video page back over the tiles.
        if (m_player && !m_videoFailed && frame.isValid())
            m_hero->setCurrentWidget(m_videoSlot);
    });
    // Set after the handlers are connected, so that an error raised while the source is being
    // opened is not missed.
    m_player->setSource(*address);
    m_player->play();
}

// Ends the video for this showing. The flag set here lasts until hideEvent() clears it, which
// limits the record to one per showing.
void WelcomeView::fail(const QString &reason, bool record)
{
    if (m_videoFailed)
        return;
    m_videoFailed = true;
    m_hero->setCurrentWidget(m_icons);
    // Queued because this runs inside the player's own signals, where the player should not be
    // taken apart. The call is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(this, &WelcomeView::releaseVideo, Qt::QueuedConnection);
    if (record)
        OnboardingAnalytics::track(QStringLiteral("onboarding_video_failed"), {{QStringLiteral("reason"), reason}});
}

// May be called at any time and repeatedly; without a player it does nothing.
void WelcomeView::releaseVideo()
{
    if (!m_player)
        return;
    // Comes first so that stopping the player cannot call back into the handlers. The output is
    // then detached before the loop deletes the video widget it points to.
    m_player->disconnect(this);
    m_player->stop();
    m_player->setVideoOutput(nullptr);
    m_player->deleteLater();
    m_player = nullptr;
    // takeAt() hands over the item but does not delete its widget, so both are deleted here,
    // leaving the slot empty for the next video.
    while (QLayoutItem *item = m_videoSlot->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace murmela

#include "moc_WelcomeView.cpp"
