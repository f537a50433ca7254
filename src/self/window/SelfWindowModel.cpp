/*
 * Holds the state of the Self window and changes it from three sides: the user's input, the
 * signals of the shared chat sender, and coroutines that talk to the service. Views learn of it
 * through changed() and narrower signals for the messages, the two inputs and the pending action.
 * Requests first ask the hooks for a session and give up without one. Coroutines that touch the
 * object after a wait hold a QPointer, because the window may close meanwhile. reload() is the
 * centre: it loads the parts in turn and publishes the failures together at its end.
 */
#include "self/window/SelfWindowModel.h"

#include <QJsonObject>
#include <QPointer>

#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/UiText.h"
#include "self/window/SelfBioDraftController.h"
#include "mind/chat/MindChatVoiceCapture.h"
#include "self/errors/SelfTelemetry.h"
#include "self/voice/SelfLiveMode.h"
#include "self/window/SelfChatHistoryMerge.h"
#include "self/window/SelfCompanionDraftStore.h"
#include "self/window/SelfSyncStatus.h"

namespace murmela {

namespace {

// Stored settings' names: the context sources the user opted into.
constexpr const char *kCalendarKey = "self.context.calendar";
constexpr const char *kMailKey = "self.context.mail";
constexpr const char *kSlackKey = "self.context.slack";
constexpr const char *kGitHubKey = "self.context.github";

} // namespace

const QStringList SelfWindowModel::kModes
    = {QStringLiteral("coach"), QStringLiteral("reflect"), QStringLiteral("journal"), QStringLiteral("plan")};

namespace {

// These kinds block the chat as a whole. An empty optional equals neither, so having no error is
// not sticky.
bool isSticky(std::optional<SelfErrorKind> kind)
{
    return kind == SelfErrorKind::disabled || kind == SelfErrorKind::trainingOptOut;
}

QString noteLine(QStringView key, const std::exception &error)
{
    return AppLanguageStore::fillPlaceholders(uitext::t(key), {SelfApiErrors::failureText(error)});
}

} // namespace

SelfWindowModel::SelfWindowModel(SelfWindowHooks hooks, MindChatVoiceCapture *voice, SelfLiveMode *live,
    SelfBioDraftController *bioDrafts, QObject *parent)
    : QObject(parent)
    , m_hooks(hooks.completed())
    , m_voice(voice)
    , m_live(live)
    , m_bioDrafts(bioDrafts)
{
    // Fires once for each start, so every redraw has to be asked for anew.
    m_streamRedraw.setSingleShot(true);
    connect(&m_streamRedraw, &QTimer::timeout, this, &SelfWindowModel::flushStreaming);
    NotificationCenter &center = NotificationCenter::shared();
    center.observe(
        QString::fromLatin1(kSelfOutboxChanged), this, [this](const QVariantMap &) { refreshOutboxCount(); });
    center.observe(
        QString::fromLatin1(kMindOutboxChanged), this, [this](const QVariantMap &) { refreshOutboxCount(); });
    center.observe(QString::fromLatin1(kChatSent), this, [this](const QVariantMap &) { onChatSent(); });
    // A send of an earlier window goes on here: its message and what came of its reply show, and
    // its outcome lands in this transcript.
    SelfChatSender *sender = m_hooks.sender;
    connect(sender, &SelfChatSender::started, this, &SelfWindowModel::onSendStarted);
    connect(sender, &SelfChatSender::streamed, this, &SelfWindowModel::onStreamed);
    connect(sender, &SelfChatSender::finished, this, &SelfWindowModel::onSendFinished);
    // The signals connected above tell only of what comes later; what the sender already holds is
    // copied here.
    m_messages = sender->transcript();
    m_streaming = sender->streaming();
    if (m_bioDrafts) {
        // The saver captures nothing: it reads the process-wide memory draft and so does not
        // depend on this window.
        m_bioDrafts->setCompanionDraftSaver(
            [] { SelfCompanionDraftStore::save(SelfCompanionDraftStore::memoryDraft()); });
    }
}

SelfWindowModel::~SelfWindowModel()
{
    // Nothing listens once the window is gone: the microphone must not stay on unseen.
    if (m_voice)
        m_voice->cancel();
    if (m_live)
        m_live->stop();
    if (m_bioDrafts)
        m_bioDrafts->unbind();
}

bool SelfWindowModel::chatBlocked() const
{
    return isSticky(m_blockKind);
}

// Looks from the newest message back and stops at the first one by the assistant. If that one is
// blank the result is none, and no older reply is taken in its place.
std::optional<QString> SelfWindowModel::lastAssistantReply() const
{
    for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it) {
        if (it->role != u"assistant")
            continue;
        const QString text = it->content.trimmed();
        return text.isEmpty() ? std::nullopt : std::optional(text);
    }
    return std::nullopt;
}

