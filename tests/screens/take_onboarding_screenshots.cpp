// Renders the first run: the wizard's three steps, the seven setup steps with the microphone
// step's level and its four problem panels, and the dashboard's accessibility guide in both
// wordings, and saves them as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_onboarding_screenshots <folder>
#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

#include "account/AuthStore.h"
#include "account/AuthTokenStorage.h"
#include "base/UserDefaults.h"
#include "dictation/audio/MicrophonePermission.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "onboarding/OnboardingStore.h"
#include "onboarding/ui/AccessibilityGuideView.h"
#include "onboarding/ui/OnboardingModel.h"
#include "onboarding/ui/OnboardingView.h"
#include "support/AudioSignals.h"
#include "support/FakeMicrophone.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// What the permission callbacks report to the views. The defaults show the microphone as granted
// and the other two as not; main changes a field between pictures.
struct Facts
{
    bool mic = true;
    bool ax = false;
    bool notifications = false;
};

// The callbacks refer to facts instead of copying it, so they read a field's value at the moment
// they are called. For the same reason facts must outlive whatever holds the result; in main it is
// declared before shoot, whose views end with each call.
OnboardingPermissions permissionsOf(const Facts &facts)
{
    OnboardingPermissions permissions;
    permissions.microphone = [&facts] { return facts.mic; };
    permissions.accessibility = [&facts] { return facts.ax; };
    // Answers through done before the call returns, so the view need not wait for a reply.
    permissions.notifications = [&facts](std::function<void(bool)> done) { done(facts.notifications); };
    permissions.devices = [] {
        return QList<MicrophoneDevice> {{u"usb-mic"_s, u"USB Microphone"_s}, {u"webcam"_s, u"Webcam Microphone"_s}};
    };
    return permissions;
}

