#include "app/LaunchSequence.h"

namespace murmela {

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
    QStringList result;
    for (const Step &step : m_steps)
        result.append(step.name);
    return result;
}

bool LaunchSequence::run()
{
    for (const Step &step : m_steps) {
        if (!step.action())
            return false;
    }
    return true;
}

} // namespace murmela
