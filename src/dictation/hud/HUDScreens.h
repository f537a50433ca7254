#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace murmela {

// A screen as the HUD places itself on it, in Qt's global coordinates (y downwards, origin at
// the top left of the virtual desktop). `visible` leaves out panels and docks.
struct HUDScreen
{
    QString name;
    QRectF frame;
    QRectF visible;

    bool operator==(const HUDScreen &) const = default;
};

// The screens, the pointer and the windows of other applications, as far as the HUD needs them.
class HUDScreens
{
public:
    virtual ~HUDScreens();

    /// Every screen, in the order the platform lists them.
    virtual QList<HUDScreen> screens() const = 0;
    /// The primary screen; none without screens.
    virtual std::optional<HUDScreen> mainScreen() const = 0;
    /// Where the pointer is; none when it cannot be known.
    virtual std::optional<QPointF> pointerLocation() const = 0;
    /// The top-left corner of the frontmost window of the application `appId`; none when it has
    /// no window or it cannot be read.
    virtual std::optional<QPointF> windowPosition(const QString &appId) const = 0;
    /// This application's own identifier (its window class).
    virtual QString ownAppId() const = 0;
};

} // namespace murmela