QString SelfWindowModel::modeLabel(const QString &mode)
{
    if (mode == u"reflect")
        return uitext::t(u"self.modeReflect");
    if (mode == u"plan")
        return uitext::t(u"self.modePlan");
    if (mode == u"journal")
        return uitext::t(u"self.modeJournal");
    if (mode == u"coach")
        return uitext::t(u"self.modeCoach");
    // An unknown mode is shown under its raw name.
    return mode;
}

// The queue file is read at each call. With 2 unsent changes and 3 queued requests the backlog is
// 5.
int SelfWindowModel::syncBacklog() const
{
    return m_hooks.pendingChanges() + SelfSyncStatus::queuedRequestCount();
}

void SelfWindowModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void SelfWindowModel::setSectionNotes(std::optional<QString> notes)
{
    m_sectionNotes = std::move(notes);
    Q_EMIT changed();
}

void SelfWindowModel::setChatInput(const QString &text)
{
    // A field that answers chatInputChanged() by setting the same text again stops here, so the
    // two cannot call each other endlessly.
    if (m_chatInput == text)
        return;
    m_chatInput = text;
    // Memory keeps the text as typed while the store gets it trimmed: "hi " stays "hi " here and
    // is saved as "hi".
    SelfCompanionDraftStore::setMemoryDraft(text);
    SelfCompanionDraftStore::save(text);
    Q_EMIT chatInputChanged(text);
    Q_EMIT changed();
}

// The way for text that counts as a draft, since the controller is told of it. Text that comes
// from the service or was just saved is assigned to m_bioInput directly.
void SelfWindowModel::setBioInput(const QString &text)
{
    if (m_bioInput == text)
        return;
    m_bioInput = text;
    if (m_bioDrafts)
        m_bioDrafts->updateDraft(text);
    Q_EMIT bioInputChanged(text);
    Q_EMIT changed();
}

void SelfWindowModel::setMode(const QString &mode)
{
    // A mode outside kModes is ignored, so it is neither shown nor sent to the service.
    if (m_mode == mode || !kModes.contains(mode))
        return;
    m_mode = mode;
    Q_EMIT changed();
    detach(saveCompanionMode(mode), QStringLiteral("Self companion mode save"));
}

void SelfWindowModel::setCloudSync(bool enabled)
{
    if (m_cloudSync == enabled)
        return;
    m_cloudSync = enabled;
    Q_EMIT changed();
    detach(saveCloudSync(enabled), QStringLiteral("Self cloud sync save"));
}

// The question replaces whatever the input held. While something else is running it is not sent
// and stays in the field as a draft.
void SelfWindowModel::askInChat(const QString &question)
{
    setChatInput(question);
    if (!busy() && !m_streaming)
        detach(sendChat(), QStringLiteral("Self chat send"));
}

// Updates this window's count only; the badge of the section shell is published by start() and
// retryOutbox().
void SelfWindowModel::refreshOutboxCount()
{
    const int count = m_hooks.outboxPendingCount();
    if (count == m_outboxCount)
        return;
    m_outboxCount = count;
    Q_EMIT changed();
}

void SelfWindowModel::onChatSent()
{
    // reload() rebuilds the messages, so it is not begun while other work or a streaming reply is
    // under way.
    if (busy() || m_streaming)
        return;
    detach(reload(), QStringLiteral("Self reload"));
}

// Queued captures are drained before the reload, so that what the reload fetches is asked for
// after they had their chance to go.
QCoro::Task<void> SelfWindowModel::start()
{
    QPointer guard(this);
    m_outboxCount = m_hooks.outboxPendingCount();
    Q_EMIT changed();
    if (m_outboxCount > 0) {
        // Opening the window is no retry: what waits for the user keeps waiting.
        auto draining = m_hooks.drainOutboxes(false);
        co_await draining;
        if (!guard)
            co_return;
        // Counted again because draining may have sent all, some or none of them.
        m_outboxCount = m_hooks.outboxPendingCount();
        m_hooks.publishOutboxCount(m_outboxCount);
        Q_EMIT changed();
    }
    auto reloading = reload();
    co_await reloading;
}

QCoro::Task<void> SelfWindowModel::retryOutbox()
{
    QPointer guard(this);
    auto draining = m_hooks.drainOutboxes(true);
    co_await draining;
    if (!guard)
        co_return;
    m_hooks.publishOutboxCount(m_hooks.outboxPendingCount());
    m_outboxCount = m_hooks.outboxPendingCount();
    Q_EMIT changed();
}

