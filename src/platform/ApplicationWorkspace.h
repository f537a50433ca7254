#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

namespace murmela {

// A running application as the desktop shows it. `appId` is the X11 WM_CLASS class (or the
// Wayland application id), the identifier the application tables match.
struct RunningApplication
{
    QString appId;
    QString name;
    qint64 pid = 0;
    // The top-level window (an X11 window id); none where windows have no number.
    std::optional<qint64> windowId;

    bool operator==(const RunningApplication &) const = default;
};

// The desktop's applications and windows: which one is frontmost, which run, and bringing one
// forward. Queries may be called from any thread; the signal arrives on the thread that owns
// the object.
class ApplicationWorkspace : public QObject
{
    Q_OBJECT

public:
    ~ApplicationWorkspace() override;

    /// The application whose window is active; none when no window is (or it cannot be known).
    virtual std::optional<RunningApplication> frontmost() = 0;
    /// The running applications with `appId` (compared without regard to case), one entry per
    /// top-level window, the most recently active first where known.
    virtual QList<RunningApplication> runningApplications(const QString &appId) = 0;
    /// Asks the desktop to activate and raise `app`'s window (its first window when it has no
    /// number). False when it cannot be asked.
    virtual bool activate(const RunningApplication &app) = 0;
    /// Whether activate() can bring any application forward. Under Wayland no client may raise
    /// another's window: where it cannot, the window with the keyboard focus is the only target.
    virtual bool canActivateAny() const { return true; }
    /// The outer frame of `app`'s window in the desktop's global coordinates (y downwards, as
    /// Qt's screens); none where it cannot be read.
    virtual std::optional<QRect> windowFrame(const RunningApplication &app);
    /// The desktop-file id that `app`'s window names for itself (without ".desktop"); empty
    /// where it names none or it cannot be read.
    virtual QString desktopFileId(const RunningApplication &app);

Q_SIGNALS:
    /// Another application became frontmost.
    void applicationActivated(const murmela::RunningApplication &app);

protected:
    using QObject::QObject;
};

} // namespace murmela

Q_DECLARE_METATYPE(murmela::RunningApplication)
