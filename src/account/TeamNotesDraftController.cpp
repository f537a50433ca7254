#include "account/TeamNotesDraftController.h"

#include <QPointer>

#include "account/TeamNotesEditingStore.h"
#include "base/Coro.h"
#include "base/Latch.h"
#include "base/MurmelaLog.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "foundation/navigation/UiText.h"

namespace murmela {

TeamNotesDraftController::TeamNotesDraftController(
    std::chrono::milliseconds autosaveDelay, DirtyStateRegistry &registry, QObject *parent)
    : DraftController(NavigationSection::Notes, registry, parent)
{
    m_autosave.setSingleShot(true);
    m_autosave.setInterval(autosaveDelay);
    connect(&m_autosave, &QTimer::timeout, this, &TeamNotesDraftController::onAutosaveTimeout);
}

TeamNotesDraftController::~TeamNotesDraftController()
{
    // Waiters on a save in flight must not wait for a controller that is gone.
    if (m_inFlight)
        m_inFlight->fire();
}

TeamNotesDraftController &TeamNotesDraftController::shared()
{
    static auto *instance = new TeamNotesDraftController();
    return *instance;
}

TeamNotesDraftController::SaveCallback TeamNotesDraftController::saveThrough(
    TeamNotesEditingStore &store, const QString &noteID)
{
    return [&store, noteID](QString title, QString body) { return store.updateTeamNote(noteID, title, body); };
}

void TeamNotesDraftController::installQuitFlushStep(NavigationOrchestrator &orchestrator)
{
    orchestrator.setQuitFlushStep(QuitFlushStep::TeamNotes, [] { return shared().prepareForNavigation(); });
}

QCoro::Task<bool> TeamNotesDraftController::bind(TeamNoteItem note, SaveCallback onSave)
{
    QPointer<TeamNotesDraftController> self(this);
    // The old note's edits exist nowhere else: they are saved, and a failure stays with them.
    auto pendingFlush = flush();
    if (!co_await std::move(pendingFlush) || !self)
        co_return false;
    m_autosave.stop();
    ++m_generation;
    m_noteID = note.id;
    m_baselineTitle = m_draftTitle = note.title;
    m_baselineBody = m_draftBody = note.body;
    m_onSave = std::move(onSave);
    changeState(DirtyState::clean());
    co_return true;
}

QCoro::Task<bool> TeamNotesDraftController::unbind()
{
    QPointer<TeamNotesDraftController> self(this);
    auto pendingFlush = flush();
    if (!co_await std::move(pendingFlush) || !self)
        co_return false;
    m_autosave.stop();
    ++m_generation;
    m_noteID.reset();
    m_onSave = nullptr;
    changeState(DirtyState::clean());
    co_return true;
}

void TeamNotesDraftController::discard(const QString &noteID)
{
    if (m_noteID != noteID)
        return;
    m_autosave.stop();
    // A save still in flight answers for an older generation and changes nothing.
    ++m_generation;
    m_noteID.reset();
    m_onSave = nullptr;
    changeState(DirtyState::clean());
}

void TeamNotesDraftController::updateDraft(const QString &title, const QString &body)
{
    m_draftTitle = title;
    m_draftBody = body;
    const bool dirty = draftDiffersFromBaseline();
    changeState(dirty ? DirtyState::dirty() : DirtyState::clean());
    // Each change restarts the wait, so the save comes once the editor has been quiet.
    m_autosave.stop();
    if (dirty)
        m_autosave.start();
}

QCoro::Task<bool> TeamNotesDraftController::flush()
{
    m_autosave.stop();
    QPointer<TeamNotesDraftController> self(this);
    // One save at a time: the draft may have moved on while the earlier one ran.
    while (m_inFlight) {
        const std::shared_ptr<Latch> running = m_inFlight;
        auto pendingWait = running->wait();
        co_await std::move(pendingWait);
        if (!self)
            co_return false;
    }
    if (!needsSave())
        co_return true;
    auto pendingSave = save();
    co_return co_await std::move(pendingSave);
}

QCoro::Task<NavigationPrepareResult> TeamNotesDraftController::prepareForNavigationAsync()
{
    QPointer<TeamNotesDraftController> self(this);
    auto pendingFlush = flush();
    const bool saved = co_await std::move(pendingFlush);
    if (saved)
        co_return NavigationPrepareResult::proceed();
    co_return NavigationPrepareResult::failed(
        self && !dirtyState().message().isEmpty() ? dirtyState().message() : saveFailedText());
}

NavigationPrepareResult TeamNotesDraftController::prepareForNavigation()
{
    if (!m_inFlight && !needsSave())
        return NavigationPrepareResult::proceed();
    // Waiting here would stop the save it waits for (it runs on this thread): the save goes on
    // in the background and the caller asks again once it has answered.
    const DirtyState state = dirtyState();
    const bool lastSaveFailed = !m_inFlight && state.kind() == DirtyState::Kind::SaveFailed;
    startFlush(QStringLiteral("team note save"));
    // A save that answered at once gives its outcome now.
    if (!m_inFlight && !needsSave())
        return NavigationPrepareResult::proceed();
    if (lastSaveFailed || (!m_inFlight && dirtyState().kind() == DirtyState::Kind::SaveFailed))
        return NavigationPrepareResult::failed(lastSaveFailed ? state.message() : dirtyState().message());
    return NavigationPrepareResult::blocked(NavigationBlockReason::SaveInProgress);
}

void TeamNotesDraftController::onAutosaveTimeout()
{
    startFlush(QStringLiteral("team note autosave"));
}

void TeamNotesDraftController::startFlush(const QString &what)
{
    // The task holds the controller weakly and ends quietly once it is gone.
    detach(
        [](QPointer<TeamNotesDraftController> self) -> QCoro::Task<void> {
            if (self) {
                auto pendingFlush = self->flush();
                co_await std::move(pendingFlush);
            }
        }(this),
        what);
}

bool TeamNotesDraftController::needsSave() const
{
    const DirtyState::Kind kind = dirtyState().kind();
    return (kind == DirtyState::Kind::Dirty || kind == DirtyState::Kind::SaveFailed) && m_onSave;
}

bool TeamNotesDraftController::draftDiffersFromBaseline() const
{
    return m_draftTitle != m_baselineTitle || m_draftBody != m_baselineBody;
}

QCoro::Task<bool> TeamNotesDraftController::save()
{
    QPointer<TeamNotesDraftController> self(this);
    const QString title = m_draftTitle;
    const QString body = m_draftBody;
    const SaveCallback callback = m_onSave;
    const quint64 generation = m_generation;
    auto answered = std::make_shared<Latch>();
    m_inFlight = answered;
    changeState(DirtyState::saving());

    bool saved = false;
    try {
        auto pendingCallback = callback(title, body);
        saved = co_await std::move(pendingCallback);
    } catch (const std::exception &error) {
        MurmelaLog::error(QStringLiteral("Team note save failed: ") + QString::fromUtf8(error.what()));
    }
    if (!self) {
        answered->fire();
        co_return saved;
    }
    m_inFlight.reset();
    if (generation == m_generation) {
        if (saved) {
            // The text handed to the service is the new baseline; edits made meanwhile stay dirty.
            m_baselineTitle = title;
            m_baselineBody = body;
            changeState(draftDiffersFromBaseline() ? DirtyState::dirty() : DirtyState::clean());
        } else {
            // The draft keeps the user's text; the next save tries again.
            changeState(DirtyState::saveFailed(saveFailedText()));
        }
    }
    answered->fire();
    Q_EMIT saveFinished(saved);
    co_return saved;
}

QString TeamNotesDraftController::saveFailedText()
{
    return uiText(QStringLiteral("notes.saveFailed"));
}

} // namespace murmela

#include "moc_TeamNotesDraftController.cpp"
