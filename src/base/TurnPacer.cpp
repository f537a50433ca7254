#include "base/TurnPacer.h"

#include <utility>

#include <QCoreApplication>
#include <QThread>

#include "base/MainThreadInstance.h"

namespace murmela {

namespace {

// How often a step lets other work go first: a window that repaints every turn must not hold the
// line for good.
constexpr int kMostYields = 2;

} // namespace

TurnPacer &TurnPacer::shared()
{
    static TurnPacer *pacer = onMainThread(new TurnPacer);
    return *pacer;
}

void TurnPacer::post(QObject *context, std::function<void()> step)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!step)
        return;
    m_line.push_back({context, std::move(step)});
    // One posted by the step under way waits for its end, as the line's next turn does.
    if (!m_running)
        schedule();
}

bool TurnPacer::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(event);
    if (watched != this)
        ++m_othersSincePosted;
    return false;
}

void TurnPacer::schedule()
{
    if (m_scheduled || m_line.empty())
        return;
    // Watched only while steps wait: the events between two turns tell whether anything else ran.
    if (!m_watching && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_watching = true;
    }
    m_scheduled = true;
    m_othersSincePosted = 0;
    QMetaObject::invokeMethod(this, &TurnPacer::runNext, Qt::QueuedConnection);
}

void TurnPacer::runNext()
{
    m_scheduled = false;
    // Steps whose context went are dropped here, not counted as a turn.
    while (!m_line.empty() && !m_line.front().context)
        m_line.pop_front();
    if (m_line.empty()) {
        if (m_watching && QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
        m_watching = false;
        return;
    }
    // Other work ran since this turn was posted: what was posted while it ran (a key press
    // waiting behind a paint) goes before the step.
    if (m_othersSincePosted > 0 && m_yields < kMostYields) {
        ++m_yields;
        return schedule();
    }
    m_yields = 0;
    const Step step = std::move(m_line.front());
    m_line.pop_front();
    m_running = true;
    step.run();
    m_running = false;
    // Posted after the step: whatever came while it ran is ahead of the next one.
    schedule();
}

} // namespace murmela

#include "moc_TurnPacer.cpp"
