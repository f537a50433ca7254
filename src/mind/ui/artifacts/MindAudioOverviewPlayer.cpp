/*
 * Builds the widgets for an audio overview, either a pending preview or a player, and drives the
 * playback. Play and seek hand `m_clip` a callback that receives the player; a timer then polls
 * the position, and `refresh` carries `m_playing` and `m_current` to the button, the time label
 * and the chapter rows. The question sheet is built on first opening and follows the same pattern:
 * handlers and the `submitAsk` coroutine change the ask fields, then `refreshSheet` shows them.
 * Opening the sheet pauses the overview, and resuming stops a spoken answer before the overview
 * plays on.
 */
#include "mind/ui/artifacts/MindAudioOverviewPlayer.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include "base/Coro.h"
#include "foundation/appearance/MindColorContrast.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/ui/artifacts/MindArtifactStyle.h"
#include "mind/ui/artifacts/MindAudioBytes.h"
#include "mind/ui/artifacts/MindAudioChapterMarkers.h"
#include "mind/ui/artifacts/MindLazyAudioClip.h"
#include "mind/window/MindCallOutcome.h"

namespace murmela {

namespace {

using ScreenStyle::TextRole;
using ScreenStyle::Tone;
namespace Style = MindArtifactStyle;

// One chapter: its start, title and speaker on a rounded fill, teal while it is the active one.
class ChapterRow final : public QAbstractButton
{
public:
    explicit ChapterRow(const MindClient::AudioChapterJSON &chapter)
    {
        setObjectName(QStringLiteral("mind-audio-chapter-") + chapter.idResolved());
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        m_start = Style::tinted(Style::formatTime(chapter.startResolved()), TextRole::Caption2, QColor());
        m_start->setFixedWidth(36);
        row->addWidget(m_start, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = Style::tinted(chapter.title.value_or(QString()), TextRole::Caption, QColor());
        m_title->setWordWrap(true);
        texts->addWidget(m_title);
        if (chapter.speaker && !chapter.speaker->isEmpty()) {
            m_speaker = Style::tinted(*chapter.speaker, TextRole::Caption2, QColor());
            texts->addWidget(m_speaker);
        }
        row->addLayout(texts, 1);
        // The labels cover much of the button, so they let mouse events through and the press and
        // release land on the row itself.
        for (QLabel *label : findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The labels were made with an invalid QColor; this gives them their real colours. It has
        // to come after they are created, as `m_start` and `m_title` are used without a null
        // check.
        setActive(false);
    }

    void setActive(bool active)
    {
        m_active = active;
        const QColor white(Qt::white);
        // This is the same choice of fill as in `paintEvent`. Change both together, or the text
        // colours are worked out against a background that is not the one drawn.
        const QList<QColor> fill {active ? activeFill() : palette().color(QPalette::Button)};
        auto readable = [&](const QColor &color) { return MindColorContrast::readable(fill, color, 4.5); };
        Style::tint(m_start, readable(active ? Style::alpha(white, 0.85) : Style::secondary(this)));
        Style::tint(m_title, readable(active ? white : Style::primary(this)));
        if (m_speaker)
            Style::tint(m_speaker, readable(active ? Style::alpha(white, 0.8) : Style::secondary(this)));
        // The label tints do not cover the fill: `paintEvent` reads `m_active`, so the row must be
        // repainted.
        update();
    }
    bool isActive() const { return m_active; }
    // A darker teal than the charts' so that white text on it reads at 4.5:1.
    static QColor activeFill() { return QColor(0, 112, 128); }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // QAbstractButton leaves painting to its subclass. Only the fill is drawn here; the labels are
    // child widgets and paint themselves on top of it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, m_active ? activeFill() : palette().color(QPalette::Button));
    }

private:
    QLabel *m_start = nullptr;
    QLabel *m_title = nullptr;
    // Stays null when the chapter has no speaker or an empty one, so it is checked before use.
    QLabel *m_speaker = nullptr;
    bool m_active = false;
};

// The text follows the width of the area and wraps, so only vertical scrolling is needed once it
// is taller than `maxHeight`. The area is returned without a parent; the caller's layout gives it
// one.
QScrollArea *scriptArea(const QString &script, TextRole role, int maxHeight)
{
    auto *text = Style::label(script, role);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(text);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setMaximumHeight(maxHeight);
    area->viewport()->setAutoFillBackground(false);
    // `QScrollArea::setWidget` switches the widget's background fill on, so this must come after
    // it for the surface behind to show through.
    text->setAutoFillBackground(false);
    return area;
}

// Used both to enable the Ask button and to take the text that is sent, so a question made only of
// spaces is refused in both places.
QString trimmedQuestion(const QString &text)
{
    return text.trimmed();
}

} // namespace

// Adds one row for each chapter in the same order, so that `m_rows` and `m_chapters` share their
// indexes; `setActiveChapterID` depends on that.
MindAudioChapterList::MindAudioChapterList(QList<MindClient::AudioChapterJSON> chapters, QWidget *parent)
    : QWidget(parent)
    , m_chapters(std::move(chapters))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(Style::label(Style::t(u"mind.studioAudioChapters"), TextRole::Caption2, Tone::Secondary, true));
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("mind-audio-chapters"));
    auto *rowLayout = new QVBoxLayout(rows);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(4);
    for (const MindClient::AudioChapterJSON &chapter : m_chapters) {
        auto *row = new ChapterRow(chapter);
        const double start = chapter.startResolved();
        connect(row, &QAbstractButton::clicked, this, [this, start] { Q_EMIT seekRequested(start); });
        rowLayout->addWidget(row);
        m_rows.append(row);
    }
    layout->addWidget(rows);
}

