#include "notes/store/NotesDraftController.h"

#include <algorithm>
#include <exception>

#include <QPointer>
#include <QSemaphore>

#include <QCoro/QCoroSignal>

#include "base/Coro.h"

#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/WriteFailureReason.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "foundation/navigation/UiText.h"
#include "notes/store/NotesDraftFile.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

namespace {

// The save stamps updatedAt, so it says nothing about whether the user changed the note.
bool sameContent(NoteItem edited, const NoteItem &baseline)
{
    edited.updatedAt = baseline.updatedAt;
    return edited == baseline;
}

} // namespace

// A queued save between the main thread and the database's queue: the note as sent, and the
// answer the queue leaves for the main thread.
struct NotesDraftController::SaveOnItsWay
{
    NoteItem note;
    // The bind it answers for; 0 for a kept draft's.
    quint64 bind = 0;
    QueuedSaveOperation write;
    // Set on the queue before `landed` is released; read on the main thread after.
    SaveAnswer answer;
    QSemaphore landed;
    // Main thread only: the answer was taken.
    bool taken = false;
};

NotesDraftController::NotesDraftController(std::chrono::milliseconds autosaveDelay, DirtyStateRegistry &registry,
    QObject *parent, std::chrono::milliseconds retryDelay)
    : DraftController(NavigationSection::Notes, registry, parent)
    , m_retryDelay(retryDelay)
    , m_nextRetry(retryDelay)
{
    m_autosave.setSingleShot(true);
    m_autosave.setInterval(autosaveDelay);
    connect(&m_autosave, &QTimer::timeout, this, &NotesDraftController::onAutosaveTimeout);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { saveInTheBackground(); });
}

NotesDraftController &NotesDraftController::shared()
{
    static auto *instance = new NotesDraftController();
    return *instance;
}

void NotesDraftController::installQuitFlushStep(NavigationOrchestrator &orchestrator, const QString &draftFile)
{
    const QString file = draftFile.isEmpty() ? NotesDraftFile::path() : draftFile;
    orchestrator.setQuitFlushStep(QuitFlushStep::Notes, [file] {
        NotesDraftController &controller = shared();
        controller.m_quitting = true;
        if (controller.flush())
            return NavigationPrepareResult::proceed();
        // The quit goes on: what the store refused waits on disk for the next start.
        const QList<NoteItem> left = controller.draftsLeftUnsaved();
        if (NotesDraftFile::keep(file, left)) {
            MurmelaLog::info(QStringLiteral("Notes: %1 unsaved draft(s) kept for the next start").arg(left.size()));
            return NavigationPrepareResult::proceed();
        }
        return NavigationPrepareResult::failed(controller.dirtyState().message());
    });
}

void NotesDraftController::bind(
    const NoteItem &note, SaveOperation onSave, const void *owner, QueuedSaveOperation onSaveQueued)
{
    // The same note bound again while its save is on its way: that answer is the baseline's.
    const bool rebound = m_onItsWay && m_onItsWay->note.id == note.id && m_draft && m_draft->id == note.id;
    if (rebound)
        settleSaveOnItsWay();
    m_autosave.stop();
    ++m_binds;
    m_owner = owner;
    m_baseline = note;
    m_draft = note;
    m_onSave = std::move(onSave);
    m_onSaveQueued = std::move(onSaveQueued);
    m_lastSaveFailed = false;
    m_boundTried = false;
    // The text that was not saved yet when this note was left comes back with it.
    for (qsizetype i = 0; i < m_unsaved.size(); ++i) {
        if (m_unsaved.at(i).draft.id == note.id) {
            const UnsavedDraft kept = m_unsaved.takeAt(i);
            m_draft = kept.draft;
            m_lastSaveFailed = kept.failed && boundNeedsSave();
            break;
        }
    }
    // Its save on its way from the note's last editor answers for this draft now: no second one.
    if (m_onItsWay && m_onItsWay->note.id == note.id)
        m_onItsWay->bind = m_binds;
    settleState();
}

