/*
 * Tracks the edited bio against the last saved text and keeps a stored copy of unsaved words. A
 * view binds a baseline and a save function, reports each edit, and leaving the section starts the
 * save. Texts are compared trimmed, so outer spaces never make a draft dirty. Each save carries a
 * number, and an answer with an outdated number is ignored.
 */
#include "self/window/SelfBioDraftController.h"

#include <QPointer>

#include "foundation/navigation/DraftDefaults.h"

namespace murmela {

namespace {

QString unsavedKey()
{
    return QString::fromLatin1(SelfBioDraftController::kUnsavedKey);
}

} // namespace

SelfBioDraftController::SelfBioDraftController(DirtyStateRegistry &registry, QObject *parent)
    : DraftController(NavigationSection::SelfSection, registry, parent)
{
}

SelfBioDraftController &SelfBioDraftController::shared()
{
    static SelfBioDraftController instance;
    return instance;
}

void SelfBioDraftController::bind(const QString &baseline, Save onSave)
{
    m_baseline = baseline;
    m_draft = baseline;
    m_save = std::move(onSave);
    // A stored copy equal to the baseline is obsolete. A different one stays for unsavedBio() to
    // return; it is not put into the draft here.
    if (const std::optional<QString> unsaved = unsavedBio(); unsaved && unsaved->trimmed() == baseline.trimmed())
        draftDefaults::setOrRemove(unsavedKey(), std::nullopt);
    // A save still under way answers into nothing: the new baseline is what the view shows.
    ++m_attempt;
    changeState(DirtyState::clean());
}

void SelfBioDraftController::unbind()
{
    // Must run before the fields are cleared. A blank draft is not stored.
    if (!m_draft.trimmed().isEmpty() && m_draft.trimmed() != m_baseline.trimmed())
        draftDefaults::setOrRemove(unsavedKey(), m_draft.trimmed());
    m_baseline.clear();
    m_draft.clear();
    m_save = {};
    ++m_attempt;
    changeState(DirtyState::clean());
}

void SelfBioDraftController::updateDraft(const QString &bio)
{
    m_draft = bio;
    const QString trimmed = bio.trimmed();
    const bool dirty = trimmed != m_baseline.trimmed();
    // With baseline "Hi", the draft "Hi there" is dirty and stored, while an empty draft is dirty
    // but removes the stored copy.
    draftDefaults::setOrRemove(unsavedKey(), dirty && !trimmed.isEmpty() ? std::optional(trimmed) : std::nullopt);
    changeState(dirty ? DirtyState::dirty() : DirtyState::clean());
}

std::optional<QString> SelfBioDraftController::unsavedBio()
{
    std::optional<QString> stored = draftDefaults::text(unsavedKey());
    if (stored && stored->trimmed().isEmpty())
        return std::nullopt;
    return stored;
}

NavigationPrepareResult SelfBioDraftController::prepareForNavigation()
{
    if (m_saveCompanion)
        m_saveCompanion();
    const QString trimmed = m_draft.trimmed();
    const DirtyState::Kind kind = dirtyState().kind();
    // A save in progress is not started twice, and a failed one is tried again.
    const bool unsaved = kind == DirtyState::Kind::Dirty || kind == DirtyState::Kind::SaveFailed;
    if (unsaved && !trimmed.isEmpty() && m_save) {
        // State and number are set before the call, since m_save may answer at once and finishSave
        // must have the last word.
        changeState(DirtyState::saving());
        const quint64 attempt = ++m_attempt;
        QPointer guard(this);
        m_save(trimmed, [guard, attempt, trimmed](const std::optional<QString> &failure) {
            if (guard)
                guard->finishSave(attempt, trimmed, failure);
        });
    }
    // Navigation does not wait for the save.
    return NavigationPrepareResult::proceed();
}

void SelfBioDraftController::finishSave(quint64 attempt, const QString &bio, const std::optional<QString> &failure)
{
    if (attempt != m_attempt)
        return;
    // The baseline and the stored copy stay, so the text can still be saved later.
    if (failure) {
        changeState(DirtyState::saveFailed(*failure));
        return;
    }
    m_baseline = bio;
    // If "Hi" was sent and the draft now reads "Hi there", the baseline becomes "Hi" and the draft
    // stays dirty and stored.
    const bool editedSince = m_draft.trimmed() != bio;
    if (!editedSince)
        draftDefaults::setOrRemove(unsavedKey(), std::nullopt);
    changeState(editedSince ? DirtyState::dirty() : DirtyState::clean());
}

} // namespace murmela

#include "moc_SelfBioDraftController.cpp"
