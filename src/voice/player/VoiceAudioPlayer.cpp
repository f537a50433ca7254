/*
 * Plays an audio file behind the VoiceAudioPlayer interface, with Qt's media player unless a
 * factory supplies another. A missing file or an immediate error shows in the result of load; a
 * later one comes through fail, which emits failed. Callers therefore need to watch both.
 */
#include "voice/player/VoiceAudioPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace murmela {

namespace {

// Qt's media player on a file; Qt loads it asynchronously, so a decoding failure arrives later
// as `errorOccurred`.
class QtVoiceAudioPlayer final : public VoiceAudioPlayer
{
public:
    QtVoiceAudioPlayer()
    {
        // QMediaPlayer makes no sound without an audio output.
        m_player.setAudioOutput(&m_output);
        connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
            if (error != QMediaPlayer::NoError)
                fail(text.isEmpty() ? QStringLiteral("The audio could not be played.") : text);
        });
    }

    bool load(const QString &path) override
    {
        if (!QFileInfo(path).isFile()) {
            setErrorText(QStringLiteral("The audio file is missing."));
            return false;
        }
        m_player.setSource(QUrl::fromLocalFile(path));
        // True means only that no error is known yet, since loading goes on after the return.
        return m_player.error() == QMediaPlayer::NoError;
    }
    void play(double rate) override
    {
        m_player.setPlaybackRate(rate);
        m_player.play();
    }
    void pause() override { m_player.pause(); }
    void setRate(double rate) override { m_player.setPlaybackRate(rate); }
    // Qt counts in milliseconds, this interface in seconds: 1.25 becomes 1250, and any fraction of
    // a millisecond is dropped.
    void setPosition(double seconds) override { m_player.setPosition(qint64(seconds * 1000.0)); }
    double position() const override { return double(m_player.position()) / 1000.0; }
    bool isPlaying() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }

private:
    QMediaPlayer m_player;
    QAudioOutput m_output;
};

VoiceAudioPlayer::Factory &factory()
{
    // Created at the first call, so it exists whenever setFactory or create needs it.
    static VoiceAudioPlayer::Factory installed;
    return installed;
}

} // namespace

VoiceAudioPlayer::~VoiceAudioPlayer() = default;

std::unique_ptr<VoiceAudioPlayer> VoiceAudioPlayer::create()
{
    if (factory())
        return factory()();
    return std::make_unique<QtVoiceAudioPlayer>();
}

void VoiceAudioPlayer::setFactory(Factory made)
{
    // Installing an empty factory brings back the Qt player for later create calls.
    factory() = std::move(made);
}

void VoiceAudioPlayer::fail(const QString &error)
{
    // Stored before the signal, so a directly connected slot finds the text already set.
    m_error = error;
    Q_EMIT failed();
}

} // namespace murmela

#include "moc_VoiceAudioPlayer.cpp"
