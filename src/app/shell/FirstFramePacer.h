#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QTimer>

namespace murmela {

// Shows the windows the launch opens one after another. Shown together, their first frames come
// back from the window system in one batch, which the main thread draws without turning its
// event loop in between (about 30 ms for the dashboard, the recording panel and the welcome
// window): a key press waits that long. Held, a show waits in line; released, the line takes one
// window at a time once every window already shown has drawn its first frame (or after a moment,
// for a window the window system never exposes), and runs its steps (made ready: polished, laid
// out, drawn once off screen) and then its show, one a turn of the event loop. Main thread.
class FirstFramePacer final : public QObject
{
    Q_OBJECT

public:
    explicit FirstFramePacer(QObject *parent = nullptr);

    void hold();
    void release();
    using Step = std::function<void()>;
    // Runs `show` now when nothing waits, else in line, after `ready`; a `key` already in line
    // keeps its place and takes the newer steps.
    void show(int key, std::vector<Step> ready, Step show);
    bool isWaiting(int key) const;
    void drop(int key);
    // Drops every show in line (the application hides its windows).
    void clear();
    // For tests: whether the windows shown so far have drawn (default: every visible top-level
    // window is exposed), and how long a shown window may take for it.
    void setFramesDrawnCheck(std::function<bool()> check) { m_framesDrawn = std::move(check); }
    void setFirstFrameWaitMs(int ms) { m_fallback.setInterval(ms); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeNext();
    void runStep();
    void scheduleNext();
    static bool shownWindowsDrawn();

    struct Waiting
    {
        int key;
        // The readying steps, the show last.
        std::deque<Step> steps;
    };
    bool m_holding = false;
    bool m_scheduled = false;
    std::deque<Waiting> m_line;
    // Taken from the line, its steps under way.
    std::optional<Waiting> m_inFlight;
    QTimer m_fallback;
    std::function<bool()> m_framesDrawn = &FirstFramePacer::shownWindowsDrawn;
};

} // namespace murmela