// Loads brief, history, bio, personas and preferences one after another, then starts delivery. A
// failure of the first three is caught and noted, and the later steps still run. The guard is
// tested after each wait, in the handlers too, before a member is touched.
QCoro::Task<void> SelfWindowModel::reload()
{
    QPointer guard(this);
    auto asking = m_hooks.session();
    const std::optional<SelfSession> session = co_await asking;
    if (!guard || !session)
        co_return;
    const QString base = session->baseURL;
    const QString token = session->token;
    m_knownSession = session;
    // Both are gathered locally, so the earlier banner and notes stay in place until the whole
    // outcome is known.
    std::optional<SelfErrorKind> block;
    QStringList notes;
    // A failure feeds the banner by the merge rule and, unless sticky, adds one note line.
    auto failed = [&](const std::exception &error, QStringView noteKey) {
        // Each failure is merged into the block, and a sticky one adds no note because
        // chatBlocked() already reports it. Others add a line as well.
        const SelfErrorKind kind = SelfApiErrors::classify(error);
        block = SelfApiErrors::merge(block, kind);
        if (!isSticky(kind))
            notes.append(noteLine(noteKey, error));
    };

    m_briefLoading = true;
    Q_EMIT changed();
    try {
        auto fetching = SelfClient::brief(base, token);
        SelfClient::Brief brief = co_await fetching;
        if (!guard)
            co_return;
        m_brief = std::move(brief);
        m_hooks.adoptBriefSummary(m_brief->summary);
    } catch (const std::exception &error) {
        if (!guard)
            co_return;
        SelfTelemetry::reportApiFailure(error, QStringLiteral("brief"), QStringLiteral("/self/brief"), base, token);
        failed(error, u"self.error.briefLoad");
    }
    m_briefLoading = false;

    m_chatLoading = true;
    Q_EMIT changed();
    // Stays empty when the fetch fails, which keeps "not known" apart from a history that was
    // fetched and has no messages.
    std::optional<QList<SelfClient::ChatMessage>> fetchedHistory;
    try {
        auto fetching = SelfClient::chatHistory(base, token);
        const SelfClient::ChatHistory history = co_await fetching;
        if (!guard)
            co_return;
        // An answer without a list of items counts as an empty history.
        fetchedHistory = history.items.value_or(QList<SelfClient::ChatMessage>());
        m_historyKnown = true;
        // The message being sent stays last until the history holds it: the service may list it
        // (and its answer) before the answer reaches this process.
        const std::optional<SelfClient::ChatMessage> outgoing = m_hooks.sender->outgoing();
        QList<SelfClient::ChatMessage> local = m_messages;
        // Taken out by its id before the merge, so that the message being sent cannot end up in
        // the middle or show twice.
        if (outgoing)
            local.removeIf([&outgoing](const SelfClient::ChatMessage &message) { return message.id == outgoing->id; });
        m_messages = mergeSelfChatHistory(local, *fetchedHistory);
        if (!outgoing) {
            // Cleared only when no send is under way.
            m_messageActions.clear();
        } else if (!selfSendArrived(*fetchedHistory, outgoing->content.trimmed(), m_hooks.sender->outgoingAfter(),
                       QDateTime::fromString(outgoing->created_at, Qt::ISODate))) {
            // With a history of A and B and an outgoing C the list ends A, B, C. Once the fetched
            // history is found to hold C, nothing is appended and the history's own copy stands.
            m_messages.append(*outgoing);
        }
        Q_EMIT messagesChanged();
    } catch (const std::exception &error) {
        if (!guard)
            co_return;
        SelfTelemetry::reportApiFailure(
            error, QStringLiteral("history"), QStringLiteral("/self/chat/history"), base, token);
        failed(error, u"self.error.chatHistoryLoad");
    }
    m_chatLoading = false;

    m_personaLoading = true;
    Q_EMIT changed();
    // Stays empty when the bio could not be loaded; then no unsaved bio is offered below, as there
    // is nothing to compare it with.
    std::optional<QString> fetchedBio;
    try {
        auto fetching = SelfClient::persona(base, token);
        const SelfClient::Persona persona = co_await fetching;
        if (!guard)
            co_return;
        fetchedBio = persona.bio;
        // Assigned directly and not through setBioInput(), so the controller does not take the
        // service's text for a draft.
        m_bioInput = persona.bio;
        Q_EMIT bioInputChanged(m_bioInput);
    } catch (const std::exception &error) {
        if (!guard)
            co_return;
        failed(error, u"self.error.personaLoad");
    }
    m_personaLoading = false;
    Q_EMIT changed();

    auto syncing = m_hooks.syncPersonas(*session);
    const std::optional<QString> personaError = co_await syncing;
    if (!guard)
        co_return;
    if (personaError && !personaError->isEmpty())
        notes.append(*personaError);

    auto fetchingPrefs = UserPreferencesClient::fetch(base, token);
    const std::optional<UserPreferencesClient::Preferences> prefs = co_await fetchingPrefs;
    if (!guard)
        co_return;
    if (prefs) {
        // An absent setting counts as on. An absent or unknown mode, in contrast, leaves the
        // current one.
        m_cloudSync = prefs->self_cloud_sync.value_or(true);
        if (prefs->self_companion_mode && kModes.contains(*prefs->self_companion_mode))
            m_mode = *prefs->self_companion_mode;
        applyContextPrefs(*prefs);
    }

    auto delivering = m_hooks.startDelivery(*session);
    co_await delivering;
    if (!guard)
        co_return;

    // With no failure this is empty, which lifts a block left by an earlier reload.
    m_blockKind = block;
    // Taken before the two restores, which are handed the notes as well: only failures of loading
    // count here.
    const bool loadFailed = block || !notes.isEmpty();
    restoreDraft(notes);
    restoreUnsent(fetchedHistory, notes);
    m_sectionNotes = notes.isEmpty() ? std::nullopt : std::optional(notes.join(QLatin1Char('\n')));
    // After a failure m_bioInput may not be the service's text, so it is not made the baseline for
    // drafts.
    if (!loadFailed)
        bindBioDrafts(m_bioInput);
    // A bio an earlier view or run could not save is offered again over the service's one.
    if (fetchedBio) {
        // Compared trimmed, so a difference in outer spaces alone offers nothing. This comes after
        // the binding, so that setBioInput() hands the controller the text as a draft against the
        // fresh baseline.
        if (const std::optional<QString> unsaved = SelfBioDraftController::unsavedBio();
            unsaved && unsaved->trimmed() != fetchedBio->trimmed()) {
            setBioInput(*unsaved);
        }
    }
    Q_EMIT changed();
}

