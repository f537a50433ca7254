#pragma once

#include <memory>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include "account/AuthStore.h"
#include "account/AuthTokenStorage.h"
#include "base/UserDefaults.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "onboarding/OnboardingAnalytics.h"
#include "onboarding/OnboardingStore.h"
#include "onboarding/ui/OnboardingModel.h"
#include "onboarding/ui/OnboardingView.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"

namespace murmela::test {

// The names of the first run's recorded events, oldest first.
inline QStringList events()
{
    QStringList names;
    for (const QString &text : UserDefaults::shared().value(OnboardingAnalytics::key).toStringList())
        names.append(QJsonDocument::fromJson(text.toUtf8()).object().value(u"event").toString());
    return names;
}

// The dictation coordinator as the first run sees it: it counts starts and stops, refuses with
// a reason when told to, and holds each stop's completion until the test answers it.
struct FakeTestRecorder
{
    int starts = 0;
    int stops = 0;
    std::optional<QString> refusal;
    std::function<void(const std::optional<QString> &)> pending;

    void answer(const std::optional<QString> &text)
    {
        auto completion = std::exchange(pending, {});
        QVERIFY(completion);
        completion(text);
    }
};

// One opening of the welcome window: a home of its own, the configuration, a signed-out
// account, permission facts the test sets, the fake recorder and a success delay the test fires.
struct OnboardingRig
{
    TempHome home;
    std::unique_ptr<ConfigStore> config = std::make_unique<ConfigStore>();
    std::unique_ptr<AuthStore> auth = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
    bool mic = false;
    // The devices the microphone step lists; none unless a test gives some.
    std::function<QList<MicrophoneDevice>()> listDevices = [] { return QList<MicrophoneDevice>(); };
    bool ax = false;
    bool notifications = false;
    int notificationAsks = 0;
    // Set: the notification answers wait here until the test gives them.
    bool holdNotifications = false;
    QList<std::function<void(bool)>> heldNotifications;
    int openedNotifications = 0;
    int openedAccessibility = 0;
    int requestedMicrophone = 0;
    // What trying the input finds, and how often it was tried.
    bool micProbeFinds = false;
    int micProbes = 0;
    int completions = 0;
    int openedDashboard = 0;
    int openedSettings = 0;
    QList<AppLanguage> languages;
    // The owner of every key but the ones it refuses; the keys the step stored.
    std::function<std::optional<QString>(const HotkeyBinding &)> hotkeyRefusal;
    QList<HotkeyBinding> hotkeys;
    FakeTestRecorder recorder;
    // Where a dictation's transcript goes while the tutorial holds it; empty when given back.
    std::function<void(const std::optional<QString> &)> captured;
    std::unique_ptr<OnboardingView> view;

    explicit OnboardingRig(std::optional<OnboardingVariant> variant = OnboardingVariant::textWelcome)
    {
        runTask(auth->restored());
        if (variant)
            UserDefaults::shared().setValue(OnboardingStore::variantKey, toRaw(*variant));
    }

    OnboardingPermissions permissions()
    {
        OnboardingPermissions facts;
        facts.microphone = [this] { return mic; };
        facts.accessibility = [this] { return ax; };
        facts.notifications = [this](std::function<void(bool)> done) {
            ++notificationAsks;
            if (holdNotifications)
                heldNotifications.append(std::move(done));
            else
                done(notifications);
        };
        facts.requestMicrophone = [this] { ++requestedMicrophone; };
        facts.probeMicrophone = [this](std::function<void(bool)> done) {
            ++micProbes;
            mic = mic || micProbeFinds;
            done(mic);
        };
        facts.openAccessibilitySettings = [this] { ++openedAccessibility; };
        facts.openNotificationSettings = [this] { ++openedNotifications; };
        facts.devices = [this] { return listDevices(); };
        return facts;
    }

    OnboardingActions actions()
    {
        OnboardingActions made;
        made.onUILanguageChange = [this](AppLanguage language) { languages.append(language); };
        made.onHotkeyChange = [this](const HotkeyBinding &binding) { hotkeys.append(binding); };
        made.hotkeyRefusal = [this](const HotkeyBinding &candidate) -> std::optional<QString> {
            return hotkeyRefusal ? hotkeyRefusal(candidate) : std::nullopt;
        };
        made.onDemoRecordStart = [this](std::function<void(const QString &)> onBlocked) {
            ++recorder.starts;
            if (recorder.refusal)
                onBlocked(*recorder.refusal);
        };
        made.onDemoRecordStop = [this](std::function<void(const std::optional<QString> &)> completion) {
            ++recorder.stops;
            recorder.pending = std::move(completion);
        };
        made.onOpenDashboard = [this] { ++openedDashboard; };
        made.onTutorialCapture
            = [this](std::function<void(const std::optional<QString> &)> heard) { captured = std::move(heard); };
        made.onOpenSettings = [this] { ++openedSettings; };
        return made;
    }

    OnboardingView &open()
    {
        view = std::make_unique<OnboardingView>(*auth, *config, actions(), permissions(), [this] { ++completions; });
        view->resize(500, 560);
        view->show();
        return *view;
    }

    OnboardingModel &model() { return view->model(); }

    QPushButton *button(const char *name) const { return view->findChild<QPushButton *>(QString::fromLatin1(name)); }

    // The button named `name` that is shown (steps being replaced may still hold an old one).
    QPushButton *shown(const char *name) const
    {
        for (QPushButton *push : view->findChildren<QPushButton *>(QString::fromLatin1(name))) {
            if (push->isVisibleTo(view.get()))
                return push;
        }
        return nullptr;
    }

    static QString t(QStringView key) { return AppLanguageStore::shared().t(key); }
};

} // namespace murmela::test
