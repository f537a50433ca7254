#pragma once

#include <QByteArray>

#include "mind/ui/artifacts/AudioClipPlayer.h"

namespace murmela::test {

// A clip that plays nothing: it holds a position and a playing flag, reaches its end when told,
// and refuses bytes that read "bad" (or every file, as a system without a backend does).
class FakeAudioClip final : public AudioClipPlayer
{
public:
    static inline int opened = 0;
    static inline bool noBackend = false;
    static inline FakeAudioClip *last = nullptr;

    ~FakeAudioClip() override
    {
        if (last == this)
            last = nullptr;
    }

    bool open(const QByteArray &bytes) override
    {
        if (noBackend) {
            setErrorText(QStringLiteral("no backend"));
            return false;
        }
        if (bytes == "bad") {
            setErrorText(QStringLiteral("unreadable"));
            return false;
        }
        ++opened;
        last = this;
        m_bytes = bytes;
        return true;
    }
    void play() override { m_playing = true; }
    void pause() override { m_playing = false; }
    void stop() override { m_playing = false; }
    void setPosition(double seconds) override { m_position = std::min(seconds, m_duration); }
    double position() const override { return m_position; }
    double duration() const override { return m_duration; }
    bool playing() const override { return m_playing; }

    // The play head moves on, as if the audio played for that long.
    void advance(double seconds) { m_position = std::min(m_position + seconds, m_duration); }
    // The audio played to its end.
    void finish()
    {
        m_position = m_duration;
        m_playing = false;
    }
    QByteArray bytes() const { return m_bytes; }

    static void install()
    {
        opened = 0;
        noBackend = false;
        AudioClipPlayer::setFactory([] { return std::make_unique<FakeAudioClip>(); });
    }

private:
    QByteArray m_bytes;
    double m_position = 0;
    double m_duration = 760;
    bool m_playing = false;
};

} // namespace murmela::test