void SelfWindowModel::applyContextPrefs(const UserPreferencesClient::Preferences &prefs)
{
    UserDefaults &defaults = UserDefaults::shared();
    const std::pair<std::optional<bool>, const char *> flags[] = {
        {prefs.self_context_calendar, kCalendarKey},
        {prefs.self_context_mail, kMailKey},
        {prefs.self_context_slack, kSlackKey},
        {prefs.self_context_github, kGitHubKey},
    };
    for (const auto &[value, key] : flags) {
        // Only settings the service sent are written; an absent one keeps its local value.
        if (value)
            defaults.setValue(QString::fromLatin1(key), *value);
    }
}

// The hooks and the session are taken by value and so live in the coroutine's frame, whatever
// becomes of the window during the wait.
QCoro::Task<void> SelfWindowModel::refreshContextIfNeeded(SelfWindowHooks hooks, SelfSession session)
{
    UserDefaults &defaults = UserDefaults::shared();
    const char *keys[] = {kCalendarKey, kMailKey, kSlackKey, kGitHubKey};
    // One source opted into is enough; with none the hook is not called at all.
    const bool any = std::any_of(std::begin(keys), std::end(keys),
        [&defaults](const char *key) { return defaults.value(QString::fromLatin1(key)).toBool(); });
    if (!any)
        co_return;
    try {
        auto refreshing = hooks.refreshContext(std::move(session));
        co_await refreshing;
    } catch (const std::exception &) {
        // The message goes without fresh context.
    }
}

// Gives the controller the text to measure drafts against and a callback that saves them. Each
// successful saveBio() calls this again with the saved text as the new baseline.
void SelfWindowModel::bindBioDrafts(const QString &baseline)
{
    if (!m_bioDrafts)
        return;
    QPointer guard(this);
    m_bioDrafts->bind(baseline, [guard](const QString &bio, SelfBioDraftController::SaveDone done) {
        if (!guard) {
            // The controller still gets an answer when the window is gone, and it is a failure,
            // since nothing was saved.
            done(uitext::t(u"self.signInRequired"));
            return;
        }
        detach(
            [](QPointer<SelfWindowModel> model, QString text,
                SelfBioDraftController::SaveDone answer) -> QCoro::Task<void> {
                auto saving = model->saveBio(text);
                const std::optional<QString> failure = co_await saving;
                // A success bound the controller afresh; a failure keeps the draft unsaved.
                if (failure)
                    answer(failure);
            }(guard, bio, std::move(done)),
            QStringLiteral("Self bio save"));
    });
}

