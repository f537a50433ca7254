#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// Asks the user whether another device may sign this computer in to `account`. The view opens
// its alert without a nested event loop and completes the task with the answer.
class CompanionConsent
{
public:
    virtual ~CompanionConsent() = default;

    // True when the user accepted.
    virtual QCoro::Task<bool> askToAccept(QString account) = 0;
    // Takes back a question still open, which then answers false; nothing when none is open.
    virtual void withdraw() = 0;
};

} // namespace murmela
