#pragma once

#include <QObject>

class QSocketNotifier;

namespace murmela {

// Turns SIGTERM and SIGINT (a session ending, a service manager) into an orderly quit, so the
// stop sequence runs. Install once, on the main thread, after the application object exists.
class TerminationSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    void onSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace murmela
