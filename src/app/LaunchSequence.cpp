/*
 * Runs named launch steps in the order they were added and can set the store steps aside for
 * later. run() goes through the table in one call; runDeferredInTurns() then works off the kept
 * copies, one per turn of the event loop. Both stop at the first step that answers false.
 */
#include "app/LaunchSequence.h"

#include <memory>
#include <utility>

#include <QPointer>

#include "base/TurnPacer.h"

namespace murmela {

namespace {

template <typename Steps> QStringList namesOf(const Steps &steps)
{
    QStringList result;
    for (const auto &step : steps)
        result.append(step.name);
    return result;
}

} // namespace

void LaunchSequence::add(const QString &name, std::function<void()> action)
{
    m_steps.push_back({name, [action = std::move(action)] {
                           action();
                           return true;
                       }});
}

void LaunchSequence::addGuard(const QString &name, Action action)
{
    m_steps.push_back({name, std::move(action)});
}

void LaunchSequence::addAfterStores(const QString &name, std::function<void()> action)
{
    add(name, std::move(action));
    m_steps.back().needsStores = true;
}

bool LaunchSequence::replace(const QString &name, Action action)
{
    // Only the first step of that name changes, and it keeps its place and its needsStores mark.
    for (Step &step : m_steps) {
        if (step.name == name) {
            step.action = std::move(action);
            return true;
        }
    }
    return false;
}

QStringList LaunchSequence::names() const
{
    return namesOf(m_steps);
}

bool LaunchSequence::run()
{
    // Forgets what an earlier run kept, so a second run starts with no deferral in force.
    m_deferred.clear();
    m_deferring = false;
    return runSteps(m_steps);
}

void LaunchSequence::deferStoreSteps()
{
    m_deferring = true;
}

QStringList LaunchSequence::deferredNames() const
{
    return namesOf(m_deferred);
}

void LaunchSequence::runDeferredInTurns(QObject *context, std::function<void(bool goesOn)> done)
{
    m_deferring = false;
    struct Run
    {
        std::vector<Step> steps;
        std::size_t next = 0;
        std::function<void(bool)> done;
        QPointer<QObject> context;
        std::function<void(std::shared_ptr<Run>)> turn;
    };
    auto run = std::make_shared<Run>();
    // Takes the kept steps out of the member, so another call finds none and runs none twice.
    run->steps = std::exchange(m_deferred, {});
    run->done = std::move(done);
    run->context = context;
    run->turn = [](std::shared_ptr<Run> self) {
        // With the context gone the chain ends here, and `done` is not told either.
        if (!self->context)
            return;
        // An empty list also ends here: `done` hears true on the first turn.
        if (self->next == self->steps.size()) {
            if (self->done)
                self->done(true);
            return;
        }
        // The index moves on before the step runs, so each step is started once.
        if (!self->steps.at(self->next++).action()) {
            if (self->done)
                self->done(false);
            return;
        }
        TurnPacer::shared().post(self->context.data(), [self] { self->turn(self); });
    };
    // The first one too: the stores' own opening has held this turn already.
    TurnPacer::shared().post(context, [run] { run->turn(run); });
}

bool LaunchSequence::runSteps(const std::vector<Step> &steps)
{
    for (const Step &step : steps) {
        // Looked at anew for each step, because a step may switch deferral on. With A, B (which
        // defers), C (needs stores) and D, the run executes A, B and D and keeps C.
        if (m_deferring && step.needsStores) {
            m_deferred.push_back(step);
            continue;
        }
        if (!step.action())
            return false;
    }
    return true;
}

} // namespace murmela
