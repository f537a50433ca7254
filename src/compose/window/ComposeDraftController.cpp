/*
 * Holds the five-field compose form in memory, mirrors it to the user defaults and derives the
 * dirty state from a joined string. Edits enter through setDraft, which updates the dirty state
 * and then signals, but writes nothing itself. persistToDefaults writes without moving the
 * baseline, so a draft saved that way alone stays dirty; prepareForNavigation and
 * restoreAsBaseline do move it.
 */
#include "compose/window/ComposeDraftController.h"

#include <QStringList>

#include "base/UserDefaults.h"
#include "foundation/navigation/DraftDefaults.h"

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
    // The restore comes first so that the baseline describes the stored draft. Taken earlier, it
    // would describe the built-in "reply" and "email" form, and an untouched restored draft would
    // compare as changed.
    restoreFromDefaults();
    m_baseline = fingerprint();
}

ComposeDraftController &ComposeDraftController::shared()
{
    static ComposeDraftController instance;
    return instance;
}

void ComposeDraftController::setDraft(const ComposeDraft &draft)
{
    // An equal draft sends no signal, so it does not restart the store timer that ComposeModel
    // ties to draftChanged.
    if (draft == m_draft)
        return;
    m_draft = draft;
    applyDirtyRule();
    Q_EMIT draftChanged();
}

QString ComposeDraftController::fingerprint() const
{
    return fingerprint(m_draft);
}

QString ComposeDraftController::fingerprint(const ComposeDraft &draft)
{
    // With the separator, "a" as instruction and "a" as thread give different strings; plain
    // concatenation would make them equal.
    const QChar separator(0x1E);
    return QStringList {draft.intent, draft.profile, draft.instruction, draft.thread, draft.text}.join(separator);
}

void ComposeDraftController::restoreAsBaseline()
{
    const ComposeDraft before = m_draft;
    restoreFromDefaults();
    m_baseline = fingerprint();
    changeState(DirtyState::clean());
    if (m_draft != before)
        Q_EMIT draftChanged();
}

void ComposeDraftController::applyDirtyRule()
{
    // Typing the baseline text back in makes the section clean again.
    changeState(fingerprint() == m_baseline ? DirtyState::clean() : DirtyState::dirty());
}

void ComposeDraftController::restoreFromDefaults()
{
    // An empty intent would match no case in ComposeModel::canGenerate, so the current one is
    // kept.
    if (const auto intent = draftDefaults::text(kIntentKey); intent && !intent->isEmpty())
        m_draft.intent = *intent;
    if (const auto profile = draftDefaults::text(kProfileKey); profile && !profile->isEmpty())
        m_draft.profile = *profile;
    m_draft.instruction = draftDefaults::text(kInstructionKey).value_or(m_draft.instruction);
    m_draft.thread = draftDefaults::text(kThreadKey).value_or(m_draft.thread);
    m_draft.text = draftDefaults::text(kTextKey).value_or(m_draft.text);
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
    const UserDefaults &defaults = UserDefaults::shared();
    return ComposeDraft {defaults.stringValue(kIntentKey), defaults.stringValue(kProfileKey),
        defaults.stringValue(kInstructionKey), defaults.stringValue(kThreadKey), defaults.stringValue(kTextKey)};
}

NavigationPrepareResult ComposeDraftController::prepareForNavigation()
{
    persistToDefaults();
    m_baseline = fingerprint();
    changeState(DirtyState::clean());
    return NavigationPrepareResult::proceed();
}

} // namespace murmela

#include "moc_ComposeDraftController.cpp"
