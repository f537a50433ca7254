#pragma once

#include <functional>
#include <optional>
#include <stop_token>

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "self/client/SelfClient.h"
#include "self/window/SelfWindowHooks.h"

namespace murmela {

// The chat message on its way to the assistant and its reply: the process's, not a window's, so
// that a send outlives the window it started in and its outcome reaches whichever window shows
// the chat then. One send at a time. Main thread.
class SelfChatSender final : public QObject
{
    Q_OBJECT

public:
    // The longest a reply may stream, however steadily its bytes come.
    static constexpr int kReplyMaxMs = 5 * 60 * 1000;

    struct Request
    {
        SelfSession session;
        QString text;
        QString mode;
        // The id of the last message of the history known before this one ("" for an empty one;
        // none when the history was not read), kept with the pending text.
        std::optional<QString> after;
        // Run once the message shows and before its request goes (the context refresh).
        std::function<QCoro::Task<void>()> prepare;
        // The persona's prompt, read once prepared; empty sends none.
        std::function<QString()> personaPrompt;
        int silenceMs = SelfClient::kTimeoutMs;
        int totalMs = kReplyMaxMs;
    };

    // How a send ended.
    struct Outcome
    {
        SelfClient::ChatMessage mine;
        // The service's whole answer.
        std::optional<SelfClient::ChatResponse> reply;
        // What came of an answer stopped or cut while it streamed; it stays beside the message.
        std::optional<SelfClient::ChatMessage> partial;
        // Nothing was answered: the message is withdrawn and its text is back in the draft.
        bool withdrawn = false;
        // The plain sentences to show; none when there is nothing to say.
        std::optional<QString> notice;
    };

    explicit SelfChatSender(QObject *parent = nullptr);

    static SelfChatSender &shared();

    bool busy() const { return m_busy; }
    // The message being sent, while busy.
    std::optional<SelfClient::ChatMessage> outgoing() const { return m_outgoing; }
    // The history's last message known before the one being sent, as its request kept it.
    std::optional<QString> outgoingAfter() const { return m_outgoingAfter; }
    // What came of the reply so far, while busy.
    std::optional<QString> streaming() const { return m_streaming; }
    // The messages this process sent and what came back, in order, for a window opened later.
    const QList<SelfClient::ChatMessage> &transcript() const { return m_transcript; }

    // Sends the message and returns once its outcome is known; nothing while busy. The pending
    // entry is on disk before the request goes and leaves it once the answer has begun.
    QCoro::Task<void> send(Request request);
    // Ends the reply being sent.
    void stop();

Q_SIGNALS:
    void started(const SelfClient::ChatMessage &mine);
    // The streaming text grew (each delta).
    void streamed();
    void finished(const murmela::SelfChatSender::Outcome &outcome);

private:
    // The message out of the transcript and back in the draft: nothing was answered.
    void withdraw(const SelfClient::ChatMessage &mine);
    void end(const Outcome &outcome);

    bool m_busy = false;
    std::optional<SelfClient::ChatMessage> m_outgoing;
    std::optional<QString> m_outgoingAfter;
    std::optional<QString> m_streaming;
    QList<SelfClient::ChatMessage> m_transcript;
    std::stop_source m_stop;
};

} // namespace murmela
