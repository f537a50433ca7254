#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "app/capture/CaptureRequests.h"

namespace murmela {

// The desktop's stand-in for a Services menu: "murmela --service ask-self|compose|save-to-mind"
// (also the Actions of the .desktop file, for a keyboard shortcut) acts on the current selection.
enum class ServiceEntry { AskSelf, Compose, SaveToMind };

// Where the three entries lead. An empty entry logs and drops the text (never reported as done)
// and tells the user so through `tellUnavailable`.
struct ServiceTargets
{
    std::function<void(const SelfCaptureRequest &)> dispatchSelf;
    std::function<void(const MindCaptureRequest &)> dispatchMind;
    // Opens Compose prefilled with the text.
    std::function<void(const QString &text)> showCompose;
    // A notice that what the entry asks for is not open yet (Self's and Mind's come with the stores).
    std::function<void(ServiceEntry)> tellUnavailable;
};

namespace ServiceEntries {

// "ask-self", "compose", "save-to-mind".
QString name(ServiceEntry entry);
std::optional<ServiceEntry> fromName(const QString &name);
// The entry named by "--service <name>" or "--service=<name>"; none when absent or unknown.
std::optional<ServiceEntry> fromArguments(const QStringList &arguments);
// The text of the PRIMARY selection, else of the clipboard; plain text only, may be empty.
QString currentSelection();

// The three handlers: trim `text`, drop it when empty, else hand it on after this call returns.
void askSelfFromServices(const QString &text, const ServiceTargets &targets);
void composeFromServices(const QString &text, const ServiceTargets &targets);
void saveToMindFromServices(const QString &text, const ServiceTargets &targets);
// The handler of `entry` with the current selection.
void run(ServiceEntry entry, const ServiceTargets &targets);

} // namespace ServiceEntries

} // namespace murmela
