// Captures and requests to open a section, from the capture layers' notifications, the notes
// hotkeys, the menus and the HUD: none of them opens a window or records by itself.
#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "app/AppDelegate.h"
#include "app/capture/VoiceNoteKeyGesture.h"
#include "app/capture/NotesCapturePipeline.h"
#include "app/capture/NotesHotkeyMonitor.h"
#include "app/runtime/ShellRuntime.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "mind/window/MindWindowModel.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// The folder for a voice note when no folder is found for its slot.
const QString kInboxFolderID = QStringLiteral("01900000-0000-7000-8000-000000000001");
const QString kOpenSelf = QStringLiteral("murmela.openSelf");
const QString kOpenMind = QStringLiteral("murmela.openMind");
// The scratchpad's 360 x 440 with its padding of 12.
constexpr int kScratchpadWidth = 384;
constexpr int kScratchpadHeight = 464;

// Gives a value only when the entry is present and really a string. A number is treated as missing
// instead of being converted, while an empty string still counts as a value.
std::optional<QString> textValue(const QVariantMap &userInfo, const QString &key)
{
    const auto it = userInfo.constFind(key);
    if (it == userInfo.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

// Opens the section on a later turn of the event loop, so the caller, often a notification being
// delivered, returns first. If `context` is destroyed before that, nothing opens.
void navigateSoon(QObject *context, NavigationSection section)
{
    QTimer::singleShot(0, context, [section] { NavigationOrchestrator::shared().navigate(section, std::nullopt); });
}

// While the notes are not open, a voice note is not recorded: the words would go nowhere.
void showNotesUnavailable()
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    MurmelaNotifier::post(MurmelaNotificationCategory::Notes, language.t(u"notes.unavailable.title"),
        language.t(u"notes.unavailable.body"));
}

// The returned view has no parent; the caller must give it one or delete it.
QWidget *notesUnavailableView()
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *title = plainLabel(language.t(u"notes.scratchpadUnavailableTitle"));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    auto *notice = plainLabel(language.t(u"notes.scratchpadUnavailable"));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(notice);
    layout->addStretch();
    return view;
}

} // namespace

// The observers look up their hooks when a notification arrives, not when they are registered, so
// hooks may be installed later. Until then saving and appending answer with the notice, and
// opening falls back to the plain section.
void AppDelegate::setupNotesCaptureObservers()
{
    NotificationCenter &center = NotificationCenter::shared();
    center.observe(kNotesQuickCaptureNotification, this, [this](const QVariantMap &) {
        // A second request is dropped while the first is under way. The flag is set before the
        // start because startNoteCaptureFromUI() clears it again when it cannot record.
        if (m_runtime->noteCaptureFromMenuActive)
            return;
        m_runtime->noteCaptureFromMenuActive = true;
        startNoteCaptureFromUI();
    });
    center.observe(kNotesSaveTextNotification, this, [this](const QVariantMap &userInfo) {
        const std::optional<QString> text = textValue(userInfo, QStringLiteral("text"));
        if (!text)
            return;
        if (!m_runtime->hooks.handleSaveTextCapture) {
            showNotesUnavailable();
            return;
        }
        m_runtime->hooks.handleSaveTextCapture(*text, textValue(userInfo, QStringLiteral("folderID")));
    });
    center.observe(kNotesAppendToLastNotification, this, [this](const QVariantMap &userInfo) {
        const std::optional<QString> text = textValue(userInfo, QStringLiteral("text"));
        if (!text)
            return;
        if (!m_runtime->hooks.handleAppendToLastNote) {
            showNotesUnavailable();
            return;
        }
        m_runtime->hooks.handleAppendToLastNote(*text);
    });
    center.observe(kNotesOpenNotification, this, [this](const QVariantMap &userInfo) {
        const std::optional<QString> noteID = textValue(userInfo, QStringLiteral("noteID"));
        if (m_runtime->hooks.openNotes)
            m_runtime->hooks.openNotes(noteID);
        else
            NavigationOrchestrator::shared().navigate(NavigationSection::Notes, std::nullopt);
    });
}

