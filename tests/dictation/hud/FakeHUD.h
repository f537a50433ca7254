/*
 * Stands in for the clock, screens and panel that a recording HUD works with, so tests can run it
 * without a display or real time. HUDFixture builds the controller over these fakes: a test lays
 * out screens, calls show(), moves the clock by hand and reads what the panel was told. Callbacks
 * run inside advance() or tick(), on the caller's stack, so their effects are there when the call
 * returns.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "dictation/hud/HUDClock.h"
#include "dictation/hud/HUDScreens.h"
#include "dictation/hud/RecordingHUD.h"
#include "dictation/hud/RecordingHUDPanel.h"

namespace murmela::test {

// A clock that moves only when the test says so.
class FakeHUDClock final : public HUDClock
{
public:
    // Shared by the clock and the Timer handle. The handle clears alive when destroyed, and
    // advance() later drops the entry.
    struct Repeating
    {
        double interval;
        double next;
        std::function<void()> tick;
        bool alive = true;
    };

    class Timer final : public HUDTimer
    {
    public:
        explicit Timer(std::shared_ptr<Repeating> entry)
            : m_entry(std::move(entry))
        {
        }
        // Destroying the handle stops the timer, even from inside its own tick: the clock holds a
        // reference to the entry while it runs.
        ~Timer() override { m_entry->alive = false; }

    private:
        std::shared_ptr<Repeating> m_entry;
    };

    // The first tick is due one full interval from now. The caller has to keep the handle, as
    // dropping it stops the timer.
    std::unique_ptr<HUDTimer> repeating(double seconds, std::function<void()> tick) override
    {
        auto entry = std::make_shared<Repeating>(Repeating {seconds, m_now + seconds, std::move(tick)});
        m_repeating.push_back(entry);
        return std::make_unique<Timer>(entry);
    }

    void after(double seconds, const QObject *context, std::function<void()> work) override
    {
        // The cast is there because QPointer<QObject> takes a non-const pointer; the context is
        // only watched. Work with a null context is never run.
        m_delayed.push_back({m_now + seconds, QPointer<QObject>(const_cast<QObject *>(context)), std::move(work)});
    }

    /// Runs every timer due within the next `seconds`, in time order.
    void advance(double seconds)
    {
        // The margin absorbs rounding. A 0.1 s timer reaches its third tick at
        // 0.30000000000000004, which a plain advance(0.3) would miss.
        const double end = m_now + seconds + 1e-9;
        // Looks for the earliest entry afresh on each pass, since a callback may start or stop
        // timers.
        for (;;) {
            std::erase_if(m_repeating, [](const auto &entry) { return !entry->alive; });
            double due = end;
            std::shared_ptr<Repeating> repeat;
            // Of repeating timers due at the same moment, the one added last is picked first; the
            // others follow on later passes.
            for (const auto &entry : m_repeating)
                if (entry->next <= due) {
                    due = entry->next;
                    repeat = entry;
                }
            auto delayed = std::min_element(
                m_delayed.begin(), m_delayed.end(), [](const Delayed &a, const Delayed &b) { return a.due < b.due; });
            // Delayed work goes before a repeating timer due at the same time, and equal delays
            // run in the order they were added.
            if (delayed != m_delayed.end() && delayed->due <= due) {
                // Taken out of the list before it runs, because the work may call after() and so
                // move the list's storage.
                Delayed run = std::move(*delayed);
                m_delayed.erase(delayed);
                m_now = run.due;
                if (run.context)
                    run.work();
                continue;
            }
            if (!repeat)
                break;
            m_now = repeat->next;
            // Set before the tick runs, and the interval must be above zero or the loop would not
            // end. With 0.4 s, advance(1) ticks at 0.4 and 0.8 and leaves 1.2 as the next.
            repeat->next += repeat->interval;
            repeat->tick();
        }
        m_now = end;
    }

    /// Fires the running timers of `interval` seconds `count` times, nothing else.
    void tick(double interval, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            // A copy, since a tick may add timers to the list. Those started in this round wait
            // for the next one, and those stopped in it are skipped by the check below.
            std::vector<std::shared_ptr<Repeating>> due;
            for (const auto &entry : m_repeating)
                if (entry->alive && std::abs(entry->interval - interval) < 1e-9)
                    due.push_back(entry);
            for (const auto &entry : due)
                if (entry->alive)
                    entry->tick();
        }
    }

    // Counts live timers of this interval, so a test can see that one was stopped or not started
    // twice.
    int running(double interval) const
    {
        return int(std::count_if(m_repeating.begin(), m_repeating.end(),
            [interval](const auto &entry) { return entry->alive && std::abs(entry->interval - interval) < 1e-9; }));
    }

private:
    struct Delayed
    {
        double due;
        // Becomes null when the context is destroyed, which makes advance() drop the work unrun.
        QPointer<QObject> context;
        std::function<void()> work;
    };

    double m_now = 0;
    std::vector<std::shared_ptr<Repeating>> m_repeating;
    std::vector<Delayed> m_delayed;
};

// Screens, pointer and windows as the test lays them out.
class FakeHUDScreens final : public HUDScreens
{
public:
    QList<HUDScreen> list;
    int mainIndex = 0;
    std::optional<QPointF> pointer;
    // How often the HUD asked where the pointer is (an X round trip each on a real display).
    mutable int pointerReads = 0;
    std::map<QString, QPointF> windows;

    QList<HUDScreen> screens() const override { return list; }
    std::optional<HUDScreen> mainScreen() const override
    {
        // An index outside the list, such as -1 or any index into an empty list, stands for having
        // no main screen.
        if (mainIndex < 0 || mainIndex >= list.size())
            return std::nullopt;
        return list.at(mainIndex);
    }
    std::optional<QPointF> pointerLocation() const override
    {
        ++pointerReads;
        return pointer;
    }
    std::optional<QPointF> windowPosition(const QString &appId) const override
    {
        const auto it = windows.find(appId);
        if (it == windows.end())
            return std::nullopt;
        return it->second;
    }
    QString ownAppId() const override { return QStringLiteral("Murmela"); }
};

// A panel that records what the controller asks of it.
class FakeHUDPanel final : public RecordingHUDPanel
{
public:
    QRectF panelFrame {0, 0, 76, 44};
    // The fields below hold the last value set and are open to the test, which can also preset
    // them.
    HUDWindowLevel level = HUDWindowLevel::Floating;
    bool shadow = false;
    double alpha = 1;
    bool orderedIn = false;
    QStringList orders; // "front!", "front", "out"
    bool hostingVisible = true;
    bool equalizerVisible = false;
    QRectF equalizerFrame;
    HudEqualizerMode equalizerMode = HudEqualizerMode::Minimal;
    double equalizerLevel = 0;
    int equalizerLevelWrites = 0;
    bool fullPanelHits = false;
    bool hoverMenuExpanded = false;
    std::optional<QRectF> overlay;

    QRectF frame() const override { return panelFrame; }
    void setFrame(const QRectF &frame) override { panelFrame = frame; }
    void setLevel(HUDWindowLevel newLevel, bool withShadow) override
    {
        level = newLevel;
        shadow = withShadow;
    }
    double opacity() const override { return alpha; }
    void setOpacity(double value) override { alpha = value; }
    bool isOrderedIn() const override { return orderedIn; }
    void orderFront(bool regardless) override
    {
        orderedIn = true;
        orders.append(regardless ? QStringLiteral("front!") : QStringLiteral("front"));
    }
    void orderOut() override
    {
        orderedIn = false;
        orders.append(QStringLiteral("out"));
    }
    void setHostingVisible(bool visible) override { hostingVisible = visible; }
    void startEqualizer(const QRectF &frame, HudEqualizerMode mode) override
    {
        equalizerVisible = true;
        equalizerFrame = frame;
        equalizerMode = mode;
    }
    void updateEqualizer(const QRectF &frame, HudEqualizerMode mode) override
    {
        equalizerFrame = frame;
        equalizerMode = mode;
    }
    void stopEqualizer() override
    {
        // The level returns to zero without counting as a write, so equalizerLevelWrites covers
        // setEqualizerLevel() calls alone. Frame and mode keep their last values.
        equalizerVisible = false;
        equalizerLevel = 0;
    }
    bool isEqualizerVisible() const override { return equalizerVisible; }
    void setEqualizerLevel(double value) override
    {
        equalizerLevel = value;
        ++equalizerLevelWrites;
    }
    void setFullPanelHits(bool full) override { fullPanelHits = full; }
    void setHoverMenuExpanded(bool expanded) override { hoverMenuExpanded = expanded; }
    void setClickOverlay(const std::optional<QRectF> &frame) override { overlay = frame; }
};

inline HUDScreen makeScreen(const QString &name, QRectF frame, QRectF visible = {})
{
    // Without a visible area the whole frame counts as visible, as on a screen with no panels.
    return {name, frame, visible.isNull() ? frame : visible};
}

// A controller over the fakes: one 1440 x 900 screen whose panels take the top 25 and bottom 70.
struct HUDFixture
{
    std::shared_ptr<FakeHUDScreens> screens = std::make_shared<FakeHUDScreens>();
    std::shared_ptr<FakeHUDClock> clock = std::make_shared<FakeHUDClock>();
    // Not owned: the controller receives the panel, and this stays null until it has one made.
    FakeHUDPanel *panel = nullptr;
    int panelsMade = 0;
    // Declared last, so it is destroyed first, while the screens and clock still exist.
    std::unique_ptr<hud::RecordingHUD> hud;

    HUDFixture()
    {
        // The visible area runs from 25 to 830, which is 25 + 805, leaving 70 of the 900 below it.
        screens->list = {makeScreen(QStringLiteral("DP-1"), {0, 0, 1440, 900}, {0, 25, 1440, 805})};
        hud = std::make_unique<hud::RecordingHUD>(
            [this](RecordingHUDModel &) {
                auto made = std::make_unique<FakeHUDPanel>();
                panel = made.get();
                ++panelsMade;
                return made;
            },
            screens, clock);
    }

    RecordingHUDModel &model() { return hud->model(); }
    void show(bool handsFree = false, std::optional<QString> app = std::nullopt)
    {
        // The controller takes the app before the hands-free flag, the reverse of the order here.
        hud->show(QStringLiteral("Cloud"), QStringLiteral("Listening"), false, app, handsFree);
    }
};

} // namespace murmela::test
