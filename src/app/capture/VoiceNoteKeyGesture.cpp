/*
 * Tells a tap from a hold by the time between press and release, and starts or finishes a voice
 * note through the callbacks given.
 */
#include "app/capture/VoiceNoteKeyGesture.h"

#include <chrono>

namespace murmela {

VoiceNoteKeyGesture::VoiceNoteKeyGesture(Actions actions, std::function<qint64()> nowMs)
    : m_actions(std::move(actions))
    , m_nowMs(nowMs ? std::move(nowMs) : [] {
        using namespace std::chrono;
        return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    })
{
}

void VoiceNoteKeyGesture::press(int slot)
{
    if (m_down)
        return;
    m_down = true;
    // Asked at each press, since the hands-free note may have ended by other means; this press
    // then starts a new one.
    const bool running = m_actions.recording && m_actions.recording();
    if (m_handsFree && running) {
        m_handsFree = false;
        m_pressEnded = true;
        m_actions.finish();
        return;
    }
    m_handsFree = false;
    m_pressEnded = false;
    m_pressedAt = m_nowMs();
    m_actions.start(slot);
}

void VoiceNoteKeyGesture::release()
{
    if (!std::exchange(m_down, false) || m_pressEnded)
        return;
    // Let go after 349 ms, the note runs on; after 350 it finishes.
    if (m_nowMs() - m_pressedAt >= kHoldMs) {
        m_actions.finish();
        return;
    }
    // A tap: the note records on, hands-free.
    m_handsFree = true;
}

} // namespace murmela
