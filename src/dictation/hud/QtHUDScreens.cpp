/*
 * Answers questions about screens and the pointer from Qt, and about other applications' windows
 * from a workspace it shares ownership of. Nothing is cached: each call asks again, so a screen
 * added or moved later shows in the next answer. Answers that cannot be had come back as an empty
 * optional, which callers must test.
 */
#include "dictation/hud/QtHUDScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/ApplicationWorkspace.h"

namespace murmela {

namespace {

HUDScreen describe(const QScreen *screen)
{
    return {screen->name(), QRectF(screen->geometry()), QRectF(screen->availableGeometry())};
}

} // namespace

HUDScreens::~HUDScreens() = default;

QtHUDScreens::QtHUDScreens(std::shared_ptr<ApplicationWorkspace> workspace)
    : m_workspace(std::move(workspace))
{
}

QList<HUDScreen> QtHUDScreens::screens() const
{
    QList<HUDScreen> result;
    for (const QScreen *screen : QGuiApplication::screens())
        result.append(describe(screen));
    return result;
}

std::optional<HUDScreen> QtHUDScreens::mainScreen() const
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return describe(screen);
    return std::nullopt;
}

std::optional<QPointF> QtHUDScreens::pointerLocation() const
{
    // Under Wayland the pointer is known only over our own windows; elsewhere it reads as the origin.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        return std::nullopt;
    return QPointF(QCursor::pos());
}

std::optional<QPointF> QtHUDScreens::windowPosition(const QString &appId) const
{
    if (!m_workspace)
        return std::nullopt;
    // Only the first running instance is asked for its window frame; if it has none, the others
    // are not tried.
    const QList<RunningApplication> running = m_workspace->runningApplications(appId);
    if (running.isEmpty())
        return std::nullopt;
    if (const std::optional<QRect> frame = m_workspace->windowFrame(running.first()))
        return QPointF(frame->topLeft());
    return std::nullopt;
}

QString QtHUDScreens::ownAppId() const
{
    return QGuiApplication::applicationName();
}

} // namespace murmela
