/*
 * Holds the graph view's draft in memory, copies it to and from the user defaults, and judges the
 * section dirty by comparing fingerprints. setDraft changes memory only; the clear methods and
 * prepareForNavigation also write. The baseline moves only at construction, restoreAsBaseline and
 * prepareForNavigation, each time after the draft has been restored or stored.
 */
#include "self/graph/GraphDraftController.h"

#include <QStringList>

#include "base/UserDefaults.h"
#include "foundation/navigation/DraftDefaults.h"

namespace murmela {

namespace {

// Shared by restoring, persisting and storedDraft; changing a string here loses the drafts already
// stored unless the old key is adopted as below.
const QString kGraphExtractKey = QStringLiteral("graph.draft.extract");
const QString kGraphNameKey = QStringLiteral("graph.draft.newName");
const QString kGraphKindKey = QStringLiteral("graph.draft.newKind");
const QString kGraphSelectedKey = QStringLiteral("graph.draft.selectedID");

// Where earlier versions kept the same fields.
const QString kGraphOldNameKey = QStringLiteral("graph.draft.entityName");
const QString kGraphOldKindKey = QStringLiteral("graph.draft.entityKind");
const QString kGraphOldSelectedKey = QStringLiteral("graph.draft.selectedEntity");

// Moves a value stored under an earlier key to the current one, once.
void adoptOldGraphKey(const QString &oldKey, const QString &key)
{
    UserDefaults &defaults = UserDefaults::shared();
    if (!defaults.contains(oldKey))
        return;
    // A value under the current key wins. The old key is removed either way, so a later restore
    // cannot bring back its stale text.
    if (!defaults.contains(key))
        defaults.setValue(key, defaults.value(oldKey));
    defaults.remove(oldKey);
}

} // namespace

GraphDraftController::GraphDraftController(DirtyStateRegistry &registry, QObject *parent)
    : DraftController(NavigationSection::Graph, registry, parent)
{
    restoreFromDefaults();
    // Taken after the restore, so a draft left from the last launch does not count as an unsaved
    // change.
    m_baseline = fingerprint();
}

GraphDraftController &GraphDraftController::shared()
{
    static GraphDraftController instance;
    return instance;
}

QString GraphDraftController::fingerprint(const GraphDraft &draft)
{
    // The separator keeps field borders apart: "ab" and "c" give another fingerprint than "a" and
    // "bc". No selection and an empty one read the same.
    return QStringList {
        draft.extractText, draft.newEntityName, draft.newEntityKind, draft.selectedEntity.value_or(QString())}
        .join(QChar(0x1E));
}

void GraphDraftController::setDraft(const GraphDraft &draft)
{
    m_draft = draft;
    rejudge();
}

void GraphDraftController::rejudge()
{
    // Compares content, not edits, so typing a letter and deleting it again makes the section
    // clean.
    changeState(fingerprint() == m_baseline ? DirtyState::clean() : DirtyState::dirty());
}

void GraphDraftController::clearExtract()
{
    m_draft.extractText.clear();
    // Writes all the draft fields, not just the cleared one. The baseline stays, so rejudge still
    // compares with the draft as it was last taken.
    persistToDefaults();
    rejudge();
}

void GraphDraftController::clearNewEntityFields()
{
    m_draft.newEntityName.clear();
    persistToDefaults();
    rejudge();
}

void GraphDraftController::restoreFromDefaults()
{
    // The old keys are moved before the reads below, which know only the current ones.
    adoptOldGraphKey(kGraphOldNameKey, kGraphNameKey);
    adoptOldGraphKey(kGraphOldKindKey, kGraphKindKey);
    adoptOldGraphKey(kGraphOldSelectedKey, kGraphSelectedKey);
    // With nothing stored the field keeps its present value, while the selection further down is
    // overwritten even by none.
    m_draft.extractText = draftDefaults::text(kGraphExtractKey).value_or(m_draft.extractText);
    m_draft.newEntityName = draftDefaults::text(kGraphNameKey).value_or(m_draft.newEntityName);
    if (const auto kind = draftDefaults::text(kGraphKindKey); kind && !kind->isEmpty())
        m_draft.newEntityKind = *kind;
    m_draft.selectedEntity = draftDefaults::text(kGraphSelectedKey);
}

void GraphDraftController::restoreAsBaseline()
{
    restoreFromDefaults();
    m_baseline = fingerprint();
    changeState(DirtyState::clean());
}

void GraphDraftController::persistToDefaults()
{
    UserDefaults &defaults = UserDefaults::shared();
    defaults.setValue(kGraphExtractKey, m_draft.extractText);
    defaults.setValue(kGraphNameKey, m_draft.newEntityName);
    defaults.setValue(kGraphKindKey, m_draft.newEntityKind);
    draftDefaults::setOrRemove(kGraphSelectedKey, m_draft.selectedEntity);
}

GraphDraft GraphDraftController::storedDraft()
{
    // Reads the current keys alone: old keys are not adopted, an empty kind is not replaced by
    // "person", and the controller's own draft is untouched.
    const UserDefaults &defaults = UserDefaults::shared();
    return GraphDraft {defaults.stringValue(kGraphExtractKey), defaults.stringValue(kGraphNameKey),
        defaults.stringValue(kGraphKindKey), draftDefaults::text(kGraphSelectedKey)};
}

NavigationPrepareResult GraphDraftController::prepareForNavigation()
{
    // Stored first, so the section is marked clean only after its draft has been written.
    persistToDefaults();
    m_baseline = fingerprint();
    changeState(DirtyState::clean());
    return NavigationPrepareResult::proceed();
}

} // namespace murmela

#include "moc_GraphDraftController.cpp"
