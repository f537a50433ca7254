#pragma once

#include <deque>
#include <functional>

#include <QObject>
#include <QPointer>

namespace murmela {

// One line for the work a start (or a window's opening) spreads over the event loop's turns: a
// step a turn, in the order they came, the next posted only once the step before has returned.
// Chains that each posted their own next turn ran side by side in one pass over the posted
// events, so a key press or a queued call waited behind a step of every chain; in this line it
// waits for the step under way alone. A step whose turn comes right after other work (a window's
// paint, a call from another thread) lets what was posted meanwhile go first. Main thread.
class TurnPacer final : public QObject
{
    Q_OBJECT

public:
    static TurnPacer &shared();

    // Runs `step` on a later turn, after every step already in line; not when `context` has gone
    // by then.
    void post(QObject *context, std::function<void()> step);
    // Steps in line, the one under way not counted.
    int waiting() const { return int(m_line.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TurnPacer() = default;
    void schedule();
    void runNext();

    struct Step
    {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    std::deque<Step> m_line;
    bool m_scheduled = false;
    bool m_running = false;
    bool m_watching = false;
    // Events other than the line's own since its turn was posted, and how often the step in front
    // has let them go first.
    int m_othersSincePosted = 0;
    int m_yields = 0;
};

} // namespace murmela