// With no id every row goes inactive; chapters that resolve to the same id light up together. The
// cast holds because the constructor puts nothing but ChapterRow objects into `m_rows`.
void MindAudioChapterList::setActiveChapterID(const std::optional<QString> &id)
{
    m_active = id;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        static_cast<ChapterRow *>(m_rows.at(i))->setActive(id && *id == m_chapters.at(i).idResolved());
}

MindAudioChapterPendingPreview::MindAudioChapterPendingPreview(
    QList<MindClient::AudioChapterJSON> chapters, std::optional<QString> script, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mind-audio-pending"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(Style::label(Style::t(u"mind.studioAudioPending"), TextRole::Caption, Tone::Secondary));
    if (!chapters.isEmpty()) {
        const QList<MindClient::AudioChapterJSON> ordered = MindAudioChapterMarkers::sorted(chapters);
        m_chapters = new MindAudioChapterList(ordered);
        // The list is known not to be empty here, so `first()` is valid. The earliest chapter is
        // shown as active although nothing plays.
        m_chapters->setActiveChapterID(ordered.first().idResolved());
        // Disabling the list disables its rows with it, so a click cannot ask for a seek that
        // nothing would answer.
        m_chapters->setEnabled(false);
        layout->addWidget(m_chapters);
    }
    if (script && !script->isEmpty())
        layout->addWidget(scriptArea(*script, TextRole::Caption, 120));
}

