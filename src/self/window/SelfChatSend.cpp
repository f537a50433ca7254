// Sending a message to the assistant and streaming its reply into the Self window.
#include <algorithm>

#include <QDateTime>
#include <QJsonObject>
#include <QPointer>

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

// Whether the service may have read a request that failed with `error`: any failure but one
// before the connection was made (and an answer, which says it was read).
bool mayHaveArrived(const std::exception &error)
{
    const std::optional<UrlError::Code> code = UrlError::codeOf(error);
    if (!code)
        return false;
    switch (*code) {
    case UrlError::Code::cannotConnectToHost:
    case UrlError::Code::cannotFindHost:
    case UrlError::Code::dnsLookupFailed:
    case UrlError::Code::notConnectedToInternet:
    case UrlError::Code::badURL:
        return false;
    default:
        return true;
    }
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
    if (m_busy)
        co_return;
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

    // On disk before the request may go: a quit or a kill while the service holds its answer
    // finds the text at the next start, and the field's draft is free for what is typed next.
    SelfCompanionDraftStore::setPending(text);
    m_busy = true;
    m_chatInput.clear();
    SelfCompanionDraftStore::clear();
    Q_EMIT chatInputChanged(m_chatInput);
    m_followUps.clear();
    setStreaming(QString());
    // Sent again: the copy a restart showed as not sent goes.
    m_messages.removeIf([this](const SelfClient::ChatMessage &message) { return isNotSent(message.id); });
    SelfClient::ChatMessage mine;
    mine.id = selfLocalMessageID(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    mine.role = QStringLiteral("user");
    mine.mode = m_mode;
    mine.content = text;
    mine.created_at = nowText();
    const QString mineID = mine.id;
    m_messages.append(mine);
    m_chatStop = std::stop_source();
    const std::stop_token stop = m_chatStop.get_token();
    Q_EMIT messagesChanged();
    Q_EMIT changed();

    auto refreshing = refreshContextIfNeeded(*session);
    co_await refreshing;
    if (!guard)
        co_return;

    const QString persona = m_hooks.personaPrompt();
    bool answerBegan = false;
    std::optional<SelfClient::ChatResponse> reply;
    std::optional<UrlError::Code> transport;
    // The failure in a plain sentence; the service's text is never shown.
    QString failure;
    try {
        SelfClient::CallOptions options;
        options.stop = stop;
        options.timeoutMs = m_replyLimits.silenceMs;
        options.totalMs = m_replyLimits.totalMs;
        options.onResponseHead = [&answerBegan](int status) { answerBegan = status >= 200 && status <= 299; };
        QPointer<SelfWindowModel> target(this);
        auto streaming = SelfClient::streamChat(
            session->baseURL, session->token, text, m_mode, persona.isEmpty() ? std::nullopt : std::optional(persona),
            std::nullopt,
            [target](const QString &delta) {
                if (target)
                    target->appendDelta(delta);
            },
            std::move(options));
        reply = co_await streaming;
    } catch (const std::exception &error) {
        transport = UrlError::codeOf(error);
        // A stop is the user's: nothing went wrong. No plain request follows a failure: the
        // service may have read this one.
        if (!stop.stop_requested()) {
            failure = SelfApiErrors::failureText(error);
            if (mayHaveArrived(error))
                failure += QLatin1Char(' ') + uitext::t(u"self.error.mayHaveArrived");
            if (guard) {
                SelfTelemetry::reportApiFailure(
                    error, QStringLiteral("companion"), QStringLiteral("/self/chat"), session->baseURL, session->token);
            }
        }
    }
    // Answered, or begun: the service has the message, whatever becomes of this window.
    if (reply || answerBegan)
        SelfCompanionDraftStore::clearPending(text);
    if (!guard)
        co_return;
    if (reply) {
        applyReply(*reply);
        co_return;
    }

    // Stopped, or cut by a time limit, while it streamed: what came stays beside the message.
    const QString partial = m_streaming.value_or(QString()).trimmed();
    const bool cut = stop.stop_requested() || transport == UrlError::Code::timedOut;
    if (answerBegan && cut && !partial.isEmpty()) {
        SelfClient::ChatMessage theirs;
        theirs.id = QStringLiteral("local-a-") + mineID.mid(int(qstrlen(kSelfLocalMessagePrefix)));
        theirs.role = QStringLiteral("assistant");
        theirs.mode = m_mode;
        theirs.content = partial;
        theirs.created_at = nowText();
        m_messages.append(theirs);
        m_sectionNotes = stop.stop_requested() ? std::nullopt : std::optional(uitext::t(u"self.error.replyCut"));
    } else {
        // Nothing was answered: the message is withdrawn and its text goes back to the input.
        m_sectionNotes = failure.isEmpty() ? std::nullopt : std::optional(failure);
        restoreInput(text);
        SelfCompanionDraftStore::clearPending(text);
        m_messages.removeIf([&mineID](const SelfClient::ChatMessage &message) { return message.id == mineID; });
    }
    m_busy = false;
    Q_EMIT messagesChanged();
    setStreaming(std::nullopt);
    Q_EMIT changed();
}

void SelfWindowModel::stopChat()
{
    if (m_busy)
        m_chatStop.request_stop();
}

void SelfWindowModel::restoreInput(const QString &text)
{
    const QString typed = m_chatInput.trimmed();
    m_chatInput = typed.isEmpty() || typed == text ? text : text + QLatin1Char('\n') + typed;
    SelfCompanionDraftStore::setMemoryDraft(m_chatInput);
    SelfCompanionDraftStore::save(m_chatInput);
    Q_EMIT chatInputChanged(m_chatInput);
}

void SelfWindowModel::restoreUnsent(const std::optional<QList<SelfClient::ChatMessage>> &history)
{
    const std::optional<QString> pending = SelfCompanionDraftStore::pending();
    // A send of this window's own still runs: the pending message is its.
    if (!pending || m_busy)
        return;
    const QString text = pending->trimmed();
    if (history && std::any_of(history->cbegin(), history->cend(), [&text](const SelfClient::ChatMessage &message) {
            return message.role == u"user" && message.content.trimmed() == text;
        })) {
        SelfCompanionDraftStore::clearPending(*pending);
        return;
    }
    if (!m_chatInput.contains(text))
        restoreInput(text);
    // In the draft now, which keeps it from here on.
    SelfCompanionDraftStore::clearPending(*pending);
    m_messages.removeIf([this](const SelfClient::ChatMessage &message) { return isNotSent(message.id); });
    SelfClient::ChatMessage unsent;
    unsent.id = QString::fromLatin1(kNotSentMessageID);
    unsent.role = QStringLiteral("user");
    unsent.mode = m_mode;
    unsent.content = text;
    unsent.created_at = nowText();
    m_messages.append(unsent);
    Q_EMIT messagesChanged();
}

void SelfWindowModel::applyReply(const SelfClient::ChatResponse &reply)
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
    m_sectionNotes.reset();
    m_busy = false;
    Q_EMIT messagesChanged();
    setStreaming(std::nullopt);
    Q_EMIT changed();
}

} // namespace murmela
