#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <QTest>

#include "base/BusSignalFailures.h"
#include "dictation/hotkeys/DeclaredShortcuts.h"
#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/HotkeyMonitor.h"
#include "dictation/hotkeys/TapShortcutMonitor.h"
#include "platform/linux/DBusSignals.h"
#include "platform/linux/DesktopPortal.h"
#include "platform/linux/KeyEventSources.h"
#include "platform/SyntheticKeyboard.h"
#include "platform/linux/PortalGlobalShortcutsSource.h"
#include "support/DBusSession.h"
#include "support/FakeGlobalShortcutsPortal.h"
#include "support/TestMain.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using Portal = test::FakeGlobalShortcutsPortal;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(Portal::Flavour)

namespace {

using Way = DesktopShortcutOffer::DictationKey::Way;

// The dictation key the rig's settings hold (fn, from Right Ctrl).
const QString kConfigured = HotkeyBinding::fromLegacy(HotkeyMode::Fn).displayName();

QString filled(QStringView key, const QStringList &arguments)
{
    return AppLanguageStore::fillPlaceholders(uitext::t(key), arguments);
}

// Asked from a thread of its own: the fakes here answer on this one.
template <typename Call> auto askedAside(Call call)
{
    decltype(call()) answer {};
    std::unique_ptr<QThread> asker(QThread::create([&] { answer = call(); }));
    asker->start();
    if (!QTest::qWaitFor([&asker] { return asker->isFinished(); }, 10000))
        qFatal("a blocking question was not answered");
    return answer;
}

const HotkeyBinding kPasteLast {
    HotkeyHoldKind::Chord, 9, HotkeyModifier::Control | HotkeyModifier::Command, HotkeyTrigger::Tap};

// A private bus with the fake portal, and the dictation hotkey (fn, from Right Ctrl) and one tap
// shortcut over it.
struct Rig
{
    explicit Rig(Portal::UserChoice choice = Portal::UserChoice::ApproveAll)
        : portal(choice)
        , portalRegistered(session.isValid() && portal.registerOn(session.connect(u"portal"_s)))
        , source(session.connect(u"client"_s))
        , monitor(&source, true)
        , tap(&source)
        , pressed(&monitor, &HotkeyMonitor::pressed)
        , released(&monitor, &HotkeyMonitor::released)
    {
        HotkeyHealthStore::replaceShared(&store);
        tap.setOwnTextInputCheck([] { return false; });
    }
    ~Rig()
    {
        monitor.stop();
        tap.stop();
        HotkeyHealthStore::replaceShared(nullptr);
    }

    void start()
    {
        monitor.start(HotkeyBinding::fromLegacy(HotkeyMode::Fn));
        tap.start({{u"paste_last_hotkey"_s, kPasteLast, [this] { ++pastes; }}});
    }

    // Started over a portal that answers, with both shortcuts bound.
    bool startBound()
    {
        if (!portalRegistered)
            return false;
        start();
        return QTest::qWaitFor([this] { return portal.bound().size() == 2 && answered(); });
    }

    // The desktop's answer has reached the source: the portal counts a shortcut as bound when the
    // call comes in, before its response is on its way back.
    bool answered() const
    {
        return !source.desktopTrigger(u"dictation_hotkey"_s).isEmpty()
            && !source.desktopTrigger(u"paste_last_hotkey"_s).isEmpty();
    }

    // Started and bound, with the dictation hotkey held.
    bool startHeld()
    {
        if (!startBound())
            return false;
        portal.activate(u"dictation_hotkey"_s);
        return QTest::qWaitFor([this] { return pressed.count() == 1; });
    }

    // Until the source has acted on what was just declared and the portal has read every call
    // the source made meanwhile: a zero timer after the source's own, then a round trip on its
    // connection (the bus keeps one sender's messages in order).
    bool settle()
    {
        bool fired = false;
        QTimer::singleShot(0, [&fired] { fired = true; });
        if (!QTest::qWaitFor([&fired] { return fired; }))
            return false;
        const QDBusMessage barrier = QDBusMessage::createMethodCall(
            DesktopPortal::service(), DesktopPortal::objectPath(), u"org.murmela.Test"_s, u"Barrier"_s);
        QDBusPendingCallWatcher watcher(QDBusConnection(u"client"_s).asyncCall(barrier));
        return QTest::qWaitFor([&watcher] { return watcher.isFinished(); });
    }

    test::DBusSession session;
    Portal portal;
    const bool portalRegistered;
    HotkeyHealthStore store;
    PortalGlobalShortcutsSource source;
    HotkeyMonitor monitor;
    TapShortcutMonitor tap;
    QSignalSpy pressed;
    QSignalSpy released;
    int pastes = 0;
};

// Synthetic keys whose echo the desktop reports as a shortcut while they are being sent: paste()
// holds the keys until the portal's signal has reached this process.
class EchoingKeyboard final : public SyntheticKeyboard
{
public:
    explicit EchoingKeyboard(std::function<void()> echo)
        : m_echo(std::move(echo))
    {
    }
    QString name() const override { return u"echo"_s; }
    bool releaseModifiers() override { return true; }
    bool paste(PasteChord) override
    {
        const Sending sending;
        m_echo();
        return true;
    }
    bool typeText(const QString &) override { return false; }

private:
    std::function<void()> m_echo;
};

} // namespace

// Counts the portal's Activated signals as the bus hands them to a client.
class SignalCounter final : public QObject
{
    Q_OBJECT

public:
    int count = 0;

public Q_SLOTS:
    void onSignal(const QDBusMessage &) { ++count; }
};

// What the bus runs to start the portal: a call that has the test put one on the bus.
class PortalStarter final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.murmela.Test.Starter")

public:
    std::function<void()> start;
    int starts = 0;

public Q_SLOTS:
    Q_SCRIPTABLE void Start()
    {
        ++starts;
        start();
    }
};

class TestPortalGlobalShortcutsSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bindsPressesAndReleases_data()
    {
        QTest::addColumn<Portal::Flavour>("flavour");
        QTest::addColumn<int>("bindCalls");
        QTest::newRow("binds at BindShortcuts") << Portal::Flavour::BindsAtBindShortcuts << 1;
        // Plasma holds them from CreateSession on: a BindShortcuts would open its settings.
        QTest::newRow("binds at CreateSession") << Portal::Flavour::BindsAtCreateSession << 0;
    }
    // Each start binds the shortcuts once, and on Plasma opens no shortcut settings.
    void bindsPressesAndReleases()
    {
        QFETCH(Portal::Flavour, flavour);
        QFETCH(int, bindCalls);
        Rig rig;
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        auto &portal = rig.portal;
        portal.setFlavour(flavour);
        rig.start();
        QVERIFY(rig.source.isListening());
        QTRY_COMPARE(portal.sessionsCreated(), 1);
        QTRY_COMPARE(portal.bound().size(), 2);
        QCOMPARE(portal.sessionsCreated(), 1);
        const auto bound = portal.bound();
        QCOMPARE(bound[0].id, u"dictation_hotkey"_s);
        QCOMPARE(bound[0].description, u"Right Ctrl"_s);
        QCOMPARE(bound[0].preferredTrigger, u"Control_R"_s);
        QCOMPARE(bound[1].id, u"paste_last_hotkey"_s);
        QCOMPARE(bound[1].description, u"Ctrl+Super+V"_s);
        QCOMPARE(bound[1].preferredTrigger, u"CTRL+LOGO+v"_s);
        QTRY_VERIFY(rig.answered());
        QVERIFY(rig.source.unapprovedShortcuts().isEmpty());
        QVERIFY(rig.store.globalCaptureActive());
        // What the desktop says it bound reaches the hotkey settings.
        QCOMPARE(rig.store.desktopTrigger(), u"Control_R"_s);

        portal.activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 1);
        QCOMPARE(rig.source.heldKeys().flags, HotkeyModifier::Function);
        portal.deactivate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.released.count(), 1);
        QCOMPARE(rig.pressed.count(), 1);

        portal.activate(u"paste_last_hotkey"_s);
        portal.deactivate(u"paste_last_hotkey"_s);
        QTRY_COMPARE(rig.pastes, 1);
        // A tap shortcut is no dictation hotkey.
        QCOMPARE(rig.pressed.count(), 1);
        QCOMPARE(portal.bindCalls(), bindCalls);

        // A second start, as after a restart of the application.
        rig.monitor.stop();
        rig.tap.stop();
        QTRY_COMPARE(portal.sessionsClosed(), 1);
        rig.start();
        QTRY_COMPARE(portal.listCalls(), 2);
        // The list's answer has reached the source, and whatever the source sent after it the portal.
        QVERIFY(rig.settle());
        QVERIFY(rig.settle());
        QTRY_VERIFY(rig.answered() && rig.store.globalCaptureActive());
        QCOMPARE(portal.bindCalls(), 2 * bindCalls);
        QCOMPARE(portal.settingsOpened(), 0);
    }

    void declinedShortcutsAreReportedNotDropped()
    {
        Rig rig(Portal::UserChoice::Decline);
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        auto &portal = rig.portal;
        rig.start();
        QTRY_COMPARE(portal.bound().size(), 2);
        QTRY_COMPARE(rig.store.unapprovedShortcuts(), (QStringList {u"Right Ctrl"_s, u"Ctrl+Super+V"_s}));
        QCOMPARE(rig.source.unapprovedShortcuts().size(), 2);
        QVERIFY(!rig.store.globalCaptureActive());
        // The source still listens: an approval given later in the desktop's settings works.
        QVERIFY(rig.source.isListening());
    }

    void anUnboundShortcutIsReported()
    {
        Rig rig;
        rig.portal.setUnbound({u"paste_last_hotkey"_s});
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        QSignalSpy noticed(&rig.monitor, &HotkeyMonitor::shortcutsUnbound);
        rig.start();
        // Declared but not yet answered for: no shortcut is unbound before the desktop says so.
        QCOMPARE(rig.store.unapprovedShortcuts(), QStringList());
        QTRY_COMPARE(rig.store.unapprovedShortcuts(), QStringList {u"Ctrl+Super+V"_s});
        QVERIFY(rig.store.globalCaptureActive());
        QCOMPARE(noticed.count(), 1);
    }

    // Plasma lists a shortcut whose key another client holds as bound, and its key store holds
    // none for it: it is reported unbound like one the desktop left, and named by no trigger,
    // until the desktop delivers a press of it (a key assigned in its settings since).
    void aListedKeyTheDesktopDoesNotHoldIsUnbound_data()
    {
        QTest::addColumn<Portal::Flavour>("flavour");
        QTest::addColumn<bool>("sequencesOnly");
        QTest::newRow("binds at BindShortcuts") << Portal::Flavour::BindsAtBindShortcuts << false;
        QTest::newRow("binds at CreateSession") << Portal::Flavour::BindsAtCreateSession << false;
        QTest::newRow("a store of key sequences only") << Portal::Flavour::BindsAtCreateSession << true;
    }

    void aListedKeyTheDesktopDoesNotHoldIsUnbound()
    {
        QFETCH(Portal::Flavour, flavour);
        QFETCH(bool, sequencesOnly);
        Rig rig;
        rig.portal.setFlavour(flavour);
        test::FakeKeyStore keys(rig.portal);
        keys.setTakenByAnother({u"dictation_hotkey"_s});
        keys.setAnswersSequencesOnly(sequencesOnly);
        QVERIFY2(rig.portalRegistered && keys.registerOn(rig.session.connect(u"keys"_s)),
            qPrintable(rig.session.errorString()));
        QSignalSpy noticed(&rig.monitor, &HotkeyMonitor::shortcutsUnbound);
        rig.start();
        QTRY_COMPARE(rig.store.unapprovedShortcuts(), QStringList {u"Right Ctrl"_s});
        QCOMPARE(noticed.count(), 1);
        QVERIFY(keys.questions() >= 2);
        QCOMPARE(rig.source.desktopTrigger(u"dictation_hotkey"_s), QString());
        QVERIFY(!rig.source.desktopTrigger(u"paste_last_hotkey"_s).isEmpty());
        QVERIFY(!rig.store.globalCaptureActive());
        QCOMPARE(rig.store.desktopTrigger(), QString());
        // Every text that names the key says it is unbound: the tray, Settings' row and hint,
        // and the command line, which asks the key store itself.
        const DesktopShortcutOffer offer(&rig.store);
        QCOMPARE(offer.dictationKey(kConfigured).way, Way::unbound);
        QCOMPARE(
            offer.trayLine(kConfigured, u"Local"_s), filled(u"menu.dictationKeyUnbound", {kConfigured, u"Local"_s}));
        QCOMPARE(offer.keyNote(kConfigured), filled(u"settings.shortcuts.unboundByDesktop", {kConfigured}));
        QCOMPARE(offer.howToDictate(kConfigured, uitext::t(u"main.hotkeyHint")),
            filled(u"notify.dictationKeyUnbound.body", {kConfigured}));
        QVERIFY2(offer.commandLineNote(kConfigured).startsWith(u"shortcuts=unbound key="_s + kConfigured),
            qPrintable(offer.commandLineNote(kConfigured)));
        const QDBusConnection checker = rig.session.connect(u"checker"_s);
        const auto held = askedAside(
            [&checker] { return PortalGlobalShortcutsSource::keyStoreHolds(checker, u"dictation_hotkey"_s); });
        QCOMPARE(held, std::optional<bool>(false));
        QCOMPARE(askedAside([&checker] {
            return PortalGlobalShortcutsSource::keyStoreHolds(checker, u"paste_last_hotkey"_s);
        }),
            std::optional<bool>(true));

        rig.portal.activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 1);
        QTRY_COMPARE(rig.store.unapprovedShortcuts(), QStringList());
        QVERIFY(rig.store.globalCaptureActive());
        QVERIFY(!rig.source.desktopTrigger(u"dictation_hotkey"_s).isEmpty());
    }

    // The portal, or the desktop's backend behind it, restarts under a running source (Plasma's
    // portal killed and started again), or the user presses Repair: a new session binds the
    // shortcuts and the key works again. While the portal is gone, the health and the tray say so.
    void aRestartedPortalIsBoundAgain_data()
    {
        QTest::addColumn<QString>("restart");
        QTest::newRow("the portal") << u"portal"_s;
        QTest::newRow("the desktop's backend") << u"backend"_s;
        QTest::newRow("a repair") << u"repair"_s;
    }
    void aRestartedPortalIsBoundAgain()
    {
        QFETCH(QString, restart);
        Rig rig;
        QVERIFY2(rig.startHeld(), qPrintable(rig.session.errorString()));
        const DesktopShortcutOffer offer(&rig.store);
        QCOMPARE(offer.dictationKey(kConfigured).way, Way::held);
        Portal second;
        Portal *serving = &rig.portal;
        if (restart == u"portal") {
            QDBusConnection first(u"portal"_s);
            QVERIFY(first.unregisterService(DesktopPortal::service()));
            first.unregisterObject(DesktopPortal::objectPath(), QDBusConnection::UnregisterTree);
            QTRY_VERIFY(rig.store.captureInterrupted());
            // The hold ended with the process that held it.
            QTRY_COMPARE(rig.released.count(), 1);
            QVERIFY(!rig.store.globalCaptureActive());
            QVERIFY(!rig.source.isListening());
            QCOMPARE(offer.dictationKey(kConfigured).way, Way::interrupted);
            QCOMPARE(offer.trayLine(kConfigured, u"Local"_s),
                filled(u"menu.dictationKeyInterrupted", {u"Control_R"_s, u"Local"_s}));
            QVERIFY(second.registerOn(rig.session.connect(u"portal2"_s)));
            serving = &second;
        } else if (restart == u"backend") {
            QVERIFY(rig.session.connect(u"backend"_s).registerService(u"org.freedesktop.impl.portal.desktop.kde"_s));
        } else {
            rig.source.renew();
        }
        QTRY_COMPARE(rig.portal.sessionsCreated() + second.sessionsCreated(), 2);
        QTRY_COMPARE(serving->bound().size(), 2);
        // The new session's answer has reached the source, and what it sent after it the portal.
        QVERIFY(rig.settle());
        QVERIFY(rig.settle());
        QTRY_VERIFY(rig.answered() && rig.store.globalCaptureActive());
        QVERIFY(!rig.store.captureInterrupted());
        QCOMPARE(offer.dictationKey(kConfigured).way, Way::held);
        QTRY_COMPARE(rig.released.count(), 1);
        serving->activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 2);
    }

    // The desktop's backend goes and comes back twice while the session made for the first
    // return is still on its way: one session is made at a time, the one on its way is closed
    // once known, and the next binds everything; no call is made for a session the portal does
    // not hold, and nothing is told unbound.
    void ownerChangesBackToBackMakeOneSessionAtATime()
    {
        Rig rig;
        QVERIFY2(rig.startBound(), qPrintable(rig.session.errorString()));
        const DesktopShortcutOffer offer(&rig.store);
        QSignalSpy unbound(&rig.monitor, &HotkeyMonitor::shortcutsUnbound);
        const QString kde = u"org.freedesktop.impl.portal.desktop.kde"_s;
        QDBusConnection backend = rig.session.connect(u"backend"_s);
        rig.portal.setHoldsResponses(true);
        QVERIFY(backend.registerService(kde));
        QTRY_COMPARE(rig.portal.createCalls(), 2);
        QVERIFY(backend.unregisterService(kde));
        QVERIFY(backend.registerService(kde));
        // Each change was asked about, and whatever the source did after it reached the portal.
        QTRY_COMPARE(rig.portal.versionQueries(), 4);
        QVERIFY(rig.settle());
        QVERIFY(rig.settle());
        QCOMPARE(rig.portal.createCalls(), 2);
        rig.portal.releaseResponses();
        QTRY_COMPARE(rig.portal.createCalls(), 3);
        QTRY_VERIFY(rig.portal.bound().size() == 2 && rig.answered() && rig.store.globalCaptureActive());
        QVERIFY(rig.settle());
        QCOMPARE(rig.portal.refusedCreates(), 0);
        QCOMPARE(rig.portal.invalidSessionCalls(), 0);
        QCOMPARE(rig.portal.sessionsCreated() - rig.portal.sessionsClosed(), 1);
        QCOMPARE(unbound.count(), 0);
        QVERIFY(rig.store.unapprovedShortcuts().isEmpty());
        QCOMPARE(offer.dictationKey(kConfigured).way, Way::held);
        rig.portal.activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 1);
    }

    // The portal replaced the session before the source's first call for it (its backend
    // restarted): the call answered "Invalid session" is no refusal of the desktop's, a new
    // session binds the shortcuts.
    void aSessionThePortalReplacedIsMadeAgain()
    {
        Rig rig;
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        QSignalSpy unbound(&rig.monitor, &HotkeyMonitor::shortcutsUnbound);
        rig.portal.setHoldsResponses(true);
        rig.start();
        QTRY_COMPARE(rig.portal.heldResponses(), 1);
        rig.portal.forgetSession();
        rig.portal.releaseResponses();
        QTRY_VERIFY(rig.portal.invalidSessionCalls() >= 1);
        QTRY_VERIFY(rig.portal.bound().size() == 2 && rig.answered() && rig.store.globalCaptureActive());
        QCOMPARE(rig.portal.sessionsCreated(), 2);
        QCOMPARE(unbound.count(), 0);
        QVERIFY(rig.store.unapprovedShortcuts().isEmpty());
        QVERIFY(!rig.store.dictationKeyUnbound());
        rig.portal.activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 1);
    }

    // The portal comes back (the bus started it again) with another desktop's backend up first,
    // so that it offers no global shortcuts yet: that is no answer of this desktop's. The texts
    // say the service is gone, a Repair meanwhile changes none of it, and once the desktop's
    // own backend is up every shortcut is bound again.
    void aPortalComingBackWithAnotherDesktopsBackendFirstIsWaitedFor()
    {
        Rig rig;
        QVERIFY2(rig.startBound(), qPrintable(rig.session.errorString()));
        const DesktopShortcutOffer offer(&rig.store);
        QSignalSpy unavailable(&rig.monitor, &HotkeyMonitor::shortcutsUnavailable);
        QDBusConnection first(u"portal"_s);
        QVERIFY(first.unregisterService(DesktopPortal::service()));
        first.unregisterObject(DesktopPortal::objectPath(), QDBusConnection::UnregisterTree);
        QTRY_VERIFY(rig.store.captureInterrupted());

        Portal second;
        second.setOffersGlobalShortcuts(false);
        QVERIFY(rig.session.connect(u"gnome"_s).registerService(u"org.freedesktop.impl.portal.desktop.gnome"_s));
        QVERIFY(second.registerOn(rig.session.connect(u"portal2"_s)));
        const auto stillWaiting = [&] {
            QVERIFY(rig.source.awaitsDesktop());
            QVERIFY(!rig.source.offersNoShortcuts());
            QVERIFY(!rig.store.shortcutsUnavailable());
            QCOMPARE(unavailable.count(), 0);
            QCOMPARE(offer.dictationKey(kConfigured).way, Way::interrupted);
            QCOMPARE(offer.trayLine(kConfigured, u"Local"_s),
                filled(u"menu.dictationKeyInterrupted", {u"Control_R"_s, u"Local"_s}));
        };
        QTRY_VERIFY(second.versionQueries() >= 1);
        QVERIFY(rig.settle());
        QVERIFY(rig.settle());
        stillWaiting();
        if (QTest::currentTestFailed())
            return;
        // The repair the user presses meanwhile, as the application makes it.
        const int asked = second.versionQueries();
        rig.source.renew();
        rig.monitor.stop();
        rig.monitor.start(HotkeyBinding::fromLegacy(HotkeyMode::Fn));
        QTRY_VERIFY(second.versionQueries() > asked);
        QVERIFY(rig.settle());
        QVERIFY(rig.settle());
        stillWaiting();
        if (QTest::currentTestFailed())
            return;

        second.setOffersGlobalShortcuts(true);
        QVERIFY(rig.session.connect(u"backend"_s).registerService(u"org.freedesktop.impl.portal.desktop.kde"_s));
        QTRY_COMPARE(second.bound().size(), 2);
        QTRY_VERIFY(rig.answered() && rig.store.globalCaptureActive());
        QVERIFY(!rig.store.captureInterrupted());
        QCOMPARE(offer.dictationKey(kConfigured).way, Way::held);
        QCOMPARE(unavailable.count(), 0);
        second.activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 1);
    }

    // A portal that went away is started again through the bus, which can activate it; where the
    // bus cannot start it, the user is told once, and the texts go on saying the service is gone.
    void aPortalThatWentIsStartedThroughTheBus_data()
    {
        QTest::addColumn<bool>("starts");
        QTest::newRow("the bus starts it") << true;
        QTest::newRow("it cannot be started") << false;
    }
    void aPortalThatWentIsStartedThroughTheBus()
    {
        QFETCH(bool, starts);
        Rig rig;
        QVERIFY2(rig.startBound(), qPrintable(rig.session.errorString()));
        const DesktopShortcutOffer offer(&rig.store);
        Portal second;
        PortalStarter starter;
        starter.start = [&] { QVERIFY(second.registerOn(rig.session.connect(u"portal2"_s))); };
        QDBusConnection starterBus = rig.session.connect(u"starter"_s);
        QVERIFY(starterBus.registerObject(u"/starter"_s, &starter, QDBusConnection::ExportScriptableSlots));
        const QString gdbus = QStandardPaths::findExecutable(u"gdbus"_s);
        const QString fails = QStandardPaths::findExecutable(u"false"_s);
        QVERIFY2(!gdbus.isEmpty() && !fails.isEmpty(), "gdbus and false are needed to start a portal");
        const QStringList command = starts ? QStringList {gdbus, u"call"_s, u"--address"_s, rig.session.address(),
                                        u"--dest"_s, starterBus.baseService(), u"--object-path"_s, u"/starter"_s,
                                        u"--method"_s, u"org.murmela.Test.Starter.Start"_s}
                                           : QStringList {fails};
        QVERIFY(rig.session.addActivatableService(DesktopPortal::service(), command));
        QSignalSpy notStarted(&rig.monitor, &HotkeyMonitor::desktopServiceNotStarted);

        QDBusConnection first(u"portal"_s);
        QVERIFY(first.unregisterService(DesktopPortal::service()));
        first.unregisterObject(DesktopPortal::objectPath(), QDBusConnection::UnregisterTree);
        if (starts) {
            QTRY_COMPARE(second.bound().size(), 2);
            QTRY_VERIFY(rig.answered() && rig.store.globalCaptureActive());
            QCOMPARE(starter.starts, 1);
            QCOMPARE(offer.dictationKey(kConfigured).way, Way::held);
            QCOMPARE(notStarted.count(), 0);
            second.activate(u"dictation_hotkey"_s);
            QTRY_COMPARE(rig.pressed.count(), 1);
            return;
        }
        QTRY_VERIFY(rig.source.desktopCannotStart());
        QTRY_COMPARE(notStarted.count(), 1);
        QVERIFY(!rig.source.offersNoShortcuts());
        QVERIFY(!rig.store.shortcutsUnavailable());
        QCOMPARE(offer.dictationKey(kConfigured).way, Way::interrupted);
        // Told once: what else changes meanwhile tells it no more.
        QSignalSpy approval(&rig.source, &KeyEventSource::approvalChanged);
        const KeyEvent press {KeyEvent::Type::KeyDown, 14, HotkeyModifier::Control, false};
        const KeyEvent release {KeyEvent::Type::KeyUp, 14, HotkeyModifier::Control, false};
        rig.source.declareShortcuts(&rig, {{u"extra"_s, u"Ctrl+E"_s, press, release}});
        QVERIFY(approval.count() >= 1);
        QVERIFY(rig.settle());
        QCOMPARE(notStarted.count(), 1);
    }

    // A key the user gives the dictation shortcut in the desktop's settings is followed: the
    // health (and so the tray and Settings) name it and it dictates; a key taken away again
    // leaves the shortcut unbound, named as such.
    void aKeyChangedInTheDesktopsSettingsIsFollowed()
    {
        Rig rig;
        test::FakeKeyStore keys(rig.portal);
        QVERIFY2(rig.portalRegistered && keys.registerOn(rig.session.connect(u"keys"_s)),
            qPrintable(rig.session.errorString()));
        QVERIFY(rig.startBound());
        QTRY_VERIFY(rig.store.globalCaptureActive());
        const DesktopShortcutOffer offer(&rig.store);
        rig.portal.changeTrigger(u"dictation_hotkey"_s, u"Meta+D"_s);
        QTRY_COMPARE(rig.store.desktopTrigger(), u"Meta+D"_s);
        QCOMPARE(offer.trayLine(kConfigured, u"Local"_s), filled(u"menu.holdHotkey", {u"Meta+D"_s, u"Local"_s}));
        QCOMPARE(
            offer.howToDictate(kConfigured, uitext::t(u"main.hotkeyHint")), filled(u"main.hotkeyHint", {u"Meta+D"_s}));
        rig.source.setChordWindowMs(0);
        QSignalSpy diagnostics(&rig.monitor, &HotkeyMonitor::diagnosticLogged);
        rig.portal.activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 1);
        rig.portal.deactivate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.released.count(), 1);
        // The press is logged with the key that was pressed.
        const auto down = std::find_if(diagnostics.cbegin(), diagnostics.cend(),
            [](const QList<QVariant> &arguments) { return arguments.first().toString() == u"hotkey_down"_s; });
        QVERIFY(down != diagnostics.cend());
        QCOMPARE(down->at(1).value<std::optional<QString>>(), std::optional<QString>(u"Meta+D"_s));

        keys.setTakenByAnother({u"dictation_hotkey"_s});
        rig.portal.changeTrigger(u"dictation_hotkey"_s, QString());
        QTRY_VERIFY(rig.store.dictationKeyUnbound());
        QCOMPARE(rig.store.desktopTrigger(), QString());
        QCOMPARE(offer.dictationKey(kConfigured).way, Way::unbound);
        QVERIFY(!rig.store.globalCaptureActive());
    }

    // A signal whose slot Qt cannot serve never arrives: such a connect is told and counted, so
    // that the test program that made it fails.
    void aSignalThatDoesNotConnectIsCounted()
    {
        test::DBusSession session;
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        QDBusConnection bus = session.connect(u"client"_s);
        PortalGlobalShortcutsSource source(bus);
        const int before = BusSignalFailures::count();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"D-Bus signal not connected: .*Activated"_s));
        // The same slot twice: Qt refuses the second.
        QVERIFY(!DBusSignals::connect(bus, DesktopPortal::service(), DesktopPortal::objectPath(),
            u"org.freedesktop.portal.GlobalShortcuts"_s, u"Activated"_s, &source, SLOT(onActivated(QDBusMessage))));
        QCOMPARE(BusSignalFailures::count(), before + 1);
        BusSignalFailures::forgive(1);
    }

    void aClosedSessionIsOpenedAgain()
    {
        Rig rig;
        QVERIFY2(rig.startHeld(), qPrintable(rig.session.errorString()));
        auto &portal = rig.portal;

        QSignalSpy lost(&rig.source, &KeyEventSource::captureLost);
        portal.closeSession();
        QTRY_COMPARE(lost.count(), 1);
        // The held shortcut ended with its session; the monitor opened a new one at once.
        QTRY_COMPARE(rig.released.count(), 1);
        QTRY_COMPARE(portal.sessionsCreated(), 2);
        QTRY_COMPARE(portal.bound().size(), 2);
        QCOMPARE(rig.monitor.tapDisabledRecoveryCount(), 1);
        QCOMPARE(rig.store.tapRecoveryCount(), 1);
        portal.activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 2);
    }

    void changedShortcutsGetASessionOfTheirOwn()
    {
        Rig rig;
        QVERIFY2(rig.startBound(), qPrintable(rig.session.errorString()));
        auto &portal = rig.portal;
        rig.monitor.start({HotkeyHoldKind::ModifierOnly, 61, 0, HotkeyTrigger::Hold});
        QTRY_COMPARE(portal.sessionsCreated(), 2);
        QTRY_COMPARE(portal.sessionsClosed(), 1);
        QTRY_COMPARE(portal.bound().size(), 2);
        QCOMPARE(portal.bound()[0].preferredTrigger, u"Alt_R"_s);
    }

    void aHoldOutlastsANewShortcut()
    {
        Rig rig;
        QVERIFY2(rig.startHeld(), qPrintable(rig.session.errorString()));
        auto &portal = rig.portal;

        // A shortcut first declared during the hold (as the cancel key at a recording's start):
        // the session that would bind it waits for the release, so the hold goes on.
        QSignalSpy keys(&rig.source, &KeyEventSource::keyEvent);
        TapShortcutMonitor cancel(&rig.source);
        cancel.start({{u"cancel"_s, {HotkeyHoldKind::Chord, 53, HotkeyModifier::Control, HotkeyTrigger::Tap}, [] {}}});
        QVERIFY(rig.settle());
        QCOMPARE(keys.count(), 0);
        QCOMPARE(portal.sessionsClosed(), 0);
        QCOMPARE(portal.sessionsCreated(), 1);

        portal.deactivate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.released.count(), 1);
        QTRY_COMPARE(portal.bound().size(), 3);
        QCOMPARE(portal.sessionsCreated(), 2);
    }

    // The cancel key is declared at start with the others; bound desktop-wide, a key such as
    // Escape alone would be taken from every other application while Murmela runs.
    void theCancelKeyIsBoundOnlyWhenNoApplicationNeedsItAlone_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<qulonglong>("modifiers");
        QTest::addColumn<bool>("bound");
        QTest::newRow("Escape") << 53 << qulonglong(0) << false;
        QTest::newRow("Ctrl+Escape") << 53 << qulonglong(HotkeyModifier::Control) << true;
        QTest::newRow("F12") << 111 << qulonglong(0) << true;
    }

    void theCancelKeyIsBoundOnlyWhenNoApplicationNeedsItAlone()
    {
        QFETCH(int, keyCode);
        QFETCH(qulonglong, modifiers);
        QFETCH(bool, bound);
        Rig rig;
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        const HotkeyBinding cancelKey {HotkeyHoldKind::Chord, quint16(keyCode), modifiers, HotkeyTrigger::Tap};
        const DeclaredShortcut cancelShortcut = declaredShortcutFor(u"cancel"_s, cancelKey);
        QCOMPARE(rig.source.leavesToOtherApplications(cancelShortcut), !bound);
        const auto boundIds = [&rig] {
            QStringList ids;
            for (const Portal::Bound &shortcut : rig.portal.bound())
                ids.append(shortcut.id);
            return ids;
        };
        const int atStart = 0;
        rig.source.declareShortcuts(&atStart, {cancelShortcut});
        rig.start();
        QTRY_COMPARE(rig.portal.bound().size(), bound ? 3 : 2);
        QCOMPARE(boundIds().count(u"cancel"_s), bound ? 1 : 0);
        const QStringList declared = boundIds();
        QTRY_VERIFY(rig.answered());
        QVERIFY(rig.source.unapprovedShortcuts().isEmpty());

        // A recording: the hotkey held and the cancel key listened for until its release.
        rig.portal.activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 1);
        TapShortcutMonitor cancel(&rig.source);
        cancel.start({{u"cancel"_s, cancelKey, [] {}}});
        QVERIFY(rig.settle());
        rig.portal.deactivate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.released.count(), 1);
        cancel.stop();
        QVERIFY(rig.settle());
        QCOMPARE(rig.portal.sessionsCreated(), 1);
        QCOMPARE(rig.portal.sessionsClosed(), 0);
        QCOMPARE(boundIds(), declared);
    }

    void anUnchangedSetNeverBindsAgain()
    {
        Rig rig;
        QVERIFY2(rig.startBound(), qPrintable(rig.session.errorString()));
        auto &portal = rig.portal;
        QVERIFY(rig.source.unapprovedShortcuts().isEmpty());

        // A hotkey restart withdraws and declares the same shortcut again; a shortcut withdrawn
        // for good stays bound, muted.
        rig.monitor.start(HotkeyBinding::fromLegacy(HotkeyMode::Fn));
        rig.tap.stop();
        QVERIFY(rig.settle());
        QCOMPARE(portal.sessionsCreated(), 1);
        QCOMPARE(portal.sessionsClosed(), 0);
        QSignalSpy keys(&rig.source, &KeyEventSource::keyEvent);
        portal.activate(u"paste_last_hotkey"_s);
        portal.deactivate(u"paste_last_hotkey"_s);
        portal.activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 1);
        QCOMPARE(keys.count(), 1);
    }

    void everySessionHasTheSameToken()
    {
        Rig rig;
        QVERIFY2(rig.startBound(), qPrintable(rig.session.errorString()));
        // A changed set, then a second start of the application.
        rig.monitor.start({HotkeyHoldKind::ModifierOnly, 61, 0, HotkeyTrigger::Hold});
        QTRY_COMPARE(rig.portal.sessionsCreated(), 2);
        rig.monitor.stop();
        rig.tap.stop();
        PortalGlobalShortcutsSource second(rig.session.connect(u"second"_s));
        HotkeyMonitor monitor(&second, false);
        monitor.start(HotkeyBinding::fromLegacy(HotkeyMode::Fn));
        QTRY_COMPARE(rig.portal.sessionsCreated(), 3);
        const QStringList tokens = rig.portal.sessionTokens();
        QVERIFY(!tokens.first().isEmpty());
        QCOMPARE(tokens, QStringList(3, tokens.first()));
    }

    // A portal that cannot serve is asked again later and later, never in a loop; one without
    // global shortcuts at all is found out before any session.
    void aFailingPortalIsNotAskedInALoop_data()
    {
        QTest::addColumn<bool>("offersShortcuts");
        QTest::addColumn<int>("createCalls");
        QTest::addColumn<int>("losses");
        QTest::newRow("no GlobalShortcuts") << false << 0 << 1;
        QTest::newRow("CreateSession fails") << true << 2 << 2;
    }
    void aFailingPortalIsNotAskedInALoop()
    {
        QFETCH(bool, offersShortcuts);
        QFETCH(int, createCalls);
        QFETCH(int, losses);
        Rig rig;
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        rig.portal.setOffersGlobalShortcuts(offersShortcuts);
        rig.portal.setCreateSessionFails(true);
        QSignalSpy lost(&rig.source, &KeyEventSource::captureLost);
        rig.start();
        QTRY_COMPARE(lost.count(), losses);
        for (int turn = 0; turn < 5; ++turn)
            QVERIFY(rig.settle());
        QCOMPARE(lost.count(), losses);
        QCOMPARE(rig.portal.createCalls(), createCalls);
        // A desktop that said it has no such portal is asked again only when the portal changes.
        QCOMPARE(rig.source.isRetryPending(), offersShortcuts);
        QVERIFY(!rig.source.isListening());
        QCOMPARE(rig.source.offersNoShortcuts(), !offersShortcuts);
        QVERIFY(!rig.store.globalCaptureActive());
    }

    // The hotkey's capture restarted (a permission check, a changed key) while the source waits for
    // its own retry, as after a backend that is not back yet: the monitor keeps holding the source
    // instead of counting a failure, the retry binds again, and the first press after it is heard.
    void aRestartWhileTheSourceRetriesKeepsTheHotkey()
    {
        Rig rig;
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        rig.portal.setCreateSessionFails(true);
        rig.start();
        QTRY_VERIFY(rig.source.isRetryPending());
        rig.monitor.stop();
        rig.monitor.start(HotkeyBinding::fromLegacy(HotkeyMode::Fn));
        QVERIFY(rig.monitor.hasEventTap());
        QCOMPARE(rig.monitor.eventTapFailStreak(), 0);
        QVERIFY(rig.source.isRetryPending());

        rig.portal.setCreateSessionFails(false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.portal.bound().size() == 2 && rig.answered(), 15000);
        QVERIFY(rig.monitor.hasEventTap());
        rig.portal.activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 1);
        rig.portal.deactivate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.released.count(), 1);
    }

    // Once the desktop has answered that it binds no shortcuts (its portal lacks them, or there is
    // no portal), neither the source nor the watchdog asks again however often it looks; a new
    // owner of the portal's name is asked once, and one that binds them is then used.
    void aDesktopWithoutShortcutsIsAskedAgainOnlyWhenItsPortalChanges_data()
    {
        QTest::addColumn<bool>("portalThere");
        QTest::newRow("a portal without GlobalShortcuts") << true;
        QTest::newRow("no portal") << false;
    }
    void aDesktopWithoutShortcutsIsAskedAgainOnlyWhenItsPortalChanges()
    {
        QFETCH(bool, portalThere);
        Rig rig;
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        QDBusConnection first(u"portal"_s);
        rig.portal.setOffersGlobalShortcuts(false);
        if (!portalThere)
            QVERIFY(first.unregisterService(DesktopPortal::service()));
        QSignalSpy diagnostics(&rig.monitor, &HotkeyMonitor::diagnosticLogged);
        const auto reinstalls = [&diagnostics] {
            return std::count_if(diagnostics.cbegin(), diagnostics.cend(), [](const QList<QVariant> &arguments) {
                const QString event = arguments.first().toString();
                return event == u"hotkey_capture_reinstalled"_s || event == u"event_tap_stale_reinstall"_s;
            });
        };
        rig.monitor.setTiming({50ms, 20ms, 1ms, 100ms});
        rig.start();
        QTRY_VERIFY(rig.monitor.isWaitingForDesktop());
        // Without a portal, once the bus has said it can start none.
        QTRY_VERIFY(rig.source.offersNoShortcuts());
        const int asked = rig.portal.versionQueries();
        const int checks = rig.monitor.watchdogChecks();
        QTRY_VERIFY(rig.monitor.watchdogChecks() >= checks + 20);
        QCOMPARE(rig.portal.versionQueries(), asked);
        QCOMPARE(reinstalls(), 0);
        QCOMPARE(rig.monitor.eventTapFailStreak(), 0);
        QVERIFY(!rig.source.isRetryPending());
        QVERIFY(rig.store.shortcutsUnavailable());

        // Another process takes the portal's name, one that binds shortcuts.
        if (portalThere)
            QVERIFY(first.unregisterService(DesktopPortal::service()));
        first.unregisterObject(DesktopPortal::objectPath(), QDBusConnection::UnregisterTree);
        Portal second;
        QVERIFY(second.registerOn(rig.session.connect(u"portal2"_s)));
        QTRY_COMPARE(second.bound().size(), 2);
        QTRY_VERIFY(rig.source.isListening() && !rig.monitor.isWaitingForDesktop());
        QCOMPARE(second.versionQueries(), 1);
        QCOMPARE(reinstalls(), 1);
        QTRY_VERIFY(!rig.store.shortcutsUnavailable());
        second.activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 1);
    }

    // The paste chord we send ourselves is Ctrl, which the portal's "Right Ctrl" also matches.
    // The desktop binds a modifier alone without its side, so Ctrl+C activates "Right Ctrl": a
    // modifier let go within the chord window is no press; one held past it is, and how the
    // desktop bound it is named readably.
    void aModifierLetGoSoonIsAChordNotAPress()
    {
        Rig rig;
        QVERIFY2(rig.startBound(), qPrintable(rig.session.errorString()));
        QSignalSpy keys(&rig.source, &KeyEventSource::keyEvent);
        // A window no loaded machine outlasts between the two signals.
        rig.source.setChordWindowMs(600000);
        rig.portal.activate(u"dictation_hotkey"_s);
        rig.portal.deactivate(u"dictation_hotkey"_s);
        QVERIFY(rig.settle());
        QCOMPARE(keys.count(), 0);
        QVERIFY(rig.source.heldKeys().flags == 0);

        rig.source.setChordWindowMs(0);
        rig.portal.activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 1);
        rig.portal.deactivate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.released.count(), 1);
        // A chord's key is delivered at once.
        rig.portal.activate(u"paste_last_hotkey"_s);
        QVERIFY(rig.settle());
        QCOMPARE(keys.count(), 3);
    }

    void aModifierBoundAloneIsNamedAsTheDesktopHoldsIt_data()
    {
        QTest::addColumn<QString>("described");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Plasma's stray character") << u"\u17C0?"_s << u"Ctrl"_s;
        QTest::newRow("a keysym") << u"Control_R"_s << u"Control_R"_s;
        QTest::newRow("a readable name") << u"Right Ctrl"_s << u"Right Ctrl"_s;
    }
    void aModifierBoundAloneIsNamedAsTheDesktopHoldsIt()
    {
        QFETCH(QString, described);
        QFETCH(QString, shown);
        Rig rig;
        rig.portal.setTriggerDescription(u"dictation_hotkey"_s, described);
        QVERIFY2(rig.startBound(), qPrintable(rig.session.errorString()));
        QTRY_COMPARE(rig.store.desktopTrigger(), shown);
    }

    void ourOwnSyntheticKeysAreNoPress()
    {
        Rig rig;
        QVERIFY2(rig.startBound(), qPrintable(rig.session.errorString()));
        SignalCounter seen;
        QVERIFY(
            QDBusConnection(u"client"_s)
                .connect(DesktopPortal::service(), DesktopPortal::objectPath(),
                    u"org.freedesktop.portal.GlobalShortcuts"_s, u"Activated"_s, &seen, SLOT(onSignal(QDBusMessage))));
        QSignalSpy keys(&rig.source, &KeyEventSource::keyEvent);
        EchoingKeyboard keyboard([&] {
            rig.portal.activate(u"dictation_hotkey"_s);
            QVERIFY(QTest::qWaitFor([&] { return seen.count == 1; }));
        });
        QVERIFY(keyboard.paste(SyntheticKeyboard::PasteChord::ControlV));
        rig.portal.deactivate(u"dictation_hotkey"_s);
        QTRY_COMPARE(seen.count, 1);
        QVERIFY(rig.settle());
        QCOMPARE(keys.count(), 0);
        QCOMPARE(rig.pressed.count(), 0);
    }

    // "--check-perms" says so where no key can start a dictation: a Wayland session whose portal
    // has no GlobalShortcuts.
    void theCommandLineTellsADesktopWithoutShortcuts_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("offers");
        QTest::addColumn<bool>("none");
        QTest::newRow("Wayland, GlobalShortcuts") << true << true << false;
        QTest::newRow("Wayland, none") << true << false << true;
        QTest::newRow("X11") << false << false << false;
    }
    void theCommandLineTellsADesktopWithoutShortcuts()
    {
        QFETCH(bool, wayland);
        QFETCH(bool, offers);
        QFETCH(bool, none);
        test::DBusSession session;
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        Portal portal;
        portal.setOffersGlobalShortcuts(offers);
        QVERIFY(portal.registerOn(session.connect(u"portal"_s)));
        const QByteArray display = qgetenv("WAYLAND_DISPLAY");
        const QByteArray type = qgetenv("XDG_SESSION_TYPE");
        const auto restore = qScopeGuard([display, type] {
            for (const auto &[name, value] : {std::pair {"WAYLAND_DISPLAY", display}, {"XDG_SESSION_TYPE", type}}) {
                if (value.isNull())
                    qunsetenv(name);
                else
                    qputenv(name, value);
            }
        });
        qputenv("XDG_SESSION_TYPE", wayland ? "wayland" : "x11");
        if (wayland)
            qputenv("WAYLAND_DISPLAY", "wayland-test");
        else
            qunsetenv("WAYLAND_DISPLAY");
        // Asked from a thread of its own: the portal here answers on this one.
        const QDBusConnection client = session.connect(u"checker"_s);
        bool answer = !none;
        std::unique_ptr<QThread> checker(QThread::create([&] { answer = sessionBindsNoShortcuts(client); }));
        checker->start();
        QVERIFY(QTest::qWaitFor([&checker] { return checker->isFinished(); }, 10000));
        QCOMPARE(answer, none);
    }

    void withoutPortalNothingListens()
    {
        test::DBusSession session;
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        PortalGlobalShortcutsSource source(session.connect(u"client"_s));
        QVERIFY(!source.acquire());
        QVERIFY(!source.isListening());
        source.relinquish();
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPortalGlobalShortcutsSource)
#include "tst_portalglobalshortcutssource.moc"
