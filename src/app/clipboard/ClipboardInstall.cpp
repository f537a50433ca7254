#include "app/clipboard/ClipboardInstall.h"

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "app/AppDelegate.h"
#include "app/dictation/DictationService.h"
#include "app/mind/MindCaptureBridges.h"
#include "app/shell/WindowSlots.h"
#include "account/AuthStore.h"
#include "base/Coro.h"
#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "clipboard/ClipboardDatabase.h"
#include "clipboard/ClipboardHistoryMonitor.h"
#include "clipboard/ClipboardSpotlightIndexer.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/popover/ClipboardPopoverView.h"
#include "clipboard/settings/ClipboardSettingsSection.h"
#include "dictation/hud/ui/HudClipboardPopup.h"
#include "dictation/session/LastTranscriptStore.h"
#include "clipboard/classify/ClipboardClassifyWorker.h"
#include "clipboard/ui/ClipboardLibraryView.h"
#include "dictation/insertion/ClipboardMonitor.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/HistoryRetention.h"
#include "clipboard/ClipboardDraftController.h"
#include "notes/capture/NotesCaptureIngest.h"
#include "platform/Pasteboard.h"
#include "platform/SearchIndex.h"
#include "settings/SettingsActions.h"
#include "startup/StartupMigration.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

namespace {

// The insertion path's view of the history: an inserted entry's use is counted by the shared
// store, which shows it at once and writes it on the gate's thread.
class ClipboardHistoryUses final : public ClipboardMonitor
{
public:
    using ClipboardMonitor::ClipboardMonitor;

    bool bumpUseCount(const QString &entryId) override
    {
        ClipboardStore *store = ClipboardStore::shared();
        if (!store)
            return false;
        store->countUse(entryId);
        return true;
    }
};

// Owns the capture's parts for the life of the delegate.
class ClipboardCapture final : public QObject
{
public:
    ClipboardCapture(ClipboardCapturePlatform platform, QObject *parent)
        : QObject(parent)
        , m_platform(std::move(platform))
    {
        m_monitor = std::make_unique<ClipboardHistoryMonitor>(*m_platform.pasteboard, ClipboardDatabase::shared());
    }

    ClipboardHistoryMonitor &monitor() { return *m_monitor; }
    Pasteboard *pasteboard() { return m_platform.pasteboard.get(); }

private:
    ClipboardCapturePlatform m_platform;
    std::unique_ptr<ClipboardHistoryMonitor> m_monitor;
};

// The running capture, for the settings' changes.
QPointer<ClipboardCapture> g_capture;

// A clipboard entry as a note in the capture folder; "saved" only when the note read back. The
// write and the read-back run on the gate's queue: a long step there never holds the click.
QCoro::Task<std::optional<QString>> saveAsNote(QString text)
{
    auto saving = MurmelaSQLiteGate::awaitSync([db = &NotesDatabase::shared(), trimmed = text.trimmed()] {
        return NotesCaptureIngest(*db).saveTextCapture(trimmed, ClipboardStore::kCaptureFolderID);
    });
    const NotesCaptureSaveResult result = co_await std::move(saving);
    // One kept for later is told so: told not saved, the user would save it again, and the
    // outbox would make it twice.
    if (result.kind == NotesCaptureSaveResult::Kind::queued)
        co_return AppLanguageStore::shared().t(u"notes.outboxQueued.body");
    if (result.kind != NotesCaptureSaveResult::Kind::saved || !result.note)
        co_return AppLanguageStore::shared().t(u"clipboard.noteNotSaved");
    NotificationCenter::shared().post(
        QStringLiteral("murmela.notesDidChange"), {{QStringLiteral("object"), result.note->id}});
    co_return std::nullopt;
}

QCoro::Task<QString> accessToken(QPointer<AppDelegate> app, QString baseURL)
{
    if (!app)
        throw Error(QStringLiteral("Murmela"), 0, QStringLiteral("The application is closing."));
    auto task = app->authStore().validAccessToken(std::move(baseURL));
    co_return co_await std::move(task);
}

ClipboardCloudAccess cloudAccess(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    ClipboardCloudAccess access;
    access.isLoggedIn = [self] { return self && self->authStore().isLoggedIn(); };
    access.baseURL = [self] { return self ? self->configStore().config().apiBaseURL : QString(); };
    access.accessToken = [self](QString baseURL) { return accessToken(self, std::move(baseURL)); };
    access.saveToMind = &MindCaptureBridges::saveClipboardText;
    return access;
}

// How long after the history starts the window's one-off loads begin: the start's own turns first.
constexpr int kFirstOpenPreparationDelayMs = 3000;

// Runs the steps from `at` on, one a turn, until the window is made (its opening made them then).
void runFirstOpenStep(QPointer<AppDelegate> app, std::shared_ptr<std::vector<std::function<void()>>> steps, size_t at)
{
    if (!app || at >= steps->size() || app->windows().window(WindowSlot::Clipboard))
        return;
    (*steps)[at]();
    QTimer::singleShot(0, app, [app, steps, at] { runFirstOpenStep(app, steps, at + 1); });
}

// The library window, the slot's view; the shortcut, the tray and the HUD's clipboard entry open
// the slot. What its first opening loads once is loaded on idle turns before.
void installLibraryWindow(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    app.windows().setRootFactory(WindowSlot::Clipboard, [self]() -> QWidget * {
        ClipboardLibraryEnvironment environment;
        environment.insert = [self](const QString &text, const QString &entryID) {
            if (self)
                self->coordinator().insertClipboardText(text, entryID);
        };
        environment.notebooks = &MindCaptureBridges::clipboardNotebooks();
        return new ClipboardLibraryView(*ClipboardStore::shared(), std::move(environment));
    });
    QTimer::singleShot(kFirstOpenPreparationDelayMs, &app, [self] {
        runFirstOpenStep(
            self, std::make_shared<std::vector<std::function<void()>>>(ClipboardLibraryView::firstOpenSteps()), 0);
    });
}

ClipboardStore *makeStore(AppDelegate &app, Pasteboard *pasteboard, QObject *parent)
{
    auto *store = new ClipboardStore(ClipboardDatabase::shared(), pasteboard, &saveAsNote, parent);
    store->setCloudAccess(cloudAccess(app));
    ClipboardStore::setShared(store);
    // The filter and order kept from the last visit are read with the store's first reload, on the
    // gate's thread: a start never waits for the history.
    store->beginBatch();
    ClipboardDraftController::shared().setLibrary(store);
    store->endBatch(ClipboardStore::BatchReload::inBackground);
    installLibraryWindow(app);
    return store;
}

// The HUD's clipboard popup lists the shared store's entries; the popover goes with the store.
QWidget *makePopoverContent(const HudClipboardPopupCallbacks &callbacks)
{
    ClipboardStore *store = ClipboardStore::shared();
    if (!store)
        return nullptr;
    auto *view = new ClipboardPopoverView(*store, &LastTranscriptStore::text);
    view->onInsert = callbacks.onInsert;
    view->onOpenLibrary = callbacks.onOpenLibrary;
    QObject::connect(store, &QObject::destroyed, view, [view] { delete view; });
    return view;
}

// Retention off the main thread in short steps: with a long history over its maximum the first
// start and a lowered maximum trimmed for seconds on the main thread. A quit ends it after its
// current step.
QCoro::Task<void> trimHistory(int maxItems, int retentionDays)
{
    if (!ClipboardDatabase::hasShared())
        co_return;
    auto trim = ClipboardDatabase::shared().trimAsync(maxItems, retentionDays);
    if (co_await std::move(trim))
        NotificationCenter::shared().post(QStringLiteral("murmela.clipboardDidChange"));
}

void startTrim(int maxItems, int retentionDays)
{
    detach(trimHistory(maxItems, retentionDays), QStringLiteral("clipboard retention"));
}

void startClassification(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    auto *worker = new ClipboardClassifyWorker(
        ClipboardDatabase::shared(), cloudAccess(app),
        [self] { return self ? self->configStore().config().uiLanguage : QStringLiteral("en"); }, &app);
    worker->install();
}

} // namespace

