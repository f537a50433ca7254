#pragma once

#include <functional>

#include <QtGlobal>

namespace murmela {

// What a press of the voice-note key means: a tap starts a hands-free voice note that the next
// tap ends (or whatever else ends a recording, such as the notice's microphone); a hold records
// while the key is held. Main thread.
class VoiceNoteKeyGesture final
{
public:
    struct Actions
    {
        std::function<void(int slot)> start; // a voice note into the destination `slot`
        std::function<void()> finish;
        std::function<bool()> recording; // a voice note is being recorded
    };
    // A press held at least this long is a hold.
    static constexpr qint64 kHoldMs = 350;

    /// `nowMs` is a monotonic clock in milliseconds (the steady clock when not given).
    explicit VoiceNoteKeyGesture(Actions actions, std::function<qint64()> nowMs = {});

    void press(int slot);
    void release();

private:
    Actions m_actions;
    std::function<qint64()> m_nowMs;
    bool m_down = false;
    // This press ended the hands-free note: its release does nothing more.
    bool m_pressEnded = false;
    // A tap started the note that is recording: the next press ends it.
    bool m_handsFree = false;
    qint64 m_pressedAt = 0;
};

} // namespace murmela
