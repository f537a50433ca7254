#pragma once

#include <optional>
#include <stop_token>

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "account/UserPreferencesClient.h"
#include "self/client/SelfClient.h"
#include "self/errors/SelfApiErrors.h"
#include "self/records/SelfAction.h"
#include "self/window/SelfChatSender.h"
#include "self/window/SelfWindowHooks.h"

namespace murmela {

class MindChatVoiceCapture;
class SelfBioDraftController;
class SelfLiveMode;

// The state of the Self window and its operations: the brief, the chat with its streamed replies,
// the bio, the companion mode and cloud-sync switch, the blocking error and notice lines, voice
// input, live mode and the queued-capture count. The views bind to it; it knows no widget.
// Main thread.
class SelfWindowModel final : public QObject
{
    Q_OBJECT

public:
    // The fewest milliseconds between two redraws of a streaming reply: at most 20 a second.
    static constexpr int kStreamRedrawMs = 50;
    // The longest a reply may stream, however steadily its bytes come.
    static constexpr int kReplyMaxMs = SelfChatSender::kReplyMaxMs;
    // The id of the message a restart found unanswered, shown as not sent.
    static constexpr const char *kNotSentMessageID = "local-not-sent";
    static constexpr const char *kChatSent = "murmela.selfChatSent";
    static constexpr const char *kSelfOutboxChanged = "murmela.selfOutboxChanged";
    static constexpr const char *kMindOutboxChanged = "murmela.mindOutboxChanged";
    static const QStringList kModes;

    // `voice` and `live` are the process's (not owned); none leaves the feature out.
    SelfWindowModel(SelfWindowHooks hooks, MindChatVoiceCapture *voice, SelfLiveMode *live,
        SelfBioDraftController *bioDrafts, QObject *parent = nullptr);
    // Stops the dictation and the live session this window may have left running, deleting
    // their files, and unbinds the bio draft.
    ~SelfWindowModel() override;

    const SelfWindowHooks &hooks() const { return m_hooks; }

    // Counts and drains the outboxes, then reloads.
    QCoro::Task<void> start();
    // Fetches the brief, the history and the persona, applies the preferences and starts the
    // delivery. Never throws; without a session changes nothing.
    QCoro::Task<void> reload();

    // State read by the views.
    QString mode() const { return m_mode; }
    const QList<SelfClient::ChatMessage> &messages() const { return m_messages; }
    std::optional<SelfClient::Brief> brief() const { return m_brief; }
    QString chatInput() const { return m_chatInput; }
    QString bioInput() const { return m_bioInput; }
    bool cloudSync() const { return m_cloudSync; }
    std::optional<SelfErrorKind> blockKind() const { return m_blockKind; }
    bool chatBlocked() const;
    std::optional<QString> sectionNotes() const { return m_sectionNotes; }
    bool loading() const { return m_briefLoading || m_chatLoading || m_personaLoading; }
    // A message on its way (whichever window sent it), or the bio being saved.
    bool busy() const { return m_busy || m_hooks.sender->busy(); }
    std::optional<QString> contextFlags() const { return m_contextFlags; }
    QStringList followUpQuestions() const { return m_followUps; }
    std::optional<QString> streamingContent() const { return m_streaming; }
    bool isRecordingVoice() const { return m_recordingVoice; }
    std::optional<SelfSession> knownSession() const { return m_knownSession; }
    QList<SelfAction> actionsFor(const QString &messageID) const { return m_messageActions.value(messageID); }
    bool liveRunning() const { return m_liveRunning; }
    QString liveTranscript() const { return m_liveTranscript; }
    QString liveSummary() const { return m_liveSummary; }
    std::optional<SelfAction> pendingAction() const { return m_pendingAction; }
    std::optional<QString> actionResult() const { return m_actionResult; }
    int outboxPendingCount() const { return m_outboxCount; }
    bool signedIn() const { return m_hooks.signedIn(); }
    // The last assistant message's text, trimmed; none when absent or blank.
    std::optional<QString> lastAssistantReply() const;
    // The label of a companion mode; any other text is itself.
    static QString modeLabel(const QString &mode);
    // Whether the message is the one a restart found unanswered.
    bool isNotSent(const QString &messageID) const { return messageID == QLatin1String(kNotSentMessageID); }

    // The time limits of a reply: the silence between its bytes and the whole of it.
    struct ReplyLimits
    {
        int silenceMs = SelfClient::kTimeoutMs;
        int totalMs = kReplyMaxMs;
    };
    void setReplyLimits(ReplyLimits limits) { m_replyLimits = limits; }

    // The sync status: pending changes plus queued requests, and the time of the last sync.
    int syncBacklog() const;
    std::optional<QDateTime> lastSyncedAt() const { return m_hooks.lastSyncedAt(); }

