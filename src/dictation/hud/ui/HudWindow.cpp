#include "dictation/hud/ui/HudWindow.h"

#include <QEvent>
#include <QPointer>
#include <QWindow>

#include "platform/PanelWindowSupport.h"

namespace murmela {

namespace {

// Asks for the taskbar and pager skip on every show: once just before the native window is
// mapped, and again once it is exposed, because a window manager that handles the previous
// withdrawal late drops what was written before the map.
class SkipTaskbarOnShow final : public QObject
{
public:
    SkipTaskbarOnShow(QWidget &window, std::shared_ptr<PanelWindowSupport> support)
        : QObject(&window)
        , m_window(window)
        , m_support(std::move(support))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A spontaneous show comes from the display server, when the window is mapped already.
        if (watched == &m_window && event->type() == QEvent::Show && !event->spontaneous()
            && m_window.testAttribute(Qt::WA_WState_Created)) {
            m_support->markAsNotification(m_window.winId());
            m_support->skipTaskbarAndPager(m_window.winId());
            QWindow *native = m_window.windowHandle();
            if (native && native != m_native) {
                m_native = native;
                native->installEventFilter(this);
            }
            m_exposePending = true;
        } else if (watched == m_native && event->type() == QEvent::Expose && m_exposePending && m_native->isExposed()) {
            m_exposePending = false;
            m_support->skipTaskbarAndPager(m_window.winId());
        }
        return false;
    }

private:
    QWidget &m_window;
    std::shared_ptr<PanelWindowSupport> m_support;
    QPointer<QWindow> m_native;
    bool m_exposePending = false;
};

} // namespace

void makeHudWindow(
    QWidget &window, const QString &title, std::shared_ptr<PanelWindowSupport> support, Qt::WindowFlags extra)
{
    // A window of its own, not a tool window: Qt makes those transient for the application's
    // leader, and KWin hides such utility windows while another application is active.
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
        | Qt::NoDropShadowWindowHint | extra);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window.setAttribute(Qt::WA_TranslucentBackground);
    // Never active: its tooltips (the quick menu's orbs) would otherwise never show.
    window.setAttribute(Qt::WA_AlwaysShowToolTips);
    window.setFocusPolicy(Qt::NoFocus);
    window.setWindowTitle(title);
    if (support)
        new SkipTaskbarOnShow(window, std::move(support));
}

} // namespace murmela
