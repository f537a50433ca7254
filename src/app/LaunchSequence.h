#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

namespace murmela {

// An ordered table of named launch steps. A step answers whether start-up goes on; the first
// that answers false stops the sequence there. Main thread.
//
// Steps that need the stores of the shared file may wait for them: once a step of the run calls
// deferStoreSteps(), the store steps after it are kept for runDeferredInTurns(), in their order, while
// the others go on (the stores then open beside the start).
class LaunchSequence final
{
public:
    using Action = std::function<bool()>;

    struct Step
    {
        QString name;
        Action action;
        bool needsStores = false;
    };

    // Appends a step that always lets start-up go on.
    void add(const QString &name, std::function<void()> action);
    // Appends a step that may stop start-up.
    void addGuard(const QString &name, Action action);
    // Appends a step that needs the stores open and always lets start-up go on.
    void addAfterStores(const QString &name, std::function<void()> action);
    // Gives the named step another action, in the same place. False when there is no such step.
    bool replace(const QString &name, Action action);

    QStringList names() const;
    // Runs the steps in order; false when one of them stopped start-up.
    bool run();
    // Called by a step of run(): the store steps after it wait for runDeferredInTurns().
    void deferStoreSteps();
    // The steps kept by deferStoreSteps(), by name.
    QStringList deferredNames() const;
    // Runs the kept steps once, each on a turn of its own in the start's line (TurnPacer), then tells `done`
    // whether start-up goes on: run inside an event (stores that opened late), they held the main
    // thread together for the length of the whole start. Nothing more runs once `context` is gone.
    void runDeferredInTurns(QObject *context, std::function<void(bool goesOn)> done);

private:
    bool runSteps(const std::vector<Step> &steps);

    std::vector<Step> m_steps;
    std::vector<Step> m_deferred;
    bool m_deferring = false;
};

} // namespace murmela
