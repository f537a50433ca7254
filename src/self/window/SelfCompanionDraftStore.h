#pragma once

#include <optional>

#include <QString>

namespace murmela {

// The chat input of the Self window: in memory for the life of the process, and its last
// non-blank text, trimmed, under "self.companion.draft" across launches. Main thread.
class SelfCompanionDraftStore final
{
public:
    static constexpr const char *kDefaultsKey = "self.companion.draft";

    SelfCompanionDraftStore() = delete;

    static QString memoryDraft();
    static void setMemoryDraft(const QString &text);
    // Stores `text` trimmed, or removes the entry when nothing is left; memory is untouched.
    static void save(const QString &text);
    // The memory draft when not empty (untrimmed), else the stored one, else empty.
    static QString load();
    // Empties memory and removes the stored entry: the message was sent.
    static void clear();

    // The message whose send the service has not answered yet, under "self.companion.pending":
    // on disk before its request goes, so that a quit or a kill during the send leaves it there.
    static constexpr const char *kPendingKey = "self.companion.pending";
    static std::optional<QString> pending();
    // Stored and written to disk at once.
    static void setPending(const QString &text);
    // Removes the pending message when it is `text` (a later send's stays), written to disk at once.
    static void clearPending(const QString &text);
};

} // namespace murmela
