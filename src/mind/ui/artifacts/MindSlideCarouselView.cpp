/*
 * Shows a slide deck one slide at a time and keeps it in step with an optional narration and its
 * chapters. The constructor builds the widgets the inputs call for, and the refresh methods fill
 * them from m_index, m_current and m_playing. While audio plays, a timer reads the player's
 * position, and setCurrent() passes it on to the slide, the time label and the chapter rows. A
 * click on a chapter goes the other way, from its start time to the player. An empty deck gets no
 * controls, so later code checks for widgets that were not made.
 */
#include "mind/ui/artifacts/MindSlideCarouselView.h"

#include <cmath>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "mind/ui/artifacts/MindArtifactStyle.h"
#include "mind/ui/artifacts/MindAudioBytes.h"
#include "mind/ui/artifacts/MindAudioChapterMarkers.h"
#include "mind/ui/artifacts/MindLazyAudioClip.h"

namespace murmela {

namespace {

using ScreenStyle::TextRole;
using ScreenStyle::Tone;
namespace Style = MindArtifactStyle;

// One chapter of the narration: its title and start, on a teal tint while it is the active one.
class CarouselChapterRow final : public QAbstractButton
{
public:
    explicit CarouselChapterRow(const MindClient::AudioChapterJSON &chapter)
    {
        setObjectName(QStringLiteral("mind-video-chapter-") + chapter.idResolved());
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(8);
        // An untitled chapter shows its id, and one with neither shows "ch".
        m_title = Style::tinted(
            chapter.title.value_or(chapter.id.value_or(QStringLiteral("ch"))), TextRole::Caption, QColor());
        row->addWidget(m_title, 1);
        row->addSpacing(4);
        row->addWidget(Style::label(Style::formatTime(chapter.startResolved()), TextRole::Caption2, Tone::Secondary));
        // The labels lie over the button, so they let the mouse through; otherwise a click on the
        // text might not reach the row.
        for (QLabel *label : findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        setActive(false);
    }

    // The title colour is chosen against the tint as it looks once blended over the window colour,
    // since the contrast of 4.5 has to hold for what is on screen, not for the translucent teal
    // itself.
    void setActive(bool active)
    {
        m_active = active;
        const QColor window = palette().color(QPalette::Window);
        const QColor fill = Style::over(Style::alpha(Style::teal(), 0.12), window);
        Style::tint(m_title, active ? MindColorContrast::readable({fill}, Style::teal(), 4.5) : Style::primary(this));
        update();
    }
    bool isActive() const { return m_active; }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An inactive row paints nothing and shows the window behind it. The tint painted below
        // has to match the one setActive() measures against.
        if (!m_active)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, Style::alpha(Style::teal(), 0.12));
    }

private:
    QLabel *m_title = nullptr;
    bool m_active = false;
};

QLabel *wrapped(const QString &text, TextRole role, Tone tone = Tone::Primary, bool bold = false)
{
    auto *label = Style::label(text, role, tone, bold);
    label->setWordWrap(true);
    return label;
}

bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

// Audio is set only when the body carries some, which later decides between the play bar and a
// notice. The new MindAudioBytes belongs to audioParent; with a null parent the view adopts it. A
// score that is not finite stays unset, so no quality panel is built. A finite one is clamped to a
// billion either way before the cast, which a 32-bit int can hold: 2.5 gives 3 and -2.5 gives -3.
MindSlideCarouselView::Inputs MindSlideCarouselView::inputsFrom(
    const MindClient::ArtifactBodyJSON &body, QObject *audioParent)
{
    Inputs inputs;
    MindArtifactParse::SlideDeck deck = MindArtifactParse::slides(body);
    inputs.title = deck.title;
    inputs.slides = std::move(deck.slides);
    if (body.audio_base64 && !body.audio_base64->isEmpty())
        inputs.audio = new MindAudioBytes(*body.audio_base64, audioParent);
    inputs.chapters = body.chapters.value_or(QList<MindClient::AudioChapterJSON>());
    inputs.audioError = body.audio_error;
    // Halves away from zero, as std::round does.
    if (body.quality_score && std::isfinite(*body.quality_score))
        inputs.qualityScore = int(std::round(std::clamp(*body.quality_score, -1e9, 1e9)));
    inputs.qualityHints = body.quality_hints.value_or(QList<MindClient::VideoQualityHintJSON>());
    return inputs;
}

MindSlideCarouselView::MindSlideCarouselView(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_timer(new QTimer(this))
    , m_clip(nullptr)
{
    setObjectName(QStringLiteral("mind-video-overview-carousel"));
    // Bytes that already have an owner are left with it; for parentless ones this view becomes the
    // owner.
    if (m_in.audio && !m_in.audio->parent())
        m_in.audio->setParent(this);
    m_clip = new MindLazyAudioClip(m_in.audio, this);
    // Reached both when the clip cannot be opened and when the player fails later. The error label
    // exists only with an audio bar, hence the check.
    connect(m_clip, &MindLazyAudioClip::failed, this, [this](const QString &error) {
        m_playing = false;
        m_timer->stop();
        if (m_playError) {
            m_playError->setText(error);
            m_playError->show();
        }
        refreshAudio();
    });
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &MindSlideCarouselView::tick);

    QVBoxLayout *layout = Style::column(this, 10);
    if (present(m_in.title)) {
        auto *title = Style::tinted(*m_in.title, TextRole::Caption,
            MindColorContrast::readable({palette().color(QPalette::Window)}, Style::teal(), 4.5), true);
        title->setWordWrap(true);
        layout->addWidget(title);
    }
    // Returning here leaves the stage, the audio bar and the buttons unmade; refreshStage() and
    // refreshAudio() return early in that state.
    if (m_in.slides.isEmpty()) {
        layout->addStretch(1);
        return;
    }

    auto *stage = new MindArtifactPanel(12);
    stage->setObjectName(QStringLiteral("mind-video-slide-stage"));
    stage->setFill(Style::primary(this, 0.06));
    stage->setMinimumHeight(120);
    auto *stageLayout = new QVBoxLayout(stage);
    stageLayout->setContentsMargins(12, 12, 12, 12);
    stageLayout->setSpacing(8);
    stageLayout->setAlignment(Qt::AlignTop);
    m_counter = Style::label(QString(), TextRole::Caption2, Tone::Secondary);
    stageLayout->addWidget(m_counter);
    m_badge = Style::tinted(QString(), TextRole::Caption2,
        MindColorContrast::readable(
            {Style::over(Style::primary(this, 0.06), palette().color(QPalette::Window))}, Style::indigo(), 4.5),
        true);
    stageLayout->addWidget(m_badge);
    m_slideTitle = wrapped(QString(), TextRole::Headline);
    stageLayout->addWidget(m_slideTitle);
    auto *quote = new MindArtifactPanel(0);
    quote->setLeadingBar(Style::alpha(Style::indigo(), 0.5), 2);
    auto *quoteLayout = new QVBoxLayout(quote);
    quoteLayout->setContentsMargins(8, 0, 0, 0);
    m_quoteText = wrapped(QString(), TextRole::Body);
    QFont italic = m_quoteText->font();
    italic.setItalic(true);
    m_quoteText->setFont(italic);
    quoteLayout->addWidget(m_quoteText);
    m_quote = quote;
    stageLayout->addWidget(quote);
    m_bullets = new QWidget;
    m_bulletLayout = Style::column(m_bullets, 2);
    stageLayout->addWidget(m_bullets);
    m_narration = wrapped(QString(), TextRole::Caption2, Tone::Secondary);
    m_narration->setContentsMargins(0, 4, 0, 0);
    stageLayout->addWidget(m_narration);
    m_stage = stage;
    layout->addWidget(stage);

    // The audio bar: Play with the time, or why there is no narration.
    if (hasAudio()) {
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(0, 4, 0, 4);
        bar->setSpacing(8);
        m_play = new QPushButton;
        m_play->setObjectName(QStringLiteral("mind-video-audio-play"));
        connect(m_play, &QPushButton::clicked, this, &MindSlideCarouselView::togglePlayback);
        bar->addWidget(m_play);
        m_time = Style::label(QString(), TextRole::Caption2, Tone::Secondary);
        bar->addWidget(m_time);
        bar->addStretch(1);
        layout->addLayout(bar);
        m_playError = wrapped(QString(), TextRole::Caption2, Tone::Danger);
        m_playError->setObjectName(QStringLiteral("mind-video-audio-play-error"));
        m_playError->hide();
        layout->addWidget(m_playError);
    } else if (present(m_in.audioError)) {
        auto *error = Style::label(Style::t(u"mind.studioVideoAudioError"), TextRole::Caption2, Tone::Warning);
        error->setObjectName(QStringLiteral("mind-video-audio-error"));
        layout->addWidget(error);
    } else {
        auto *pending = Style::label(Style::t(u"mind.studioVideoAudioPending"), TextRole::Caption2, Tone::Secondary);
        pending->setObjectName(QStringLiteral("mind-video-audio-pending"));
        layout->addWidget(pending);
    }

    if (m_in.qualityScore) {
        auto *quality = new MindArtifactPanel(8);
        quality->setObjectName(QStringLiteral("mind-video-quality"));
        quality->setFill(Style::primary(this, 0.05));
        auto *lines = new QVBoxLayout(quality);
        lines->setContentsMargins(8, 8, 8, 8);
        lines->setSpacing(4);
        // The locale follows the app's chosen language rather than the system's, so the number is
        // written to match the text around it.
        const QString score = AppLanguageStore::fillPlaceholders(Style::t(u"mind.studioVideoQualityScore"),
            {QLocale(AppLanguageRawValues.raw(AppLanguageStore::shared().current())).toString(*m_in.qualityScore)});
        lines->addWidget(wrapped(Style::t(u"mind.studioVideoQualityTitle") + QStringLiteral(" \u00b7 ") + score,
            TextRole::Caption, Tone::Primary, true));
        for (const MindClient::VideoQualityHintJSON &hint : m_in.qualityHints) {
            if (hint.message)
                lines->addWidget(wrapped(*hint.message, TextRole::Caption2, Tone::Secondary));
        }
        layout->addWidget(quality);
    }

    auto *controls = new QHBoxLayout;
    auto button = [&](const char16_t *key, const char *id) {
        auto *b = new QPushButton(Style::t(key));
        b->setObjectName(QString::fromLatin1(id));
        QFont font = b->font();
        font.setPointSizeF(QFont().pointSizeF() * 0.85);
        b->setFont(font);
        controls->addWidget(b);
        m_controls.append(b);
        return b;
    };
    m_previous = button(u"mind.studioSlidePrev", "mind-slide-prev");
    connect(m_previous, &QPushButton::clicked, this, &MindSlideCarouselView::previous);
    controls->addStretch(1);
    m_next = button(u"mind.studioSlideNext", "mind-slide-next");
    connect(m_next, &QPushButton::clicked, this, &MindSlideCarouselView::next);
    const bool anyAction
        = m_in.onExportPptx || m_in.onExportPdf || m_in.onExportMp4 || m_in.onExportMp4Music || m_in.onRegenAudio;
    if (anyAction)
        controls->addStretch(1);
    // The array is a local, but each entry points at a member of m_in. The click handlers copy
    // that pointer, which stays good as long as the view lives, and having the view as context
    // ends the connection with it.
    const std::pair<std::function<void()> *, std::pair<const char16_t *, const char *>> exports[] = {
        {&m_in.onExportPptx, {u"mind.studioExportPptx", "mind-slide-export-pptx"}},
        {&m_in.onExportPdf, {u"mind.studioExportPdf", "mind-slide-export-pdf"}},
        {&m_in.onExportMp4, {u"mind.studioExportMp4", "mind-slide-export-mp4"}},
        {&m_in.onExportMp4Music, {u"mind.studioExportMp4Music", "mind-slide-export-mp4-music"}},
    };
    for (const auto &[action, label] : exports) {
        if (*action)
            connect(button(label.first, label.second), &QPushButton::clicked, this, [action] { (*action)(); });
    }
    if (m_in.onRegenAudio) {
        m_regen = button(u"mind.studioRegenAudio", "mind-slide-regen-audio");
        connect(m_regen, &QPushButton::clicked, this, &MindSlideCarouselView::regenerate);
    }
    layout->addLayout(controls);

    if (!m_in.chapters.isEmpty()) {
        auto *chapters = new QWidget;
        chapters->setObjectName(QStringLiteral("mind-video-chapters"));
        QVBoxLayout *rows = Style::column(chapters, 6);
        rows->addWidget(Style::label(Style::t(u"mind.studioVideoChapters"), TextRole::Caption, Tone::Secondary, true));
        // Rows are appended in the order of m_ordered, and refreshChapters() pairs the two lists
        // by index; change one only together with the other.
        m_ordered = MindAudioChapterMarkers::sorted(m_in.chapters);
        for (const MindClient::AudioChapterJSON &chapter : m_ordered) {
            auto *row = new CarouselChapterRow(chapter);
            connect(row, &QAbstractButton::clicked, this, [this, chapter] { seekChapter(chapter); });
            rows->addWidget(row);
            m_chapterRows.append(row);
        }
        layout->addWidget(chapters);
    }
    auto *keys = wrapped(Style::t(u"mind.studioSlidePresenterKeys"), TextRole::Caption2, Tone::Secondary);
    keys->setObjectName(QStringLiteral("mind-slide-presenter-keys"));
    layout->addWidget(keys);

    refreshStage();
    refreshAudio();
    refreshChapters();
}

MindSlideCarouselView::~MindSlideCarouselView() = default;

bool MindSlideCarouselView::hasAudio() const
{
    return m_in.audio && !m_in.audio->isEmpty();
}

// Caps m_index at the last slide. An empty deck gives -1, which refreshStage() rules out before it
// indexes.
int MindSlideCarouselView::shownIndex() const
{
    return std::min(m_index, int(m_in.slides.size()) - 1);
}

// Reads back the labels on the stage, so each line carries its mark, and an empty list comes back
// when the stage was never built.
QStringList MindSlideCarouselView::bulletLines() const
{
    QStringList lines;
    if (!m_bullets)
        return lines;
    for (const QLabel *label : m_bullets->findChildren<QLabel *>())
        lines.append(label->text());
    return lines;
}

// previous() and next() stop at the ends of the deck and leave the player alone. While it plays, a
// later tick can set the slide again through syncSlide().
void MindSlideCarouselView::previous()
{
    m_index = std::max(m_index - 1, 0);
    refreshStage();
}

void MindSlideCarouselView::next()
{
    m_index = std::min(m_index + 1, int(m_in.slides.size()) - 1);
    refreshStage();
}

void MindSlideCarouselView::togglePlayback()
{
    // m_playing turns true only inside a use() callback, so a player exists here.
    if (m_playing) {
        m_clip->player()->pause();
        m_playing = false;
        m_timer->stop();
        refreshAudio();
        return;
    }
    // The callback may run much later, after a first decode, so m_playing is set inside it and the
    // button keeps saying Play until then.
    m_clip->use([this](AudioClipPlayer &player) {
        player.play();
        m_playing = true;
        startTick();
    });
}

void MindSlideCarouselView::seekChapter(const MindClient::AudioChapterJSON &chapter)
{
    const double start = chapter.startResolved();
    // A chapter without a slide index counts as slide 0. An index outside the deck, such as 3 with
    // three slides, is passed over here.
    const qint64 slide = chapter.slide_index.value_or(0);
    if (slide >= 0 && slide < m_in.slides.size()) {
        m_index = int(slide);
        refreshStage();
    }
    if (!hasAudio()) {
        setCurrent(start);
        return;
    }
    // The position is set before play(), so playback does not begin from the old place.
    // setCurrent() gets the position the player reports, which may differ from the one asked for,
    // and m_playing is already true so that its refresh shows Pause.
    m_clip->use([this, start](AudioClipPlayer &player) {
        player.setPosition(std::max(start, 0.0));
        m_playing = true;
        setCurrent(player.position());
        player.play();
        startTick();
    });
}

// The busy state goes on the button before the handler is called with the zero-based slide index,
// and a press while busy returns without calling it again.
void MindSlideCarouselView::regenerate()
{
    if (m_regenBusy || !m_in.onRegenAudio)
        return;
    m_regenBusy = true;
    refreshStage();
    m_in.onRegenAudio(m_index);
    // The guard only keeps a second press away; it does not wait for the regeneration.
    QTimer::singleShot(kRegenGuardMs, this, [this] {
        m_regenBusy = false;
        refreshStage();
    });
}

void MindSlideCarouselView::startTick()
{
    m_timer->start();
    refreshAudio();
}

void MindSlideCarouselView::tick()
{
    AudioClipPlayer *player = m_clip->player();
    // Read before the playing check, so the tick that finds the clip ended still shows its last
    // position.
    setCurrent(player ? player->position() : 0);
    if (player && player->playing())
        return;
    m_playing = false;
    m_timer->stop();
    refreshAudio();
}

void MindSlideCarouselView::setCurrent(double seconds)
{
    // The slide follows only a changed time. A repeated time, say 12.0 after 12.0, leaves a slide
    // picked with the buttons in place.
    const bool changed = seconds != m_current;
    m_current = seconds;
    if (changed)
        syncSlide(seconds);
    refreshAudio();
    refreshChapters();
}

void MindSlideCarouselView::syncSlide(double seconds)
{
    const std::optional<int> slide = MindVideoChapterMarkers::slideIndex(
        MindAudioChapterMarkers::sorted(m_in.chapters), seconds, int(m_in.slides.size()));
    // No value leaves the slide alone, and an equal one is skipped so that the bullets are not
    // rebuilt on every tick.
    if (slide && *slide != m_index) {
        m_index = *slide;
        refreshStage();
    }
}

void MindSlideCarouselView::refreshStage()
{
    if (m_in.slides.isEmpty())
        return;
    const int shown = shownIndex();
    const MindArtifactParse::Slide &slide = m_in.slides.at(shown);
    m_counter->setText(QStringLiteral("%1 / %2").arg(shown + 1).arg(m_in.slides.size()));
    // Role "intro" with layout "checklist" reads "INTRO · CHECKLIST"; with neither, the badge is
    // hidden.
    QStringList badge;
    if (slide.role)
        badge.append(*slide.role);
    if (slide.layout)
        badge.append(*slide.layout);
    m_badge->setText(badge.join(QStringLiteral(" \u00b7 ")).toUpper());
    m_badge->setVisible(!badge.isEmpty());
    m_slideTitle->setText(slide.title);
    m_quoteText->setText(slide.quote.value_or(QString()));
    m_quote->setVisible(present(slide.quote));
    // takeAt() hands over the item, and deleting that leaves its widget, so both are deleted.
    // Deleting at once, not later, keeps old labels out of bulletLines().
    while (QLayoutItem *item = m_bulletLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString mark = slide.layout == u"checklist" ? QStringLiteral("\u2611 ") : QStringLiteral("\u2022 ");
    for (const QString &bullet : slide.bullets)
        m_bulletLayout->addWidget(wrapped(mark + bullet, TextRole::Caption));
    m_bullets->setVisible(!slide.bullets.isEmpty());
    m_narration->setText(slide.narration.value_or(QString()));
    m_narration->setVisible(present(slide.narration));
    // With three slides, index 0 allows only Next and index 2 only Previous.
    m_previous->setEnabled(m_index > 0);
    m_next->setEnabled(m_index < m_in.slides.size() - 1);
    if (m_regen) {
        m_regen->setText(Style::t(m_regenBusy ? u"mind.studioRegenBusy" : u"mind.studioRegenAudio"));
        m_regen->setEnabled(!m_regenBusy);
    }
}

// Does nothing without an audio bar. The duration can be read only once a player exists, so until
// then the label names the narration instead of a time.
void MindSlideCarouselView::refreshAudio()
{
    if (!m_play)
        return;
    m_play->setText(Style::t(m_playing ? u"mind.studioPause" : u"mind.studioPlay"));
    if (AudioClipPlayer *player = m_clip->player())
        m_time->setText(Style::formatTime(m_current) + QStringLiteral(" / ") + Style::formatTime(player->duration()));
    else
        m_time->setText(Style::t(u"mind.studioVideoNarration"));
}

void MindSlideCarouselView::refreshChapters()
{
    // Rows are matched by resolved id, so chapters that share an id light up together; with no
    // active chapter every row is cleared. The cast holds because only CarouselChapterRow objects
    // are put in m_chapterRows.
    const std::optional<QString> active = MindAudioChapterMarkers::activeChapterID(m_ordered, m_current);
    for (qsizetype i = 0; i < m_chapterRows.size(); ++i)
        static_cast<CarouselChapterRow *>(m_chapterRows.at(i))
            ->setActive(active && *active == m_ordered.at(i).idResolved());
}

// Hiding the view stops the sound and the timer. The opened player is kept, so the next Play needs
// no new decode.
void MindSlideCarouselView::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    m_clip->stop();
    m_playing = false;
    refreshAudio();
    QWidget::hideEvent(event);
}

} // namespace murmela

#include "moc_MindSlideCarouselView.cpp"
