#include "base/TurnPacer.h"

#include <utility>

#include <QCoreApplication>
#include <QThread>

namespace murmela {

TurnPacer &TurnPacer::shared()
{
    static TurnPacer *pacer = [] {
        auto *instance = new TurnPacer;
        if (QCoreApplication::instance())
            instance->moveToThread(QCoreApplication::instance()->thread());
        return instance;
    }();
    return *pacer;
}

void TurnPacer::post(QObject *context, std::function<void()> step)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!step)
        return;
    m_line.push_back({context, std::move(step)});
    schedule();
}

void TurnPacer::schedule()
{
    if (m_scheduled || m_line.empty())
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &TurnPacer::runNext, Qt::QueuedConnection);
}

void TurnPacer::runNext()
{
    m_scheduled = false;
    // Steps whose context went are dropped here, not counted as a turn.
    while (!m_line.empty() && !m_line.front().context)
        m_line.pop_front();
    if (m_line.empty())
        return;
    const Step step = std::move(m_line.front());
    m_line.pop_front();
    step.run();
    // Posted after the step: whatever came while it ran is ahead of the next one.
    schedule();
}

} // namespace murmela

#include "moc_TurnPacer.cpp"