// Sections are built only when there is something for them: the join button needs a notebook id,
// the chapter list a chapter and the disclosure a script with text. `m_join` and `m_chapters` stay
// null otherwise.
MindAudioOverviewPlayer::MindAudioOverviewPlayer(MindAudioBytes *audio, QString mime,
    QList<MindClient::AudioChapterJSON> chapters, std::optional<QString> script, QString notebookID, QString artifactID,
    QWidget *parent)
    : QWidget(parent)
    , m_clip(new MindLazyAudioClip(audio, this))
    , m_mime(std::move(mime))
    , m_chapterList(std::move(chapters))
    , m_script(std::move(script))
    , m_notebookID(std::move(notebookID))
    , m_artifactID(std::move(artifactID))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("mind-audio-player"));
    // An audio object without a parent, such as the one `forArtifact` makes, is adopted and
    // deleted with this widget. One that has a parent stays with that owner, which must keep it
    // alive as long as it is played.
    if (audio && !audio->parent())
        audio->setParent(this);
    // A failure puts the state back to not playing, so the button offers Play again and the next
    // press goes through `play` once more.
    connect(m_clip, &MindLazyAudioClip::failed, this, [this](const QString &error) {
        m_playing = false;
        showError(error);
        refresh();
    });
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &MindAudioOverviewPlayer::tick);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_play = new QPushButton;
    m_play->setObjectName(QStringLiteral("mind-audio-play"));
    connect(m_play, &QPushButton::clicked, this, &MindAudioOverviewPlayer::togglePlayback);
    row->addWidget(m_play, 0, Qt::AlignVCenter);
    row->addWidget(
        Style::label(Style::t(u"mind.studioAudio"), TextRole::Caption, Tone::Secondary), 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_time = Style::label(QString(), TextRole::Caption2, Tone::Secondary);
    // Hidden until `refresh` finds a player, because the total duration is read from it.
    m_time->hide();
    row->addWidget(m_time, 0, Qt::AlignVCenter);
    layout->addLayout(row);

    m_error = Style::label(QString(), TextRole::Caption, Tone::Danger);
    m_error->setObjectName(QStringLiteral("mind-audio-error"));
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);

    // A question is put to a notebook, so without its id there is no way into the interactive mode
    // from here.
    if (!m_notebookID.isEmpty()) {
        m_join = new QPushButton(Style::t(u"mind.studio.interactiveJoin"));
        m_join->setObjectName(QStringLiteral("mind-audio-interactive-join"));
        connect(m_join, &QPushButton::clicked, this, &MindAudioOverviewPlayer::openInteractive);
        layout->addWidget(m_join, 0, Qt::AlignLeading);
    }
    if (!m_chapterList.isEmpty()) {
        // The rows get a sorted copy. `m_chapterList` keeps the order it was given, and `refresh`
        // sorts it again before it looks up the active chapter.
        m_chapters = new MindAudioChapterList(MindAudioChapterMarkers::sorted(m_chapterList));
        connect(m_chapters, &MindAudioChapterList::seekRequested, this, &MindAudioOverviewPlayer::seek);
        layout->addWidget(m_chapters);
    }
    if (m_script && !m_script->isEmpty()) {
        auto *disclosure = new QToolButton;
        disclosure->setObjectName(QStringLiteral("mind-audio-script-toggle"));
        disclosure->setText(Style::t(u"mind.studioAudioScript"));
        disclosure->setCheckable(true);
        disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        disclosure->setArrowType(Qt::RightArrow);
        disclosure->setAutoRaise(true);
        QFont font = disclosure->font();
        font.setPointSizeF(QFont().pointSizeF() * 0.85);
        disclosure->setFont(font);
        auto *script = scriptArea(*m_script, TextRole::Caption2, 100);
        script->setObjectName(QStringLiteral("mind-audio-script"));
        script->hide();
        connect(disclosure, &QToolButton::toggled, script, [disclosure, script](bool open) {
            disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            script->setVisible(open);
        });
        layout->addWidget(disclosure, 0, Qt::AlignLeading);
        layout->addWidget(script);
    }
    // The play button was created without a text; this sets it, and lights the chapter that
    // belongs to position 0.
    refresh();
}

// Defined here, where MindAudioBytes is a complete type: the header only declares it, and the
// unique_ptr member needs the full type to delete it.
MindAudioOverviewPlayer::~MindAudioOverviewPlayer() = default;

QWidget *MindAudioOverviewPlayer::forArtifact(const MindClient::Artifact &artifact, QWidget *parent)
{
    const std::optional<MindClient::ArtifactBodyJSON> &body = artifact.body_json;
    const QList<MindClient::AudioChapterJSON> chapters
        = body ? body->chapters.value_or(QList<MindClient::AudioChapterJSON>()) : QList<MindClient::AudioChapterJSON>();
    // A script in the body wins even if it is an empty string; the artifact's own text is used
    // only when the body has none.
    const std::optional<QString> script = body && body->script ? body->script : artifact.body_text;
    if (!body || !body->audio_base64 || body->audio_base64->isEmpty())
        return new MindAudioChapterPendingPreview(chapters, script, parent);
    return new MindAudioOverviewPlayer(new MindAudioBytes(*body->audio_base64), body->audioMimeResolved(), chapters,
        script, artifact.notebook_id, artifact.id, parent);
}

bool MindAudioOverviewPlayer::hasPlayer() const
{
    return m_clip->player() != nullptr;
}

