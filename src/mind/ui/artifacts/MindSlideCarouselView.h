#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "mind/chat/MindArtifactParse.h"
#include "mind/records/ArtifactBodyJSON.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace murmela {

class AudioClipPlayer;
class MindAudioBytes;
class MindLazyAudioClip;

// A generated video overview: one slide at a time on a stage, the narration played from memory
// with the slides following its chapters, the chapter list, the quality report, navigation, and
// the host's export and re-narrate actions.
class MindSlideCarouselView final : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        std::optional<QString> title;
        QList<MindArtifactParse::Slide> slides;
        // Decoded on the first play; null or empty when the body has no audio.
        MindAudioBytes *audio = nullptr;
        QList<MindClient::AudioChapterJSON> chapters;
        std::optional<QString> audioError;
        std::optional<int> qualityScore;
        QList<MindClient::VideoQualityHintJSON> qualityHints;
        std::function<void()> onExportPptx;
        std::function<void()> onExportPdf;
        std::function<void()> onExportMp4;
        std::function<void()> onExportMp4Music;
        std::function<void(int)> onRegenAudio;
    };

    // The inputs a video-overview body gives (the actions left to the host); the audio, when the
    // body has some, is owned by `audioParent`.
    static Inputs inputsFrom(const MindClient::ArtifactBodyJSON &body, QObject *audioParent);

    explicit MindSlideCarouselView(Inputs inputs, QWidget *parent = nullptr);
    ~MindSlideCarouselView() override;

    int index() const { return m_index; }
    // min(index, slide count - 1): the slide on the stage.
    int shownIndex() const;
    bool playing() const { return m_playing; }
    double current() const { return m_current; }
    bool regenBusy() const { return m_regenBusy; }

    void previous();
    void next();
    void togglePlayback();
    void seekChapter(const MindClient::AudioChapterJSON &chapter);
    void regenerate();

    QLabel *counterLabel() const { return m_counter; }
    QLabel *badgeLabel() const { return m_badge; }
    // The bullet lines of the slide on the stage.
    QStringList bulletLines() const;
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *playButton() const { return m_play; }
    QLabel *timeLabel() const { return m_time; }
    // Says why the narration cannot be played, once that is known.
    QLabel *playErrorLabel() const { return m_playError; }
    QPushButton *regenButton() const { return m_regen; }
    // The buttons of the control row, in order.
    QList<QPushButton *> controlButtons() const { return m_controls; }
    QList<QAbstractButton *> chapterRows() const { return m_chapterRows; }

    static constexpr int kTickMs = 250;
    static constexpr int kRegenGuardMs = 400;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    bool hasAudio() const;
    void startTick();
    void tick();
    void setCurrent(double seconds);
    void syncSlide(double seconds);
    void refreshStage();
    void refreshAudio();
    void refreshChapters();

    Inputs m_in;
    int m_index = 0;
    bool m_regenBusy = false;
    bool m_playing = false;
    double m_current = 0;
    QTimer *m_timer = nullptr;
    MindLazyAudioClip *m_clip = nullptr;

    QWidget *m_stage = nullptr;
    QLabel *m_counter = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_slideTitle = nullptr;
    QWidget *m_quote = nullptr;
    QLabel *m_quoteText = nullptr;
    QWidget *m_bullets = nullptr;
    QVBoxLayout *m_bulletLayout = nullptr;
    QLabel *m_narration = nullptr;
    QPushButton *m_play = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_playError = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_regen = nullptr;
    QList<QPushButton *> m_controls;
    QList<QAbstractButton *> m_chapterRows;
    QList<MindClient::AudioChapterJSON> m_ordered;
};

} // namespace murmela
