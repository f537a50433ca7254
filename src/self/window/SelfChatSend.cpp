// Sending a message to the assistant and streaming its reply into the Self window.
#include <QDateTime>
#include <QJsonObject>
#include <QPointer>

#include "account/ClientFetchRetry.h"
#include "account/OrchestrationClient.h"
#include "account/UrlError.h"
#include "base/Coro.h"
#include "foundation/L10n/UiText.h"
#include "self/errors/SelfTelemetry.h"
#include "self/window/SelfChatHistoryMerge.h"
#include "self/window/SelfCompanionDraftStore.h"
#include "self/window/SelfWindowModel.h"

namespace murmela {

namespace {

// The event type a spoken phrase is reported under.
constexpr const char *kPhraseEventKey = "self.voice_phrase";

} // namespace

namespace {

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// Whether a failed stream may be sent again as a plain request: only when the service never
// began a 2xx answer, so it cannot have taken the message (a transport failure or a 5xx).
bool mayFallBack(const std::exception &error, bool answerBegan)
{
    if (answerBegan)
        return false;
    if (const auto *status = dynamic_cast<const HttpStatusError *>(&error))
        return status->code() >= 500;
    if (const auto *url = dynamic_cast<const UrlError *>(&error))
        return url->urlCode() != UrlError::Code::cancelled;
    return false;
}

} // namespace

void SelfWindowModel::setStreaming(std::optional<QString> text)
{
    m_streaming = std::move(text);
    m_streamRedraw.stop();
    m_streamDirty = false;
    m_sinceRedraw.start();
    Q_EMIT streamingChanged();
}

void SelfWindowModel::appendDelta(const QString &delta)
{
    m_streaming = m_streaming.value_or(QString()) + delta;
    // The state follows every delta; the views are told at most every kStreamRedrawMs.
    m_streamDirty = true;
    if (!m_streamRedraw.isActive()) {
        const qint64 since = m_sinceRedraw.isValid() ? m_sinceRedraw.elapsed() : kStreamRedrawMs;
        m_streamRedraw.start(int(std::max<qint64>(0, kStreamRedrawMs - since)));
    }
}

void SelfWindowModel::flushStreaming()
{
    if (!m_streamDirty)
        return;
    m_streamDirty = false;
    m_sinceRedraw.start();
    Q_EMIT streamingChanged();
}

QCoro::Task<void> SelfWindowModel::sendChat()
{
    QPointer guard(this);
    auto asking = m_hooks.session();
    const std::optional<SelfSession> session = co_await asking;
    if (!guard || !session)
        co_return;
    if (chatBlocked()) {
        setSectionNotes(SelfApiErrors::body(*m_blockKind));
        co_return;
    }
    const QString text = m_chatInput.trimmed();
    if (text.isEmpty())
        co_return;

    if (const std::optional<SelfAction> command = m_hooks.parseCommand(text)) {
        if (command->type == u"send_email") {
            m_pendingAction = command;
            Q_EMIT pendingActionChanged();
        } else {
            auto running = runAction(*command);
            co_await running;
            if (!guard)
                co_return;
        }
    }

    const QJsonObject payload {
        {QStringLiteral("phrase"), text}, {QStringLiteral("transcript"), text}, {QStringLiteral("text"), text}};
    detach(
        [](SelfSession s, QJsonObject body) -> QCoro::Task<void> {
            auto emitting = OrchestrationClient::emit(
                s.baseURL, s.token, QString::fromLatin1(kPhraseEventKey), std::nullopt, body, false);
            co_await emitting;
        }(*session, payload),
        QStringLiteral("Self phrase event"));

    m_busy = true;
    m_chatInput.clear();
    SelfCompanionDraftStore::clear();
    Q_EMIT chatInputChanged(m_chatInput);
    m_followUps.clear();
    setStreaming(QString());
    SelfClient::ChatMessage mine;
    mine.id = selfLocalMessageID(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    mine.role = QStringLiteral("user");
    mine.mode = m_mode;
    mine.content = text;
    mine.created_at = nowText();
    const QString mineID = mine.id;
    m_messages.append(mine);
    Q_EMIT messagesChanged();
    Q_EMIT changed();

    auto refreshing = refreshContextIfNeeded(*session);
    co_await refreshing;
    if (!guard)
        co_return;

    auto prompt = [this]() -> std::optional<QString> {
        const QString value = m_hooks.personaPrompt();
        return value.isEmpty() ? std::nullopt : std::optional(value);
    };
    bool answerBegan = false;
    std::optional<SelfClient::ChatResponse> reply;
    bool fallBack = false;
    // The last failure in a plain sentence; the service's text is never shown.
    QString failure;
    try {
        SelfClient::CallOptions options;
        options.onResponseHead = [&answerBegan](int status) { answerBegan = status >= 200 && status <= 299; };
        QPointer<SelfWindowModel> target(this);
        auto streaming = SelfClient::streamChat(
            session->baseURL, session->token, text, m_mode, prompt(), std::nullopt,
            [target](const QString &delta) {
                if (target)
                    target->appendDelta(delta);
            },
            std::move(options));
        reply = co_await streaming;
    } catch (const std::exception &error) {
        fallBack = mayFallBack(error, answerBegan);
        if (!fallBack) {
            failure = SelfApiErrors::failureText(error);
            if (guard) {
                SelfTelemetry::reportApiFailure(
                    error, QStringLiteral("companion"), QStringLiteral("/self/chat"), session->baseURL, session->token);
            }
        }
    }
    if (!guard)
        co_return;
    if (reply) {
        applyReply(*reply, true);
        co_return;
    }
    if (fallBack) {
        try {
            auto sending = SelfClient::sendChat(session->baseURL, session->token, text, m_mode, prompt(), std::nullopt);
            reply = co_await sending;
        } catch (const std::exception &error) {
            failure = SelfApiErrors::failureText(error);
            if (guard) {
                SelfTelemetry::reportApiFailure(
                    error, QStringLiteral("companion"), QStringLiteral("/self/chat"), session->baseURL, session->token);
            }
        }
        if (!guard)
            co_return;
        if (reply) {
            applyReply(*reply, false);
            co_return;
        }
    }

    // Nothing was answered: the message is withdrawn and its text goes back to the input.
    m_sectionNotes = failure;
    m_chatInput = text;
    SelfCompanionDraftStore::setMemoryDraft(text);
    SelfCompanionDraftStore::save(text);
    Q_EMIT chatInputChanged(text);
    m_messages.removeIf([&mineID](const SelfClient::ChatMessage &message) { return message.id == mineID; });
    m_busy = false;
    Q_EMIT messagesChanged();
    setStreaming(std::nullopt);
    Q_EMIT changed();
}

void SelfWindowModel::applyReply(const SelfClient::ChatResponse &reply, bool streamed)
{
    SelfClient::ChatMessage theirs;
    theirs.id = reply.message_id;
    theirs.role = QStringLiteral("assistant");
    theirs.mode = reply.mode;
    theirs.content = reply.answer;
    theirs.created_at = nowText();
    theirs.citations = reply.citations;
    m_messages.append(theirs);
    if (reply.suggested_actions && !reply.suggested_actions->isEmpty())
        m_messageActions.insert(reply.message_id, *reply.suggested_actions);
    m_followUps = reply.suggested_questions.value_or(QStringList());
    if (streamed) {
        QStringList labels;
        const std::pair<std::optional<bool>, const char16_t *> flags[] = {
            {reply.life_context_used, u"self.ctxLife"},
            {reply.graph_context_used, u"self.ctxGraph"},
            {reply.mind_context_used, u"self.ctxMind"},
            {reply.context_used, u"self.ctxContext"},
        };
        for (const auto &[used, key] : flags) {
            if (used.value_or(false))
                labels.append(uitext::t(key));
        }
        m_contextFlags = labels.isEmpty() ? std::nullopt : std::optional(labels.join(QStringLiteral(" \u00B7 ")));
        m_blockKind.reset();
    }
    m_sectionNotes.reset();
    m_busy = false;
    Q_EMIT messagesChanged();
    setStreaming(std::nullopt);
    Q_EMIT changed();
}

} // namespace murmela
