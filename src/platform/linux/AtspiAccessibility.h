#pragma once

#include <memory>

#include <QDBusConnection>

#include "platform/AccessibilityInterface.h"

class QThread;

namespace murmela {

// The accessibility interface of a Linux desktop: AT-SPI2 over its own D-Bus bus (whose address
// the session bus's org.a11y.Bus gives), spoken to with QtDBus from one thread of its own so that
// a slow application never holds up the caller's event loop and calls never interleave. The
// focused element is found from the active window down; this process's own elements are never
// searched (its bridge answers on the main thread, which may be the one waiting). Password
// fields are never read.
class AtspiAccessibility final : public AccessibilityInterface
{
public:
    explicit AtspiAccessibility(const QDBusConnection &sessionBus = QDBusConnection::sessionBus());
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

private:
    class Worker;

    template <typename F> auto run(F &&body) -> decltype(body());

    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<Worker> m_worker;
};

} // namespace murmela
