/*
 * No clock and no sound are involved: the position changes when the test or the code under test
 * sets it. FakePlayers puts a factory in place, so code that asks for a player gets a fake, which
 * the test then drives through `last`.
 */
#pragma once

#include <algorithm>
#include <memory>

#include <QPointer>

#include "voice/player/VoiceAudioPlayer.h"

namespace murmela::test {

// A player whose clock the test moves; it records the rate of each start.
class FakeVoiceAudioPlayer final : public VoiceAudioPlayer
{
public:
    double length = 10;
    double at = 0;
    bool playing = false;
    double rate = 1;
    QList<double> startRates;
    bool refuse = false;

    bool load(const QString &) override
    {
        // The factory copies `refuseNext` into this flag, so a test must set that before the
        // player is made.
        if (refuse)
            setErrorText(QStringLiteral("cannot play"));
        return !refuse;
    }
    void play(double r) override
    {
        rate = r;
        startRates.append(r);
        playing = true;
    }
    void pause() override { playing = false; }
    void setRate(double r) override { rate = r; }
    void setPosition(double seconds) override { at = std::clamp(seconds, 0.0, length); }
    double position() const override { return at; }
    bool isPlaying() const override { return playing; }
    void reachEnd()
    {
        // Emits nothing, so the owner has to find the end by asking isPlaying() and position().
        at = length;
        playing = false;
    }
    void breakDown() { fail(QStringLiteral("unsupported format")); }
};

// Installs a factory of fake players for its lifetime and keeps the last one made.
struct FakePlayers
{
    FakePlayers()
    {
        // The lambda holds `this`, so the object must not move while its factory is installed.
        VoiceAudioPlayer::setFactory([this] {
            auto player = std::make_unique<FakeVoiceAudioPlayer>();
            player->refuse = refuseNext;
            last = player.get();
            ++made;
            return player;
        });
    }
    ~FakePlayers() { VoiceAudioPlayer::setFactory({}); }
    FakePlayers(const FakePlayers &) = delete;
    FakePlayers &operator=(const FakePlayers &) = delete;

    // Becomes null when the owner destroys the player.
    QPointer<FakeVoiceAudioPlayer> last;
    int made = 0;
    bool refuseNext = false;
};

} // namespace murmela::test
