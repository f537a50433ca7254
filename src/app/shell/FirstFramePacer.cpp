/*
 * Lets queued window shows through one at a time and spreads the steps of a queued show over turns
 * of the event loop. A show enters m_line, scheduleNext() posts a check, takeNext() moves the
 * front entry to m_inFlight, and runStep() works through it and then asks for the next. An expose
 * event or the fallback timer resumes a line that waits for a frame.
 */
#include "app/shell/FirstFramePacer.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include "base/TurnPacer.h"

namespace murmela {

namespace {

// How long a shown window may take to be exposed before the next one shows anyway.
constexpr int kFirstFrameWaitMs = 100;

} // namespace

FirstFramePacer::FirstFramePacer(QObject *parent)
    : QObject(parent)
{
    m_fallback.setSingleShot(true);
    m_fallback.setInterval(kFirstFrameWaitMs);
    connect(&m_fallback, &QTimer::timeout, this, &FirstFramePacer::takeNext);
}

void FirstFramePacer::hold()
{
    m_holding = true;
}

void FirstFramePacer::release()
{
    m_holding = false;
    scheduleNext();
}

void FirstFramePacer::show(int key, std::vector<Step> ready, Step show)
{
    std::deque<Step> steps(std::make_move_iterator(ready.begin()), std::make_move_iterator(ready.end()));
    steps.push_back(std::move(show));
    const auto queued = std::find_if(m_line.begin(), m_line.end(), [key](const Waiting &w) { return w.key == key; });
    if (queued != m_line.end()) {
        queued->steps = std::move(steps);
        return;
    }
    // With nothing ahead of it the window shows within this call, and the readying steps are
    // skipped: only the last step, the show itself, runs.
    if (!m_holding && m_line.empty() && !m_inFlight) {
        steps.back()();
        return;
    }
    m_line.push_back({key, std::move(steps)});
}

bool FirstFramePacer::isWaiting(int key) const
{
    return (m_inFlight && m_inFlight->key == key)
        || std::any_of(m_line.begin(), m_line.end(), [key](const Waiting &w) { return w.key == key; });
}

void FirstFramePacer::drop(int key)
{
    std::erase_if(m_line, [key](const Waiting &w) { return w.key == key; });
    // A turn already posted for this entry then finds nothing in flight, and runStep() moves on to
    // the line.
    if (m_inFlight && m_inFlight->key == key)
        m_inFlight.reset();
}

void FirstFramePacer::clear()
{
    m_line.clear();
    m_inFlight.reset();
    m_fallback.stop();
    qApp->removeEventFilter(this);
}

bool FirstFramePacer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && watched->isWindowType())
        scheduleNext();
    return false;
}

void FirstFramePacer::scheduleNext()
{
    if (m_holding || m_scheduled || m_inFlight)
        return;
    if (m_line.empty()) {
        m_fallback.stop();
        qApp->removeEventFilter(this);
        return;
    }
    // On the next turn: the exposed window draws its frame first, in the batch that exposed it.
    m_scheduled = true;
    TurnPacer::shared().post(this, [this] {
        m_scheduled = false;
        // hold(), drop() or clear() may have run since the post, so the conditions are read again.
        if (m_holding || m_line.empty())
            return scheduleNext();
        if (!m_framesDrawn()) {
            // Watched until an expose comes; the fallback bounds the wait.
            qApp->installEventFilter(this);
            // A running timer is left alone, so expose events that come too early do not lengthen
            // the wait.
            if (!m_fallback.isActive())
                m_fallback.start();
            return;
        }
        takeNext();
    });
}

void FirstFramePacer::takeNext()
{
    m_fallback.stop();
    if (m_line.empty())
        return scheduleNext();
    m_inFlight = std::move(m_line.front());
    m_line.pop_front();
    runStep();
}

void FirstFramePacer::runStep()
{
    if (!m_inFlight)
        return scheduleNext();
    const Step step = std::move(m_inFlight->steps.front());
    m_inFlight->steps.pop_front();
    // Emptied before the last step runs, so isWaiting() is already false inside the show. The step
    // was moved out first, so a drop() or clear() from within it cannot destroy it while it runs.
    if (m_inFlight->steps.empty())
        m_inFlight.reset();
    step();
    if (!m_inFlight)
        return scheduleNext();
    // Each step on a turn of its own; a show asked for meanwhile waits behind them.
    TurnPacer::shared().post(this, [this] { runStep(); });
}

bool FirstFramePacer::shownWindowsDrawn()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::none_of(
        windows.begin(), windows.end(), [](const QWindow *w) { return w->isVisible() && !w->isExposed(); });
}

} // namespace murmela

#include "moc_FirstFramePacer.cpp"
