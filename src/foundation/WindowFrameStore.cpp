/*
 * Turns window geometry into text in the user defaults and back into a place on the screens
 * present now. persistFrame() reads a window and stores frameString(); restore() goes the other
 * way, through placement(), which parses the text, checks it against the minimum size and fits it
 * with clampToScreens(). The geometry steps take their screens as arguments, and only restore()
 * asks the running application for them. HUD origins take a separate path, as one JSON object
 * holding every screen's point.
 */
#include "foundation/WindowFrameStore.h"

#include <algorithm>

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include "base/UserDefaults.h"

namespace murmela {

// Saved data is found by these names, so changing one leaves the values stored under the old name
// unread.
const QString WindowFrameStore::mainWindowKey = QStringLiteral("murmela.window.main");
const QString WindowFrameStore::settingsWindowKey = QStringLiteral("murmela.window.settings");
const QString WindowFrameStore::hudOriginsKey = QStringLiteral("murmela.hud.originsByScreen");

namespace {

// A window's outer top-left corner and content size. Widgets are reached through their Qt
// properties, as this module does not link Qt Widgets.
std::optional<QRect> frameOf(QObject *window)
{
    if (auto *qwindow = qobject_cast<QWindow *>(window))
        return QRect(qwindow->framePosition(), qwindow->size());
    if (window && window->isWidgetType())
        return QRect(window->property("pos").toPoint(), window->property("size").toSize());
    return std::nullopt;
}

// Needs a non-null window: restore() calls it only after frameOf() has accepted the object.
QSize minimumSizeOf(QObject *window)
{
    if (auto *qwindow = qobject_cast<QWindow *>(window))
        return qwindow->minimumSize();
    return window->property("minimumSize").toSize();
}

// Sets the same pair that frameOf() reads, outer corner and content size, so a saved frame comes
// back without growing by the title bar. Without a position only the size is set.
void apply(QObject *window, const WindowFrameStore::Placement &placement)
{
    if (auto *qwindow = qobject_cast<QWindow *>(window)) {
        qwindow->resize(placement.size);
        if (placement.position)
            qwindow->setFramePosition(*placement.position);
        return;
    }
    window->setProperty("size", placement.size);
    if (placement.position)
        window->setProperty("pos", *placement.position);
}

// The shared area in pixels, 0 when the two do not meet. Widening before the multiplication keeps
// a large area from overflowing int.
qint64 overlap(const QRect &a, const QRect &b)
{
    const QRect shared = a.intersected(b);
    return shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
}

} // namespace

QString WindowFrameStore::frameString(const QRect &frame)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

std::optional<QRect> WindowFrameStore::parseFrame(const QString &text)
{
    // Only the coordinates may be negative, as on a screen left of or above the primary one; a
    // size with a minus sign does not match. Fractions are accepted and rounded below, so "{{10.4,
    // -20}, {800, 600}}" gives 10, -20, 800, 600.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\{\s*\{\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*\}\s*,\s*\{\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        // Group 0 is the whole match, so the four numbers are groups 1 to 4.
        values[i] = match.captured(i + 1).toDouble();
        // Far outside any desktop: not a frame this application wrote.
        if (std::abs(values[i]) > 1e6)
            return std::nullopt;
    }
    return QRect(qRound(values[0]), qRound(values[1]), qRound(values[2]), qRound(values[3]));
}

QRect WindowFrameStore::clampToScreens(const QRect &frame, const QList<ScreenArea> &screens, QSize minimumSize)
{
    if (screens.isEmpty())
        return frame;
    // Stays the choice when no screen shares any area with the frame, for instance after its
    // monitor was unplugged.
    const ScreenArea *target = &screens.first();
    qint64 best = 0;
    for (const ScreenArea &screen : screens) {
        const qint64 shared = overlap(frame, screen.available);
        // Strictly greater, so on a tie the earlier screen wins; in the list from currentScreens()
        // that favours the primary one.
        if (shared > best) {
            best = shared;
            target = &screen;
        }
    }
    const QRect area = target->available;
    // The minimum is applied last and so wins over the screen's size. The default argument is an
    // invalid QSize of -1 by -1, which limits nothing.
    const int width = std::max(std::min(frame.width(), area.width()), minimumSize.width());
    const int height = std::max(std::min(frame.height(), area.height()), minimumSize.height());
    // A window larger than the screen keeps its top-left corner on it.
    const int x = std::max(area.left(), std::min(frame.x(), area.left() + area.width() - width));
    // Example for both axes: a frame at 1800, 100 of 800 by 600 on a 1920 by 1080 area at 0, 0
    // moves to x = 1920 - 800 = 1120, while y stays 100, being below 1080 - 600 = 480.
    const int y = std::max(area.top(), std::min(frame.y(), area.top() + area.height() - height));
    return {x, y, width, height};
}

