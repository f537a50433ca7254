#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "account/TeamNotesService.h"
#include "foundation/navigation/DraftController.h"

namespace murmela {

class Latch;
class NavigationOrchestrator;
class TeamNotesEditingStore;

// The draft of the one team note open in the notes window's editor: whether it has unsaved
// changes, an autosave after the editor has been quiet, and a save before the editor moves to
// another note, closes or the application quits. Team notes are not kept locally, so a draft
// whose save failed stays here, with its error, until a save succeeds. Saves never overlap:
// each waits for the one in flight. Main thread.
class TeamNotesDraftController final : public DraftController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TeamNotesDraftController)

public:
    using SaveCallback = std::function<QCoro::Task<bool>(QString title, QString body)>;

    static constexpr std::chrono::milliseconds kAutosaveDelay {400};

    explicit TeamNotesDraftController(std::chrono::milliseconds autosaveDelay = kAutosaveDelay,
        DirtyStateRegistry &registry = DirtyStateRegistry::shared(), QObject *parent = nullptr);
    ~TeamNotesDraftController() override;

    static TeamNotesDraftController &shared();

    // The callback that saves into the team note `noteID` through the store (not owned), never
    // into whichever note is selected when the save runs.
    static SaveCallback saveThrough(TeamNotesEditingStore &store, const QString &noteID);
    // Makes the quit flush start the team-note save.
    static void installQuitFlushStep(NavigationOrchestrator &orchestrator);

    const std::optional<QString> &noteID() const { return m_noteID; }
    const QString &draftTitle() const { return m_draftTitle; }
    const QString &draftBody() const { return m_draftBody; }
    const QString &baselineTitle() const { return m_baselineTitle; }
    const QString &baselineBody() const { return m_baselineBody; }
    bool isSaveInFlight() const { return bool(m_inFlight); }
    bool isAutosavePending() const { return m_autosave.isActive(); }

    // Saves the bound note's pending changes first, then starts editing `note`. False, with the
    // old note still bound and its text and error kept, when that save failed.
    QCoro::Task<bool> bind(TeamNoteItem note, SaveCallback onSave);
    // Saves what is pending, then stops editing. False, with the note still bound and its text
    // and error kept, when that save failed.
    QCoro::Task<bool> unbind();
    // Forgets the draft of `noteID` without saving it (the note was deleted); another note's
    // draft is left alone.
    void discard(const QString &noteID);
    // The editor reports every change of the title or body; arms the autosave when the draft
    // differs from what was last loaded or saved.
    void updateDraft(const QString &title, const QString &body);
    // Waits for a save in flight, then saves now if needed. True when nothing had to be saved
    // (or nothing is bound) or the save succeeded.
    QCoro::Task<bool> flush();

    // Proceed once nothing needs saving or the save succeeded; failed with the error otherwise.
    QCoro::Task<NavigationPrepareResult> prepareForNavigationAsync();
    // The answer available now, without waiting: proceed when nothing needs saving and no save
    // is in flight. Otherwise a save is started (or follows the one in flight) and the answer is
    // blocked (save in progress), or failed with the error when the last save failed; asking
    // again once saveFinished has been emitted gives the outcome.
    NavigationPrepareResult prepareForNavigation() override;

Q_SIGNALS:
    // A save answered.
    void saveFinished(bool saved);

private:
    void onAutosaveTimeout();
    // Runs flush() without anyone waiting for it; `what` names it when it fails.
    void startFlush(const QString &what);
    bool needsSave() const;
    bool draftDiffersFromBaseline() const;
    QCoro::Task<bool> save();
    static QString saveFailedText();

    std::optional<QString> m_noteID;
    QString m_baselineTitle;
    QString m_baselineBody;
    QString m_draftTitle;
    QString m_draftBody;
    SaveCallback m_onSave;
    // Single-shot; owned, so a pending autosave ends with the controller.
    QTimer m_autosave;
    // Fired when the save in flight has answered; none when no save runs.
    std::shared_ptr<Latch> m_inFlight;
    // Counts binds, so that a save answering for an earlier note leaves the current draft alone.
    quint64 m_generation = 0;
};

} // namespace murmela
