// Renders the sign-in window, idle, waiting for a browser approval, asked for again with a
// draft typed in it and refused by the service, and saves it as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_account_screenshots <folder>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>

#include "account/AccountCompanionService.h"
#include "account/AuthStore.h"
#include "account/BrowserOpener.h"
#include "account/LoginViewModel.h"
#include "account/ui/CompanionConsentDialog.h"
#include "account/ui/LoginView.h"
#include "account/ui/LoginWindow.h"
#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;
using murmela::test::FakeResponse;
using murmela::test::serveUntil;

// The shots build on each other: the second reuses the first window, and the refusal uses the
// draft typed for the third. A failed save does not stop the run; it only turns the exit code into
// 1.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const murmela::test::ScreenshotScheme scheme;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(folder);
    test::TempHome home;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    // The shared database is swapped for one in the temporary folder before any store or window is
    // built.
    LocalDatabase::replaceShared(std::make_unique<LocalDatabase>(home.filePath(QStringLiteral(".murmela"))));
    // The browser sign-in below would otherwise open the verification address for real, so the
    // installed opener does nothing.
    BrowserOpener::install([](const QUrl &) {});

    test::FakeService service;
    service.start();
    // The list needs at least one provider, because the waits after showLogin() end only when the
    // model has some.
    service.addRoute("GET", QStringLiteral("/v1/auth/sso/providers"),
        FakeResponse::json(200,
            QJsonObject {{QStringLiteral("providers"),
                QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("acme")},
                    {QStringLiteral("name"), QStringLiteral("Acme Corp")}, {QStringLiteral("ready"), true}}}}}));
    service.addRoute("POST", QStringLiteral("/v1/auth/companion/announce"), FakeResponse::json(200, QJsonObject {}));
    service.addRoute("GET", QStringLiteral("/v1/auth/companion/pending"),
        FakeResponse::json(200, QJsonObject {{QStringLiteral("pending"), false}}));
    // The long lifetime and interval keep the sign-in in its waiting state while the picture is
    // taken.
    service.addRoute("POST", QStringLiteral("/v1/auth/device/start"),
        FakeResponse::json(200,
            QJsonObject {{QStringLiteral("device_id"), QStringLiteral("d1")},
                {QStringLiteral("user_code"), QStringLiteral("KQ7M-4TZP")},
                {QStringLiteral("verification_url"), QStringLiteral("https://hub.example.org/device")},
                {QStringLiteral("expires_in"), 600}, {QStringLiteral("interval"), 600}}));
    // A line that starts with a colon is a comment in an event stream, so no approval arrives
    // through it.
    service.addRoute("GET", QStringLiteral("/v1/auth/device/events"), FakeResponse::events({": hold"}, 600000));

    ConfigStore configStore;
    // Set once the service runs, and before the stores and windows that are given configStore.
    configStore.config().apiBaseURL = service.baseUrl(QStringLiteral("/v1")).toString();
    configStore.persist();
    AuthStore authStore(AuthTokenStorage(AuthTokenStorage::Backend::File));
    UserDefaults defaults;
    // Stored before the companion is built over the same defaults, so the code is there when
    // startIfNeeded() runs.
    defaults.setValue(QLatin1String(AccountCompanionService::kPairingCodeKey), QStringLiteral("H7WQ-3KXD"));
    CompanionConsentDialog consent;
    // Declared before the windows that hold its address, so it is destroyed after them.
    AccountCompanionService companion(configStore, authStore, defaults, consent, std::chrono::hours(1));
    companion.startIfNeeded();

    bool ok = true;
    LoginWindow window(authStore, configStore, &companion);
    window.showLogin();
    // The providers arrive through the event loop. Measuring the window before that would give the
    // height without them.
    serveUntil([&] { return !window.view()->model()->ssoProviders().isEmpty(); });
    window.adjustSize();
    // The width is fixed and the height follows the content, but not below 400: a hint of 350
    // gives 400, a hint of 520 stays.
    window.resize(380, std::max(400, window.sizeHint().height()));
    ok &= test::saveScreenshot(window, folder, QStringLiteral("sign-in"));

    LoginViewModel *model = window.view()->model();
    // Started without waiting for its end, since the approval does not come; the device code is
    // the sign that the waiting state is reached.
    detach(model->submitBrowser(), QStringLiteral("screenshot sign-in"));
    serveUntil([&] { return model->pendingDeviceCode().has_value(); });
    // Measured again because the waiting state has other content than the form.
    window.resize(380, std::max(400, window.sizeHint().height()));
    ok &= test::saveScreenshot(window, folder, QStringLiteral("sign-in-browser-waiting"));

    // Asked for again while an e-mail sign-in is being typed: the draft stays.
    LoginWindow drafting(authStore, configStore, &companion);
    drafting.showLogin();
    serveUntil([&] { return !drafting.view()->model()->ssoProviders().isEmpty(); });
    // Typed as a user types: the field's edit signal feeds the view's model.
    for (const auto &[name, text] :
        {std::pair {"login-email", "ada@example.org"}, {"login-password", "correct horse"}}) {
        // The names have to match the object names set in the view.
        auto *field = drafting.view()->findChild<QLineEdit *>(QLatin1String(name));
        field->setText(QLatin1String(text));
        // setText() emits textChanged but not textEdited, so the signal is sent by hand. Without
        // it the text would be in the field but would not reach the model.
        Q_EMIT field->textEdited(field->text());
    }
    // A second call on a window that is already open is the case to show. The pending events then
    // run so that the size hint is up to date.
    drafting.showLogin();
    QCoreApplication::processEvents();
    drafting.resize(380, std::max(400, drafting.sizeHint().height()));
    ok &= test::saveScreenshot(drafting, folder, QStringLiteral("sign-in-draft-kept"));

    // A refusal of 100 KB with an override and control characters: our own sentence, the
    // window at its size.
    service.addRoute("POST", QStringLiteral("/v1/auth/login"),
        FakeResponse::json(
            401, QJsonObject {{QStringLiteral("error"), QStringLiteral("\u202Egnorw\a\x1b[2J\n").repeated(10000)}}));
    // Sends the address and password typed above. The refusing route has to be in place before
    // this call.
    detach(drafting.view()->model()->submit(), QStringLiteral("screenshot refused sign-in"));
    serveUntil([&] { return drafting.view()->model()->errorText().has_value(); });
    QCoreApplication::processEvents();
    // There is no resize before this shot, so a refusal that stretched the window would be visible
    // in it.
    ok &= test::saveScreenshot(drafting, folder, QStringLiteral("sign-in-refused"));
    return ok ? 0 : 1;
}
