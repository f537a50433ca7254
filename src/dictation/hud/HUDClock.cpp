/*
 * Implements the HUD clock with Qt timers, turning seconds into whole milliseconds. A repeating
 * timer lives as long as the object handed to the caller, while a delayed call is tied to its
 * context object.
 */
#include "dictation/hud/HUDClock.h"

#include <cmath>

#include <QTimer>

namespace murmela {

namespace {

class QtHUDTimer final : public HUDTimer
{
public:
    QtHUDTimer(double seconds, std::function<void()> tick)
    {
        // Precise, so that 1/45 s stays close to 22 ms instead of snapping to coarse slots.
        m_timer.setTimerType(Qt::PreciseTimer);
        // Rounded, not cut off: 1/60 s is 16.67 ms and becomes 17.
        m_timer.setInterval(int(std::lround(seconds * 1000)));
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

HUDTimer::~HUDTimer() = default;
HUDClock::~HUDClock() = default;

std::unique_ptr<HUDTimer> QtHUDClock::repeating(double seconds, std::function<void()> tick)
{
    return std::make_unique<QtHUDTimer>(seconds, std::move(tick));
}

void QtHUDClock::after(double seconds, const QObject *context, std::function<void()> work)
{
    QTimer::singleShot(int(std::lround(seconds * 1000)), context, std::move(work));
}

} // namespace murmela
