#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "foundation/navigation/DraftController.h"
#include "notes/records/NoteItem.h"

namespace murmela {

class NavigationOrchestrator;

// The draft of the note open in the note editor: saved 400 ms after the last edit, at once
// before the editor or the section is left, and at quit. It never writes itself: the editor binds
// it to a note with the operation that saves (the notes store's), whose answer is the truth.
// A draft whose save failed is never dropped by unbind(): it waits here, with the failure shown,
// and every later flush tries it again while its editor lives (after that, it waits for its
// note's next editor). A failed save is also tried again by itself, after kRetryDelay and then
// twice as long each time up to kMaxRetryDelay, and the first failure of a run is told on the
// desktop too. What is still unsaved at quit waits in the drafts file (NotesDraftFile) for the
// next start. Main thread.
class NotesDraftController final : public DraftController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesDraftController)

public:
    // Saves the note; true only when it was saved.
    using SaveOperation = std::function<bool(const NoteItem &)>;
    // The same save in two halves: the first runs on the database's queue and answers the second,
    // which runs on the main thread and says whether it was saved. Bound with one, the autosave
    // and its retries never wait on the database: the draft stays held until the answer lands.
    using SaveAnswer = std::function<bool()>;
    using QueuedSaveOperation = std::function<SaveAnswer(const NoteItem &)>;
    // How long a flush waits for a queued save on its way before it counts it as not saved.
    static constexpr std::chrono::milliseconds kSaveOnItsWayWait {10000};

    static constexpr std::chrono::milliseconds kAutosaveDelay {400};
    static constexpr std::chrono::milliseconds kRetryDelay {5000};
    static constexpr std::chrono::milliseconds kMaxRetryDelay {300000};

    explicit NotesDraftController(std::chrono::milliseconds autosaveDelay = kAutosaveDelay,
        DirtyStateRegistry &registry = DirtyStateRegistry::shared(), QObject *parent = nullptr,
        std::chrono::milliseconds retryDelay = kRetryDelay);

    static NotesDraftController &shared();
    // The errno of the last failed save, asked when the failure is told (none: not known).
    void setFailureCause(std::function<int()> cause) { m_failureCause = std::move(cause); }
    // Makes the quit flush save the shared controller's drafts; what it cannot save goes to the
    // drafts file `draftFile` (default NotesDraftFile::path()).
    static void installQuitFlushStep(NavigationOrchestrator &orchestrator, const QString &draftFile = {});

    // Starts editing `note`. A pending autosave of the note bound before is dropped (the editor
    // unbinds first). When an earlier save of the same note failed after its editor let go,
    // draft() is that unsaved text, which the editor shows instead of `note`.
    // `owner` names the editor that binds, so one that has been replaced cannot unbind or edit
    // its successor's draft.
    void bind(const NoteItem &note, SaveOperation onSave, const void *owner = nullptr,
        QueuedSaveOperation onSaveQueued = nullptr);
    bool isBoundTo(const void *owner) const { return m_draft && m_owner == owner; }
    // The editor reports the whole edited note after each change; arms the autosave when it
    // differs from the baseline in anything but updatedAt.
    void updateDraft(const NoteItem &note);
    // Saves now what needs saving: the drafts kept after a failed save, then the bound draft.
    // True when nothing is left unsaved. While a save is on its way or an earlier one was refused,
    // and every draft has a queued save, it answers false at once and sends them to the queue.
    bool flush();
    // Sends the bound draft to the database's queue now, as the autosave would without its wait
    // (kept drafts first); a flush when it was bound without a queued save. The state says
    // saving until the answer lands.
    void saveNow();
    // Resolves once no queued save is on its way; true when the bound draft is saved then.
    QCoro::Task<bool> whenSaved();
    // Stops editing. Bound with a queued save, the draft goes to the database's queue and is kept
    // (unsavedDrafts()) until its answer, the state saying saving; else it is saved now. A draft
    // that could not be saved is kept and the state stays saveFailed; false then.
    bool unbind();
    // The editor `owner` is going without having left: nothing is saved, for its save operation
    // would run into it. What it had not saved is kept like a failed save, for its note's next
    // editor or the drafts file at quit.
    void release(const void *owner);
    // Keys typed into a note whose editor left before the note's read landed: `typing` answers
    // the note with them typed in (none when nothing changed or the note is gone), which is then
    // kept and saved on the database's queue by `onSaveQueued`, as a draft left unsaved is; a
    // copy kept of the same note before goes, for the keys were typed into it. Until the answer
    // the state says saving.
    void keepTyped(QCoro::Task<std::optional<NoteItem>> typing, QueuedSaveOperation onSaveQueued);
    // Resolves once no keys given to keepTyped wait for their note's read, and the saves they
    // led to have answered.
    QCoro::Task<void> whenTyped();
    // Proceeds when nothing is left unsaved after a flush; failed with the message otherwise.
    // Bound with a queued save, fresh typing goes to the queue instead, held until its answer,
    // and the navigation proceeds at once.
    NavigationPrepareResult prepareForNavigation() override;

    // The note as bound or last saved; none when nothing is bound.
    const std::optional<NoteItem> &baseline() const { return m_baseline; }
    // The note as last edited.
    const std::optional<NoteItem> &draft() const { return m_draft; }
    // Drafts of notes no longer bound whose save failed, oldest first.
    QList<NoteItem> unsavedDrafts() const;
    // A draft of the note, no longer bound, waits here: on its way to the database, or refused.
    bool isKept(const QString &noteID) const;
    // A draft of the note, no longer bound, is kept because its save was refused.
    bool isKeptRefused(const QString &noteID) const;
    // The bound draft differs from the note as bound or last saved.
    bool boundNeedsSave() const;
    // Everything not saved: the kept drafts, then the bound draft when it differs from its baseline.
    QList<NoteItem> draftsLeftUnsaved() const;
    bool isAutosavePending() const { return m_autosave.isActive(); }
    bool isRetryPending() const { return m_retry.isActive(); }
    // A queued save has not answered yet.
    bool isSaveOnItsWay() const { return bool(m_onItsWay); }
    // Waits (at most kSaveOnItsWayWait) for the queued save on its way and takes its answer, so
    // that a save made on the main thread next cannot be overtaken by it. True when none is left
    // on its way.
    bool settleSaveOnItsWay();

