/*
 * Connects the compose window to the application: its slot gets a factory that builds a view over
 * the shared draft, and showCompose() opens that slot. The slot's open call carries no prefill, so
 * showCompose() parks it in pendingPrefill() and the factory takes it from there while the window
 * is being opened. The selection and clipboard commands first try to capture text, and post a
 * notice instead of opening when there is none. installCompose() has to come first, as it sets the
 * factory.
 */
#include "app/compose/ComposeInstall.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/account/AccountSessionProvider.h"
#include "app/dictation/DictationService.h"
#include "app/links/AppLinks.h"
#include "app/shell/WindowSlots.h"
#include "compose/ui/ComposeView.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "compose/window/ComposeDraftController.h"
#include "platform/Pasteboard.h"

namespace murmela {

namespace {

// The prefill the next opening of the slot takes; an opening without one leaves it empty.
std::optional<ComposeContextPrefill> &pendingPrefill()
{
    static std::optional<ComposeContextPrefill> prefill;
    return prefill;
}

// The login and copy closures hold a guarded pointer because a view may call them after the
// delegate has gone; isLoggedIn then answers false.
ComposeModel::Environment environment(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    ComposeModel::Environment environment;
    environment.session = accountSessionProvider<ComposeSession>(app);
    environment.isLoggedIn = [self] { return self && self->authStore().isLoggedIn(); };
    environment.copyText = [self](const QString &text) {
        // Success means that the text read back equals the text set, so a write that did not take
        // hold reports false. Without a platform pasteboard, or once the delegate is gone, Qt's
        // clipboard is used below.
        if (Pasteboard *pasteboard = self ? self->coordinator().pasteboard() : nullptr) {
            pasteboard->setText(text);
            return pasteboard->text() == text;
        }
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return false;
        clipboard->setText(text);
        return clipboard->text() == text;
    };
    environment.openUrl = [](const QUrl &address) { QDesktopServices::openUrl(address); };
    environment.localeCode = [] { return toRaw(AppLanguageStore::shared().current()); };
    return environment;
}

void tellNothingToCompose(const char16_t *title, const char16_t *body)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    MurmelaNotifier::post(MurmelaNotificationCategory::Tips, language.t(title), language.t(body));
}

} // namespace

void installCompose(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    app.windows().setRootFactory(WindowSlot::Compose, [self]() -> QWidget * {
        if (!self)
            return nullptr;
        // Taking the value also empties the holder, so one prefill fills in at most one view.
        std::optional<ComposeContextPrefill> prefill = std::exchange(pendingPrefill(), std::nullopt);
        return new ComposeView(ComposeDraftController::shared(), std::move(prefill), environment(*self));
    });
    app.links().setShowCompose([self](const QString &text) {
        if (self)
            showCompose(*self, ComposeContextCapture::build(text, ComposeContextSource::Selection));
    });
}

void showCompose(AppDelegate &app, std::optional<ComposeContextPrefill> prefill)
{
    pendingPrefill() = std::move(prefill);
    app.windows().open(WindowSlot::Compose);
    // Still set when the factory did not run; left there, it would turn up in a later opening that
    // brought no text.
    pendingPrefill().reset();
}

void composeFromSelection(AppDelegate &app)
{
    if (auto prefill = ComposeContextCapture::captureSelection(app.coordinator().focusedSelection()))
        showCompose(app, std::move(prefill));
    else
        tellNothingToCompose(u"notify.composeNoSelection.title", u"notify.composeNoSelection.body");
}

void composeFromClipboard(AppDelegate &app)
{
    Pasteboard *pasteboard = app.coordinator().pasteboard();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Qt's clipboard is asked only when there is no platform pasteboard; one that exists but holds
    // no text is not passed over.
    const QString text = pasteboard ? pasteboard->text() : (clipboard ? clipboard->text() : QString());
    if (auto prefill = ComposeContextCapture::captureClipboard(text))
        showCompose(app, std::move(prefill));
    else
        tellNothingToCompose(u"notify.composeNoClipboard.title", u"notify.composeNoClipboard.body");
}

} // namespace murmela
