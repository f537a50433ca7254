#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include <QDBusConnection>
#include <QObject>

#include "platform/AccessibilityInterface.h"

class QThread;

namespace murmela {

class AtspiWorker;

/// How long an application may take to answer one call, and a search of the tree (where no event
/// told where the focus is) in all.
struct AtspiPatience
{
    std::chrono::milliseconds call {1500};
    std::chrono::milliseconds search {3000};
};

// The accessibility interface of a Linux desktop: AT-SPI2 over its own D-Bus bus (whose address
// the session bus's org.a11y.Bus gives), spoken to with QtDBus from one thread of its own so that
// a slow application never holds up the caller's event loop and calls never interleave. The
// focused element is followed by the applications' focus and window events, as screen readers
// do, and a read asks only that element again. Where no event told where the focus is (it was
// placed before we connected, or that element is no longer focused or not in the window
// manager's active window), the front application's windows are searched on that thread within
// a budget of time: at once when the window manager activates another window, or by the read,
// which then waits for the answer. This process's own elements are never followed (its bridge
// answers on the main thread, which may be the one waiting). Password fields are never read.
// Whether accessibility is on is read once and again only after the session bus says it changed,
// so asking costs no call while nothing changes.
class AtspiAccessibility final : public QObject, public AccessibilityInterface
{
    Q_OBJECT

public:
    explicit AtspiAccessibility(
        const QDBusConnection &sessionBus = QDBusConnection::sessionBus(), const AtspiPatience &patience = {});
    ~AtspiAccessibility() override;

    AtspiAccessibility(const AtspiAccessibility &) = delete;
    AtspiAccessibility &operator=(const AtspiAccessibility &) = delete;

    bool isTrusted() override;
    std::optional<FocusedText> focusedText() override;
    std::optional<RunningApplication> focusedApplication() override;
    bool insertText(const QString &text) override;
    bool setTextContents(const QString &text) override;
    bool setSelection(qint64 start, qint64 length) override;

    /// Turns accessibility on for the session (org.a11y.Status.IsEnabled); applications started
    /// before may need a restart to notice.
    bool enable();
    /// Accessible nodes visited so far in searches of the tree for the focus (the focus events
    /// leave nothing to search once one has come).
    int searchedNodes() const;
    /// Times the last call waited for answers on the accessibility bus (calls sent together are
    /// answered by one wait).
    int lastCallBusWaits() const;

Q_SIGNALS:
    /// The focus or the active window moved to another application's (sent from the
    /// accessibility thread).
    void applicationFocused(const murmela::RunningApplication &app);

private Q_SLOTS:
    // org.a11y.Bus said a property changed, or its owner changed: trust is read afresh.
    void forgetTrust();

private:
    template <typename F> auto run(F &&body) -> decltype(body());

    // Trust as last read (-1: not known), valid while `m_trustReadings` stays as it was read.
    std::atomic<int> m_trust {-1};
    std::atomic<quint64> m_trustReadings {0};
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<AtspiWorker> m_worker;
    std::atomic<int> m_lastCallBusWaits {0};
};

} // namespace murmela
