#pragma once

#include <functional>
#include <memory>

class QObject;

namespace murmela {

// A running repeating timer; it stops when destroyed.
class HUDTimer
{
public:
    virtual ~HUDTimer();
};

// The HUD's time: its repeating meter and animation timers and its delayed resets, all on the
// main thread. Tests hand in a clock they advance by hand.
class HUDClock
{
public:
    virtual ~HUDClock();

    /// Calls `tick` every `seconds` until the returned timer is destroyed.
    virtual std::unique_ptr<HUDTimer> repeating(double seconds, std::function<void()> tick) = 0;
    /// Calls `work` once, `seconds` from now, unless `context` is gone by then.
    virtual void after(double seconds, const QObject *context, std::function<void()> work) = 0;
};

// Main-thread Qt timers.
class QtHUDClock final : public HUDClock
{
public:
    std::unique_ptr<HUDTimer> repeating(double seconds, std::function<void()> tick) override;
    void after(double seconds, const QObject *context, std::function<void()> work) override;
};

} // namespace murmela
