/*
 * Holds the graph view's drafts in memory, loads them from the user defaults on construction and
 * writes them back when the section is left. setDraft touches only the memory copy and the dirty
 * state. The selection is optional, and having none is stored as a missing key.
 */
#include "foundation/navigation/GraphDraftController.h"

#include "base/UserDefaults.h"
#include "foundation/navigation/DraftDefaults.h"

namespace murmela {

namespace {

const QString kExtractKey = QStringLiteral("graph.draft.extract");
const QString kEntityNameKey = QStringLiteral("graph.draft.entityName");
const QString kEntityKindKey = QStringLiteral("graph.draft.entityKind");
const QString kSelectedEntityKey = QStringLiteral("graph.draft.selectedEntity");

} // namespace

GraphDraftController::GraphDraftController(DirtyStateRegistry &registry, QObject *parent)
    : DraftController(NavigationSection::Graph, registry, parent)
{
    // Fills m_draft directly without changeState, so restoring does not mark the section as dirty.
    restoreFromDefaults();
}

GraphDraftController &GraphDraftController::shared()
{
    static GraphDraftController instance;
    return instance;
}

void GraphDraftController::setDraft(const GraphDraft &draft)
{
    if (draft == m_draft)
        return;
    m_draft = draft;
    changeState(DirtyState::dirty());
}

void GraphDraftController::restoreFromDefaults()
{
    // Falls back to the current value only when nothing is stored; a stored empty text replaces
    // it.
    m_draft.extractText = draftDefaults::text(kExtractKey).value_or(m_draft.extractText);
    m_draft.newEntityName = draftDefaults::text(kEntityNameKey).value_or(m_draft.newEntityName);
    // An empty stored kind is skipped, which keeps the current one, "person" in a new controller.
    if (const auto kind = draftDefaults::text(kEntityKindKey); kind && !kind->isEmpty())
        m_draft.newEntityKind = *kind;
    // Unlike the fields above, a missing key clears the current selection.
    m_draft.selectedEntity = draftDefaults::text(kSelectedEntityKey);
}

void GraphDraftController::persistToDefaults()
{
    UserDefaults &defaults = UserDefaults::shared();
    defaults.setValue(kExtractKey, m_draft.extractText);
    defaults.setValue(kEntityNameKey, m_draft.newEntityName);
    defaults.setValue(kEntityKindKey, m_draft.newEntityKind);
    // Removing the key keeps an old selection from coming back at the next restore.
    draftDefaults::setOrRemove(kSelectedEntityKey, m_draft.selectedEntity);
}

GraphDraft GraphDraftController::storedDraft()
{
    // Reads the defaults, not m_draft, and without fallbacks: the kind is not replaced by "person"
    // when nothing is stored.
    const UserDefaults &defaults = UserDefaults::shared();
    return GraphDraft {defaults.stringValue(kExtractKey), defaults.stringValue(kEntityNameKey),
        defaults.stringValue(kEntityKindKey), draftDefaults::text(kSelectedEntityKey)};
}

NavigationPrepareResult GraphDraftController::prepareForNavigation()
{
    // Saved before the state turns clean, because that change can signal observers at once.
    persistToDefaults();
    changeState(DirtyState::clean());
    return NavigationPrepareResult::proceed();
}

} // namespace murmela

#include "moc_GraphDraftController.cpp"
