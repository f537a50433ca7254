#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "self/window/SelfWindowHooks.h"

namespace murmela {

// The mail co-pilot's draft: 0.8 s after the last change of the instructions the service turns
// them into a draft. Only the answer to the latest change is taken; a failure keeps the draft as
// it was and says so. Main thread.
class CoPilotController final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDebounceMs = 800;
    using SessionProvider = std::function<QCoro::Task<std::optional<SelfSession>>()>;

    explicit CoPilotController(SessionProvider session, QObject *parent = nullptr);

    QString draft() const { return m_draft; }
    // Set while the last request failed.
    bool failed() const { return m_failed; }

    // Replaces any pending update; the existing draft sent is the one given here.
    void scheduleUpdate(QString to, QString subject, QString userInput, QString existingDraft);

Q_SIGNALS:
    void draftChanged();
    // A request ended (answered, failed or dropped as superseded).
    void requestEnded();

private:
    struct Pending
    {
        QString to;
        QString subject;
        QString userInput;
        QString existingDraft;
    };

    void onDebounced();
    QCoro::Task<void> run(quint64 number, Pending pending);

    SessionProvider m_session;
    QTimer m_debounce;
    Pending m_pending;
    quint64 m_latest = 0;
    QString m_draft;
    bool m_failed = false;
};

} // namespace murmela
