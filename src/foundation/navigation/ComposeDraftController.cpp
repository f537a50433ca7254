/*
 * Holds the compose draft in memory and writes it to the user defaults as five separate texts.
 * setDraft changes only the memory copy and the dirty state. The defaults are written by
 * persistToDefaults, which prepareForNavigation calls when the section is left.
 */
#include "foundation/navigation/ComposeDraftController.h"

#include "base/UserDefaults.h"

namespace murmela {

namespace {

const QString kIntentKey = QStringLiteral("compose.draft.intent");
const QString kProfileKey = QStringLiteral("compose.draft.profile");
const QString kInstructionKey = QStringLiteral("compose.draft.instruction");
const QString kThreadKey = QStringLiteral("compose.draft.thread");
const QString kTextKey = QStringLiteral("compose.draft.text");

} // namespace

ComposeDraftController::ComposeDraftController(DirtyStateRegistry &registry, QObject *parent)
    : DraftController(NavigationSection::Compose, registry, parent)
{
}

ComposeDraftController &ComposeDraftController::shared()
{
    // The constructor's default argument creates the shared registry first, so that registry is
    // also destroyed after this instance.
    static ComposeDraftController instance;
    return instance;
}

void ComposeDraftController::setDraft(const ComposeDraft &draft)
{
    // Setting an equal draft again must not mark an already saved section dirty.
    if (draft == m_draft)
        return;
    m_draft = draft;
    changeState(DirtyState::dirty());
}

void ComposeDraftController::persistToDefaults()
{
    UserDefaults &defaults = UserDefaults::shared();
    defaults.setValue(kIntentKey, m_draft.intent);
    defaults.setValue(kProfileKey, m_draft.profile);
    defaults.setValue(kInstructionKey, m_draft.instruction);
    defaults.setValue(kThreadKey, m_draft.thread);
    defaults.setValue(kTextKey, m_draft.text);
}

ComposeDraft ComposeDraftController::storedDraft()
{
    // Reads the defaults, not m_draft. The values are positional and must follow the field order
    // of ComposeDraft.
    const UserDefaults &defaults = UserDefaults::shared();
    return ComposeDraft {defaults.stringValue(kIntentKey), defaults.stringValue(kProfileKey),
        defaults.stringValue(kInstructionKey), defaults.stringValue(kThreadKey), defaults.stringValue(kTextKey)};
}

NavigationPrepareResult ComposeDraftController::prepareForNavigation()
{
    // Written before the state turns clean, so observers of the change find the texts already
    // handed to the defaults.
    persistToDefaults();
    changeState(DirtyState::clean());
    return NavigationPrepareResult::proceed();
}

} // namespace murmela