// Bridges the time before the real observers exist: a keeper records the capture and open
// notifications, and the returned function posts them again in the order they came. Call that
// function once, after the observers are set up, as the list is not emptied by it.
std::function<void()> keepCapturesUntilObserved(AppDelegate &app)
{
    using Kept = QList<std::pair<QString, QVariantMap>>;
    auto kept = std::make_shared<Kept>();
    // A child of the delegate, so it goes with it if the returned function is never called.
    auto *keeper = new QObject(&app);
    for (const QString &name : {kNotesQuickCaptureNotification, kNotesSaveTextNotification,
             kNotesAppendToLastNotification, kNotesOpenNotification, kOpenSelf, kOpenMind}) {
        NotificationCenter::shared().observe(name, keeper, [kept, name](const QVariantMap &userInfo) {
            kept->append({name, userInfo});
        });
    }
    return [kept, keeper = QPointer<QObject>(keeper)] {
        // The keeper must go before the replay: still observing, it would append to the list while
        // the loop walks through it. The QPointer is null if the delegate has already deleted it,
        // and deleting null does nothing.
        delete keeper.data();
        for (const auto &[name, userInfo] : std::as_const(*kept))
            NotificationCenter::shared().post(name, userInfo);
    };
}

void AppDelegate::setupSelfCaptureObservers()
{
    NotificationCenter::shared().observe(
        kOpenSelf, this, [this](const QVariantMap &) { navigateSoon(this, NavigationSection::SelfSection); });
}

void AppDelegate::setupMindCaptureObservers()
{
    NotificationCenter::shared().observe(kOpenMind, this, [this](const QVariantMap &info) {
        // The notebook is requested before the navigation, which runs a turn later. A missing ID
        // reads as an empty string and requests nothing.
        if (const QString id = info.value(QStringLiteral("notebookID")).toString(); !id.isEmpty())
            MindWindowModel::requestNotebook(id);
        navigateSoon(this, NavigationSection::Mind);
    });
}

// Leads all capture keys into one shared gesture, which decides through three callbacks when a
// voice note starts and ends. The callbacks hold the delegate weakly and do nothing once it is
// gone.
void AppDelegate::setupNotesHotkeys()
{
    DictationRuntime *runtime = dictationRuntime();
    m_runtime->notesHotkeys = std::make_unique<NotesHotkeyMonitor>(runtime ? runtime->keySource() : nullptr);
    NotesHotkeyMonitor &monitor = *m_runtime->notesHotkeys;
    QPointer<AppDelegate> self(this);
    // A tap records hands-free until the next tap, a hold while it is held.
    VoiceNoteKeyGesture::Actions actions;
    actions.start = [self](int slot) {
        if (self)
            self->startNoteCaptureToDestination(slot);
    };
    actions.finish = [self] {
        if (!self)
            return;
        DictationRuntime *runtime = self->dictationRuntime();
        // Ends the recording only if it is a note, so releasing a notes key leaves an ordinary
        // dictation running.
        if (runtime && runtime->isRecordingNote())
            runtime->finishRecording();
    };
    // Asks the runtime each time instead of remembering the state, so a note that was ended from
    // the menu is not taken for one still running.
    actions.recording = [self] {
        DictationRuntime *runtime = self ? self->dictationRuntime() : nullptr;
        return runtime && runtime->isRecordingNote();
    };
    // Press and release arrive through separate callbacks, so they must share the same gesture
    // object; the callbacks keep it alive.
    const auto gesture = std::make_shared<VoiceNoteKeyGesture>(std::move(actions));
    const auto capturePress = [gesture](int slot) { gesture->press(slot); };
    const auto captureRelease = [gesture] { gesture->release(); };
    monitor.onOpenNotes = [self] {
        if (self)
            navigateSoon(self, NavigationSection::Notes);
    };
    monitor.onToggleScratchpad = [self] {
        if (self)
            self->toggleScratchpad();
    };
    // The plain capture key counts as slot 1.
    monitor.onCapturePress = [capturePress] { capturePress(1); };
    monitor.onCaptureRelease = captureRelease;
    monitor.onDestinationCapturePress = capturePress;
    // The slot is not needed at release, since the press has already fixed it.
    monitor.onDestinationCaptureRelease = [captureRelease](int) { captureRelease(); };
    const HotkeyBinding binding = voiceNoteCaptureBinding(configStore().config());
    // The second argument tells whether note results have a receiver. It is read only here, so
    // that hook has to be installed before this call to count.
    monitor.start(binding, bool(m_runtime->hooks.handleNoteCaptureResult));
    m_runtime->lastVoiceNoteHotkeyBinding = binding;
}