    // Operations the views start.
    QCoro::Task<void> sendChat();
    // Ends the reply being sent: what came of it stays; with nothing come, the text goes back to
    // the input, told that it may have reached the service.
    void stopChat();
    QCoro::Task<void> toggleVoiceInput();
    QCoro::Task<void> toggleLive();
    QCoro::Task<void> runAction(SelfAction action);
    QCoro::Task<void> savePersona();
    QCoro::Task<void> savePersonaBio(QString bio);
    QCoro::Task<void> saveCloudSync(bool enabled);
    QCoro::Task<void> saveCompanionMode(QString mode);
    QCoro::Task<void> retryOutbox();
    QCoro::Task<void> syncNow();
    // A chip's action: a mail draft waits for confirmation, any other runs at once.
    void chooseAction(const SelfAction &action);
    void dismissPendingAction();

public Q_SLOTS:
    void setChatInput(const QString &text);
    void setBioInput(const QString &text);
    void setMode(const QString &mode);
    void setCloudSync(bool enabled);
    // A question for the chat from elsewhere (a follow-up, the insight's discuss, a delivery):
    // into the input, and sent at once when nothing runs.
    void askInChat(const QString &question);
    // The outbox count read afresh.
    void refreshOutboxCount();

Q_SIGNALS:
    // Any state but the transcript and the streaming text changed.
    void changed();
    void messagesChanged();
    // The streaming text changed; at most once per kStreamRedrawMs while it streams.
    void streamingChanged();
    void chatInputChanged(const QString &text);
    void bioInputChanged(const QString &text);
    void pendingActionChanged();

private:
    void setBusy(bool busy);
    void setSectionNotes(std::optional<QString> notes);
    void setStreaming(std::optional<QString> text);
    void onSendStarted(const SelfClient::ChatMessage &mine);
    void onStreamed();
    void onSendFinished(const SelfChatSender::Outcome &outcome);
    void flushStreaming();
    void applyReply(const SelfClient::ChatResponse &reply);
    // The id of the last message of the service's history on screen, as a send keeps it; none when
    // the history was not read.
    std::optional<QString> historyAnchor() const;
    // The text of an unanswered send back in the input, before what was typed since.
    void restoreInput(const QString &text);
    // A message a send left unanswered at the last quit: taken by the service when its history
    // holds this send's copy, else back in the input and shown as not sent (a text too long for
    // the field is kept aside in a file the notice names). A reply that was streaming at the quit
    // is told of when the history has no answer to it. What to say goes to `notes`.
    void restoreUnsent(const std::optional<QList<SelfClient::ChatMessage>> &history, QStringList &notes);
    // The stored draft in the field, unless it is too long for it (kept aside then, and told).
    void restoreDraft(QStringList &notes);
    void applyContextPrefs(const UserPreferencesClient::Preferences &prefs);
    void bindBioDrafts(const QString &baseline);
    static QCoro::Task<void> refreshContextIfNeeded(SelfWindowHooks hooks, SelfSession session);
    // The bio saved; the failure's text when it was not.
    QCoro::Task<std::optional<QString>> saveBio(QString bio);
    void onChatSent();
    QCoro::Task<void> savePreference(QJsonObject fields);

    SelfWindowHooks m_hooks;
    MindChatVoiceCapture *m_voice;
    SelfLiveMode *m_live;
    SelfBioDraftController *m_bioDrafts;

    QString m_mode = QStringLiteral("reflect");
    QList<SelfClient::ChatMessage> m_messages;
    std::optional<SelfClient::Brief> m_brief;
    QString m_chatInput;
    QString m_bioInput;
    bool m_cloudSync = true;
    std::optional<SelfErrorKind> m_blockKind;
    std::optional<QString> m_sectionNotes;
    bool m_briefLoading = false;
    bool m_chatLoading = false;
    bool m_personaLoading = false;
    bool m_busy = false;
    std::optional<QString> m_contextFlags;
    QStringList m_followUps;
    std::optional<QString> m_streaming;
    bool m_recordingVoice = false;
    std::optional<SelfSession> m_knownSession;
    QHash<QString, QList<SelfAction>> m_messageActions;
    bool m_liveRunning = false;
    QString m_liveTranscript;
    QString m_liveSummary;
    std::optional<SelfAction> m_pendingAction;
    std::optional<QString> m_actionResult;
    int m_outboxCount = 0;
    bool m_historyKnown = false;
    // This model is starting the sender's send.
    bool m_startingSend = false;
    ReplyLimits m_replyLimits;

    QTimer m_streamRedraw;
    QElapsedTimer m_sinceRedraw;
    bool m_streamDirty = false;
};

} // namespace murmela
