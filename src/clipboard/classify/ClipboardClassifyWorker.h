#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "clipboard/ClipboardStore.h"

namespace murmela {

class ClipboardDatabase;

// Has the account service summarise, tag and file long clipboard entries in the background, one
// entry at a time and one pass at a time, while the user is signed in. The breaker of the
// resilience guard pauses it after repeated failures. Main thread; its database steps run on the
// SQLite gate's thread.
//
// A pass never starts from the change notice that a pass of its own posted, and an entry the
// service answered without a summary is sent at most ClipboardDatabase::kMaxClassifyAttempts
// times, so an entry the service cannot summarise is not sent again and again. Sensitive entries
// hold no text and are never sent.
class ClipboardClassifyWorker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClipboardClassifyWorker)

public:
    static constexpr int kLaunchLimit = 8;
    static constexpr int kChangeLimit = 2;
    // The sender named in the worker's own change notices.
    static const QString kSender;

    // `locale` gives the UI language code sent with each text.
    ClipboardClassifyWorker(ClipboardDatabase &database, ClipboardCloudAccess access, std::function<QString()> locale,
        QObject *parent = nullptr);

    // Observes "murmela.clipboardDidChange" and starts the launch pass. Once.
    void install();

    // One pass over at most `limit` pending entries. Never throws: failures go to the breaker
    // and the log.
    QCoro::Task<void> classifyPending(int limit);
    bool isRunning() const { return m_isRunning; }

Q_SIGNALS:
    // A pass ended, whether it sent anything or not.
    void passEnded();

private:
    void onClipboardChanged(const QVariantMap &userInfo);
    QCoro::Task<void> runPass(int limit);

    ClipboardDatabase &m_database;
    ClipboardCloudAccess m_access;
    std::function<QString()> m_locale;
    bool m_isRunning = false;
};

} // namespace murmela
