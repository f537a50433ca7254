#pragma once

#include <optional>

#include <QDateTime>
#include <QFuture>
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
    // Beside it, what tells this send's copy in the history from an older message of the same
    // text: the id of the last message known before it went ("" when the history was empty;
    // absent when it was not known) and the time it went.
    static constexpr const char *kPendingKey = "self.companion.pending";
    static constexpr const char *kPendingAfterKey = "self.companion.pendingAfter";
    static constexpr const char *kPendingAtKey = "self.companion.pendingAt";
    static std::optional<QString> pending();
    struct PendingSend
    {
        QString text;
        std::optional<QString> after;
        QDateTime sentAt;
    };
    static std::optional<PendingSend> pendingSend();
    // Stored at once and handed to the settings' writer: the future turns true once it is on
    // disk, false when the write was refused. The request waits for it, the caller does not.
    static QFuture<bool> setPending(const QString &text, const std::optional<QString> &after = std::nullopt);
    // Removes the pending message when it is `text` (a later send's stays). It reaches the disk
    // with the writer's next write, together with anything stored before it.
    static void clearPending(const QString &text);

    // The message whose reply was streaming, under "self.companion.replying": the service had
    // taken it (its answer had begun); a start that finds it says the reply was cut.
    static constexpr const char *kReplyingKey = "self.companion.replying";
    static std::optional<QString> replying();
    static void setReplying(const QString &text);
    static void clearReplying();

    // The most characters the chat field holds, as for a typed text.
    static constexpr int kFieldMaxChars = 32767;
    // A text restored into the field: itself when it fits; a longer one is kept aside in a private
    // file whose path `keptAt` gets (empty when it could not be written), and none comes back.
    static std::optional<QString> fitForField(const QString &text, QString *keptAt);
};

} // namespace murmela
