#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

namespace murmela {

// One audio file of the voice folder, played from disk. Main thread.
class VoiceAudioPlayer : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<VoiceAudioPlayer>()>;

    ~VoiceAudioPlayer() override;

    /// Starts loading `path`; false with `errorText()` when no player can take it here. A file
    /// that turns out unplayable later reports `failed`.
    virtual bool load(const QString &path) = 0;
    /// Plays from the current position at `rate`.
    virtual void play(double rate) = 0;
    virtual void pause() = 0;
    /// Applies `rate` to the playback at once.
    virtual void setRate(double rate) = 0;
    /// Seconds from the start.
    virtual void setPosition(double seconds) = 0;
    virtual double position() const = 0;
    /// False once the file has played to its end.
    virtual bool isPlaying() const = 0;
    QString errorText() const { return m_error; }

    /// The player of the running system (Qt's media player), or what a test installed.
    static std::unique_ptr<VoiceAudioPlayer> create();
    /// Tests hand out their own players; an empty factory restores the system one.
    static void setFactory(Factory factory);

Q_SIGNALS:
    // The file could not be played after all; `errorText()` says why.
    void failed();

protected:
    void fail(const QString &error);
    void setErrorText(const QString &error) { m_error = error; }

private:
    QString m_error;
};

} // namespace murmela