void NotesDraftController::updateDraft(const NoteItem &note)
{
    m_draft = note;
    if (!m_baseline)
        return;
    m_lastSaveFailed = false;
    settleState();
    // Each edit restarts the wait, so the save comes once the editor has been quiet.
    m_autosave.stop();
    if (boundNeedsSave())
        m_autosave.start();
}

bool NotesDraftController::flush()
{
    m_autosave.stop();
    // Asked again from inside a save operation: the save under way answers for itself.
    if (m_saving)
        return true;
    // A retry, or a save on its way: the answer is known without the database (not saved yet),
    // and the retry goes to the queue, which the main thread does not wait for.
    const bool refusedBefore = m_lastSaveFailed
        || std::any_of(m_unsaved.cbegin(), m_unsaved.cend(), [](const UnsavedDraft &kept) { return kept.failed; });
    if (!m_quitting && queuesEverySave() && (m_onItsWay || refusedBefore)) {
        saveInTheBackground();
        // Refused until the retry's answer says otherwise.
        settleState();
        return false;
    }
    // A save written here must not be overtaken by an older one still on the queue.
    if (!settleSaveOnItsWay()) {
        settleState();
        return false;
    }
    if (m_unsaved.isEmpty() && !boundNeedsSave()) {
        settleState();
        scheduleRetry(false);
        return dirtyState().isClean();
    }
    m_saving = true;
    changeState(DirtyState::saving());
    // Whether a save that ran was refused; a draft whose editor went has none to run.
    bool refused = false;
    // The kept drafts first: they are older than the bound one.
    for (auto it = m_unsaved.begin(); it != m_unsaved.end();) {
        if (save(it->onSave, it->draft)) {
            it = m_unsaved.erase(it);
        } else {
            it->failed = true;
            refused = refused || bool(it->onSave);
            ++it;
        }
    }
    if (boundNeedsSave()) {
        const NoteItem saving = *m_draft;
        if (save(m_onSave, saving)) {
            m_baseline = saving;
            m_lastSaveFailed = false;
        } else {
            m_lastSaveFailed = true;
            refused = refused || bool(m_onSave);
        }
    }
    m_saving = false;
    settleState();
    scheduleRetry(refused);
    return dirtyState().isClean();
}

void NotesDraftController::scheduleRetry(bool refused)
{
    // At quit what is left goes to the drafts file: nothing is tried again, or told as if it were.
    if (m_quitting) {
        m_retry.stop();
        return;
    }
    const bool retryable = (m_lastSaveFailed && (m_onSave || m_onSaveQueued))
        || std::any_of(m_unsaved.cbegin(), m_unsaved.cend(),
            [](const UnsavedDraft &kept) { return kept.failed && (kept.onSave || kept.onSaveQueued); });
    if (!retryable) {
        m_retry.stop();
        m_nextRetry = m_retryDelay;
        m_failureTold = false;
        return;
    }
    if (refused && !std::exchange(m_failureTold, true)) {
        MurmelaNotifier::post(MurmelaNotificationCategory::Critical,
            uiText(QStringLiteral("notes.saveFailedNotice.title")),
            AppLanguageStore::fillPlaceholders(uiText(QStringLiteral("notes.saveFailedNotice.body")),
                {WriteFailureReason::ofErrno(m_failureCause ? m_failureCause() : 0)}));
    }
    if (m_retry.isActive())
        return;
    m_retry.start(m_nextRetry);
    m_nextRetry = std::min(m_nextRetry * 2, kMaxRetryDelay);
}

void NotesDraftController::saveNow()
{
    if (!m_onSaveQueued || m_quitting) {
        flush();
        return;
    }
    saveInTheBackground();
}

QCoro::Task<bool> NotesDraftController::whenSaved()
{
    QPointer<NotesDraftController> self(this);
    while (self && self->m_onItsWay) {
        auto landed = qCoro(self.data(), &NotesDraftController::queuedSaveLanded);
        co_await std::move(landed);
    }
    co_return self && !self->boundNeedsSave() && !self->m_lastSaveFailed;
}

