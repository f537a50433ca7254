#pragma once

#include <QObject>

class QSocketNotifier;

namespace murmela {

// Turns SIGTERM and SIGINT (a session ending, a service manager) into an orderly quit, so the
// stop sequence runs; a signal that comes while a launch alert waits ends that alert's loop too. Install once, on the
// main thread, after the application object exists.
class TerminationSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // True once a signal came; the caller then does not enter the main loop.
    bool requested() const { return m_requested; }

private:
    void onSignal();

    QSocketNotifier *m_notifier = nullptr;
    bool m_requested = false;
};

} // namespace murmela
