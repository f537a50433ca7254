#include <QSignalSpy>
#include <QTest>

#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/HotkeyMonitor.h"
#include "dictation/hotkeys/TapShortcutMonitor.h"
#include "platform/linux/PortalGlobalShortcutsSource.h"
#include "support/DBusSession.h"
#include "support/FakeGlobalShortcutsPortal.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using Portal = test::FakeGlobalShortcutsPortal;

namespace {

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

} // namespace

class TestPortalGlobalShortcutsSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bindsPressesAndReleases()
    {
        Rig rig;
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        auto &portal = rig.portal;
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
        QTRY_VERIFY(rig.source.unapprovedShortcuts().isEmpty());
        QVERIFY(rig.store.globalCaptureActive());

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

    void aClosedSessionIsOpenedAgain()
    {
        Rig rig;
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        auto &portal = rig.portal;
        rig.start();
        QTRY_COMPARE(portal.bound().size(), 2);
        portal.activate(u"dictation_hotkey"_s);
        QTRY_COMPARE(rig.pressed.count(), 1);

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
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        auto &portal = rig.portal;
        rig.start();
        QTRY_COMPARE(portal.bound().size(), 2);
        rig.monitor.start({HotkeyHoldKind::ModifierOnly, 61, 0, HotkeyTrigger::Hold});
        QTRY_COMPARE(portal.sessionsCreated(), 2);
        QTRY_COMPARE(portal.sessionsClosed(), 1);
        QTRY_COMPARE(portal.bound().size(), 2);
        QCOMPARE(portal.bound()[0].preferredTrigger, u"Alt_R"_s);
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
