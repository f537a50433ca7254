#include "app/capture/KeptOnClipboard.h"
#include "app/mind/MindInstall.h"

#include <QGuiApplication>
#include <QPointer>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/account/AccountSession.h"
#include "app/links/AppLinks.h"
#include "app/mind/MindCaptureBridges.h"
#include "app/mind/MindHistoryHandover.h"
#include "app/self/SelfMemoryInstall.h"
#include "app/runtime/ShellRuntime.h"
#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "dictation/session/CaptureRouterService.h"
#include "dictation/session/RecordingHUD.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/NetworkMonitor.h"
#include "mind/chat/MindChatDraftController.h"
#include "mind/appearance/MindEnvironmentLookBridge.h"
#include "mind/appearance/MindEnvironmentPreferencesStore.h"
#include "mind/library/MindNotebookKeychain.h"
#include "mind/capture/CaptureRouting.h"
#include "mind/capture/MindCaptureIngest.h"
#include "mind/ingest/MindRSSMonitor.h"
#include "mind/ingest/MindWebSnapshot.h"
#include "mind/stores/MindOutbox.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/ui/capture/CaptureConfirmDialog.h"
#include "mind/ui/window/MindView.h"
#include "mind/window/MindWindowModel.h"
#include "notes/ui/editor/MindRouting.h"

namespace murmela {

namespace {

// Files delivered dictations into Mind by the user's capture rules, with the HUD's notice or the
// confirm dialog.
class MindDictationRouter final : public CaptureRouterService
{
public:
    QCoro::Task<void> maybeRouteDictation(
        QString polished, QString appBundleID, QString baseURL, QString token, RecordingHUD *hud) override
    {
        CaptureRouting::CaptureRoutingUI ui;
        ui.notice
            = [hud](QString snippet, QString matchedBy, QString title, double seconds, std::function<void()> done) {
                  if (hud)
                      hud->showMindCapturePreview(snippet, matchedBy, title, seconds, std::move(done));
                  else
                      done();
              };
        ui.confirm = [](QString title, QString matchedBy, QString snippet, QString suggested, QString,
                         bool allowDontAsk, std::function<void(CaptureRouting::CaptureDecision)> answered) {
            CaptureConfirmDialog::present(title, matchedBy, snippet, suggested, allowDontAsk, std::move(answered));
        };
        auto pendingRouteDictation
            = CaptureRouting::routeDictation(polished, appBundleID, baseURL, token, std::move(ui));
        co_await std::move(pendingRouteDictation);
    }
};

} // namespace

void installMindWindow(AppDelegate &app)
{
    // The preference sync reaches the environment store through its handler from the first pull on.
    MindEnvironmentPreferencesStore::installSyncHandler();
    QPointer<AppDelegate> self(&app);
    // The environment's look and rule drive the reading style; a style the user chose reaches the account.
    MindEnvironmentLookBridge::install(
        MindEnvironmentPreferencesStore::shared(), MindReadingStyleStore::shared(), [self] {
            if (self)
                self->pushPreferencesIfLoggedIn();
        });
    app.windows().setRootFactory(WindowSlot::Mind, [self]() -> QWidget * {
        auto *model = new MindWindowModel(MindWindowStores::shared());
        model->setDraftController(&MindChatDraftController::shared());
        model->setSignedInCheck([self] { return self && self->authStore().isLoggedIn(); });
        // Tokens verified or read in this run open the lock gate at once; others are read
        // by the password view, which then opens it.
        model->setUnlockTokenLookup([](const QString &id) { return MindNotebookKeychain::shared().known(id); });
        // Page snapshots ask the archive the settings name, read afresh for each fetch.
        model->setWebSnapshotFetcher([](QUrl page) {
            MindWebSnapshot::Options options;
            const QString archive
                = UserDefaults::shared().stringValue(QString::fromLatin1(MindWebSnapshot::kArchiveSetting));
            if (!archive.isEmpty())
                options.archiveBase = archive;
            return MindWebSnapshot::fetch(std::move(page), std::move(options));
        });
        // Its library home on a turn of its own: a later start opens this window at once.
        auto *view = new MindView(model, nullptr, MindView::Making::InSteps);
        // The assistant's memory search, handed in so that Mind never links the assistant.
        view->setMemorySearchFactory(mindMemorySearchFactory(*self));
        view->setSignInHandler([self] {
            if (self)
                self->showLogin();
        });
        return view;
    });
}

void installMindCapture(AppDelegate &app)
{
    // The feed pollers belong to the account: none goes on polling after it signs out.
    QObject::connect(&app.authStore(), &AuthStore::isLoggedInChanged, &MindRSSMonitor::shared(), [](bool loggedIn) {
        if (!loggedIn)
            MindRSSMonitor::shared().stopAll();
    });
    QPointer<AppDelegate> self(&app);
    MindCaptureIngest::Environment environment;
    environment.host = &app.accountSession();
    environment.signedIn = [self] { return self && self->authStore().isLoggedIn(); };
    environment.network = &NetworkMonitor::shared();
    // Empty when the clipboard did not take it: the notice then says the text is where it was.
    environment.keepUnqueued = [](const QString &text) {
        return keepOnClipboard(text) ? AppLanguageStore::shared().t(u"mind.saveToMindOnClipboard") : QString();
    };
    MindCaptureIngest::install(std::move(environment));
    // Read at launch: a damaged outbox is kept aside now and what still reads is queued, for the
    // first drain to send and the Mind window's banner to name.
    MindOutbox::shared().load();
    app.links().setDispatchMind([](const MindCaptureRequest &request) { MindCapturePipeline::dispatch(request); });

    static MindDictationRouter router;
    CaptureRouterService::setShared(&router);
    // The notes window's notebook suggestions and their Send.
    MindRouting::install(MindCaptureBridges::notesRouting());
    // The history screen's "send to Mind", over the account's Mind host while there is one.
    static MindHistoryHandover historyHandover;
    HistoryMindHandover::install(&historyHandover);

    ShellHooks &hooks = app.shellHooks();
    std::function<void(bool)> previous = hooks.drainCaptureOutboxes;
    hooks.drainCaptureOutboxes = [previous](bool atLaunch) {
        if (previous)
            previous(atLaunch);
        detach(
            [](MindCaptureIngest::DrainKind kind) -> QCoro::Task<void> {
                auto pendingDrainOutbox = MindCaptureIngest::drainOutbox(kind);
                co_await std::move(pendingDrainOutbox);
            }(atLaunch ? MindCaptureIngest::DrainKind::launch : MindCaptureIngest::DrainKind::automatic),
            QStringLiteral("Mind outbox drain"));
    };
}

} // namespace murmela