// Test dictations answer with a sentence at once.
OnboardingActions answeringActions()
{
    OnboardingActions actions;
    // Drops the function it is given, so nothing is reported while the recording runs.
    actions.onDemoRecordStart = [](std::function<void(const QString &)>) {};
    // Completes inside the stop call itself, which lets the arrangers below toggle twice in a row
    // without running the event loop in between.
    actions.onDemoRecordStop = [](std::function<void(const std::optional<QString> &)> completion) {
        completion(u"Remind me to call Ana about the budget on Friday."_s);
    };
    return actions;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const test::ScreenshotScheme scheme;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screens"_s;
    QDir().mkpath(folder);
    // Declared ahead of the config and account stores: locals end in reverse order, so the
    // temporary home is still there while those two are torn down.
    test::TempHome home;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    UserDefaults::shared().setValue(OnboardingStore::variantKey, u"text"_s);
    ConfigStore config;
    AuthStore auth(AuthTokenStorage(AuthTokenStorage::Backend::File));
    // Runs the restore to its end before a view is given the store, so no picture depends on how
    // far it had got.
    test::runTask(auth.restored());

    test::FakeMicrophone microphone;
    const std::shared_ptr<test::FakeAudioInputDevices> &devices = microphone.devices;
    const std::shared_ptr<test::FakeAudioCapture> &capture = microphone.capture;
    if (!microphone.grant())
        return 1;

    bool ok = true;
    Facts facts;
    // Builds a new view for each picture, so steps taken in one model do not reach the next. The
    // arranger runs once the view is showing, and pending events are handled before the picture is
    // saved. With &= a failed save does not stop the run: the later pictures are still taken, and
    // ok stays false for the exit code.
    const auto shoot = [&](const QString &name, const std::function<void(OnboardingModel &)> &arrange) {
        OnboardingView view(auth, config, answeringActions(), permissionsOf(facts), [] {});
        view.resize(500, 560);
        view.show();
        arrange(view.model());
        QApplication::processEvents();
        ok &= test::saveScreenshot(view, folder, name);
    };

    shoot(u"onboarding-welcome"_s, [](OnboardingModel &) {});
    shoot(u"onboarding-permissions"_s, [](OnboardingModel &model) { model.welcomeDone(); });
    // Holds for every view built from here on; the permissions picture above was taken with
    // accessibility still missing.
    facts.ax = true;
    shoot(u"onboarding-tutorial"_s, [](OnboardingModel &model) {
        model.welcomeDone();
        model.wizardForward();
        model.openTextEditor();
        model.toggleTutorialTest();
        model.toggleTutorialTest();
    });
    shoot(u"onboarding-setup-microphone"_s, [&capture](OnboardingModel &model) {
        model.skipToSetup();
        // Needs the stream that entering the setup has started, so skipToSetup has to come first.
        capture->lastStream->push(test::tone(capture->format, 440.0, 0.1, 0.3));
        test::serveUntil([&model] { return model.micMonitor().level() > 0.5f; });
    });
    // Each row breaks the shared fake microphone before its view is built and mends it afterwards.
    // A row that left its change in place would also alter the pictures that follow.
    const struct
    {
        const char *name;
        std::function<void()> before;
        std::function<void()> after;
    } problems[] = {
        {"onboarding-setup-microphone-no-device", [&devices] { devices->setInputs({}); },
            [&devices] {
                devices->setInputs({{u"usb-mic"_s, u"USB Microphone"_s}});
            }},
        {"onboarding-setup-microphone-no-sound-server",
            [&devices] {
                devices->setInputs({});
                // The device list is empty in the row above as well; the unreachable server is
                // what sets this case apart.
                devices->setServerReachable(false);
            },
            [&devices] {
                devices->setServerReachable(true);
                devices->setInputs({{u"usb-mic"_s, u"USB Microphone"_s}});
            }},
        {"onboarding-setup-microphone-in-use",
            [&capture] {
                capture->failingStarts = 1;
                // Domain and code equal those of the next row, so only the message tells the two
                // failures apart.
                capture->startFailure = {u"FakeAudio"_s, 5, u"Device or resource busy"_s};
            },
            [] {}},
        {"onboarding-setup-microphone-failed",
            [&capture] {
                capture->failingStarts = 1;
                capture->startFailure = {u"FakeAudio"_s, 5, u"The sound server closed the stream."_s};
            },
            [] {}},
        {"onboarding-setup-microphone-denied", [] { MicrophonePermission::reset(); },
            [&microphone] { microphone.grant(); }},
    };
    for (const auto &problem : problems) {
        problem.before();
        shoot(QString::fromLatin1(problem.name), [](OnboardingModel &model) { model.skipToSetup(); });
        problem.after();
    }
    // Returns an arranger that walks forward from the start of the setup. step and then are
    // captured by value because the arranger is used after this call has returned. The walk also
    // ends when canGoNext turns false, so a step that does not let it through cannot hang the run.
    const auto setupAt = [](SetupStep step, std::function<void(OnboardingModel &)> then = {}) {
        return [step, then](OnboardingModel &model) {
            model.skipToSetup();
            model.setPrivacyConsent(true);
            while (model.step() != step && model.canGoNext())
                model.goNext();
            if (then)
                then(model);
        };
    };
    shoot(u"onboarding-setup-hotkey"_s, setupAt(SetupStep::hotkey));
    shoot(u"onboarding-setup-languages"_s, setupAt(SetupStep::languages));
    shoot(u"onboarding-setup-privacy"_s, setupAt(SetupStep::privacy));
    shoot(u"onboarding-setup-account"_s, setupAt(SetupStep::account));
    shoot(u"onboarding-setup-demo"_s, setupAt(SetupStep::demo, [](OnboardingModel &model) {
        model.toggleDemoTest();
        model.toggleDemoTest();
    }));
    shoot(u"onboarding-setup-finish"_s, setupAt(SetupStep::finish));
    // The guide as the dashboard holds it: a card on the window.
    for (const bool retoggle : {false, true}) {
        // Owns the layout and, through it, the guide, so both go at the end of each round.
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(new AccessibilityGuideView(retoggle, {}, {}));
        // Asks the layout for its height at the same 520 pixels, because the two wordings may wrap
        // to a different number of lines.
        host.resize(520, host.layout()->totalHeightForWidth(520));
        ok &= test::saveScreenshot(
            host, folder, retoggle ? u"accessibility-guide-retoggle"_s : u"accessibility-guide"_s);
    }
    return ok ? 0 : 1;
}
