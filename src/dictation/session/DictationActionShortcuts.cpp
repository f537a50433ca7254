// The tap shortcuts the coordinator answers besides the dictation hotkey, and the actions that
// record nothing: paste-last, clipboard entries and the selection actions.
#include "dictation/session/DictationCoordinator.h"

#include <QPointer>

#include "base/MurmelaLog.h"
#include "dictation/hotkeys/DeclaredShortcuts.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/session/DictationActions.h"
#include "dictation/session/DictationNotify.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

namespace {

HotkeyBinding hudMenuBinding()
{
    return {HotkeyHoldKind::Chord, 4, HotkeyModifier::Shift | HotkeyModifier::Command, HotkeyTrigger::Tap};
}

// Handlers hold the coordinator weakly: the monitor may outlive a restart of it.
std::function<void()> weakly(DictationCoordinator *coordinator, std::function<void(DictationCoordinator &)> action)
{
    return [self = QPointer<DictationCoordinator>(coordinator), action = std::move(action)] {
        if (self)
            action(*self);
    };
}

bool refusedBusy(DictationCoordinator &c)
{
    if (!c.isRecording && !c.isProcessing)
        return false;
    notify(MurmelaNotificationCategory::DictationIssues, AppLanguageStore::shared().t(u"notify.busy.title"),
        AppLanguageStore::shared().t(u"notify.busy.body"));
    return true;
}

} // namespace

QList<TapShortcutMonitor::Registration> DictationCoordinator::actionShortcutRegistrations()
{
    const AppConfig config = m_configStore.config();
    QList<TapShortcutMonitor::Registration> list;
    if (config.handsFreeEnabled) {
        list.append({QStringLiteral("hands_free"), config.handsFreeHotkey.value_or(AppConfig::defaultHandsFreeHotkey()),
            weakly(this, [](DictationCoordinator &c) {
                if (c.hotkeyWantsRecording && !c.isHandsFreeSession && (c.isRecording || c.isAwaitingRecordingStart)) {
                    // The chord shares its modifier with the dictation key (fn+Space by default): the
                    // recording that key began becomes hands-free, and letting the key go no longer ends it.
                    c.isHandsFreeSession = true;
                    c.hud().showHandsFree();
                    MurmelaLog::info(QStringLiteral("Hands-free chord — the held recording goes on after release"));
                } else if (c.isRecording) {
                    c.finishRecording();
                } else if (!c.isProcessing) {
                    c.isHandsFreeSession = true;
                    c.beginRecording();
                }
            })});
    }
    list.append({QStringLiteral("paste_last"), config.pasteLastHotkey.value_or(AppConfig::defaultPasteLastHotkey()),
        weakly(this, [](DictationCoordinator &c) { c.pasteLastTranscript(); })});
    list.append({QStringLiteral("clipboard_library"),
        config.clipboardLibraryHotkey.value_or(AppConfig::defaultClipboardLibraryHotkey()),
        weakly(this, [](DictationCoordinator &c) {
            if (c.onOpenClipboardLibrary)
                c.onOpenClipboardLibrary();
        })});
    if (config.showRecordingHUD) {
        list.append({QStringLiteral("hud_toggle_menu"), hudMenuBinding(),
            weakly(this, [](DictationCoordinator &c) { c.hud().toggleHoverMenu(); })});
    }
    for (const CustomTransform &transform : config.customTransforms.enabledItems()) {
        if (!transform.shortcut)
            continue;
        const QString id = transform.id;
        list.append({QStringLiteral("transform_") + id, *transform.shortcut,
            weakly(this, [id](DictationCoordinator &c) { c.applyTransformShortcut(id); })});
    }
    return list;
}

void DictationCoordinator::restartActionShortcuts()
{
    reloadConfig();
    m_tapShortcuts.start(actionShortcutRegistrations());
    // Declared with the others although it acts only during a recording: a desktop that binds
    // shortcuts by name binds them all at once, and binding again in the middle of a hold ends it.
    // Such a desktop leaves a key like Escape unbound, and Plasma ends a hold at any other key
    // anyway: during a hold the HUD's Cancel remains.
    const DeclaredShortcut cancel = declaredShortcutFor(QStringLiteral("cancel"), cancelBinding());
    if (m_keySource)
        m_keySource->declareShortcuts(this, {cancel});
    HotkeyHealthStore::shared().setCancelKeyUnbound(m_keySource && m_keySource->leavesToOtherApplications(cancel));
    HotkeyHealthStore::shared().setHoldEndsAtOtherKeys(m_keySource && m_keySource->endsHoldAtOtherKeys());
}

void DictationCoordinator::pasteLastTranscript()
{
    if (!m_actions) {
        MurmelaLog::info(QStringLiteral("Paste last unavailable — no text insertion in this session"));
        return;
    }
    m_actions->pasteLastTranscript(*this);
}

void DictationCoordinator::insertClipboardText(const QString &text, const std::optional<QString> &entryID)
{
    if (!m_actions) {
        MurmelaLog::info(QStringLiteral("Clipboard insert unavailable — no text insertion in this session"));
        return;
    }
    m_actions->insertClipboardText(*this, text, entryID);
}

void DictationCoordinator::applyWorkflow(const QString &id)
{
    const QList<VoiceWorkflow> workflows = enabledWorkflows ? enabledWorkflows() : QList<VoiceWorkflow> {};
    const auto found
        = std::find_if(workflows.begin(), workflows.end(), [&id](const VoiceWorkflow &w) { return w.id == id; });
    if (found == workflows.end() || refusedBusy(*this))
        return;
    if (!m_actions) {
        MurmelaLog::info(QStringLiteral("Workflow unavailable — no text insertion in this session"));
        return;
    }
    DictationActions::SelectionAction action;
    action.name = found->name;
    action.prompt = found->prompt;
    action.useLifeContext = found->useLifeContext;
    action.appendToLife = found->appendToLife;
    action.isWorkflow = true;
    m_actions->applySelectionAction(*this, action);
}

void DictationCoordinator::applyTransformShortcut(const QString &id)
{
    // Busy first: a press during a dictation is answered even for a transform that is gone.
    if (refusedBusy(*this))
        return;
    const QList<CustomTransform> items = m_configStore.config().customTransforms.items;
    const auto found = std::find_if(
        items.begin(), items.end(), [&id](const CustomTransform &item) { return item.id == id && item.enabled; });
    if (found == items.end())
        return;
    if (!m_actions) {
        MurmelaLog::info(QStringLiteral("Transform shortcut unavailable — no text insertion in this session"));
        return;
    }
    DictationActions::SelectionAction action;
    action.name = found->name;
    action.prompt = found->prompt;
    m_actions->applySelectionAction(*this, action);
}

} // namespace murmela