bool NotesDraftController::unbind()
{
    if (m_onSaveQueued && !m_quitting && m_draft) {
        // Leaving the note waits for nothing: its text is kept until the queue has saved it.
        const bool needsSave = boundNeedsSave();
        forgetBound(m_onSave, m_owner, m_onSaveQueued, false);
        if (needsSave)
            saveInTheBackground();
        return dirtyState().isClean();
    }
    flush();
    // Leaving the note must not lose what could not be saved: it waits for the next flush.
    forgetBound(m_onSave, m_owner, m_onSaveQueued, true);
    return dirtyState().isClean();
}

void NotesDraftController::release(const void *owner)
{
    if (!owner)
        return;
    for (UnsavedDraft &unsaved : m_unsaved) {
        // The queued save is the store's, not the editor's: it still runs.
        if (unsaved.owner == owner) {
            unsaved.onSave = nullptr;
            unsaved.owner = nullptr;
            unsaved.failed = unsaved.failed || !unsaved.onSaveQueued;
        }
    }
    if (isBoundTo(owner))
        forgetBound(nullptr, nullptr, nullptr, true);
}

void NotesDraftController::keepTyped(QCoro::Task<std::optional<NoteItem>> typing, QueuedSaveOperation onSaveQueued)
{
    ++m_typing;
    settleState();
    detach(
        landTyped(std::move(typing), std::move(onSaveQueued)), QStringLiteral("note keys typed after its editor left"));
}

QCoro::Task<void> NotesDraftController::landTyped(
    QCoro::Task<std::optional<NoteItem>> typing, QueuedSaveOperation onSaveQueued)
{
    QPointer<NotesDraftController> self(this);
    std::optional<NoteItem> typed;
    try {
        typed = co_await std::move(typing);
    } catch (...) {
        MurmelaLog::error(QStringLiteral("Typing into a note after its editor left failed with an exception"));
    }
    if (!self)
        co_return;
    --m_typing;
    if (typed) {
        m_unsaved.removeIf([&](const UnsavedDraft &kept) { return kept.draft.id == typed->id; });
        m_unsaved.append({*typed, nullptr, nullptr, std::move(onSaveQueued), false});
        settleState();
        saveInTheBackground();
    } else {
        settleState();
    }
    Q_EMIT typedLanded();
}

QCoro::Task<void> NotesDraftController::whenTyped()
{
    QPointer<NotesDraftController> self(this);
    while (self && self->m_typing > 0) {
        auto landed = qCoro(self.data(), &NotesDraftController::typedLanded);
        co_await std::move(landed);
    }
    if (!self)
        co_return;
    auto saved = self->whenSaved();
    co_await std::move(saved);
}

void NotesDraftController::forgetBound(
    SaveOperation keptSave, const void *keptOwner, QueuedSaveOperation keptQueued, bool failed)
{
    m_autosave.stop();
    // Kept even when it is the text on its way: its answer drops the copy, or marks it refused.
    if (boundNeedsSave())
        m_unsaved.append({*m_draft, std::move(keptSave), keptOwner, std::move(keptQueued), failed});
    m_baseline.reset();
    m_draft.reset();
    m_onSave = nullptr;
    m_onSaveQueued = nullptr;
    m_owner = nullptr;
    m_lastSaveFailed = false;
    settleState();
}

NavigationPrepareResult NotesDraftController::prepareForNavigation()
{
    switch (dirtyState().kind()) {
    case DirtyState::Kind::Clean:
    case DirtyState::Kind::Saving:
    case DirtyState::Kind::OfflinePending:
        return NavigationPrepareResult::proceed();
    case DirtyState::Kind::Dirty:
        // Typed within the autosave's wait: the text goes to the queue and is held until the
        // answer, as on leaving the note, instead of being written here.
        if (queuesEverySave()) {
            saveInTheBackground();
            return NavigationPrepareResult::proceed();
        }
        break;
    case DirtyState::Kind::SaveFailed:
        break;
    }
    // Drafts whose editor went without leaving wait for their note's next editor, which this
    // navigation may well open.
    if (flush() || leftOnlyWithoutSave())
        return NavigationPrepareResult::proceed();
    const DirtyState state = dirtyState();
    return NavigationPrepareResult::failed(
        state.kind() == DirtyState::Kind::SaveFailed ? state.message() : saveFailedText());
}