WindowFrameStore::Placement WindowFrameStore::placement(
    const QString &key, QSize minimumSize, QSize defaultContentSize, const QList<ScreenArea> &screens, bool canPosition)
{
    const QString saved = UserDefaults::shared().stringValue(key);
    if (const std::optional<QRect> frame = parseFrame(saved);
        frame && frame->width() >= minimumSize.width() && frame->height() >= minimumSize.height()) {
        // The saved position picks the screen even where the window cannot be placed, since the
        // size is still limited to that screen.
        const QRect kept = clampToScreens(*frame, screens, minimumSize);
        return {kept.size(), canPosition ? std::optional(kept.topLeft()) : std::nullopt, true};
    }
    // With no screen there is nothing to centre on, so the window gets a size only; a saved frame,
    // handled above, keeps its position in that case.
    if (screens.isEmpty())
        return {defaultContentSize, std::nullopt, false};
    // Centred on the first screen, and kept on it where the default is larger than the screen.
    const QRect area = screens.first().available;
    // A 1200 by 800 default on a 1920 by 1080 area at 0, 0 lands at 360, 140. A 2000 wide one
    // starts at -40, and the clamp brings it to x = 0 and width 1920, if the minimum allows.
    const QRect centred(area.x() + (area.width() - defaultContentSize.width()) / 2,
        area.y() + (area.height() - defaultContentSize.height()) / 2, defaultContentSize.width(),
        defaultContentSize.height());
    // Only the first screen is passed, so a large default that spills onto a neighbour cannot be
    // moved there.
    const QRect kept = clampToScreens(centred, {screens.first()}, minimumSize);
    return {kept.size(), canPosition ? std::optional(kept.topLeft()) : std::nullopt, false};
}

void WindowFrameStore::restore(QObject *window, const QString &key, QSize defaultContentSize)
{
    // Serves as a test of the object here: null, or something that is neither a QWindow nor a
    // widget, is left alone.
    if (!frameOf(window))
        return;
    apply(window, placement(key, minimumSizeOf(window), defaultContentSize, currentScreens(), canPositionWindows()));
}

void WindowFrameStore::persistFrame(QObject *window, const QString &key)
{
    if (const std::optional<QRect> frame = frameOf(window))
        UserDefaults::shared().setValue(key, frameString(*frame));
}

QList<WindowFrameStore::ScreenArea> WindowFrameStore::currentScreens()
{
    QList<ScreenArea> result;
    // Screens exist only with a GUI application; under a plain QCoreApplication, or none, the list
    // stays empty, which clampToScreens() and placement() both handle.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return result;
    QScreen *primary = QGuiApplication::primaryScreen();
    // The order matters to callers: the first entry is where placement() centres and where
    // clampToScreens() falls back to.
    if (primary)
        result.append({primary->name(), primary->availableGeometry()});
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen != primary)
            result.append({screen->name(), screen->availableGeometry()});
    }
    return result;
}

bool WindowFrameStore::canPositionWindows()
{
    // A prefix test, so that variants such as "wayland-egl" count too.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

WindowFrameStore::HudOrigins WindowFrameStore::loadHudOriginsByScreen()
{
    const QByteArray data = UserDefaults::shared().value(hudOriginsKey).toByteArray();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Empty data is a parse error as well, so a first run ends here with no origins.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    HudOrigins origins;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A value that is not an object becomes an empty one, whose missing x and y then fail the
        // number test below.
        const QJsonObject point = it.value().toObject();
        const QJsonValue x = point.value(QLatin1String("x"));
        const QJsonValue y = point.value(QLatin1String("y"));
        // One bad entry makes the whole blob undecodable, as the next save starts it afresh.
        if (!x.isDouble() || !y.isDouble())
            return {};
        origins.insert(it.key(), QPointF(x.toDouble(), y.toDouble()));
    }
    return origins;
}

void WindowFrameStore::saveHudOrigin(QPointF origin, const QString &screenKey)
{
    // JSON has no infinity or NaN; Qt would write null, and the next load would then reject the
    // origins of all screens.
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return;
    // All origins share one stored value, so the whole map is read, changed and written back. An
    // existing entry for this screen is replaced.
    HudOrigins origins = loadHudOriginsByScreen();
    origins.insert(screenKey, origin);
    QJsonObject object;
    for (auto it = origins.cbegin(); it != origins.cend(); ++it)
        object.insert(
            it.key(), QJsonObject {{QStringLiteral("x"), it.value().x()}, {QStringLiteral("y"), it.value().y()}});
    UserDefaults::shared().setValue(hudOriginsKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A null screen gives the bare prefix "screen_" as its key.
QString WindowFrameStore::hudScreenKey(const QScreen *screen)
{
    return hudScreenKey(screen ? screen->name() : QString());
}

QString WindowFrameStore::hudScreenKey(const QString &screenName)
{
    return QStringLiteral("screen_") + screenName;
}

} // namespace murmela
