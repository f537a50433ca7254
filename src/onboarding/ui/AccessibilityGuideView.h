#pragma once

#include <functional>

#include <QFrame>

namespace murmela {

// The orange card the dashboard shows while the microphone or accessibility is missing: how to
// turn them on, in the first-time or the grant-again wording, with the way to the desktop's
// settings and a fresh check. Linux keeps no per-application list to add the program to by
// hand, and no build loses its grants, so it offers neither a file manager nor a re-bind.
class AccessibilityGuideView final : public QFrame
{
    Q_OBJECT

public:
    AccessibilityGuideView(bool needsRetoggle, std::function<void()> onOpenSettings, std::function<void()> onRecheck,
        QWidget *parent = nullptr);
};

} // namespace murmela
