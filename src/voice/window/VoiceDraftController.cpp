/*
 * Copies the library's search, filters and selection between the user defaults and the bound
 * model. bind reads them into the model, and prepareForNavigation writes them back when the user
 * leaves; both end in the clean state.
 */
#include "voice/window/VoiceDraftController.h"

#include "base/UserDefaults.h"
#include "foundation/navigation/DraftDefaults.h"

namespace murmela {

namespace {

const QString kSearchKey = QStringLiteral("voice.draft.search");
const QString kPinnedKey = QStringLiteral("voice.draft.filterPinned");
const QString kAudioKey = QStringLiteral("voice.draft.filterAudio");
const QString kTodayKey = QStringLiteral("voice.draft.filterToday");
const QString kSelectedVoiceKey = QStringLiteral("voice.draft.selectedID");

} // namespace

VoiceDraftController::VoiceDraftController(DirtyStateRegistry &registry, QObject *parent)
    : DraftController(NavigationSection::Voice, registry, parent)
{
}

VoiceDraftController &VoiceDraftController::shared()
{
    static VoiceDraftController instance;
    return instance;
}

void VoiceDraftController::bind(VoiceLibraryDraftModel &model)
{
    m_boundVM = &model;
    const UserDefaults &defaults = UserDefaults::shared();
    // Without a stored search the model keeps the one it has, whereas the three filters are set in
    // either case.
    if (const auto search = draftDefaults::text(kSearchKey))
        model.setSearchText(*search);
    model.setFilterPinned(defaults.boolValue(kPinnedKey));
    model.setFilterWithAudio(defaults.boolValue(kAudioKey));
    model.setFilterToday(defaults.boolValue(kTodayKey));
    if (const auto selected = draftDefaults::text(kSelectedVoiceKey))
        model.setSelectedID(*selected);
    // The setters above may have marked the draft dirty through the window. Restoring is no change
    // by the user, so the state is reset last.
    changeState(DirtyState::clean());
}

NavigationPrepareResult VoiceDraftController::prepareForNavigation()
{
    // The weak pointer is null before the first bind and after the model is destroyed.
    if (!m_boundVM)
        return NavigationPrepareResult::proceed();
    UserDefaults &defaults = UserDefaults::shared();
    defaults.setValue(kSearchKey, m_boundVM->searchText());
    defaults.setValue(kPinnedKey, m_boundVM->filterPinned());
    defaults.setValue(kAudioKey, m_boundVM->filterWithAudio());
    defaults.setValue(kTodayKey, m_boundVM->filterToday());
    // With no selection the key is removed, so the next bind does not bring back an older one.
    draftDefaults::setOrRemove(kSelectedVoiceKey, m_boundVM->selectedID());
    changeState(DirtyState::clean());
    return NavigationPrepareResult::proceed();
}

} // namespace murmela

#include "moc_VoiceDraftController.cpp"
