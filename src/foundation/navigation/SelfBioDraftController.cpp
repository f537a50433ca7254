/*
 * Tracks a bio draft against its saved baseline and saves it when the section is left.
 * setBioDraft() derives clean or dirty by comparing the two texts; prepareForNavigation() takes a
 * dirty draft through saving back to clean.
 */
#include "foundation/navigation/SelfBioDraftController.h"

namespace murmela {

SelfBioDraftController::SelfBioDraftController(DirtyStateRegistry &registry, QObject *parent)
    : DraftController(NavigationSection::SelfSection, registry, parent)
{
}

SelfBioDraftController &SelfBioDraftController::shared()
{
    static SelfBioDraftController instance;
    return instance;
}

void SelfBioDraftController::setBaseline(const QString &bio)
{
    m_baseline = bio;
    m_draft = bio;
    changeState(DirtyState::clean());
}

void SelfBioDraftController::setBioDraft(const QString &bio)
{
    m_draft = bio;
    changeState(m_draft == m_baseline ? DirtyState::clean() : DirtyState::dirty());
}

NavigationPrepareResult SelfBioDraftController::prepareForNavigation()
{
    // Runs whatever the bio's state is, and before the bio is saved.
    if (m_saveCompanion)
        m_saveCompanion();
    const QString trimmed = m_draft.trimmed();
    // With a blank draft or no callback the state stays as it is, and leaving still proceeds.
    if (dirtyState() == DirtyState::dirty() && !trimmed.isEmpty() && m_save) {
        changeState(DirtyState::saving());
        m_save(trimmed);
        m_baseline = trimmed;
        changeState(DirtyState::clean());
    }
    return NavigationPrepareResult::proceed();
}

} // namespace murmela

#include "moc_SelfBioDraftController.cpp"
