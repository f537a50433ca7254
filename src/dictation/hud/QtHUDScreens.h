#pragma once

#include <memory>

#include "dictation/hud/HUDScreens.h"

namespace murmela {

class ApplicationWorkspace;

// The application's screens as Qt lists them, the pointer from QCursor, and the windows of
// other applications through the desktop's workspace (none without one).
class QtHUDScreens final : public HUDScreens
{
public:
    explicit QtHUDScreens(std::shared_ptr<ApplicationWorkspace> workspace);

    QList<HUDScreen> screens() const override;
    std::optional<HUDScreen> mainScreen() const override;
    std::optional<QPointF> pointerLocation() const override;
    std::optional<QPointF> windowPosition(const QString &appId) const override;
    QString ownAppId() const override;

private:
    std::shared_ptr<ApplicationWorkspace> m_workspace;
};

} // namespace murmela