// An empty text hides the label, which is how `play` and `seek` clear an earlier error.
void MindAudioOverviewPlayer::showError(const QString &error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

// The state changes sit inside the callback because the audio may have to be decoded first. Set
// after the call instead, they would show Pause before there was a player to pause.
void MindAudioOverviewPlayer::play()
{
    m_clip->use([this](AudioClipPlayer &player) {
        showError({});
        player.play();
        m_playing = true;
        startTick();
    });
}

void MindAudioOverviewPlayer::togglePlayback()
{
    // The player is used without a null check: `m_playing` becomes true only in the callbacks of
    // `play` and `seek`, and those are handed a player.
    if (m_playing) {
        m_clip->player()->pause();
        m_playing = false;
        m_timer->stop();
        refresh();
        return;
    }
    play();
}

// Seeking also starts playback, so clicking a chapter while the overview is paused plays it from
// there.
void MindAudioOverviewPlayer::seek(double seconds)
{
    m_clip->use([this, seconds](AudioClipPlayer &player) {
        showError({});
        // A negative time is raised to the start, so -3 becomes 0. The position is then read back
        // from the player rather than taken from `seconds`, so that the time and the active
        // chapter show where it really is.
        player.setPosition(std::max(seconds, 0.0));
        m_current = player.position();
        player.play();
        m_playing = true;
        startTick();
    });
}

// Starting a timer that already runs only restarts its interval, so a seek during playback is
// harmless. The refresh shows the new state now instead of at the first tick, 400 ms later.
void MindAudioOverviewPlayer::startTick()
{
    m_timer->start();
    refresh();
}

void MindAudioOverviewPlayer::tick()
{
    AudioClipPlayer *player = m_clip->player();
    m_current = player ? player->position() : 0;
    // The end of the clip is noticed by this polling: once the player no longer reports playing,
    // the button goes back to Play and the timer stops itself.
    if (!player || !player->playing()) {
        m_playing = false;
        m_timer->stop();
    }
    refresh();
}

// Call this after any change to `m_playing` or `m_current`, as it alone carries them to the
// widgets. With chapters starting at 0, 30 and 60 and `m_current` at 45, the second row lights up.
void MindAudioOverviewPlayer::refresh()
{
    m_play->setText(Style::t(m_playing ? u"mind.studioPause" : u"mind.studioPlay"));
    if (AudioClipPlayer *player = m_clip->player()) {
        m_time->setText(Style::formatTime(m_current) + QStringLiteral(" / ") + Style::formatTime(player->duration()));
        m_time->show();
    }
    if (m_chapters) {
        m_chapters->setActiveChapterID(
            MindAudioChapterMarkers::activeChapterID(MindAudioChapterMarkers::sorted(m_chapterList), m_current));
    }
}

// Leaving the overview silences both the clip and a spoken answer. `m_playing` is cleared by hand
// because the stopped timer can no longer notice that playback ended, and showing the widget again
// does not resume it.
void MindAudioOverviewPlayer::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    m_clip->stop();
    if (m_replyPlayer)
        m_replyPlayer->stop();
    m_playing = false;
    refresh();
    QWidget::hideEvent(event);
}

void MindAudioOverviewPlayer::openInteractive()
{
    if (AudioClipPlayer *player = m_clip->player())
        player->pause();
    m_playing = false;
    m_timer->stop();
    refresh();
    // The sheet is kept between openings, and it must exist before the next lines, as `m_question`
    // is null until it is built.
    if (!m_sheet)
        buildSheet();
    // Each opening starts over at the join step, without the last question and answer. `m_askBusy`
    // is left alone: an earlier question may still be running, and the Ask button stays off until
    // it ends.
    m_joined = false;
    m_question->clear();
    m_reply.reset();
    m_replyNote.reset();
    m_askErrorText.reset();
    refreshSheet();
    m_sheet->show();
}

// Swaps the sheet's join button for the question field and the answer area.
void MindAudioOverviewPlayer::joinInteractive()
{
    m_joined = true;
    refreshSheet();
}

void MindAudioOverviewPlayer::resumeFromInteractive()
{
    // The spoken answer is stopped first, so that it does not sound together with the overview.
    if (m_replyPlayer)
        m_replyPlayer->stop();
    // `hide` does not emit `rejected`, so the Resume button does not run this method twice. After
    // Escape the sheet is already hidden and this changes nothing.
    if (m_sheet)
        m_sheet->hide();
    play();
}

