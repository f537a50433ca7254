#include "notes/store/NotesDraftController.h"

#include <algorithm>
#include <exception>

#include <QPointer>
#include <QSemaphore>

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
    quint64 bind = 0;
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
    // The answer of a save on its way belongs to the draft bound before.
    settleSaveOnItsWay();
    m_autosave.stop();
    ++m_binds;
    m_owner = owner;
    m_baseline = note;
    m_draft = note;
    m_onSave = std::move(onSave);
    m_onSaveQueued = std::move(onSaveQueued);
    m_lastSaveFailed = false;
    // The text that could not be saved when this note was left comes back with it.
    for (qsizetype i = 0; i < m_unsaved.size(); ++i) {
        if (m_unsaved.at(i).draft.id == note.id) {
            m_draft = m_unsaved.takeAt(i).draft;
            m_lastSaveFailed = boundNeedsSave();
            break;
        }
    }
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
    const bool retryable = (m_lastSaveFailed && m_onSave)
        || std::any_of(
            m_unsaved.cbegin(), m_unsaved.cend(), [](const UnsavedDraft &kept) { return bool(kept.onSave); });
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

bool NotesDraftController::unbind()
{
    flush();
    // Leaving the note must not lose what could not be saved: it waits for the next flush.
    forgetBound(m_onSave, m_owner);
    return dirtyState().isClean();
}

void NotesDraftController::release(const void *owner)
{
    if (!owner)
        return;
    for (UnsavedDraft &unsaved : m_unsaved) {
        if (unsaved.owner == owner) {
            unsaved.onSave = nullptr;
            unsaved.owner = nullptr;
        }
    }
    if (isBoundTo(owner))
        forgetBound(nullptr, nullptr);
}

void NotesDraftController::forgetBound(SaveOperation keptSave, const void *keptOwner)
{
    m_autosave.stop();
    if (boundNeedsSave())
        m_unsaved.append({*m_draft, std::move(keptSave), keptOwner});
    m_baseline.reset();
    m_draft.reset();
    m_onSave = nullptr;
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

void NotesDraftController::saveInTheBackground()
{
    if (!m_onSaveQueued || m_quitting || !m_unsaved.isEmpty()) {
        flush();
        return;
    }
    m_autosave.stop();
    // One save at a time: the answer of the one on its way sends what was typed since.
    if (m_onItsWay || m_saving)
        return;
    if (!boundNeedsSave()) {
        settleState();
        scheduleRetry(false);
        return;
    }
    auto way = std::make_shared<SaveOnItsWay>();
    way->note = *m_draft;
    way->bind = m_binds;
    m_onItsWay = way;
    changeState(DirtyState::saving());
    detach(runQueuedSave(std::move(way)), QStringLiteral("note autosave"));
}

QCoro::Task<void> NotesDraftController::runQueuedSave(std::shared_ptr<SaveOnItsWay> way)
{
    QPointer<NotesDraftController> self(this);
    auto writing = MurmelaSQLiteGate::awaitSync([way, write = m_onSaveQueued] {
        try {
            way->answer = write(way->note);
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
    // A copy kept when its editor let go while it was on its way needs no save of its own now.
    if (saved) {
        m_unsaved.removeIf([&](const UnsavedDraft &kept) {
            return kept.draft.id == way->note.id && sameContent(kept.draft, way->note);
        });
    }
    // Bound again meanwhile, or let go: the bound draft, if any, has a baseline of its own.
    if (way->bind != m_binds || !m_draft) {
        settleState();
        return;
    }
    if (saved) {
        m_baseline = way->note;
        m_lastSaveFailed = false;
    } else {
        m_lastSaveFailed = true;
    }
    settleState();
    scheduleRetry(!saved);
    // What was typed while it was on its way goes next, the newest text only.
    if (sendNext && saved && boundNeedsSave() && !m_quitting && !m_autosave.isActive())
        saveInTheBackground();
}

bool NotesDraftController::leftOnlyWithoutSave() const
{
    if (boundNeedsSave())
        return false;
    return std::none_of(
        m_unsaved.cbegin(), m_unsaved.cend(), [](const UnsavedDraft &kept) { return bool(kept.onSave); });
}

bool NotesDraftController::boundNeedsSave() const
{
    return m_baseline && m_draft && !sameContent(*m_draft, *m_baseline);
}

void NotesDraftController::settleState()
{
    if (m_lastSaveFailed || !m_unsaved.isEmpty())
        changeState(DirtyState::saveFailed(saveFailedText()));
    else if (boundNeedsSave())
        changeState(DirtyState::dirty());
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
