/*
 * Supplies the current environment look through one installed provider and maps reading styles to
 * their texture and glow. Views learn of a new look from the shared notifier and then ask for the
 * look again, since the signal carries no values.
 */
#include "mind/style/MindEnvironmentLook.h"

#include "foundation/appearance/AppearanceStore.h"

namespace murmela {

namespace {

MindEnvironmentLook::Provider &provider()
{
    static MindEnvironmentLook::Provider installed;
    return installed;
}

} // namespace

QFont MindEnvironmentLook::mindFont(double size, QFont::Weight weight) const
{
    if (font)
        return font(size, weight);
    QFont plain;
    plain.setPointSizeF(size);
    plain.setWeight(weight);
    return plain;
}

void MindEnvironmentLook::setProvider(Provider installed)
{
    // Stored before the announcement, so a listener that calls current() at once already gets the
    // new provider's look.
    provider() = std::move(installed);
    MindEnvironmentLookNotifier::shared().announce();
}

MindEnvironmentLook MindEnvironmentLook::current()
{
    // The provider is asked on each call and nothing is cached here; without one, the struct's
    // member defaults apply.
    return provider() ? provider()() : MindEnvironmentLook {};
}

std::optional<MindTextureId> MindEnvironmentLook::texture(MindReadingStyleId id, UiTheme theme)
{
    using Id = MindReadingStyleId;
    switch (id) {
    case Id::Default:
        if (theme == UiTheme::Paper)
            return MindTextureId::PaperGrain;
        if (theme == UiTheme::Dark)
            return std::nullopt;
        return MindTextureId::NoiseFine;
    case Id::Paper:
    case Id::SoftPaper:
        return MindTextureId::PaperGrain;
    case Id::Sepia:
        return MindTextureId::CanvasWarm;
    case Id::Linen:
        return MindTextureId::LinenWeave;
    case Id::Ink:
    case Id::Navy:
    case Id::Aurora:
    case Id::DeepFocus:
        return std::nullopt;
    // A style added to the enum without a case of its own gets fine noise.
    default:
        return MindTextureId::NoiseFine;
    }
}

std::optional<MindTextureId> MindEnvironmentLook::texture(MindReadingStyleId id)
{
    // The theme is read at the time of the call, so the answer for the default style can change
    // with it.
    return texture(id, AppearanceStore::shared().theme());
}

double MindEnvironmentLook::glowMultiplier(MindReadingStyleId id)
{
    return id == MindReadingStyleId::Navy || id == MindReadingStyleId::Aurora || id == MindReadingStyleId::Frost ? 0.55
                                                                                                                 : 1.0;
}

MindEnvironmentLookNotifier &MindEnvironmentLookNotifier::shared()
{
    // Never deleted, so objects destroyed late at exit can still reach it.
    static MindEnvironmentLookNotifier *notifier = new MindEnvironmentLookNotifier;
    return *notifier;
}

} // namespace murmela

#include "moc_MindEnvironmentLook.cpp"
