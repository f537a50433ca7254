#include "app/LaunchSequence.h"

#include <utility>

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

bool LaunchSequence::runDeferred()
{
    m_deferring = false;
    return runSteps(std::exchange(m_deferred, {}));
}

bool LaunchSequence::runSteps(const std::vector<Step> &steps)
{
    for (const Step &step : steps) {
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
