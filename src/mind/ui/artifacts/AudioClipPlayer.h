#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>

class QAudioOutput;
class QBuffer;
class QMediaPlayer;

namespace murmela {

// One audio file held in memory, played from there: nothing is written to disk.
class AudioClipPlayer : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<AudioClipPlayer>()>;

    ~AudioClipPlayer() override = default;

    // Takes the whole file. False, with `errorText()`, when there is nothing to play or no way to
    // play it here; a file that turns out unreadable stops it later (`playing()` false, `failed`).
    virtual bool open(const QByteArray &bytes) = 0;
    // Continues from the current position.
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Seconds from the start.
    virtual void setPosition(double seconds) = 0;
    virtual double position() const = 0;
    virtual double duration() const = 0;
    virtual bool playing() const = 0;
    QString errorText() const { return m_error; }

    // A player of the running system (Qt's media player), or what a test installed.
    static std::unique_ptr<AudioClipPlayer> create();
    // Tests hand out their own players; an empty factory restores the system one.
    static void setFactory(Factory factory);

    // Chooses Qt's FFmpeg media backend, which plays a file from memory, unless the user chose
    // one. Called before the application object exists.
    static void preferMemoryBackend();

Q_SIGNALS:
    // The clip could not be played after all; `errorText()` says why.
    void failed();

protected:
    void fail(const QString &error);
    void setErrorText(const QString &error) { m_error = error; }

private:
    QString m_error;
};

// The player over Qt's media player, reading the bytes through a buffer.
class QtAudioClipPlayer final : public AudioClipPlayer
{
    Q_OBJECT

public:
    // How long a file in memory may take to load before the backend counts as unable to play it.
    static constexpr int kLoadTimeoutMs = 8000;

    QtAudioClipPlayer();
    ~QtAudioClipPlayer() override;

    bool open(const QByteArray &bytes) override;
    void play() override;
    void pause() override;
    void stop() override;
    void setPosition(double seconds) override;
    double position() const override;
    double duration() const override;
    bool playing() const override;

private:
    void failPlayback(QStringView key = u"mind.audio.cannotPlay");

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QBuffer> m_buffer;
    QByteArray m_bytes;
    bool m_loaded = false;
    bool m_wantsPlay = false;
    bool m_failed = false;
    double m_pendingPosition = -1;
};

} // namespace murmela
