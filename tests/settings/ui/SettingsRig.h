#pragma once

#include <memory>

#include <QJsonObject>
#include <QTest>

#include "account/AuthStore.h"
#include "account/AuthTokenStorage.h"
#include "base/UserDefaults.h"
#include "foundation/config/ConfigStore.h"
#include "settings/ui/SettingsContext.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"

namespace murmela::test {

// A settings tab's world: a home of its own, the configuration, an account store against a
// local fake service, and callbacks that only count.
struct SettingsRig
{
    TempHome home;
    FakeService service;
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<AuthStore> auth;

    SettingsRig()
    {
        service.start();
        config = std::make_unique<ConfigStore>();
        config->config().apiBaseURL = base();
        auth = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        runTask(auth->restored());
        service.addRoute("GET", QStringLiteral("/v1/auth/me"), FakeResponse::json(500, QJsonObject {}));
    }

    QString base() const { return service.baseUrl(QStringLiteral("/v1")).toString(); }

    // Signed in with an access token that runs out `secondsAhead` from now.
    void signIn(qint64 secondsAhead = 3600)
    {
        runTask(auth->completeSignIn(base(), fakeAccessToken(secondsAhead), QStringLiteral("refresh-1"),
            QStringLiteral("me@example.org"), QStringLiteral("test")));
        QTRY_VERIFY(auth->isLoggedIn());
    }

    SettingsContext context(SettingsActions actions = {}, SettingsServices services = {}) const
    {
        SettingsContext made;
        made.configStore = config.get();
        made.authStore = auth.get();
        made.actions = std::move(actions);
        made.services = std::move(services);
        return made;
    }
};

// The tab's redraw runs once the current event is handled.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace murmela::test
