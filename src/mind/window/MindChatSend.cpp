// The chat send of the Mind window: the question's echo, the streamed answer, the research
// hand-off, the history merge and the offline snapshot.
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <QCoro/QCoroTimer>

#include "base/Error.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/chat/MindChatDraftController.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/stores/MindOfflineCache.h"
#include "mind/window/MindWindowModel.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

namespace {

class SystemFlowClock final : public MindFlowClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    QCoro::Task<void> sleep(std::chrono::milliseconds delay) override
    {
        auto pendingSleepFor = QCoro::sleepFor(delay);
        co_await std::move(pendingSleepFor);
    }
};

// The Z in the pattern is a quoted literal, not a computed offset, so the time must be converted
// to UTC first: 14:05:09 at +03:00 is written as 11:05:09Z.
QString timestamp(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

// The prefixes passed here begin with "local-", which is how runChatSend tells messages made on
// this device from the service's own.
QString localID(const char *prefix)
{
    return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Whether the history fetched after a failed send holds this question as a message the chat did
// not know before the send: the last user message of the history, after every message known then.
// Decided from the service's ids and texts alone; its clock and ours may disagree by any amount.
bool holdsQuestion(
    const QList<MindClient::ChatMessage> &history, const QString &question, const QSet<QString> &knownBefore)
{
    // Index just past the last message known before the send. With a and b known, the history [a,
    // b, c, d] gives 2; with nothing known it stays 0 and the whole history is searched.
    qsizetype after = 0;
    for (qsizetype i = 0; i < history.size(); ++i) {
        if (knownBefore.contains(history[i].id))
            after = i + 1;
    }
    // Walks back from the end and lets the newest user message alone decide. With after at 2 and
    // the history [a, b, question, answer], index 3 is passed over as an answer and index 2 is
    // compared. A different text there gives false at once, so an older identical question is not
    // mistaken for this one.
    for (qsizetype i = history.size() - 1; i >= after; --i) {
        const MindClient::ChatMessage &message = history[i];
        if (message.role.trimmed().toLower() != QLatin1String("user"))
            continue;
        return !knownBefore.contains(message.id) && message.content.trimmed() == question;
    }
    return false;
}

std::optional<QString> lastAnswerOf(const QList<MindClient::ChatMessage> &chat)
{
    for (auto it = chat.crbegin(); it != chat.crend(); ++it) {
        if (it->role == QLatin1String("assistant"))
            return it->content;
    }
    return std::nullopt;
}

} // namespace

// The function-local static is built on the first call and shared by all later callers; it holds
// no state of its own.
MindFlowClock &MindFlowClock::system()
{
    static SystemFlowClock clock;
    return clock;
}

bool MindWindowModel::showsNotebook(const QString &id) const
{
    // While a notebook is open the view holds its chat or none, never another's.
    return m_selectedID == id;
}

// Reads the live chat for the notebook on screen and the cached snapshot for another one, so the
// send code can work on a chat without knowing where it lives. A notebook without a snapshot gives
// an empty list.
QList<MindClient::ChatMessage> MindWindowModel::chatOf(const QString &id)
{
    if (showsNotebook(id))
        return m_chat;
    const auto snapshot = m_stores.offlineCache->load(id);
    return snapshot ? snapshot->chat : QList<MindClient::ChatMessage>();
}

// For the notebook on screen this changes memory only, and saveSnapshotOf has to follow to reach
// the cache. For another one it writes the cache directly, keeping the sources stored there;
// fallbackSources counts only when there is no snapshot yet.
void MindWindowModel::setChatOf(
    const QString &id, const QList<MindClient::ChatMessage> &chat, const QList<MindClient::Source> &fallbackSources)
{
    if (showsNotebook(id)) {
        m_chat = chat;
        Q_EMIT changed();
        return;
    }
    // Away from the view the notebook's offline snapshot is where its chat lives.
    const auto snapshot = m_stores.offlineCache->load(id);
    m_stores.offlineCache->save(id, snapshot ? snapshot->sources : fallbackSources, chat);
}

// Does nothing away from the view, because setChatOf has already written the cache there and
// m_chat belongs to another notebook or to none.
void MindWindowModel::saveSnapshotOf(const QString &id, const QList<MindClient::Source> &fallbackSources)
{
    if (!showsNotebook(id))
        return;
    // m_sources can still be another notebook's while this one is selected, so m_contentNotebookID
    // is checked before they are stored under this id.
    m_stores.offlineCache->save(id, m_contentNotebookID == id ? m_sources : fallbackSources, m_chat);
}

// Starts from a default state and carries over only what the user is preparing, the attachments
// and the voice recording flag. A field added to MindChatState is therefore cleared here unless it
// is copied too.
void MindWindowModel::resetChatState()
{
    MindChatState fresh;
    fresh.pendingImages = m_chatState.pendingImages;
    fresh.pendingPDFs = m_chatState.pendingPDFs;
    fresh.recordingVoice = m_chatState.recordingVoice;
    m_chatState = std::move(fresh);
    m_streaming.reset();
}

void MindWindowModel::setPendingChatAttachments(QList<QByteArray> images, QList<MindChatPDFAttachment> pdfs)
{
    m_chatState.pendingImages = std::move(images);
    m_chatState.pendingPDFs = std::move(pdfs);
    Q_EMIT changed();
}

void MindWindowModel::setResearchSelected(QSet<QString> urls)
{
    m_chatState.researchSelected = std::move(urls);
    Q_EMIT changed();
}

void MindWindowModel::dismissResearchHits()
{
    m_chatState.researchHits.clear();
    m_chatState.researchSelected.clear();
    Q_EMIT changed();
}

// Entry point for a question from outside a running send. The flag stays set through runChatSend
// and any coverage flow inside it, and a call made meanwhile returns at once without queuing its
// question.
QCoro::Task<void> MindWindowModel::sendChat(QString notebookID, std::optional<QString> messageOverride, bool skip)
{
    if (m_sendInFlight)
        co_return;
    m_sendInFlight = true;
    QPointer guard(this);
    // Clears the flag from a destructor, so each way out of the coroutine, a throw included,
    // allows the next send. It holds a QPointer because the model may be destroyed while the send
    // is suspended.
    struct EndOfSend
    {
        QPointer<MindWindowModel> model;
        // Told to the views: the composer's Stop gives way to Send only on a change they hear.
        ~EndOfSend()
        {
            if (!model)
                return;
            model->m_sendInFlight = false;
            Q_EMIT model->changed();
        }
    } end {guard};
    auto pendingRunChatSend = runChatSend(std::move(notebookID), std::move(messageOverride), skip);
    co_await std::move(pendingRunChatSend);
}

// Acts on the stop source of the latest request. runChatSend installs a fresh one before each
// request, so an earlier stop does not carry over to the next question.
void MindWindowModel::stopChat()
{
    m_chatStop.request_stop();
}

// Does the send without looking at m_sendInFlight, which lets findSourcesFromChat call it again
// from inside a running send. The user can switch notebooks during each await, so
// showsNotebook(id) is asked anew afterwards instead of relying on `open`, and the guard is
// checked before members are touched.
QCoro::Task<void> MindWindowModel::runChatSend(
    QString id, std::optional<QString> messageOverride, bool skipCoverageAutoFlow)
{
    QPointer guard(this);
    const bool open = showsNotebook(id);
    if (open && m_showingOffline)
        co_return;
    const QString question = messageOverride.value_or(m_chatInput).trimmed();
    // The composer's attachments belong to the open notebook only.
    const QList<QByteArray> images = open ? m_chatState.pendingImages : QList<QByteArray>();
    const QList<MindChatPDFAttachment> pdfs = open ? m_chatState.pendingPDFs : QList<MindChatPDFAttachment>();
    if (question.isEmpty() && images.isEmpty() && pdfs.isEmpty())
        co_return;
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    // Nothing has been cleared yet, so without a session the typed text and the attachments stay
    // in the composer.
    if (!guard || !found)
        co_return;
    const Session s = *found;
    const QDateTime began = m_clock->now();

    // A new question starts clean: the error of an earlier send is of that send.
    if (showsNotebook(id) && m_errorMessage && *m_errorMessage != AppLanguageStore::shared().t(u"mind.signInRequired"))
        m_errorMessage.reset();
    setBusy(true);
    if (showsNotebook(id)) {
        // A question passed in as an override did not come from the composer, so whatever the user
        // is typing there, and its stored draft, are left alone.
        if (!messageOverride) {
            m_chatInput.clear();
            if (m_drafts)
                m_drafts->updateChatDraft(QString(), id);
        }
        m_chatState.pendingImages.clear();
        m_chatState.pendingPDFs.clear();
        m_chatState.followUpQuestions.clear();
        m_chatState.steps.clear();
        m_streaming.reset();
    }
    // The echo, the request and the later comparison with the history all use this text.
    // `question` stays empty for a send of attachments alone, so that the fallback text is never
    // put back into the composer.
    const QString message = question.isEmpty() ? AppLanguageStore::shared().t(u"mind.chat.attachmentOnly") : question;
    const MindClient::ChatMessage echo {
        localID("local-u-"), QStringLiteral("user"), message, std::nullopt, timestamp(began)};
    // Serves both to choose the source ids sent with the question and as the fallback for snapshot
    // writes. It is taken once, before the request, because the view may show other sources by the
    // time the answer arrives.
    const QList<MindClient::Source> sourcesAtStart = m_contentNotebookID == id
        ? m_sources
        : m_stores.offlineCache->load(id).value_or(MindOfflineCache::NotebookSnapshot {}).sources;
    // The service's messages the chat holds before this send: an answer of the history after a
    // failure that is none of them is this send's.
    QSet<QString> knownBefore;
    for (const MindClient::ChatMessage &known : chatOf(id)) {
        if (!known.id.startsWith(QLatin1String("local-")))
            knownBefore.insert(known.id);
    }
    setChatOf(id, chatOf(id) << echo, sourcesAtStart);

    MindClient::ChatQuestion ask;
    ask.message = message;
    MindChatLearningPrefs notebookPrefs;
    notebookPrefs.bind(id);
    // The open notebook uses the live preferences; another one uses a set bound to its own id, so
    // the question does not go out with the learning mode or persona of the notebook on screen.
    const MindChatLearningPrefs &prefs = showsNotebook(id) ? m_learning : notebookPrefs;
    if (const auto persona = prefs.apiPersonaID())
        ask.personaID = rawValue(*persona);
    if (m_personaPrompt) {
        const QString prompt = m_personaPrompt();
        if (!prompt.isEmpty())
            ask.personaPrompt = prompt;
    }
    ask.learning = prefs.learningMode();
    ask.sourceIds = mindChatSourceIDsForSend(sourcesAtStart, showsNotebook(id) ? m_sourceScope : MindChatSourceScope());

    // Collects the text independently of the view, so a partial answer survives leaving the
    // notebook. onDelta holds it by reference, which works because it lives in this coroutine's
    // frame while the request is awaited.
    QString streamed;
    auto onStep = [guard, id](const MindClient::ChatStep &step) {
        if (!guard || !guard->showsNotebook(id))
            return;
        QList<MindClient::ChatStep> &steps = guard->m_chatState.steps;
        // A repeated step replaces its earlier entry and moves to the end: [a, b] followed by a
        // new a becomes [b, a]. The two ids named here are exempt, so their entries pile up.
        if (step.id != QLatin1String("thinking_step") && step.id != QLatin1String("hint"))
            steps.removeIf([&step](const MindClient::ChatStep &known) { return known.id == step.id; });
        steps.append(step);
        Q_EMIT guard->changed();
    };
    auto onDelta = [guard, id, &streamed](const QString &text) {
        streamed += text;
        if (!guard || !guard->showsNotebook(id))
            return;
        guard->m_streaming = guard->m_streaming.value_or(QString()) + text;
        Q_EMIT guard->changed();
    };

    std::optional<MindClient::ChatResponse> answer;
    QString failure;
    m_chatStop = std::stop_source();
    m_chatNotebookID = id;
    // Kept as a local copy so the catch block can ask whether this request was stopped without
    // touching the model, which may be gone by then.
    const std::stop_token stop = m_chatStop.get_token();
    try {
        // Only a question without attachments is streamed. The other call gets no callbacks, so
        // `streamed` stays empty and a failure there leaves no partial answer to keep.
        if (images.isEmpty() && pdfs.isEmpty()) {
            auto pendingStreamChat = MindClient::streamChat(s.baseURL, s.token, id, ask, onStep, onDelta, stop);
            answer = co_await std::move(pendingStreamChat);
        } else {
            auto pendingSendChat = MindClient::sendChat(s.baseURL, s.token, id, ask, images, pdfs, stop);
            answer = co_await std::move(pendingSendChat);
        }
    } catch (const std::exception &e) {
        // Stopped by the user: what came is kept, and nothing went wrong.
        if (!stop.stop_requested())
            failure = mindFailureText(e, QStringLiteral("Mind chat send"));
    }
    if (!guard)
        co_return;
    m_chatNotebookID.clear();

    // Away from the view the question is kept beside its answer, as the view had it.
    auto withEcho = [this, &id, &echo](QList<MindClient::ChatMessage> chat) {
        if (!showsNotebook(id) && std::none_of(chat.cbegin(), chat.cend(), [&](const MindClient::ChatMessage &m) {
                return m.id == echo.id;
            }))
            chat.append(echo);
        return chat;
    };
    // Gives nullopt when the fetch fails, so a missing history never turns into an error of the
    // send. The closure captures by reference and is itself a coroutine, so it has to stay a named
    // local that outlives the await.
    auto fetchHistory = [&s, &id]() -> QCoro::Task<std::optional<QList<MindClient::ChatMessage>>> {
        try {
            auto pendingChatHistory = MindClient::chatHistory(s.baseURL, s.token, id);
            co_return co_await std::move(pendingChatHistory);
        } catch (const std::exception &) {
            co_return std::nullopt;
        }
    };

    // A request that failed or was stopped may still have reached the service, so the history is
    // fetched before deciding. There are three ends: the history holds the question and is
    // adopted; some text was streamed and is kept as the answer; or the echo is withdrawn and the
    // question is handed back.
    if (!answer) {
        const QString partial = streamed.trimmed();
        if (showsNotebook(id)) {
            m_streaming.reset();
            m_chatState.steps.clear();
            Q_EMIT changed();
        }
        auto pendingFetchHistory = fetchHistory();
        const auto history = co_await std::move(pendingFetchHistory);
        if (!guard)
            co_return;
        // Read after the await, not before it, so that changes made to the chat during the fetch
        // are not overwritten.
        QList<MindClient::ChatMessage> chat = chatOf(id);
        if (history && !history->isEmpty())
            chat = mergeMindChatHistory(chat, *history);
        if (history && holdsQuestion(*history, message, knownBefore)) {
            // The service took the question after all: its history is the outcome.
            setChatOf(id, chat, sourcesAtStart);
            saveSnapshotOf(id, sourcesAtStart);
            if (showsNotebook(id)) {
                if (const auto last = lastAnswerOf(chat))
                    m_lastAssistant = *last;
                m_errorMessage.reset();
            }
        } else if (!partial.isEmpty()) {
            chat = withEcho(chat);
            chat.append(
                {localID("local-a-"), QStringLiteral("assistant"), partial, std::nullopt, timestamp(m_clock->now())});
            setChatOf(id, chat, sourcesAtStart);
            saveSnapshotOf(id, sourcesAtStart);
            if (showsNotebook(id)) {
                m_lastAssistant = partial;
                // `failure` is empty after a stop by the user, which clears the message; after a
                // real failure the partial answer and the error are shown together.
                m_errorMessage = failure.isEmpty() ? std::optional<QString>() : std::optional(failure);
            }
        } else {
            chat.removeIf([&echo](const MindClient::ChatMessage &m) { return m.id == echo.id; });
            setChatOf(id, chat, sourcesAtStart);
            if (history && !history->isEmpty())
                saveSnapshotOf(id, sourcesAtStart);
            // The composer was emptied before the request, so the text and attachments come back
            // from the local copies. Away from the view the question becomes a draft only if none
            // is stored, so that newer typing is kept.
            if (showsNotebook(id)) {
                m_errorMessage = failure.isEmpty() ? std::optional<QString>() : std::optional(failure);
                setChatInput(question);
                m_chatState.pendingImages = images;
                m_chatState.pendingPDFs = pdfs;
            } else if (!question.isEmpty() && MindChatDraftController::storedChatDraft(id).isEmpty()) {
                // Its notebook is not on screen: the question waits there as its draft.
                UserDefaults::shared().setValue(MindChatDraftController::draftKey(id), question);
            }
        }
        setBusy(false);
        co_return;
    }

    const bool gap = answer->coverage_gap.value_or(false);
    const QString proposed = answer->find_sources_query.value_or(QString()).trimmed();
    if (showsNotebook(id)) {
        m_chatState.followUpQuestions = answer->suggested_questions.value_or(QStringList());
        m_chatState.coverageGap = gap;
        m_chatState.findSourcesQuery = answer->find_sources_query;
        m_chatState.marketplaceUrls = answer->marketplace_urls.value_or(QStringList());
        m_chatState.priceStats = answer->price_stats;
        m_chatState.marketplaceBlocked = answer->marketplace_blocked.value_or(false);
        m_chatState.marketplaceBlockReason = answer->marketplace_block_reason;
        // Kept for ingestResearchHits, which asks it again after the user has added sources by
        // hand. An answer without a gap clears an older one.
        m_chatState.pendingReAsk = gap ? std::optional(message) : std::nullopt;
        Q_EMIT changed();
        // The flow asks again through runChatSend with skipCoverageAutoFlow set to true, so an
        // answer that still has a gap cannot start another round.
        if (!skipCoverageAutoFlow && gap && !proposed.isEmpty()) {
            setChatInput(proposed);
            auto pendingFindSourcesFromChat
                = findSourcesFromChat(id, true, answer->marketplace_urls.value_or(QStringList()), message);
            co_await std::move(pendingFindSourcesFromChat);
            if (!guard)
                co_return;
        }
    }

    const QString answerID = answer->message_id.isEmpty() ? localID("local-a-") : answer->message_id;
    // Fetched afresh because the coverage flow above may have added messages or reloaded the
    // notebook.
    QList<MindClient::ChatMessage> chat = withEcho(chatOf(id));
    // The flow's own history merge may already have brought this answer in. If the chat holds
    // message m7 and the answer's id is m7, nothing is appended; without the check it would appear
    // twice.
    if (std::none_of(chat.cbegin(), chat.cend(), [&](const MindClient::ChatMessage &m) { return m.id == answerID; })) {
        chat.append(
            {answerID, QStringLiteral("assistant"), answer->answer, answer->citations, timestamp(m_clock->now())});
        setChatOf(id, chat, sourcesAtStart);
    }
    if (showsNotebook(id)) {
        m_streaming.reset();
        m_chatState.steps.clear();
        m_lastAssistant = answer->answer;
        Q_EMIT changed();
    }
    // The answer on screen is in the offline copy at once, not only once the history came back.
    saveSnapshotOf(id, sourcesAtStart);
    auto pendingFetchHistory = fetchHistory();
    const auto history = co_await std::move(pendingFetchHistory);
    if (!guard)
        co_return;
    // A failed or empty fetch leaves the chat as it stands, so the answer just appended is not
    // lost.
    if (history && !history->isEmpty())
        setChatOf(id, mergeMindChatHistory(chatOf(id), *history), sourcesAtStart);
    saveSnapshotOf(id, sourcesAtStart);
    if (showsNotebook(id))
        m_errorMessage.reset();
    setBusy(false);
}

} // namespace murmela
