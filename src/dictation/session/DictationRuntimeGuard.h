#pragma once

#include <functional>

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace murmela {

class DictationCoordinator;

// Keeps dictation self-healing while the application runs: every 45 s (and once 1.6 s after the
// start) it reads the end of the log for recent paste failures nobody has told the user of,
// telling at most every five minutes, and restarts hotkey capture when it is gone (not where the
// desktop binds no shortcuts and capture is by the desktop's own shortcut). Main thread.
class DictationRuntimeGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DictationRuntimeGuard)

public:
    static constexpr int kIntervalMs = 45000;
    static constexpr int kFirstCheckMs = 1600;
    static constexpr int kTailBytes = 16000;
    static constexpr int kTailLines = 40;
    static constexpr qint64 kNotifyIntervalSecs = 300;
    static constexpr qint64 kRestartIntervalSecs = 12;

    explicit DictationRuntimeGuard(QObject *parent = nullptr);

    /// Watches `coordinator` (weakly) from now on; a second call replaces the timer.
    void start(DictationCoordinator *coordinator);
    /// One check: nothing while a dictation is processing, else the log scan and the tap check.
    void check();
    void scanLogForPasteFailures();
    void ensureEventTap();

    /// The last `kTailLines` lines of the log's last `kTailBytes` bytes; a cut inside a character
    /// starts at the next character. Empty when the rest is not UTF-8.
    static QStringList tailLines(const QByteArray &tail);
    /// The delivery has just told the user of a paste failure, with the keys of its target: the
    /// failure lines logged up to now are not told again.
    static void notePasteFailureTold();

    /// The clock (tests move it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

private:
    QPointer<DictationCoordinator> m_coordinator;
    QTimer m_monitorTimer;
    QDateTime m_lastHotkeyRestartAt;
    QDateTime m_lastPasteFailureNotifyAt;
    // When this run's guard started (the log's clock): a failure logged before was told by the
    // run that logged it.
    QDateTime m_startedAt;
};

} // namespace murmela
