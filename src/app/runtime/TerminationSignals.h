#pragma once

#include <functional>
#include <thread>

#include <QObject>

class QSocketNotifier;

namespace murmela {

// Turns SIGTERM and SIGINT (a session ending, a service manager) into an orderly quit, so the
// stop sequence runs; a signal that comes while a launch alert waits ends that alert's loop too.
// A signal that no loop takes up within kTakenUpMs during the start (a step that blocks, such as
// a wait for a database held by another program) ends the process at once, as a kill would: no
// user input has been read then, so nothing the user made is lost. Once launched(), a signal
// waits for the loop however busy it is. Install once, on the main thread, after the
// application object exists.
class TerminationSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    static constexpr int kTakenUpMs = 500;

    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // True once a signal came; the caller then does not enter the main loop.
    bool requested() const { return m_requested; }
    // The start is over and the main loop runs next: a signal no longer ends the process
    // before the loop takes it up.
    void launched();

    // Called by the watchdog once a signal's time to be taken up has passed, before it decides.
    static void setWatchdogHookForTesting(std::function<void()> hook);

private:
    void onSignal();

    QSocketNotifier *m_notifier = nullptr;
    bool m_requested = false;
    std::thread m_watchdog;
};

} // namespace murmela
