#pragma once

#include <optional>

#include <QString>

#include "base/RawValues.h"

namespace murmela {

// Where a capture for the assistant came from; the ingest never reads it.
enum class SelfCaptureSource { menuBar, deepLink, services, inApp };
MURMELA_RAW_VALUES(SelfCaptureSource, {SelfCaptureSource::menuBar, "menuBar"},
    {SelfCaptureSource::deepLink, "deepLink"}, {SelfCaptureSource::services, "services"},
    {SelfCaptureSource::inApp, "inApp"})

// What the capture asks for: only the assistant's section, or an answer to its text.
enum class SelfCaptureAction { openSelf, askText };
MURMELA_RAW_VALUES(
    SelfCaptureAction, {SelfCaptureAction::openSelf, "openSelf"}, {SelfCaptureAction::askText, "askText"})

// What a link or a desktop entry hands to the assistant's capture pipeline.
struct SelfCaptureRequest
{
    using Source = SelfCaptureSource;
    using Action = SelfCaptureAction;

    Source source = Source::inApp;
    Action action = Action::openSelf;
    std::optional<QString> text;
    std::optional<QString> mode;

    bool operator==(const SelfCaptureRequest &) const = default;
};

} // namespace murmela
