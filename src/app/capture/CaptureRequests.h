#pragma once

#include <optional>

#include <QString>

namespace murmela {

// What a link or a desktop shortcut hands to the Self and Mind capture pipelines.
struct SelfCaptureRequest
{
    enum class Source { MenuBar, DeepLink, Services, InApp };
    enum class Action { OpenSelf, AskText };

    Source source = Source::InApp;
    Action action = Action::OpenSelf;
    std::optional<QString> text;
    std::optional<QString> mode;

    bool operator==(const SelfCaptureRequest &) const = default;
};

struct MindCaptureRequest
{
    enum class Source { MenuBar, DeepLink, Services, InApp, DictationRoute };
    enum class Action { OpenMind, SaveText };

    Source source = Source::InApp;
    Action action = Action::OpenMind;
    std::optional<QString> text;
    std::optional<QString> notebookTitle;
    std::optional<QString> notebookID;
    std::optional<QString> sourceTitle;
    std::optional<QString> ruleID;
    std::optional<QString> fallbackNotebookID;

    bool operator==(const MindCaptureRequest &) const = default;
};

} // namespace murmela