// Runs once, from `openInteractive`. Elsewhere a non-null `m_sheet` is taken to mean that the
// other sheet widgets exist too, so a new one has to be created here. Their texts and visibility
// are left to `refreshSheet`.
void MindAudioOverviewPlayer::buildSheet()
{
    m_sheet = new QDialog(this);
    m_sheet->setObjectName(QStringLiteral("mind-interactive-audio-panel"));
    m_sheet->setWindowTitle(Style::t(u"mind.studio.interactiveTitle"));
    m_sheet->setMinimumSize(360, 220);
    auto *layout = new QVBoxLayout(m_sheet);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(Style::label(Style::t(u"mind.studio.interactiveTitle"), TextRole::Headline));
    auto *hint = Style::label(Style::t(u"mind.studio.interactiveHint"), TextRole::Caption, Tone::Secondary);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_sheetJoin = new QPushButton(Style::t(u"mind.studio.interactiveJoin"));
    m_sheetJoin->setObjectName(QStringLiteral("mind-interactive-audio-join"));
    m_sheetJoin->setDefault(true);
    connect(m_sheetJoin, &QPushButton::clicked, this, &MindAudioOverviewPlayer::joinInteractive);
    layout->addWidget(m_sheetJoin, 0, Qt::AlignLeading);

    m_joinedPart = new QWidget;
    auto *joined = new QVBoxLayout(m_joinedPart);
    joined->setContentsMargins(0, 0, 0, 0);
    joined->setSpacing(12);
    m_question = new QLineEdit;
    m_question->setObjectName(QStringLiteral("mind-interactive-audio-question"));
    m_question->setPlaceholderText(Style::t(u"mind.studio.interactiveAsk"));
    // Each edit updates the Ask button, which is enabled only while there is a question to send.
    connect(m_question, &QLineEdit::textChanged, this, &MindAudioOverviewPlayer::refreshSheet);
    joined->addWidget(m_question);
    m_ask = new QPushButton;
    m_ask->setObjectName(QStringLiteral("mind-interactive-audio-ask"));
    // A slot cannot await, so the task is handed to `detach`. `submitAsk` itself copes with a
    // repeated click and with the widget being destroyed meanwhile.
    connect(m_ask, &QPushButton::clicked, this, [this] { detach(submitAsk(), QStringLiteral("Mind audio question")); });
    joined->addWidget(m_ask, 0, Qt::AlignLeading);
    m_askError = Style::label(QString(), TextRole::Caption, Tone::Danger);
    m_askError->setWordWrap(true);
    joined->addWidget(m_askError);
    auto *bubble = new MindArtifactPanel(8);
    bubble->setObjectName(QStringLiteral("mind-interactive-audio-reply"));
    bubble->setFill(Style::alpha(Style::secondary(this), 0.08));
    auto *bubbleLayout = new QVBoxLayout(bubble);
    bubbleLayout->setContentsMargins(8, 8, 8, 8);
    m_replyLabel = Style::label(QString(), TextRole::Body);
    m_replyLabel->setWordWrap(true);
    m_replyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    bubbleLayout->addWidget(m_replyLabel);
    m_replyBubble = bubble;
    joined->addWidget(bubble);
    m_replyNoteLabel = Style::label(QString(), TextRole::Caption2, Tone::Secondary);
    m_replyNoteLabel->setWordWrap(true);
    joined->addWidget(m_replyNoteLabel);
    layout->addWidget(m_joinedPart);
    layout->addStretch(1);

    auto *resume = new QPushButton(Style::t(u"mind.studio.interactiveResume"));
    resume->setObjectName(QStringLiteral("mind-interactive-audio-resume"));
    connect(resume, &QPushButton::clicked, this, &MindAudioOverviewPlayer::resumeFromInteractive);
    // Escape resumes too, rather than only closing the sheet.
    connect(m_sheet, &QDialog::rejected, this, &MindAudioOverviewPlayer::resumeFromInteractive);
    layout->addWidget(resume, 0, Qt::AlignLeading);
}