Q_SIGNALS:
    // A queued save's answer was taken on the main thread.
    void queuedSaveLanded();
    // Keys given to keepTyped were typed into their note (or had no note to go to).
    void typedLanded();

private:
    friend struct NotesDraftControllerTestAccess;

    struct SaveOnItsWay;

    struct UnsavedDraft
    {
        NoteItem draft;
        SaveOperation onSave;
        const void *owner = nullptr;
        QueuedSaveOperation onSaveQueued;
        // Its last save was refused (or it has none to run); else it waits for the queue.
        bool failed = true;
        // Sent in this run of queued saves: a refused one waits for the next run.
        bool tried = false;
    };

    void onAutosaveTimeout();
    // The autosave, the retries and the queued saves that follow one another: the kept drafts,
    // oldest first, then the bound draft, one at a time on the database's queue; a flush when a
    // draft has no queued save. `fresh` starts a run, in which a refused save is not sent again.
    void saveInTheBackground(bool fresh = true);
    void send(const NoteItem &note, const QueuedSaveOperation &write, quint64 bind);
    // The bound draft is the text on its way for it.
    bool boundOnItsWay() const;
    QCoro::Task<void> runQueuedSave(std::shared_ptr<SaveOnItsWay> way);
    QCoro::Task<void> landTyped(QCoro::Task<std::optional<NoteItem>> typing, QueuedSaveOperation onSaveQueued);
    // The answer of a queued save, once, from its task (which sends what was typed since) or from
    // a flush that waited for it (which saves that itself).
    void landQueuedSave(const std::shared_ptr<SaveOnItsWay> &way, bool sendNext);
    // Called just before a flush waits for a save on its way (tests open the queue there).
    static std::function<void()> &saveWaitHook();
    // After a flush: arms the next retry while a save that can run is left, tells the first
    // refusal (`refused`) of a run, and ends the run once no such save is left.
    void scheduleRetry(bool refused);
    // Stops editing the bound note; what it has unsaved is kept, saved later by `keptSave` (or
    // `keptQueued`); `failed` when its save was refused already.
    void forgetBound(SaveOperation keptSave, const void *keptOwner, QueuedSaveOperation keptQueued, bool failed);
    // Every draft that needs saving has a save on the database's queue (none on the main thread).
    bool queuesEverySave() const;
    // Nothing unsaved but drafts whose editor went without leaving (release()).
    bool leftOnlyWithoutSave() const;
    // Sets the state from the bound draft and the kept drafts.
    void settleState();
    static bool save(const SaveOperation &onSave, const NoteItem &note);
    static QString saveFailedText();

    std::optional<NoteItem> m_baseline;
    std::optional<NoteItem> m_draft;
    SaveOperation m_onSave;
    QueuedSaveOperation m_onSaveQueued;
    std::shared_ptr<SaveOnItsWay> m_onItsWay;
    std::chrono::milliseconds m_saveWait = kSaveOnItsWayWait;
    // Counts the binds: an answer that lands after another bind leaves the new draft alone.
    quint64 m_binds = 0;
    std::function<int()> m_failureCause;
    const void *m_owner = nullptr;
    // The bound draft's last save failed and it has not been edited since.
    bool m_lastSaveFailed = false;
    // The bound draft was refused in this run of queued saves.
    bool m_boundTried = false;
    bool m_saving = false;
    QList<UnsavedDraft> m_unsaved;
    // Keys typed into notes whose read has not landed (keepTyped).
    int m_typing = 0;
    // Single-shot, restarted by each edit: the debounce. Owned, so it ends with the controller.
    QTimer m_autosave;
    // Single-shot: the next try of a failed save, its wait doubled each time.
    QTimer m_retry;
    std::chrono::milliseconds m_retryDelay;
    std::chrono::milliseconds m_nextRetry;
    bool m_failureTold = false;
    bool m_quitting = false;
};

} // namespace murmela