void installClipboardStore()
{
    MurmelaSQLiteBackup::setLayoutCheck(QStringLiteral("clipboard"), &ClipboardDatabase::layoutWouldChange);
    StartupMigration::setStoreOpener(QStringLiteral("clipboard"), [] {
        ClipboardDatabase::openForStartup();
        StartupMigration::deferMaintenance(&ClipboardDatabase::startOpenMaintenance);
    });
}

void startClipboardHistory(AppDelegate &app, const std::function<ClipboardCapturePlatform()> &makePlatform)
{
    auto *uses = new ClipboardHistoryUses(&app);
    ClipboardMonitor::setShared(uses);

    // No Linux desktop search takes application items: the indexer stays idle but routes hits.
    static NoopSearchIndex searchIndex;
    auto *indexer = new ClipboardSpotlightIndexer(searchIndex, ClipboardDatabase::shared(), &app);
    indexer->install();

    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &app, [] {
        if (ClipboardDatabase::hasShared())
            ClipboardDatabase::shared().stopRetention();
    });
    const AppConfig config = app.configStore().config();
    startTrim(int(config.clipboardMaxItems), days(config.clipboardRetention));

    ClipboardCapturePlatform platform = makePlatform ? makePlatform() : ClipboardCapturePlatform {};
    if (!platform.pasteboard) {
        makeStore(app, nullptr, &app);
        HudClipboardPopup::setContentFactory(&makePopoverContent);
        startClassification(app);
        MurmelaLog::info(QStringLiteral("Clipboard history: no clipboard on this desktop, nothing is captured"));
        return;
    }
    auto *capture = new ClipboardCapture(std::move(platform), &app);
    g_capture = capture;
    makeStore(app, capture->pasteboard(), capture);
    HudClipboardPopup::setContentFactory(&makePopoverContent);
    startClassification(app);

    QPointer<AppDelegate> self(&app);
    capture->monitor().setConfigProvider([self] { return self ? self->configStore().config() : AppConfig(); });
    capture->monitor().start();
}

void applyClipboardSettings(bool enabled, qint64 maxItems, int retentionDays)
{
    startTrim(int(maxItems), retentionDays);
    if (enabled && g_capture)
        g_capture->monitor().start();
}

QWidget *createClipboardSettingsSection(const SettingsActions &actions, const AppConfig &config)
{
    ClipboardSettingsSection::Values values;
    values.clipboardEnabled = config.clipboardEnabled;
    values.clipboardExcludePasswordManagers = config.clipboardExcludePasswordManagers;
    values.clipboardRetention = config.clipboardRetention;
    values.clipboardMaxItems = int(config.clipboardMaxItems);
    const auto save = actions.onClipboardSettingsChange;
    return new ClipboardSettingsSection(values, [save](const ClipboardSettingsSection::Values &changed) {
        if (save)
            save(changed.clipboardEnabled, changed.clipboardExcludePasswordManagers, changed.clipboardRetention,
                changed.clipboardMaxItems);
    });
}

} // namespace murmela