void MindAudioOverviewPlayer::refreshSheet()
{
    // `joinInteractive` can be called before the sheet was ever opened; there is nothing to show
    // then.
    if (!m_sheet)
        return;
    m_sheetJoin->setVisible(!m_joined);
    m_joinedPart->setVisible(m_joined);
    m_ask->setText(Style::t(m_askBusy ? u"mind.studio.interactiveThinking" : u"mind.studio.interactiveAsk"));
    m_ask->setEnabled(!m_askBusy && !trimmedQuestion(m_question->text()).isEmpty());
    // For the error, the reply and the note, visibility follows whether a value is set, not
    // whether it has text, so they must be reset rather than set to an empty string to disappear.
    m_askError->setText(m_askErrorText.value_or(QString()));
    m_askError->setVisible(m_askErrorText.has_value());
    m_replyLabel->setText(m_reply.value_or(QString()));
    m_replyBubble->setVisible(m_reply.has_value());
    m_replyNoteLabel->setText(m_replyNote.value_or(QString()));
    m_replyNoteLabel->setVisible(m_replyNote.has_value());
}

// Works in stages: get a session, send the question, then decode and play the spoken answer.
// `m_askBusy` is held throughout, which makes a second call return at once, so every exit that
// leaves the widget alive after that point has to clear it and refresh the sheet.
QCoro::Task<void> MindAudioOverviewPlayer::submitAsk()
{
    // The field is null until the sheet is built; that counts as an empty question.
    const QString question = trimmedQuestion(m_question ? m_question->text() : QString());
    if (question.isEmpty() || m_askBusy)
        co_return;
    // Becomes null when this widget is destroyed. Check it after each await before touching a
    // member, as the user may close the overview while the coroutine is suspended.
    QPointer guard(this);
    m_askBusy = true;
    m_askErrorText.reset();
    m_reply.reset();
    m_replyNote.reset();
    refreshSheet();
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    if (!guard)
        co_return;
    if (!session) {
        m_askErrorText = Style::t(u"mind.studio.interactiveAskFailed");
        m_askBusy = false;
        refreshSheet();
        co_return;
    }
    // The lambda captures by reference. `session` and `question` live in the coroutine's frame,
    // which lasts across the await, so they are still valid whenever it runs.
    auto pendingOutcomeOf = outcomeOf([&] {
        return MindClient::askInteractiveAudio(session->baseURL, session->token, m_notebookID, question,
            m_artifactID.isEmpty() ? std::nullopt : std::optional(m_artifactID));
    });
    auto outcome = co_await std::move(pendingOutcomeOf);
    if (!guard)
        co_return;
    // The cause goes to the error line and the general text into the reply bubble; without a
    // session, above, only the error line is used.
    if (!outcome) {
        m_askErrorText = outcome.failure;
        m_reply = Style::t(u"mind.studio.interactiveAskFailed");
        m_askBusy = false;
        refreshSheet();
        co_return;
    }
    // A reference into `outcome`, which must stay in scope until the answer's audio has been taken
    // below.
    const MindClient::InteractiveAudioAskResponse &answer = *outcome.value;
    // Only stored for now: the refresh at the end shows it, after a spoken answer has been
    // decoded.
    m_reply = answer.answer;
    if (answer.hasPlayableAudio()) {
        // Decoded off the main thread like the overview; the previous answer's player goes.
        if (m_replyPlayer)
            m_replyPlayer->stop();
        // Replacing `m_replyAudio` destroys the previous answer's bytes, so the player opened on
        // them is dropped first.
        m_replyPlayer.reset();
        m_replyAudio = std::make_unique<MindAudioBytes>(*answer.audio_base64);
        // This pointer stays valid across the await while the widget lives: only this method
        // replaces `m_replyAudio`, and `m_askBusy` keeps a second run out.
        MindAudioBytes *audio = m_replyAudio.get();
        // `ready` comes from the event loop, after this await has begun.
        audio->request();
        auto pendingQCoro = qCoro(audio, &MindAudioBytes::ready);
        co_await std::move(pendingQCoro);
        if (!guard)
            co_return;
        // There are no bytes when the text was not valid Base64. That case and an empty result are
        // both shown as a text-only answer.
        if (audio->bytes() && !audio->bytes()->isEmpty()) {
            std::unique_ptr<AudioClipPlayer> player = AudioClipPlayer::create();
            if (player->open(*audio->bytes())) {
                player->play();
                m_replyPlayer = std::move(player);
            }
        } else {
            m_replyNote = Style::t(u"mind.studio.interactiveTextOnly");
        }
    } else {
        m_replyNote = Style::t(u"mind.studio.interactiveTextOnly");
    }
    m_askBusy = false;
    refreshSheet();
}

} // namespace murmela

#include "moc_MindAudioOverviewPlayer.cpp"
