#include "self/window/SelfChatSender.h"

#include <QDateTime>
#include <QFuture>
#include <QPointer>

#include <QCoro/QCoroFuture>

#include "account/UrlError.h"
#include "base/FutureAwait.h"
#include "foundation/L10n/UiText.h"
#include "self/errors/SelfApiErrors.h"
#include "self/errors/SelfTelemetry.h"
#include "self/window/SelfChatHistoryMerge.h"
#include "self/window/SelfCompanionDraftStore.h"

namespace murmela {

namespace {

QString utcNowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// The withdrawn text back in the draft, before what was typed since.
void restoreDraft(const QString &text)
{
    const QString typed = SelfCompanionDraftStore::memoryDraft().trimmed();
    const QString draft = typed.isEmpty() || typed == text ? text : text + QLatin1Char('\n') + typed;
    SelfCompanionDraftStore::setMemoryDraft(draft);
    SelfCompanionDraftStore::save(draft);
}

} // namespace

SelfChatSender::SelfChatSender(QObject *parent)
    : QObject(parent)
{
}

SelfChatSender &SelfChatSender::shared()
{
    static SelfChatSender *sender = new SelfChatSender();
    return *sender;
}

void SelfChatSender::stop()
{
    if (m_busy)
        m_stop.request_stop();
}

QCoro::Task<void> SelfChatSender::send(Request request)
{
    if (m_busy)
        co_return;
    QPointer guard(this);
    const QString text = request.text;
    QFuture<bool> queued = SelfCompanionDraftStore::setPending(text, request.after);
    m_busy = true;
    SelfClient::ChatMessage mine;
    mine.id = selfLocalMessageID(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    mine.role = QStringLiteral("user");
    mine.mode = request.mode;
    mine.content = text;
    mine.created_at = utcNowText();
    m_outgoing = mine;
    m_outgoingAfter = request.after;
    m_streaming = QString();
    m_transcript.append(mine);
    m_stop = std::stop_source();
    const std::stop_token stop = m_stop.get_token();
    Q_EMIT started(mine);

    if (request.prepare) {
        auto preparing = request.prepare();
        co_await preparing;
        if (!guard)
            co_return;
    }
    // The request goes only once the pending entry is on disk, so that a crash can neither lose
    // the message nor leave it unknown whether it went; a refused write sends nothing.
    const bool onDisk = co_await awaitFromLoop(queued);
    if (!guard)
        co_return;
    if (!onDisk) {
        Outcome outcome;
        outcome.mine = mine;
        outcome.withdrawn = true;
        outcome.notice = uitext::t(u"self.error.notQueued");
        withdraw(mine);
        end(outcome);
        co_return;
    }
    const QString persona = request.personaPrompt ? request.personaPrompt() : QString();
    bool answerBegan = false;
    // Whether the request may have left: a stop before it did sends nothing.
    const bool requestWent = !stop.stop_requested();
    std::optional<SelfClient::ChatResponse> reply;
    std::optional<UrlError::Code> transport;
    // The failure in a plain sentence; the service's text is never shown.
    QString failure;
    bool failureMayHaveArrived = false;
    try {
        SelfClient::CallOptions options;
        options.stop = stop;
        options.timeoutMs = request.silenceMs;
        options.totalMs = request.totalMs;
        // The service took the message once its answer begins: a quit from here on must not show
        // it as unsent, and a start after one says the reply was cut.
        options.onResponseHead = [&answerBegan, text](int status) {
            answerBegan = status >= 200 && status <= 299;
            if (answerBegan) {
                SelfCompanionDraftStore::clearPending(text);
                SelfCompanionDraftStore::setReplying(text);
            }
        };
        auto streaming = SelfClient::streamChat(
            request.session.baseURL, request.session.token, text, request.mode,
            persona.isEmpty() ? std::nullopt : std::optional(persona), std::nullopt,
            [guard](const QString &delta) {
                if (!guard)
                    return;
                guard->m_streaming = guard->m_streaming.value_or(QString()) + delta;
                Q_EMIT guard->streamed();
            },
            std::move(options));
        reply = co_await streaming;
    } catch (const std::exception &error) {
        transport = UrlError::codeOf(error);
        // A stop is the user's: nothing went wrong. No plain request follows a failure: the
        // service may have read this one.
        if (!stop.stop_requested()) {
            failure = SelfApiErrors::failureText(error);
            failureMayHaveArrived = SelfApiErrors::mayHaveArrived(error);
            SelfTelemetry::reportApiFailure(error, QStringLiteral("companion"), QStringLiteral("/self/chat"),
                request.session.baseURL, request.session.token);
        }
    }
    // Answered, or begun: the service has the message, whatever becomes of this process.
    if (reply || answerBegan)
        SelfCompanionDraftStore::clearPending(text);
    SelfCompanionDraftStore::clearReplying();
    if (!guard)
        co_return;

    Outcome outcome;
    outcome.mine = mine;
    const QString partial = m_streaming.value_or(QString()).trimmed();
    const bool cut = stop.stop_requested() || transport == UrlError::Code::timedOut;
    if (reply) {
        outcome.reply = reply;
        SelfClient::ChatMessage theirs;
        theirs.id = reply->message_id;
        theirs.role = QStringLiteral("assistant");
        theirs.mode = reply->mode;
        theirs.content = reply->answer;
        theirs.created_at = utcNowText();
        theirs.citations = reply->citations;
        m_transcript.append(theirs);
    } else if (answerBegan && cut && !partial.isEmpty()) {
        // Stopped, or cut by a time limit, while it streamed: what came stays beside the message.
        SelfClient::ChatMessage theirs;
        theirs.id = QStringLiteral("local-a-") + mine.id.mid(int(qstrlen(kSelfLocalMessagePrefix)));
        theirs.role = QStringLiteral("assistant");
        theirs.mode = request.mode;
        theirs.content = partial;
        theirs.created_at = utcNowText();
        outcome.partial = theirs;
        m_transcript.append(theirs);
        if (!stop.stop_requested())
            outcome.notice = uitext::t(u"self.error.replyCut");
    } else {
        // Nothing was answered: the message is withdrawn and its text goes back to the draft. Once
        // the answer began, or the request went before a stop or a failure that may follow its
        // reading, the service may hold it: the user is told before sending it again.
        outcome.withdrawn = true;
        QStringList sentences;
        if (!failure.isEmpty())
            sentences.append(failure);
        if (answerBegan || failureMayHaveArrived || (stop.stop_requested() && requestWent))
            sentences.append(uitext::t(u"self.error.mayHaveArrived"));
        if (!sentences.isEmpty())
            outcome.notice = sentences.join(QLatin1Char(' '));
        withdraw(mine);
    }
    end(outcome);
}

void SelfChatSender::withdraw(const SelfClient::ChatMessage &mine)
{
    restoreDraft(mine.content);
    SelfCompanionDraftStore::clearPending(mine.content);
    m_transcript.removeIf([&mine](const SelfClient::ChatMessage &message) { return message.id == mine.id; });
}

void SelfChatSender::end(const Outcome &outcome)
{
    m_busy = false;
    m_outgoing.reset();
    m_outgoingAfter.reset();
    m_streaming.reset();
    Q_EMIT finished(outcome);
}

} // namespace murmela

#include "moc_SelfChatSender.cpp"
