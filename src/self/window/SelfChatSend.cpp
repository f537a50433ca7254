// Sending a message to the assistant and streaming its reply into the Self window.
#include <algorithm>

#include <QDateTime>
#include <QJsonObject>
#include <QPointer>

#include "account/OrchestrationClient.h"
#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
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

} // namespace

void SelfWindowModel::setStreaming(std::optional<QString> text)
{
    m_streaming = std::move(text);
    m_streamRedraw.stop();
    m_streamDirty = false;
    m_sinceRedraw.start();
    Q_EMIT streamingChanged();
}

void SelfWindowModel::onStreamed()
{
    m_streaming = m_hooks.sender->streaming();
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
    if (busy())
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
            if (!guard || busy())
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

    // What the last send said is not about this one.
    m_sectionNotes.reset();
    SelfChatSender::Request request;
    request.session = *session;
    request.text = text;
    request.mode = m_mode;
    request.after = historyAnchor();
    request.prepare = [hooks = m_hooks, s = *session] { return refreshContextIfNeeded(hooks, s); };
    request.personaPrompt = m_hooks.personaPrompt;
    request.silenceMs = m_replyLimits.silenceMs;
    request.totalMs = m_replyLimits.totalMs;
    // The sender puts the text on disk as pending before anything else: a quit or a kill while the
    // service holds its answer finds it at the next start. It shows the message here through its
    // start.
    m_startingSend = true;
    auto sending = m_hooks.sender->send(std::move(request));
    m_startingSend = false;
    co_await sending;
}

void SelfWindowModel::onSendStarted(const SelfClient::ChatMessage &mine)
{
    // This window's send: pending on disk now, so the field's draft is free. A send that ends at
    // once puts its text back after this.
    if (m_startingSend) {
        m_chatInput.clear();
        SelfCompanionDraftStore::clear();
        Q_EMIT chatInputChanged(m_chatInput);
    }
    m_followUps.clear();
    // Sent again: the copy a restart showed as not sent goes.
    m_messages.removeIf([this](const SelfClient::ChatMessage &message) { return isNotSent(message.id); });
    m_messages.append(mine);
    setStreaming(QString());
    Q_EMIT messagesChanged();
    Q_EMIT changed();
}

void SelfWindowModel::onSendFinished(const SelfChatSender::Outcome &outcome)
{
    if (outcome.reply) {
        applyReply(*outcome.reply);
        return;
    }
    if (outcome.partial) {
        m_messages.append(*outcome.partial);
    } else {
        m_messages.removeIf(
            [&outcome](const SelfClient::ChatMessage &message) { return message.id == outcome.mine.id; });
        // The sender put the text back in the draft, before what was typed since.
        m_chatInput = SelfCompanionDraftStore::memoryDraft();
        Q_EMIT chatInputChanged(m_chatInput);
    }
    m_sectionNotes = outcome.notice;
    Q_EMIT messagesChanged();
    setStreaming(std::nullopt);
    Q_EMIT changed();
}

std::optional<QString> SelfWindowModel::historyAnchor() const
{
    if (!m_historyKnown)
        return std::nullopt;
    for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it) {
        if (!it->id.startsWith(QLatin1String("local-")))
            return it->id;
    }
    return QString();
}

void SelfWindowModel::stopChat()
{
    m_hooks.sender->stop();
}

void SelfWindowModel::restoreInput(const QString &text)
{
    const QString typed = m_chatInput.trimmed();
    m_chatInput = typed.isEmpty() || typed == text ? text : text + QLatin1Char('\n') + typed;
    SelfCompanionDraftStore::setMemoryDraft(m_chatInput);
    SelfCompanionDraftStore::save(m_chatInput);
    Q_EMIT chatInputChanged(m_chatInput);
}

void SelfWindowModel::restoreDraft(QStringList &notes)
{
    if (!m_chatInput.trimmed().isEmpty())
        return;
    const QString draft = SelfCompanionDraftStore::load();
    if (draft.isEmpty())
        return;
    QString keptAt;
    const std::optional<QString> fits = SelfCompanionDraftStore::fitForField(draft, &keptAt);
    if (!fits) {
        notes.append(keptAt.isEmpty()
                ? uitext::t(u"self.error.tooLongNotKept")
                : AppLanguageStore::fillPlaceholders(uitext::t(u"self.error.tooLongKeptAside"), {keptAt}));
        // Kept on disk as it was when no copy could be written.
        if (!keptAt.isEmpty())
            SelfCompanionDraftStore::clear();
        return;
    }
    m_chatInput = draft;
    SelfCompanionDraftStore::setMemoryDraft(draft);
    Q_EMIT chatInputChanged(draft);
}

void SelfWindowModel::restoreUnsent(const std::optional<QList<SelfClient::ChatMessage>> &history, QStringList &notes)
{
    // A send still runs: the pending message and the streaming reply are its.
    if (m_hooks.sender->busy())
        return;
    if (const std::optional<QString> replying = SelfCompanionDraftStore::replying()) {
        if (!history || !selfSendAnswered(*history, replying->trimmed()))
            notes.append(uitext::t(u"self.error.replyCutAtQuit"));
        SelfCompanionDraftStore::clearReplying();
    }
    const std::optional<SelfCompanionDraftStore::PendingSend> pending = SelfCompanionDraftStore::pendingSend();
    if (!pending)
        return;
    const QString text = pending->text.trimmed();
    const bool arrived = history && selfSendArrived(*history, text, pending->after, pending->sentAt);
    if (arrived) {
        if (selfSendAnswered(*history, text)) {
            SelfCompanionDraftStore::clearPending(pending->text);
            return;
        }
        // The service took the message and the run ended before any answer began: said, and the
        // text is offered again in the field; sending it once more is the user's choice.
        notes.append(uitext::t(u"self.error.noAnswerAtQuit"));
    }
    QString keptAt;
    if (!SelfCompanionDraftStore::fitForField(text, &keptAt)) {
        notes.append(keptAt.isEmpty()
                ? uitext::t(u"self.error.tooLongNotKept")
                : AppLanguageStore::fillPlaceholders(uitext::t(u"self.error.tooLongKeptAside"), {keptAt}));
        // Kept on disk as it was when no copy could be written.
        if (!keptAt.isEmpty())
            SelfCompanionDraftStore::clearPending(pending->text);
        return;
    }
    if (!m_chatInput.contains(text))
        restoreInput(text);
    // In the draft now, which keeps it from here on.
    SelfCompanionDraftStore::clearPending(pending->text);
    if (arrived)
        return;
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
    // A history read while it streamed may list the answer already, after the question.
    const auto question = std::find_if(m_messages.crbegin(), m_messages.crend(),
        [](const SelfClient::ChatMessage &message) { return message.role == u"user"; });
    if (std::none_of(m_messages.crbegin(), question,
            [&theirs](const SelfClient::ChatMessage &message) { return message.id == theirs.id; })) {
        m_messages.append(theirs);
    }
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
    Q_EMIT messagesChanged();
    setStreaming(std::nullopt);
    Q_EMIT changed();
}

} // namespace murmela