bool NotesDraftController::isKept(const QString &noteID) const
{
    return std::any_of(
        m_unsaved.cbegin(), m_unsaved.cend(), [&](const UnsavedDraft &kept) { return kept.draft.id == noteID; });
}

bool NotesDraftController::isKeptRefused(const QString &noteID) const
{
    return std::any_of(m_unsaved.cbegin(), m_unsaved.cend(),
        [&](const UnsavedDraft &kept) { return kept.failed && kept.draft.id == noteID; });
}

QList<NoteItem> NotesDraftController::unsavedDrafts() const
{
    QList<NoteItem> drafts;
    drafts.reserve(m_unsaved.size());
    for (const UnsavedDraft &unsaved : m_unsaved)
        drafts.append(unsaved.draft);
    return drafts;
}

QList<NoteItem> NotesDraftController::draftsLeftUnsaved() const
{
    QList<NoteItem> drafts = unsavedDrafts();
    if (boundNeedsSave())
        drafts.append(*m_draft);
    return drafts;
}

void NotesDraftController::onAutosaveTimeout()
{
    saveInTheBackground();
}

void NotesDraftController::saveInTheBackground(bool fresh)
{
    if (fresh) {
        // A draft that has only a save on the main thread goes through the flush, in order.
        const bool keptWithoutQueue = std::any_of(m_unsaved.cbegin(), m_unsaved.cend(),
            [](const UnsavedDraft &kept) { return kept.onSave && !kept.onSaveQueued; });
        const bool boundWithoutQueue = m_draft && !m_onSaveQueued;
        if (m_quitting || keptWithoutQueue || (boundWithoutQueue && (boundNeedsSave() || m_unsaved.isEmpty()))) {
            flush();
            return;
        }
        for (UnsavedDraft &kept : m_unsaved)
            kept.tried = false;
        m_boundTried = false;
    }
    m_autosave.stop();
    // One save at a time: the answer of the one on its way sends the next.
    if (m_onItsWay || m_saving)
        return;
    for (UnsavedDraft &kept : m_unsaved) {
        if (kept.onSaveQueued && !kept.tried) {
            kept.tried = true;
            send(kept.draft, kept.onSaveQueued, 0);
            return;
        }
    }
    if (m_onSaveQueued && boundNeedsSave() && !m_boundTried) {
        send(*m_draft, m_onSaveQueued, m_binds);
        return;
    }
    settleState();
    scheduleRetry(false);
}

void NotesDraftController::send(const NoteItem &note, const QueuedSaveOperation &write, quint64 bind)
{
    auto way = std::make_shared<SaveOnItsWay>();
    way->note = note;
    way->bind = bind;
    way->write = write;
    m_onItsWay = way;
    changeState(DirtyState::saving());
    detach(runQueuedSave(std::move(way)), QStringLiteral("note autosave"));
}

bool NotesDraftController::boundOnItsWay() const
{
    return m_onItsWay && m_draft && m_onItsWay->bind == m_binds && sameContent(*m_draft, m_onItsWay->note);
}

QCoro::Task<void> NotesDraftController::runQueuedSave(std::shared_ptr<SaveOnItsWay> way)
{
    QPointer<NotesDraftController> self(this);
    auto writing = MurmelaSQLiteGate::awaitSync([way] {
        try {
            way->answer = way->write(way->note);
        } catch (...) {
            // What the operation says may quote the note: only the fact is logged.
            MurmelaLog::error(QStringLiteral("Note save failed with an exception"));
        }
        way->landed.release();
    });
    co_await std::move(writing);
    if (self)
        self->landQueuedSave(way, true);
}

