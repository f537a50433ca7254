#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

class QObject;
class QScreen;

namespace murmela {

// Where things were on screen, kept across launches in the user defaults: the frames of the
// dashboard and settings windows by frame key, and the recording HUD's origin per screen.
//
// A frame is stored as "{{x, y}, {width, height}}": the window's outer top-left corner (title bar
// included) and its content size, the two things a window is placed by before it is shown; the
// size of the decoration is not known then. Under Wayland a window cannot place itself, so only
// sizes are restored there.
class WindowFrameStore final
{
public:
    WindowFrameStore() = delete;

    static const QString mainWindowKey; // "murmela.window.main"
    static const QString settingsWindowKey; // "murmela.window.settings"
    static const QString hudOriginsKey; // "murmela.hud.originsByScreen"

    // A screen by its name and the part of it that windows may use (without panels and docks).
    struct ScreenArea
    {
        QString name;
        QRect available;
    };

    // Where a restored window goes: its content size, and its top-left corner where it may be placed.
    struct Placement
    {
        QSize size;
        std::optional<QPoint> position;
        bool fromSavedFrame = false;
    };

    static QString frameString(const QRect &frame);
    // The frame of a stored text; none when it does not parse.
    static std::optional<QRect> parseFrame(const QString &text);

    // Where a window of `minimumSize` goes: the frame saved under `key` when it parses and is at
    // least that large, kept on the visible screens; else `defaultContentSize`, centred on the
    // first screen. Positions only when `canPosition`.
    static Placement placement(const QString &key, QSize minimumSize, QSize defaultContentSize,
        const QList<ScreenArea> &screens, bool canPosition);

    // Places a top-level window (a QWindow, or a QWidget window through its Qt properties) as
    // placement() says, on the current screens. Writes nothing back.
    static void restore(QObject *window, const QString &key, QSize defaultContentSize);

    // Writes the frame of a top-level window (QWindow or QWidget) under `key`; anything else, or
    // none, writes nothing.
    static void persistFrame(QObject *window, const QString &key);

    // `frame` moved (and shrunk, not below `minimumSize`) to lie within the visible area of the
    // screen it overlaps most, or of the first screen when it overlaps none. Unchanged without screens.
    static QRect clampToScreens(const QRect &frame, const QList<ScreenArea> &screens, QSize minimumSize = {});

    // The application's screens, the primary one first.
    static QList<ScreenArea> currentScreens();
    // False where windows cannot place themselves (Wayland).
    static bool canPositionWindows();

    using HudOrigins = QMap<QString, QPointF>;
    // The saved HUD origins by screen key; empty when none are saved or the data does not decode.
    static HudOrigins loadHudOriginsByScreen();
    // Saves one HUD origin, keeping those of the other screens.
    static void saveHudOrigin(QPointF origin, const QString &screenKey);
    // "screen_" + the screen's name ("screen_HDMI-1").
    static QString hudScreenKey(const QScreen *screen);
    static QString hudScreenKey(const QString &screenName);
};

} // namespace murmela