QCoro::Task<void> SelfWindowModel::savePersona()
{
    // Saves the field's text trimmed; savePersonaBio() passes its text on as given.
    auto saving = saveBio(m_bioInput.trimmed());
    co_await saving;
}

QCoro::Task<void> SelfWindowModel::savePersonaBio(QString bio)
{
    auto saving = saveBio(std::move(bio));
    co_await saving;
}

// Returns none on success and otherwise the text to show. Busy is set only once there is a
// session, so the early returns have nothing to undo.
QCoro::Task<std::optional<QString>> SelfWindowModel::saveBio(QString bio)
{
    QPointer guard(this);
    auto asking = m_hooks.session();
    const std::optional<SelfSession> session = co_await asking;
    if (!guard)
        co_return uitext::t(u"self.signInRequired");
    if (!session)
        co_return uitext::t(u"self.signInRequired");
    setBusy(true);
    SelfClient::PersonaPatch patch;
    patch.bio = bio;
    std::optional<QString> failure;
    try {
        auto putting = SelfClient::updatePersona(session->baseURL, session->token, patch);
        co_await putting;
    } catch (const std::exception &error) {
        failure = SelfApiErrors::failureText(error);
    }
    // The window closed during the request: its result is still passed on, but no member is
    // touched.
    if (!guard)
        co_return failure;
    if (failure) {
        m_sectionNotes = failure;
    } else {
        m_bioInput = bio;
        Q_EMIT bioInputChanged(bio);
        // The input already equals the new baseline at this point, so the saved text is no longer
        // a draft.
        bindBioDrafts(bio);
        m_sectionNotes.reset();
    }
    // Set directly and not by setBusy(), so that one changed() announces the end of the work
    // together with the notes.
    m_busy = false;
    Q_EMIT changed();
    co_return failure;
}

QCoro::Task<void> SelfWindowModel::saveCloudSync(bool enabled)
{
    auto saving = savePreference(QJsonObject {{QStringLiteral("self_cloud_sync"), enabled}});
    co_await saving;
}

QCoro::Task<void> SelfWindowModel::saveCompanionMode(QString mode)
{
    auto saving = savePreference(QJsonObject {{QStringLiteral("self_companion_mode"), mode}});
    co_await saving;
}

QCoro::Task<void> SelfWindowModel::savePreference(QJsonObject fields)
{
    // The switch and the picker show the new value at once; a failed save is not rolled back,
    // and the next reload shows the service's value again.
    auto asking = m_hooks.session();
    // After this wait the object itself is not used again, only locals, so no guard is needed.
    const std::optional<SelfSession> session = co_await asking;
    if (!session)
        co_return;
    auto saving = UserPreferencesClient::savePreferences(std::move(fields), session->baseURL, session->token);
    co_await saving;
}

void SelfWindowModel::chooseAction(const SelfAction &action)
{
    // An email is not carried out at once: it is held in m_pendingAction until it is run or
    // dismissed. Other types run right away.
    if (action.type == u"send_email") {
        m_pendingAction = action;
        Q_EMIT pendingActionChanged();
        return;
    }
    detach(runAction(action), QStringLiteral("Self action"));
}

void SelfWindowModel::dismissPendingAction()
{
    if (!m_pendingAction)
        return;
    m_pendingAction.reset();
    Q_EMIT pendingActionChanged();
}

QCoro::Task<void> SelfWindowModel::runAction(SelfAction action)
{
    QPointer guard(this);
    // Clears the held action first. `action` is a copy in the coroutine's frame, so it survives
    // this even when the caller passed the held one.
    dismissPendingAction();
    auto executing = m_hooks.executeAction(std::move(action));
    const std::optional<QString> result = co_await executing;
    // Without a result the text of an earlier action stays.
    if (!guard || !result)
        co_return;
    m_actionResult = result;
    Q_EMIT changed();
}

QCoro::Task<void> SelfWindowModel::syncNow()
{
    QPointer guard(this);
    auto asking = m_hooks.session();
    const std::optional<SelfSession> session = co_await asking;
    // Without a session nothing is pushed and no redraw is asked for.
    if (!guard || !session)
        co_return;
    auto syncing = m_hooks.syncNow(*session);
    co_await syncing;
    // The status line shows the outcome: it is read again at the next redraw.
    if (guard)
        Q_EMIT changed();
}

} // namespace murmela

#include "moc_SelfWindowModel.cpp"
