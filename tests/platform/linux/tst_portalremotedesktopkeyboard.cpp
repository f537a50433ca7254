/*
 * Drives a portal-backed synthetic keyboard against a fake remote desktop portal on a D-Bus
 * session of the test's own. Each test builds a rig, takes a keyboard from it and sends keys from
 * a worker thread while the main thread's event loop runs, then compares what the portal recorded:
 * key events, sessions and start calls. The tests cover availability, the restore token kept in
 * the user defaults, the keysyms sent, and consent that is given late, refused or withdrawn. The
 * rig has to outlive the keyboards made from it, since it holds the bus session and the portal.
 */
#include <functional>
#include <memory>

#include <QEventLoop>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include "base/UserDefaults.h"
#include "platform/linux/DesktopPortal.h"
#include "platform/linux/PortalRemoteDesktopKeyboard.h"
#include "support/DBusSession.h"
#include "support/FakeRemoteDesktopPortal.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using KeyboardPortal = test::FakeRemoteDesktopPortal;
using PortalKeys = QList<KeyboardPortal::Key>;
using Chord = SyntheticKeyboard::PasteChord;
using namespace std::chrono_literals;

namespace {

// Runs `work` on a thread of its own, as the insertion service does, while this thread's event
// loop carries the portal's answers.
bool offMainThread(const std::function<bool()> &work)
{
    // Written by the worker and read here without a lock; that holds because wait() returns only
    // after the worker has ended.
    bool result = false;
    std::unique_ptr<QThread> thread(QThread::create([&] { result = work(); }));
    QEventLoop loop;
    // The loop belongs to the calling thread, so the worker's finished signal is queued to it.
    // Work that ends before exec() is entered therefore still stops the loop, where a direct
    // quit() would be lost and leave it running.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // The finished signal is emitted shortly before the thread has really ended, and a QThread
    // must not be destroyed while it runs.
    thread->wait();
    return result;
}

// Member order matters here: portalRegistered is computed from session and portal, so both must be
// declared before it. Destruction runs in reverse, so the portal goes before the session and the
// home directory goes last. Tests check portalRegistered first, which is false both when the bus
// is not valid and when registering failed.
struct PortalRig
{
    explicit PortalRig(KeyboardPortal::UserChoice choice = KeyboardPortal::UserChoice::Agree)
        : portal(choice)
        , portalRegistered(session.isValid() && portal.registerOn(session.connect(u"portal"_s)))
    {
    }

    // The counter gives each keyboard its own connection name, client1 then client2, so a second
    // keyboard from the same rig appears as a new client. The defaults are passed by reference;
    // callers declare them before the keyboard so that they outlive it.
    std::unique_ptr<PortalRemoteDesktopKeyboard> keyboard(UserDefaults &defaults)
    {
        return std::make_unique<PortalRemoteDesktopKeyboard>(session.connect(u"client%1"_s.arg(++clients)), defaults);
    }

    test::TempHome home;
    test::DBusSession session;
    KeyboardPortal portal;
    const bool portalRegistered;
    int clients = 0;
};

// Expands each keysym to a press followed by its release, in order: {0x48, 0x69} becomes 0x48
// down, 0x48 up, 0x69 down, 0x69 up.
PortalKeys tapped(std::initializer_list<quint32> keysyms)
{
    PortalKeys keys;
    for (const quint32 keysym : keysyms)
        keys.append({{keysym, true}, {keysym, false}});
    return keys;
}

} // namespace

Q_DECLARE_METATYPE(Chord)

class TestPortalRemoteDesktopKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A portal not running yet is no missing keyboard where the bus can start it: the first call
    // for the keys starts it.
    void aPortalTheBusCanStartIsAvailable_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("activatable");
        QTest::newRow("running") << true << false;
        QTest::newRow("started by the bus") << false << true;
        QTest::newRow("neither") << false << false;
    }
    void aPortalTheBusCanStartIsAvailable()
    {
        QFETCH(bool, running);
        QFETCH(bool, activatable);
        PortalRig rig;
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        // The rig has already claimed the service name, so the cases without a running portal give
        // it up again. This goes through the connection name the rig used, as D-Bus lets only the
        // owner release a name.
        if (!running)
            QVERIFY(rig.session.connect(u"portal"_s).unregisterService(DesktopPortal::service()));
        // The command exits at once and never claims the name. That is enough, because the test
        // asks only whether the bus could start the service and sends no keys.
        if (activatable)
            QVERIFY(rig.session.addActivatableService(
                DesktopPortal::service(), {QStandardPaths::findExecutable(u"false"_s)}));
        UserDefaults defaults;
        QCOMPARE(rig.keyboard(defaults)->isAvailable(), running || activatable);
    }

    void keepsTheRestoreTokenForTheNextSession()
    {
        PortalRig rig;
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        {
            // The scope destroys the first keyboard and its defaults, so the token can reach the
            // second keyboard only through what was stored.
            UserDefaults defaults;
            auto keyboard = rig.keyboard(defaults);
            QVERIFY(keyboard->isAvailable());
            QVERIFY(offMainThread([&] { return keyboard->paste(Chord::ControlV); }));
            QCOMPARE(rig.portal.lastSelection().types, 1u);
            QCOMPARE(rig.portal.lastSelection().persistMode, 2u);
            QCOMPARE(rig.portal.lastSelection().restoreToken, std::nullopt);
            QCOMPARE(defaults.stringValue(PortalRemoteDesktopKeyboard::restoreTokenKey()), u"token-1"_s);
            // The session serves the next keys without asking again.
            QVERIFY(offMainThread([&] { return keyboard->typeText(u"a"_s); }));
            QCOMPARE(rig.portal.sessionsCreated(), 1);
        }
        // The next launch passes the kept token and keeps the new one.
        UserDefaults defaults;
        auto keyboard = rig.keyboard(defaults);
        QVERIFY(offMainThread([&] { return keyboard->typeText(u"b"_s); }));
        QCOMPARE(rig.portal.sessionsCreated(), 2);
        QCOMPARE(rig.portal.lastSelection().restoreToken, u"token-1"_s);
        QCOMPARE(defaults.stringValue(PortalRemoteDesktopKeyboard::restoreTokenKey()), u"token-2"_s);
    }

    void sendsKeysyms_data()
    {
        // The rows wrap their lambdas in std::function because QTest checks that the type of each
        // value matches its column; a bare lambda has a type of its own and would not.
        QTest::addColumn<std::function<bool(SyntheticKeyboard &)>>("send");
        QTest::addColumn<PortalKeys>("expected");
        // Modifiers enclose the letter and are released in reverse order of pressing. Here 0xffe3
        // is Ctrl and 0x76 is a lower-case v; the next row adds 0xffe1 for Shift and keeps the
        // same v.
        QTest::newRow("Ctrl+V") << std::function([](SyntheticKeyboard &k) { return k.paste(Chord::ControlV); })
                                << PortalKeys {{0xffe3, true}, {0x76, true}, {0x76, false}, {0xffe3, false}};
        QTest::newRow("Ctrl+Shift+V") << std::function(
            [](SyntheticKeyboard &k) { return k.paste(Chord::ControlShiftV); })
                                      << PortalKeys {{0xffe3, true}, {0xffe1, true}, {0x76, true}, {0x76, false},
                                             {0xffe1, false}, {0xffe3, false}};
        QTest::newRow("ASCII, case and Return")
            << std::function([](SyntheticKeyboard &k) { return k.typeText(u"Hi,\n"_s); })
            << tapped({0x48, 0x69, 0x2c, 0xff0d});
        // Latin-1 characters are their own keysym, and others are 0x01000000 plus the code point:
        // U+041F gives 0x0100041f. The emoji is two UTF-16 units but must give one keysym,
        // 0x0101f600, so text has to be walked by code point. In the row above, the newline
        // becomes Return, 0xff0d, not 0x0a.
        QTest::newRow("Latin-1, Cyrillic, emoji")
            << std::function([](SyntheticKeyboard &k) { return k.typeText(u"ïП😀"_s); })
            << tapped({0xef, 0x0100041f, 0x0101f600});
    }

    void sendsKeysyms()
    {
        QFETCH(std::function<bool(SyntheticKeyboard &)>, send);
        QFETCH(PortalKeys, expected);
        PortalRig rig;
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        UserDefaults defaults;
        auto keyboard = rig.keyboard(defaults);
        QVERIFY(offMainThread([&] { return send(*keyboard); }));
        QCOMPARE(rig.portal.keys(), expected);
    }

    // A consent nobody gives is waited for briefly, by one call only: the calls after it fail at
    // once without asking again (the dictation keeps its text on the clipboard), and a consent
    // given late serves the call after it.
    void anUnansweredConsentIsWaitedForOnce()
    {
        PortalRig rig;
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        rig.portal.setHoldsStart(true);
        UserDefaults defaults;
        auto keyboard = rig.keyboard(defaults);
        // Short, so that the one call that does wait gives up quickly while the portal holds back
        // its answer.
        keyboard->setConsentWait(50ms);
        QVERIFY(!offMainThread([&] { return keyboard->releaseModifiers(); }));
        QVERIFY(keyboard->isConsentPending());
        // A second wait for the same dialog would hang here.
        keyboard->setConsentWait(std::chrono::hours(1));
        QVERIFY(!offMainThread([&] { return keyboard->paste(Chord::ControlV); }));
        QVERIFY(!offMainThread([&] { return keyboard->paste(Chord::ControlV); }));
        QCOMPARE(rig.portal.startCalls(), 1);
        QVERIFY(rig.portal.keys().isEmpty());

        rig.portal.answerHeldStart();
        bool pasted = false;
        // The portal's answer takes a while to reach the keyboard, and until then a paste fails
        // and sends nothing, so it is retried. QTRY_VERIFY evaluates its expression again after it
        // first holds; the flag stops that from pasting a second time, which would record 8 key
        // events instead of 4.
        QTRY_VERIFY(pasted || (pasted = offMainThread([&] { return keyboard->paste(Chord::ControlV); })));
        QCOMPARE(rig.portal.keys().size(), 4);
        QCOMPARE(rig.portal.startCalls(), 1);
        QCOMPARE(rig.portal.sessionsCreated(), 1);
        QVERIFY(!keyboard->isConsentPending());
        QCOMPARE(defaults.stringValue(PortalRemoteDesktopKeyboard::restoreTokenKey()), u"token-1"_s);
    }

    // Cancel in the desktop's dialog is the user's answer for that delivery: the calls after it
    // (the paste, then typing) fail at once and show no second dialog; the next delivery asks.
    void aRefusalIsNotAskedAgainInTheSameDelivery()
    {
        PortalRig rig(KeyboardPortal::UserChoice::Decline);
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        UserDefaults defaults;
        auto keyboard = rig.keyboard(defaults);
        // Marks where a delivery starts. The three calls that follow belong to it, so the refusal
        // met by the first one answers the other two and the portal sees a single start call.
        keyboard->beginDelivery();
        QVERIFY(!offMainThread([&] { return keyboard->releaseModifiers(); }));
        QVERIFY(keyboard->refusedByUser());
        QVERIFY(!offMainThread([&] { return keyboard->paste(Chord::ControlShiftV); }));
        QVERIFY(!offMainThread([&] { return keyboard->typeText(u"x"_s); }));
        QCOMPARE(rig.portal.startCalls(), 1);

        // A new delivery clears the refusal, so the paste below reaches the portal again and
        // brings the start calls to 2, though this user still declines.
        keyboard->beginDelivery();
        QVERIFY(!keyboard->refusedByUser());
        QVERIFY(!offMainThread([&] { return keyboard->paste(Chord::ControlV); }));
        QCOMPARE(rig.portal.startCalls(), 2);
        QVERIFY(rig.portal.keys().isEmpty());
    }

    // A session the desktop closes (the user revoked it) is heard: the next keys start a new one
    // instead of going to a session that is gone.
    void aSessionTheDesktopClosesIsStartedAgain()
    {
        PortalRig rig;
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        UserDefaults defaults;
        auto keyboard = rig.keyboard(defaults);
        QVERIFY(offMainThread([&] { return keyboard->paste(Chord::ControlV); }));
        QCOMPARE(rig.portal.sessionsStarted(), 1);
        rig.portal.closeSession();
        // The close arrives as a signal, so wait until the keyboard has logged it; a paste sent
        // earlier could still go to the old session.
        QTRY_VERIFY(test::loggedText().contains(u"Remote desktop session closed by the desktop"_s));
        QVERIFY(offMainThread([&] { return keyboard->paste(Chord::ControlV); }));
        QCOMPARE(rig.portal.sessionsCreated(), 2);
        // Two Ctrl+V pastes of 4 events each, one from each session: none was lost and none was
        // sent twice.
        QCOMPARE(rig.portal.keys().size(), 8);
    }

    // Unlike the refusal test above, this one never calls beginDelivery(), so it shows that keys
    // fail without it too. A declined start must also leave no restore token behind, or a later
    // session would present one that was never granted.
    void declinedSessionFails()
    {
        PortalRig rig(KeyboardPortal::UserChoice::Decline);
        QVERIFY2(rig.portalRegistered, qPrintable(rig.session.errorString()));
        UserDefaults defaults;
        auto keyboard = rig.keyboard(defaults);
        QVERIFY(!offMainThread([&] { return keyboard->paste(Chord::ControlV); }));
        QVERIFY(!offMainThread([&] { return keyboard->typeText(u"x"_s); }));
        QVERIFY(rig.portal.keys().isEmpty());
        QVERIFY(!defaults.contains(PortalRemoteDesktopKeyboard::restoreTokenKey()));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPortalRemoteDesktopKeyboard)
#include "tst_portalremotedesktopkeyboard.moc"