bool NotesDraftController::settleSaveOnItsWay()
{
    if (!m_onItsWay)
        return true;
    const std::shared_ptr<SaveOnItsWay> way = m_onItsWay;
    if (const std::function<void()> &hook = saveWaitHook())
        hook();
    if (!way->landed.tryAcquire(1, int(m_saveWait.count())))
        return false;
    way->landed.release();
    landQueuedSave(way, false);
    return true;
}

std::function<void()> &NotesDraftController::saveWaitHook()
{
    static std::function<void()> hook;
    return hook;
}

void NotesDraftController::landQueuedSave(const std::shared_ptr<SaveOnItsWay> &way, bool sendNext)
{
    if (std::exchange(way->taken, true))
        return;
    if (m_onItsWay == way)
        m_onItsWay.reset();
    m_saving = true;
    const bool saved = way->answer && save([&answer = way->answer](const NoteItem &) { return answer(); }, way->note);
    m_saving = false;
    // A copy kept when its editor let go while it was on its way needs no save of its own now;
    // refused, it waits for the next run.
    const auto isThisText
        = [&](const UnsavedDraft &kept) { return kept.draft.id == way->note.id && sameContent(kept.draft, way->note); };
    if (saved) {
        m_unsaved.removeIf(isThisText);
    } else {
        for (UnsavedDraft &kept : m_unsaved) {
            if (isThisText(kept)) {
                kept.failed = true;
                kept.tried = true;
            }
        }
    }
    // Bound again meanwhile, or let go: the bound draft, if any, has a baseline of its own.
    if (way->bind == m_binds && m_draft) {
        if (saved) {
            m_baseline = way->note;
            m_lastSaveFailed = false;
        } else {
            m_lastSaveFailed = true;
            m_boundTried = true;
        }
    }
    settleState();
    scheduleRetry(!saved);
    // What is left goes next: the kept drafts, then what was typed while this one was on its way.
    if (sendNext && !m_quitting && !m_autosave.isActive())
        saveInTheBackground(false);
    Q_EMIT queuedSaveLanded();
}

bool NotesDraftController::queuesEverySave() const
{
    if (m_quitting || (m_draft && !m_onSaveQueued))
        return false;
    return std::all_of(m_unsaved.cbegin(), m_unsaved.cend(),
        [](const UnsavedDraft &kept) { return bool(kept.onSaveQueued) || !kept.onSave; });
}

bool NotesDraftController::leftOnlyWithoutSave() const
{
    if (boundNeedsSave())
        return false;
    return std::none_of(m_unsaved.cbegin(), m_unsaved.cend(),
        [](const UnsavedDraft &kept) { return kept.onSave || kept.onSaveQueued; });
}

bool NotesDraftController::boundNeedsSave() const
{
    return m_baseline && m_draft && !sameContent(*m_draft, *m_baseline);
}

void NotesDraftController::settleState()
{
    const bool keptRefused
        = std::any_of(m_unsaved.cbegin(), m_unsaved.cend(), [](const UnsavedDraft &kept) { return kept.failed; });
    if (m_lastSaveFailed || keptRefused)
        changeState(DirtyState::saveFailed(saveFailedText()));
    else if (boundNeedsSave() && !boundOnItsWay())
        changeState(DirtyState::dirty());
    else if (m_onItsWay || !m_unsaved.isEmpty() || m_typing > 0)
        changeState(DirtyState::saving());
    else
        changeState(DirtyState::clean());
}

bool NotesDraftController::save(const SaveOperation &onSave, const NoteItem &note)
{
    if (!onSave)
        return false;
    try {
        return onSave(note);
    } catch (const std::exception &) {
        // What the operation says may quote the note: only the fact is logged.
        MurmelaLog::error(QStringLiteral("Note save failed with an exception"));
    } catch (...) {
        MurmelaLog::error(QStringLiteral("Note save failed with an exception"));
    }
    return false;
}

QString NotesDraftController::saveFailedText()
{
    return uiText(QStringLiteral("notes.saveFailed"));
}

} // namespace murmela

#include "moc_NotesDraftController.cpp"