void AppDelegate::startNoteCaptureToDestination(int slot)
{
    // Set before the start, which reads the slot to choose the folder.
    m_runtime->captureVoiceSlot = slot;
    startNoteCaptureFromUI();
}

// Starts a voice note for the current slot and passes its words to the result hook when they
// arrive. It needs both the runtime and that hook; without either nothing is recorded and the user
// gets a notice.
void AppDelegate::startNoteCaptureFromUI()
{
    DictationRuntime *runtime = dictationRuntime();
    if (!runtime || !m_runtime->hooks.handleNoteCaptureResult) {
        // The quick-capture observer has already set the flag; left standing, it would block every
        // later request.
        m_runtime->noteCaptureFromMenuActive = false;
        showNotesUnavailable();
        return;
    }
    const int slot = m_runtime->captureVoiceSlot;
    // Without the hook, or when the hook knows no folder for the slot, the result is empty and the
    // inbox is used below.
    const std::optional<QString> folder
        = m_runtime->hooks.folderIDForVoiceSlot ? m_runtime->hooks.folderIDForVoiceSlot(slot) : std::nullopt;
    QPointer<AppDelegate> self(this);
    // The note goes where the recording's recovery copy is registered: the folder at the start.
    const QString folderID = folder.value_or(kInboxFolderID);
    runtime->startNoteCapture(
        folderID, [self, folderID](const std::optional<QString> &text, std::function<void(bool)> stored) {
            // Without the delegate nothing stores the words: the recovery copy keeps them.
            if (!self) {
                stored(false);
                return;
            }
            // Cleared before the result is looked at, so a recording without words does not block
            // the next one.
            self->m_runtime->noteCaptureFromMenuActive = false;
            // The hook is checked again because it may have changed during the recording. On each
            // path `stored` is either answered with false or handed on to the hook, which then has
            // to answer it.
            if (!text || !self->m_runtime->hooks.handleNoteCaptureResult) {
                stored(false);
                return;
            }
            self->m_runtime->hooks.handleNoteCaptureResult(*text, folderID, std::move(stored));
        });
}

// The first call requests a recording, the next one ends it. If the recording is already over but
// its text has not arrived, the second call only clears the flag.
void AppDelegate::toggleNoteCaptureFromMenu()
{
    if (m_runtime->noteCaptureFromMenuActive) {
        DictationRuntime *runtime = dictationRuntime();
        if (runtime && runtime->isRecordingNote())
            runtime->finishRecording();
        m_runtime->noteCaptureFromMenuActive = false;
        return;
    }
    // The observer sets the flag and starts the recording.
    QTimer::singleShot(0, this, [] { NotificationCenter::shared().post(kNotesQuickCaptureNotification); });
}

// Tells of captures begun by the quick-capture notification; one started by a hotkey or the HUD
// does not set the flag.
bool AppDelegate::noteCaptureFromMenuActive() const
{
    return m_runtime->noteCaptureFromMenuActive;
}

