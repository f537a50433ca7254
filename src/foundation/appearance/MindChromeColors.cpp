/*
 * Holds one provider for the whole process and asks it anew at each call. Setting an empty
 * provider brings the palette's own colours back.
 */
#include "foundation/appearance/MindChromeColors.h"

namespace murmela {

namespace {

MindChromeColors::Provider &installed()
{
    static MindChromeColors::Provider provider;
    return provider;
}

} // namespace

void MindChromeColors::setProvider(Provider provider)
{
    installed() = std::move(provider);
}

MindChromeColors MindChromeColors::current(const AppearancePalette &palette)
{
    if (installed())
        return installed()(palette);
    return MindChromeColors {{palette.page, palette.panelFill, palette.insetFill}, palette.insetFill};
}

} // namespace murmela
