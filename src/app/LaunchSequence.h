#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

namespace murmela {

// An ordered table of named launch steps. A step answers whether start-up goes on; the first
// that answers false stops the sequence there. Main thread.
class LaunchSequence final
{
public:
    using Action = std::function<bool()>;

    struct Step
    {
        QString name;
        Action action;
    };

    // Appends a step that always lets start-up go on.
    void add(const QString &name, std::function<void()> action);
    // Appends a step that may stop start-up.
    void addGuard(const QString &name, Action action);
    // Gives the named step another action, in the same place. False when there is no such step.
    bool replace(const QString &name, Action action);

    QStringList names() const;
    // Runs the steps in order; false when one of them stopped start-up.
    bool run();

private:
    std::vector<Step> m_steps;
};

} // namespace murmela