void AppDelegate::showScratchpad()
{
    // A reference, so the panel created below is stored in the runtime and reused at the next
    // showing.
    QPointer<QWidget> &panel = m_runtime->scratchpadPanel;
    if (!panel) {
        // A small floating tool window that stays above the others and is only ever hidden.
        panel = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
        panel->setObjectName(QStringLiteral("scratchpadPanel"));
        panel->resize(kScratchpadWidth, kScratchpadHeight);
        new QVBoxLayout(panel);
        panel->layout()->setContentsMargins(0, 0, 0, 0);
    }
    // Set at every showing, so a changed language reaches a panel that already exists.
    panel->setWindowTitle(AppLanguageStore::shared().t(u"notes.scratchpadTitle"));
    // Fresh content at every showing.
    QLayout *layout = panel->layout();
    // takeAt only removes the item from the layout; the widget would stay a child of the panel, so
    // both are deleted. The index stays 0 because the remaining items move up.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *content
        = m_runtime->hooks.makeScratchpadContent ? m_runtime->hooks.makeScratchpadContent() : notesUnavailableView();
    // Adding the content to the layout makes it a child of the panel, which owns it from then on.
    layout->addWidget(content);
    // Centres the panel at each showing, also after the user has moved it. On an available area of
    // 1920 x 1040 at the origin, a panel of 384 x 464 lands at 768, 288.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), panel->size());
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void AppDelegate::toggleScratchpad()
{
    // A panel that was never created counts as hidden. Hiding keeps it, and the next showing
    // replaces its content.
    if (!m_runtime->scratchpadPanel || !m_runtime->scratchpadPanel->isVisible())
        showScratchpad();
    else
        m_runtime->scratchpadPanel->hide();
}

QWidget *AppDelegate::scratchpadPanel() const
{
    return m_runtime->scratchpadPanel;
}

void AppDelegate::hudShortcutVoiceNote()
{
    startNoteCaptureFromUI();
}

void AppDelegate::hudShortcutScratchpad()
{
    // Shows without toggling: a panel that is already open gets fresh content and comes to the
    // front.
    showScratchpad();
}

void AppDelegate::hudShortcutNotes()
{
    NavigationOrchestrator::shared().navigate(NavigationSection::Notes, std::nullopt);
}

void AppDelegate::hudShortcutMind()
{
    NavigationOrchestrator::shared().navigate(NavigationSection::Mind, std::nullopt);
}

void AppDelegate::hudShortcutPasteLast()
{
    // Without the hook the shortcut does nothing.
    if (m_runtime->hooks.pasteLastTranscript)
        m_runtime->hooks.pasteLastTranscript();
}

void AppDelegate::hudShortcutClipboard()
{
    if (m_runtime->hooks.openClipboardLibrary)
        m_runtime->hooks.openClipboardLibrary();
    else
        openSection(NavigationSection::Clipboard);
}

void AppDelegate::hudShortcutSettings()
{
    if (m_runtime->hooks.showSettings)
        m_runtime->hooks.showSettings(std::nullopt);
    else
        showSettings();
}

void AppDelegate::hudShortcutStyle()
{
    // The hook can open the Style tab directly; the fallback opens the settings without naming a
    // tab.
    if (m_runtime->hooks.showSettings)
        m_runtime->hooks.showSettings(SettingsTab::Style);
    else
        showSettings();
}

void AppDelegate::hudShortcutToggleAutoPolish()
{
    // A reference into the store, so the flipped value is what persist() saves and what the HUD is
    // shown below. Saving comes before the push.
    AppConfig &config = configStore().config();
    config.autoPolishEnabled = !config.autoPolishEnabled;
    configStore().persist();
    pushPreferencesIfLoggedIn();
    if (m_runtime->hooks.showHudPolishState)
        m_runtime->hooks.showHudPolishState(config.autoPolishEnabled, config.autoCleanupLevel);
}

void AppDelegate::runWorkflowMenu(QAction *item)
{
    // The action's data carries the workflow as a string; entries with no data or another type are
    // ignored.
    if (!item || item->data().typeId() != QMetaType::QString)
        return;
    if (m_runtime->hooks.applyWorkflow)
        m_runtime->hooks.applyWorkflow(item->data().toString());
}

} // namespace murmela
