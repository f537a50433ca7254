#pragma once

#include <optional>

#include <QString>

namespace murmela {

// One piece of text handed to Mind from anywhere in the application: a link, a service entry, a
// routed dictation, a note or a clipboard entry. Producers trim the text before they build it.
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
    // The capture rule that routed the text; carried into the outbox, not read by the save.
    std::optional<QString> ruleID;
    // Used when `notebookID` is not one of the account's notebooks.
    std::optional<QString> fallbackNotebookID;

    bool operator==(const MindCaptureRequest &) const = default;
};

} // namespace murmela
