/*
 * Supplies the fallback answers of a workspace that overrides neither optional query: no window
 * frame and an empty desktop-file id.
 */
#include "platform/ApplicationWorkspace.h"

namespace murmela {

ApplicationWorkspace::~ApplicationWorkspace() = default;

std::optional<QRect> ApplicationWorkspace::windowFrame(const RunningApplication &)
{
    return std::nullopt;
}

QString ApplicationWorkspace::desktopFileId(const RunningApplication &)
{
    return {};
}

} // namespace murmela

#include "moc_ApplicationWorkspace.cpp"
