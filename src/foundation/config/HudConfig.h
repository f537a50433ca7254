#pragma once

#include <tuple>

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include "base/JsonCodec.h"
#include "base/RawValues.h"

namespace murmela {

// Where the HUD sits; `Custom` is a position the user dragged it to (kept in the configuration).
enum class HudAnchorPreset { BottomCenter, BottomLeft, BottomRight, TopCenter, Custom };
MURMELA_RAW_VALUES(HudAnchorPreset, {HudAnchorPreset::BottomCenter, "bottomCenter"},
    {HudAnchorPreset::BottomLeft, "bottomLeft"}, {HudAnchorPreset::BottomRight, "bottomRight"},
    {HudAnchorPreset::TopCenter, "topCenter"}, {HudAnchorPreset::Custom, "custom"})

enum class HudMenuActivation { RightClick, LeftClick, Hotkey, LongPress };
MURMELA_RAW_VALUES(HudMenuActivation, {HudMenuActivation::RightClick, "rightClick"},
    {HudMenuActivation::LeftClick, "leftClick"}, {HudMenuActivation::Hotkey, "hotkey"},
    {HudMenuActivation::LongPress, "longPress"})

enum class HudMicClickAction { ToggleMenu, StartDictation };
MURMELA_RAW_VALUES(HudMicClickAction, {HudMicClickAction::ToggleMenu, "toggleMenu"},
    {HudMicClickAction::StartDictation, "startDictation"})

enum class HudSurfaceTheme { Light, Dark, Auto };
MURMELA_RAW_VALUES(HudSurfaceTheme, {HudSurfaceTheme::Light, "light"}, {HudSurfaceTheme::Dark, "dark"},
    {HudSurfaceTheme::Auto, "auto"})

enum class HudMicStyle { Ghost, Dot, Hairline, Capsule };
MURMELA_RAW_VALUES(HudMicStyle, {HudMicStyle::Ghost, "ghost"}, {HudMicStyle::Dot, "dot"},
    {HudMicStyle::Hairline, "hairline"}, {HudMicStyle::Capsule, "capsule"})

enum class HudEqualizerMode { Whisper, Line, Dot, Minimal, Studio, Grid };
MURMELA_RAW_VALUES(HudEqualizerMode, {HudEqualizerMode::Whisper, "whisper"}, {HudEqualizerMode::Line, "line"},
    {HudEqualizerMode::Dot, "dot"}, {HudEqualizerMode::Minimal, "minimal"}, {HudEqualizerMode::Studio, "studio"},
    {HudEqualizerMode::Grid, "grid"})

// Which actions the HUD's quick menu offers.
struct HudQuickMenuActions
{
    bool dictate = true;
    bool pasteLast = true;
    bool voiceNote = true;
    bool notes = true;
    bool scratchpad = true;
    bool mind = true;
    bool clipboard = true;
    bool voiceLibrary = false;
    bool insights = false;
    bool meetings = false;
    bool settings = true;

    bool operator==(const HudQuickMenuActions &) const = default;
    int enabledCount() const;

    static auto jsonFields()
    {
        using namespace json;
        using A = HudQuickMenuActions;
        return std::tuple {fieldOr("dictate", &A::dictate), fieldOr("pasteLast", &A::pasteLast),
            fieldOr("voiceNote", &A::voiceNote), fieldOr("notes", &A::notes), fieldOr("scratchpad", &A::scratchpad),
            fieldOr("mind", &A::mind), fieldOr("clipboard", &A::clipboard), fieldOr("voiceLibrary", &A::voiceLibrary),
            fieldOr("insights", &A::insights), fieldOr("meetings", &A::meetings), fieldOr("settings", &A::settings)};
    }
};

// The HUD's tint: the system accent, or the sRGB colour of the three components.
struct HudAccentColor
{
    bool useSystemAccent = true;
    double red = 0.2;
    double green = 0.45;
    double blue = 1.0;

    bool operator==(const HudAccentColor &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using C = HudAccentColor;
        return std::tuple {fieldOr("useSystemAccent", &C::useSystemAccent), fieldOr("red", &C::red),
            fieldOr("green", &C::green), fieldOr("blue", &C::blue)};
    }
};

// The recording HUD's settings, stored in the configuration under "hud_config" with keys equal
// to the field names. Nothing is clamped here; consumers bound the values where it matters.
struct HudConfig
{
    double micScale = 1.0;
    double opacity = 1.0;
    bool snapToEdges = true;
    bool showMenuOnHover = true;
    HudMenuActivation menuActivation = HudMenuActivation::RightClick;
    HudMicClickAction micClickAction = HudMicClickAction::ToggleMenu;
    int menuTriggerDelayMs = 350;
    int menuCloseDelayMs = 280;
    bool closeMenuOnAction = true;
    bool menuPulseOnClose = true;
    HudQuickMenuActions quickMenuActions;
    HudSurfaceTheme surfaceTheme = HudSurfaceTheme::Dark;
    HudMicStyle micStyle = HudMicStyle::Capsule;
    HudEqualizerMode equalizerMode = HudEqualizerMode::Whisper;
    HudAccentColor accentColor;
    bool showLevelMeter = false;
    bool glowEnabled = true;
    HudAnchorPreset anchorPreset = HudAnchorPreset::BottomCenter;

    bool operator==(const HudConfig &) const = default;

    // Every key, nested ones included, is read on its own: a missing or unreadable value takes
    // its default without discarding the others. One stray value must not cost the user the
    // whole configuration.
    static auto jsonFields()
    {
        using namespace json;
        using H = HudConfig;
        return std::tuple {fieldOr("micScale", &H::micScale), fieldOr("opacity", &H::opacity),
            fieldOr("snapToEdges", &H::snapToEdges), fieldOr("showMenuOnHover", &H::showMenuOnHover),
            fieldOr("menuActivation", &H::menuActivation), fieldOr("micClickAction", &H::micClickAction),
            fieldOr("menuTriggerDelayMs", &H::menuTriggerDelayMs), fieldOr("menuCloseDelayMs", &H::menuCloseDelayMs),
            fieldOr("closeMenuOnAction", &H::closeMenuOnAction), fieldOr("menuPulseOnClose", &H::menuPulseOnClose),
            fieldOr("quickMenuActions", &H::quickMenuActions), fieldOr("surfaceTheme", &H::surfaceTheme),
            fieldOr("micStyle", &H::micStyle), fieldOr("equalizerMode", &H::equalizerMode),
            fieldOr("accentColor", &H::accentColor), fieldOr("showLevelMeter", &H::showLevelMeter),
            fieldOr("glowEnabled", &H::glowEnabled), fieldOr("anchorPreset", &H::anchorPreset)};
    }

    // Never fails. `defaulted` receives one entry per key that took its default, such as
    // "surfaceTheme (unreadable)" or "accentColor.red (missing)".
    static HudConfig fromJson(const QJsonObject &object, QStringList *defaulted = nullptr);
    QJsonObject toJson() const;
};

// Posted by ConfigStore::saveHudConfig with the new record under "hudConfig".
inline const QString kHudConfigChangedNotification = QStringLiteral("murmela.hud.configChanged");
inline const QString kHudConfigUserInfoKey = QStringLiteral("hudConfig");

} // namespace murmela

Q_DECLARE_METATYPE(murmela::HudConfig)
