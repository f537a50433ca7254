#pragma once

#include <functional>
#include <optional>

#include "foundation/navigation/DraftController.h"

namespace murmela {

// Guards the Self bio draft and saves the companion chat draft on leaving. The Self view binds
// the save of the bio; the chat draft stays a callback, since nothing here knows the Self view.
// A bio is clean only once the service confirmed its save: until then the unsaved text is kept
// under "self.bio.unsaved", so that a quit with a save in flight or a failed save loses nothing
// and the next reload offers it again. Main thread.
class SelfBioDraftController final : public DraftController
{
    Q_OBJECT

public:
    // How a bio save reports back: none when the service stored it, else the failure's text.
    using SaveDone = std::function<void(const std::optional<QString> &failure)>;
    // Starts the save of a trimmed bio and returns at once; calls `done` when it has answered.
    using Save = std::function<void(const QString &bio, SaveDone done)>;

    static constexpr const char *kUnsavedKey = "self.bio.unsaved";

    explicit SelfBioDraftController(
        DirtyStateRegistry &registry = DirtyStateRegistry::shared(), QObject *parent = nullptr);

    static SelfBioDraftController &shared();

    // The saved bio and how to save an edit of it: clean, with the draft equal to the baseline.
    void bind(const QString &baseline, Save onSave);
    // The view is gone: no save, no baseline, clean. A draft that was not saved stays stored.
    void unbind();
    bool isBound() const { return bool(m_save); }
    QString baseline() const { return m_baseline; }
    // The editor's text: dirty while it differs from the baseline, both trimmed, and then stored
    // as unsaved; clean (and the stored text removed) otherwise.
    void updateDraft(const QString &bio);
    QString bioDraft() const { return m_draft; }

    // Saves the companion chat draft; bound by the Self view.
    void setCompanionDraftSaver(std::function<void()> saver) { m_saveCompanion = std::move(saver); }

    // A bio left unsaved by an earlier view or run; none when there is none.
    static std::optional<QString> unsavedBio();

    // Saves the companion chat draft, then starts the save of a dirty, non-blank bio: saving until
    // the service answers, then clean or saveFailed. Always proceeds.
    NavigationPrepareResult prepareForNavigation() override;

private:
    void finishSave(quint64 attempt, const QString &bio, const std::optional<QString> &failure);

    QString m_baseline;
    QString m_draft;
    Save m_save;
    std::function<void()> m_saveCompanion;
    quint64 m_attempt = 0;
};

} // namespace murmela
