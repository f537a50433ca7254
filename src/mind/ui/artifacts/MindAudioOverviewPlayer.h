#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "mind/records/ArtifactBodyJSON.h"
#include "mind/records/ArtifactRecords.h"
#include "mind/ui/artifacts/AudioClipPlayer.h"

class QAbstractButton;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class MindAudioBytes;
class MindLazyAudioClip;

// The chapters of an overview, the one under the play head filled teal; a click seeks there.
class MindAudioChapterList final : public QWidget
{
    Q_OBJECT

public:
    // `chapters` already in the order to show.
    explicit MindAudioChapterList(QList<MindClient::AudioChapterJSON> chapters, QWidget *parent = nullptr);

    void setActiveChapterID(const std::optional<QString> &id);
    std::optional<QString> activeChapterID() const { return m_active; }
    // The row buttons, in order.
    QList<QAbstractButton *> rows() const { return m_rows; }

Q_SIGNALS:
    // The start of the chapter clicked, in seconds.
    void seekRequested(double seconds);

private:
    QList<MindClient::AudioChapterJSON> m_chapters;
    QList<QAbstractButton *> m_rows;
    std::optional<QString> m_active;
};

// In place of the player while the overview has no audio yet: a pending line, the chapters
// (inactive) and the script.
class MindAudioChapterPendingPreview final : public QWidget
{
    Q_OBJECT

public:
    MindAudioChapterPendingPreview(
        QList<MindClient::AudioChapterJSON> chapters, std::optional<QString> script, QWidget *parent = nullptr);

    MindAudioChapterList *chapterList() const { return m_chapters; }

private:
    MindAudioChapterList *m_chapters = nullptr;
};

// An audio overview played from memory: Play/Pause with the running time, the chapters with the
// one under the play head highlighted, the script, and the interactive mode in which the user
// pauses, asks the notebook a question, reads (and hears) the answer and resumes.
class MindAudioOverviewPlayer final : public QWidget
{
    Q_OBJECT

public:
    // `audio` is decoded the first time it is played or sought.
    MindAudioOverviewPlayer(MindAudioBytes *audio, QString mime, QList<MindClient::AudioChapterJSON> chapters,
        std::optional<QString> script, QString notebookID, QString artifactID, QWidget *parent = nullptr);
    ~MindAudioOverviewPlayer() override;

    // What a preview shows for an audio-overview artifact: the player when its body carries
    // audio (the script, else the artifact's text), else the pending preview.
    static QWidget *forArtifact(const MindClient::Artifact &artifact, QWidget *parent = nullptr);

    void togglePlayback();
    void seek(double seconds);

    bool playing() const { return m_playing; }
    double current() const { return m_current; }
    bool hasPlayer() const;
    QPushButton *playButton() const { return m_play; }
    QLabel *timeLabel() const { return m_time; }
    // Shown when the audio cannot be played here.
    QLabel *errorLabel() const { return m_error; }
    QPushButton *joinButton() const { return m_join; }
    MindAudioChapterList *chapterList() const { return m_chapters; }

    // The interactive mode; the sheet exists once the mode was opened.
    void openInteractive();
    void joinInteractive();
    void resumeFromInteractive();
    QDialog *interactiveSheet() const { return m_sheet; }
    QLineEdit *questionField() const { return m_question; }
    QPushButton *askButton() const { return m_ask; }
    QCoro::Task<void> submitAsk();
    bool askBusy() const { return m_askBusy; }
    std::optional<QString> reply() const { return m_reply; }
    std::optional<QString> replyNote() const { return m_replyNote; }
    std::optional<QString> askError() const { return m_askErrorText; }
    // The spoken answer's player, when there is one.
    AudioClipPlayer *replyPlayer() const { return m_replyPlayer.get(); }

    // The tick's interval, in milliseconds.
    static constexpr int kTickMs = 400;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void play();
    void startTick();
    void tick();
    void showError(const QString &error);
    void refresh();
    void buildSheet();
    void refreshSheet();

    MindLazyAudioClip *m_clip;
    QString m_mime;
    QList<MindClient::AudioChapterJSON> m_chapterList;
    std::optional<QString> m_script;
    QString m_notebookID;
    QString m_artifactID;

    std::unique_ptr<AudioClipPlayer> m_replyPlayer;
    std::unique_ptr<MindAudioBytes> m_replyAudio;
    bool m_playing = false;
    double m_current = 0;
    QTimer *m_timer = nullptr;
    bool m_joined = false;
    bool m_askBusy = false;
    std::optional<QString> m_reply;
    std::optional<QString> m_replyNote;
    std::optional<QString> m_askErrorText;

    QPushButton *m_play = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_join = nullptr;
    MindAudioChapterList *m_chapters = nullptr;

    QDialog *m_sheet = nullptr;
    QPushButton *m_sheetJoin = nullptr;
    QWidget *m_joinedPart = nullptr;
    QLineEdit *m_question = nullptr;
    QPushButton *m_ask = nullptr;
    QLabel *m_askError = nullptr;
    QLabel *m_replyLabel = nullptr;
    QWidget *m_replyBubble = nullptr;
    QLabel *m_replyNoteLabel = nullptr;
};

} // namespace murmela
