#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QKeyCombination>
#include <QScopeGuard>
#include <QtTest>

#include "support/AccessibleTree.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"
#include "support/GnomeDesktop.h"

#include <unistd.h>

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;
using namespace murmela::test;

Q_DECLARE_METATYPE(murmela::test::DictationRig::Target)

namespace {

const QString kCloudText = QStringLiteral("Polished by the service, word for word.");
const QString kRefreshToken = QStringLiteral("refresh-wayland");
const QString kTranscribe = QStringLiteral("/v1/dictation/transcribe");

// Bound of the waits on murmela's accessible elements; reached only when something broke.
constexpr int kTreeMs = 15000;

// The CPU time process `pid` has used, user and system, as the kernel counts it; -1 when unread.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // After the command's name in parentheses (which may hold spaces): fields 3 on, utime the 14th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

} // namespace

// The real murmela on KWin's Wayland session: its dictation key bound through the desktop portal,
// held through KWin's fake input (which enters the compositor's shortcut handling as a keyboard
// does), speech played into the virtual microphone, the text read back from the native Wayland
// and Xwayland fields.
class TestWaylandDictation : public QObject
{
    Q_OBJECT

public:
    explicit TestWaylandDictation(DictationRig &rig)
        : m_rig(rig)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_samples = Speech::goForward().samples();
        QVERIFY2(!m_samples.isEmpty(), "no speech file: install pocketsphinx-testdata");
        QVERIFY2(m_tree.isConnected(), "no accessibility bus");
    }

    void init()
    {
        // Each case binds the keys it proposes (KWin keeps the keys of a launch before).
        QVERIFY(m_rig.forgetDesktopShortcuts());
        m_service = std::make_unique<FakeService>();
        QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
        m_service->addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
        m_service->addRoute("POST", QStringLiteral("/v1/auth/refresh"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("access_token"), fakeAccessToken(3600)},
                    {QStringLiteral("refresh_token"), kRefreshToken}}));
        m_service->addRoute("GET", QStringLiteral("/v1/auth/me"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("email"), QStringLiteral("e2e@example.org")}}));
        m_service->addRoute("POST", kTranscribe,
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("polished_text"), kCloudText},
                    {QStringLiteral("raw_text"), QStringLiteral("polished by the service word for word")}}));
    }

    void cleanup()
    {
        m_rig.quit();
        m_service.reset();
    }

    void holdToTalkLandsInTheField_data()
    {
        QTest::addColumn<DictationRig::Target>("target");
        QTest::newRow("native Wayland Qt field") << DictationRig::Target::Field;
        QTest::newRow("native Wayland GTK entry") << DictationRig::Target::GtkEntry;
        QTest::newRow("GTK entry on Xwayland") << DictationRig::Target::XwaylandGtkEntry;
    }

    void holdToTalkLandsInTheField()
    {
        QFETCH(DictationRig::Target, target);
        launch();
        if (target != DictationRig::Target::Field) {
            const QString focused = m_rig.focus(target);
            QVERIFY2(focused.isEmpty(), qPrintable(focused));
        }
        dictateAndLand();
    }

    // A terminal on Wayland itself that no table of murmela's names: its accessible role makes the
    // paste Ctrl+Shift+V (a terminal takes Ctrl+V as a character), and the program in it reads
    // the text.
    void holdToTalkLandsInATerminal()
    {
        // The desktop's own notice of the keyboard's consent that a paste into a terminal asks, and
        // murmela's true word when the terminal's text cannot be read back.
        m_rig.expectNotice(QStringLiteral("Remote control session started"));
        m_rig.expectNotice(QStringLiteral("Pasted, but not checked"));
        launch();
        const QString focused = m_rig.focus(DictationRig::Target::Terminal);
        QVERIFY2(focused.isEmpty(), qPrintable(focused));
        const QString dictated = m_rig.dictate(m_samples);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        const QString outcome = m_rig.waitForOutcome();
        // The log in full: a failure's message is cut short.
        if (!outcome.startsWith(QLatin1String("Text pasted to ")))
            qWarning().noquote() << m_rig.logSinceLastPress();
        QVERIFY2(outcome.startsWith(QLatin1String("Text pasted to ")),
            qPrintable(QStringLiteral("outcome: \"%1\"").arg(outcome)));
        // A Ctrl+V would have reached the program as the character ^V.
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.fieldText().trimmed(), kCloudText, 10000);
    }

    // The desktop keeps the key of the session murmela opened before; a new start gets it again.
    // Neither start tells of a shortcut left unbound: the desktop binds them all, and a shortcut
    // not yet answered for is not one it left. The second start opens no shortcut settings (a
    // BindShortcuts did, at every start, on Plasma).
    void aSecondStartStillBinds()
    {
        // A field whose text the desktop does not let murmela read back is told so, truly.
        m_rig.expectNotice(QStringLiteral("Pasted, but not checked"));
        const qsizetype noticesBefore = m_rig.notices().size();
        launch();
        dictateAndLand();
        m_rig.quit();
        const qsizetype openedBefore = m_rig.openedUrls().size();
        launch();
        dictateAndLand();
        for (const auto &notice : m_rig.notices().mid(noticesBefore))
            QVERIFY2(notice.summary != QLatin1String("Shortcuts not bound"), qPrintable(notice.body));
        const QStringList opened = m_rig.openedUrls().mid(openedBefore);
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(QLatin1Char('\n'))));
    }

    // The desktop portal's Plasma backend, or the portal itself, dies under the running murmela,
    // twice: each time the keys are bound again (the backend once the portal has refused a session
    // without it; the portal murmela starts again through the bus) and the held key dictates; no
    // notice says the desktop binds no shortcuts, leaves one unbound, or that its service could
    // not be started.
    void theKeyWorksAfterThePortalRestarts_data()
    {
        QTest::addColumn<bool>("frontend");
        QTest::newRow("the Plasma backend") << false;
        QTest::newRow("the portal") << true;
    }
    void theKeyWorksAfterThePortalRestarts()
    {
        QFETCH(bool, frontend);
        // What the restarts provoke, each told in the log while the keys are bound again.
        m_rig.expectError(QStringLiteral("global shortcuts session declined"));
        m_rig.expectError(QStringLiteral("the desktop portal went away"));
        const qsizetype noticesBefore = m_rig.notices().size();
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.log().contains(QLatin1String("] Global shortcuts bound: ")), 30000);
        for (int restart = 0; restart < 2; ++restart) {
            const qint64 from = m_rig.logSize();
            // The backend comes back only once the portal has refused a session without it, so
            // that the keys are bound again through the source's own retries.
            const auto declined = [&] {
                return QTest::qWaitFor(
                    [&] { return m_rig.log(from).contains(QLatin1String("global shortcuts session declined")); },
                    30000);
            };
            QVERIFY(frontend ? m_rig.killPortal() : m_rig.restartPortalBackend(declined));
            QTRY_VERIFY_WITH_TIMEOUT(m_rig.log(from).contains(QLatin1String("] Global shortcuts bound: ")), 30000);
            dictateAndLand();
        }
        for (const auto &notice : m_rig.notices().mid(noticesBefore))
            QVERIFY2(notice.summary != QLatin1String("Shortcuts not bound")
                    && notice.summary != QLatin1String("No global shortcuts on this desktop")
                    && notice.summary != QLatin1String("The hotkey does nothing now"),
                qPrintable(notice.body));
    }

    // The default key there, Ctrl+Alt+Space held, is bound as it is: neither Ctrl held alone nor a
    // copy in the field activates it (Plasma binds "Right Ctrl" to either Ctrl), and its hold lands.
    void theDefaultKeyIsNeitherCtrl()
    {
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.log().contains(QLatin1String("] Global shortcuts bound: ")), 30000);
        QVERIFY2(m_rig.log().contains(QLatin1String("dictation_hotkey (Ctrl+Alt+Space)")), qPrintable(m_rig.log()));
        QVERIFY(m_rig.setField(QStringLiteral("copy me"), 0, 7));
        const qsizetype before = m_rig.log().size();
        for (const unsigned long control : {XK_Control_L, XK_Control_R}) {
            // Held well past the quarter second a Ctrl bound alone waits for.
            QVERIFY(m_rig.key(control, true));
            QTest::qWait(1000);
            QVERIFY(m_rig.key(control, false));
        }
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_c}));
        // The desktop hands its shortcuts over in order: whatever the keys above set off comes
        // before the hold's own press.
        dictateAndLand();
        const QString since = m_rig.log().mid(before);
        QCOMPARE(since.count(QLatin1String("] Hotkey down: ")), 1);
        QVERIFY2(since.contains(QLatin1String("] Hotkey down: Ctrl+Alt+Space")), qPrintable(since));
        QCOMPARE(since.count(QLatin1String("] Recording started (")), 1);
        QVERIFY2(!since.contains(QLatin1String("] Global shortcut ignored")), qPrintable(since));
    }

    // Another client holds Ctrl+Alt+Space before murmela starts: Plasma's portal still lists the
    // key as murmela's, and its key store holds none for it. murmela tells it unbound, with the way
    // to assign it, and says nowhere that the key is bound or that holding it dictates.
    void aKeyAnotherClientHoldsIsToldUnbound()
    {
        // What the test provokes: another client holds the key, and murmela says it is unbound.
        m_rig.expectNotice(QStringLiteral("Shortcuts not bound"));
        m_rig.expectError(QStringLiteral("Global shortcuts the desktop did not bind"));
        m_rig.expectError(QStringLiteral("Global shortcuts the desktop lists but holds no key for"));
        const QStringList other {QStringLiteral("another_client"), QStringLiteral("its_action"),
            QStringLiteral("Another client"), QStringLiteral("Its action")};
        const auto store = [](const QString &method, const QList<QVariant> &arguments) {
            QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"),
                QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"), method);
            message.setArguments(arguments);
            return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000);
        };
        qDBusRegisterMetaType<QList<int>>();
        const auto release = qScopeGuard([&] { store(QStringLiteral("unRegister"), {other}); });
        QCOMPARE(store(QStringLiteral("doRegister"), {other}).type(), QDBusMessage::ReplyMessage);
        // Present, and these keys rather than any the store has kept for it.
        const QList<int> keys {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Space).toCombined()};
        const QDBusMessage taken = store(
            QStringLiteral("setShortcut"), {other, QVariant::fromValue(keys), QVariant::fromValue(uint(2 | 4))});
        QVERIFY2(taken.type() == QDBusMessage::ReplyMessage, qPrintable(taken.errorMessage()));

        const qsizetype noticesBefore = m_rig.notices().size();
        launch();
        const auto unbound = [&] {
            const auto notices = m_rig.notices().mid(noticesBefore);
            return std::any_of(notices.cbegin(), notices.cend(), [](const auto &notice) {
                return notice.summary == QLatin1String("Shortcuts not bound")
                    && notice.body.contains(QLatin1String("Ctrl+Alt+Space"))
                    && notice.body.contains(QLatin1String("shortcut settings"));
            });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(unbound(), qPrintable(m_rig.log()), 30000);
        static const QRegularExpression notHeld(
            QStringLiteral("\\] Global shortcuts the desktop lists but holds no key for: [^\\n]*dictation_hotkey"));
        QVERIFY2(m_rig.log().contains(notHeld), qPrintable(m_rig.log()));
        for (const QString &line : m_rig.log().split(u'\n'))
            QVERIFY2(!line.contains(QLatin1String("] Global shortcuts bound: "))
                    || !line.contains(QLatin1String("dictation_hotkey")),
                qPrintable(line));
        for (const auto &notice : m_rig.notices().mid(noticesBefore))
            QVERIFY2(!notice.body.contains(QLatin1String("Hold Ctrl+Alt+Space")), qPrintable(notice.body));
    }

    // KWin shows the HUD above the field's application during a hold, whole and drawn, in what it
    // composes (once it hid it while another application was active).
    void theHudShowsDuringAHold()
    {
        launch();
        QVERIFY(m_rig.clearField());
        QImage shot;
        QRect frame;
        const QString held = m_rig.holdWhile(m_samples, [&] {
            const auto hud = findInTheHud(QStringLiteral("Murmela HUD"));
            if (!hud)
                return QStringLiteral("no HUD on the accessibility bus");
            frame = hud->frame;
            QString error;
            shot = m_rig.screenshot(&error);
            return error;
        });
        QVERIFY2(held.isEmpty(), qPrintable(held));
        keepScreen(QStringLiteral("hud-wayland-recording"), shot, frame);
        QVERIFY2(!frame.isEmpty() && shot.rect().contains(frame),
            qPrintable(QStringLiteral("the HUD at %1,%2 %3x%4 on a screen of %5x%6")
                           .arg(frame.x())
                           .arg(frame.y())
                           .arg(frame.width())
                           .arg(frame.height())
                           .arg(shot.width())
                           .arg(shot.height())));
        // The desktop is bare (one colour) where no window is; the HUD's pill and bars differ from it.
        const QRgb desktop = shot.pixel(0, 0);
        qsizetype drawn = 0;
        for (int y = frame.top(); y <= frame.bottom(); ++y)
            for (int x = frame.left(); x <= frame.right(); ++x)
                drawn += shot.pixel(x, y) != desktop;
        QVERIFY2(drawn * 10 > qsizetype(frame.width()) * frame.height(),
            qPrintable(
                QStringLiteral("%1 of %2 pixels of the HUD drawn").arg(drawn).arg(frame.width() * frame.height())));
        QVERIFY2(!m_rig.waitForOutcome().isEmpty(), qPrintable(m_rig.logSinceLastPress()));
    }

    // Plasma binds "Right Ctrl" to either Ctrl, so each copy activates it: a copy in the field is
    // no dictation for someone who keeps Right Ctrl.
    void ctrlCInAFieldStartsNoDictation_data()
    {
        QTest::addColumn<unsigned long>("control");
        QTest::newRow("Left Ctrl+C") << static_cast<unsigned long>(XK_Control_L);
        QTest::newRow("Right Ctrl+C") << static_cast<unsigned long>(XK_Control_R);
    }

    void ctrlCInAFieldStartsNoDictation()
    {
        QFETCH(unsigned long, control);
        launch(QJsonObject {{QStringLiteral("dictation_hotkey"),
            QJsonObject {{QStringLiteral("kind"), QStringLiteral("functionKey")}, {QStringLiteral("keyCode"), 0},
                {QStringLiteral("modifiers"), 0}, {QStringLiteral("trigger"), QStringLiteral("hold")}}}});
        QVERIFY(m_rig.setField(QStringLiteral("copy me"), 0, 7));
        const qsizetype before = m_rig.log().size();
        const qsizetype noticesBefore = m_rig.notices().size();
        QVERIFY(m_rig.tapChord({control, XK_c}));
        // Either way the press ends in a line of the log: waited for, so that a late start is seen.
        static const QRegularExpression handled(
            QStringLiteral("\\] (Global shortcut ignored: |Recording too short|Recording started \\()"));
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.log().mid(before).contains(handled), 10000);
        const QString since = m_rig.log().mid(before);
        QVERIFY2(since.contains(QLatin1String("] Global shortcut ignored: ")), qPrintable(since));
        QVERIFY2(!since.contains(QLatin1String("] Hotkey down: ")), qPrintable(since));
        QVERIFY2(m_rig.notices().size() == noticesBefore, qPrintable(m_rig.notices().constLast().summary));
        // The hold that follows still dictates.
        dictateAndLand({XK_Control_R});
    }

    // On Wayland the default cancel key, Escape, is left to the other applications (a shortcut the
    // portal binds is taken from all of them): during a hold the HUD's Cancel is the way, clicked
    // through the compositor while the field's application is the active one. A cancel key the
    // desktop binds (a function key) cancels by itself; KWin matches a key pressed while Ctrl is
    // held as Ctrl+key, so it is pressed in a hands-free dictation, which the command for the
    // desktop's own shortcut starts. A cancelled dictation sends and inserts nothing, and the hold
    // after it dictates.
    void aCancelledDictationInsertsNothing_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<bool>("handsFree");
        QTest::newRow("a hold, the HUD's Cancel") << QJsonObject() << false;
        const QJsonObject f9 {{QStringLiteral("kind"), QStringLiteral("chord")}, {QStringLiteral("keyCode"), 101},
            {QStringLiteral("modifiers"), 0}, {QStringLiteral("trigger"), QStringLiteral("tap")}};
        QTest::newRow("--toggle-dictation, F9 bound by the desktop")
            << QJsonObject {{QStringLiteral("cancel_hotkey"), f9}} << true;
    }

    void aCancelledDictationInsertsNothing()
    {
        QFETCH(QJsonObject, config);
        QFETCH(bool, handsFree);
        launch(config);
        QVERIFY(m_rig.clearField());
        const qsizetype before = m_rig.log().size();
        if (handsFree) {
            QProcess toggle;
            toggle.setProcessChannelMode(QProcess::ForwardedChannels);
            toggle.start(QStringLiteral(MURMELA_EXECUTABLE), {QStringLiteral("--toggle-dictation")});
            QVERIFY2(toggle.waitForFinished(30000) && toggle.exitCode() == 0, "murmela --toggle-dictation failed");
            QTRY_VERIFY2_WITH_TIMEOUT(
                m_rig.log().mid(before).contains(QLatin1String("] Recording started (hands_free")),
                qPrintable(m_rig.log().mid(before)), 15000);
            QVERIFY(m_rig.tapChord({XK_F9}));
        } else {
            const QString held = m_rig.holdWhile(m_samples, [&] { return clickInTheHud(QStringLiteral("Cancel")); });
            QVERIFY2(held.isEmpty(), qPrintable(held));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(m_rig.log().mid(before).contains(QLatin1String("] Recording cancelled by the user")),
            qPrintable(m_rig.log().mid(before).right(3000)), 10000);
        QCOMPARE(m_rig.fieldTextByApplication(), QString());

        // Once the next hold has landed, the cancelled dictation would have been sent before it.
        const QString dictated = m_rig.dictate(m_samples);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        QVERIFY2(!m_rig.waitForOutcome().isEmpty(), qPrintable(m_rig.logSinceLastPress()));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.fieldTextByApplication(), kCloudText, 10000);
        QCOMPARE(m_service->count("POST", kTranscribe), 1);
        static const QRegularExpression landed(
            QStringLiteral("\\] (Text delivered to |Text pasted to |Text typed into )"));
        QCOMPARE(m_rig.log().mid(before).count(landed), 1);
    }

    // GNOME 43's headless shell, whose portal has no GlobalShortcuts: murmela says so once, with
    // the command that works there (and tells of no shortcut left unbound one by one), and then
    // costs nothing while it waits. The notice's button makes GNOME's own shortcut for it. It once spun there at 85 %
    // of a core, 1,400 lines of log in 10 s; over 10 s it now takes a small part of a second.
    void gnomeWithoutShortcutsSaysSoAndDoesNotSpin()
    {
        // A desktop without global shortcuts, whose keyboard consent nobody answers: both told.
        for (const char *line : {"no GlobalShortcuts portal", "the desktop portal offers no global shortcuts",
                 "Remote desktop: no answer to Start"})
            m_rig.expectError(QString::fromLatin1(line));
        GnomeDesktop gnome;
        QVERIFY2(gnome.errorString().isEmpty(), qPrintable(gnome.errorString()));
        // Its GSettings in a key file in murmela's home: nothing reaches a dconf database.
        QMap<QString, QString> environment = gnome.environment();
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        const StoredAuthTokens tokens {fakeAccessToken(-60), kRefreshToken, QStringLiteral("e2e@example.org")};
        const QString started
            = m_rig.startOn(environment, m_service->baseUrl(QStringLiteral("/v1")).toString(), withEngine({}), tokens);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const auto told = [&] {
            return std::count_if(gnome.notices().cbegin(), gnome.notices().cend(), [](const auto &notice) {
                return notice.summary == QLatin1String("No global shortcuts on this desktop");
            });
        };
        // Its start is over once the key capture has restarted after the permission check.
        QTRY_VERIFY2_WITH_TIMEOUT(
            !m_rig.isRunning() || (told() > 0 && m_rig.log().contains(QLatin1String("] Hotkey restarted: "))),
            qPrintable(m_rig.log() + m_rig.output()), 30000);
        QVERIFY2(m_rig.isRunning(), qPrintable(m_rig.output()));

        const qint64 pid = m_rig.processId();
        const double cpuBefore = cpuSeconds(pid);
        const qsizetype logBefore = m_rig.log().size();
        QTest::qWait(10000);
        const double spent = cpuSeconds(pid) - cpuBefore;
        const QString written = m_rig.log().mid(logBefore);
        QVERIFY2(cpuBefore >= 0 && m_rig.isRunning(), qPrintable(m_rig.output()));
        QVERIFY2(spent < 2.0, qPrintable(QStringLiteral("%1 s of CPU in 10 s; log:\n%2").arg(spent).arg(written)));
        QVERIFY2(written.count(u'\n') < 50, qPrintable(written));
        QCOMPARE(told(), 1);
        // No notice names a key nothing bound or a tray GNOME does not show, and once the desktop
        // has answered, nothing asks again. The first run's notice is the one that names what
        // works there, chosen once the portal's absence was known: no welcome besides it.
        for (const auto &notice : gnome.notices()) {
            QVERIFY2(notice.summary != QLatin1String("Shortcuts not bound"), qPrintable(notice.body));
            QVERIFY2(notice.summary != QLatin1String("Welcome to Murmela"), qPrintable(notice.body));
            QVERIFY2(!notice.body.contains(QLatin1String("Ctrl+Alt+Space")), qPrintable(notice.body));
            QVERIFY2(!notice.body.contains(QLatin1String("tray")), qPrintable(notice.body));
        }
        for (const QLatin1String retry : {QLatin1String("] Event tap creation failed"), QLatin1String("full reinstall"),
                 QLatin1String("] Hotkey watchdog: reinstalling")})
            QVERIFY2(!m_rig.log().contains(retry), qPrintable(m_rig.log()));

        // The notice offers GNOME's own shortcut; nothing is written before the press, and the
        // press writes it where GNOME's settings daemon reads it (here murmela's private key file).
        const QString keyfile = m_rig.homePath(QStringLiteral(".config/glib-2.0/settings/keyfile"));
        QVERIFY(!QFile::exists(keyfile));
        const QList<FakeNotificationService::Notification> before = gnome.notices();
        const auto offer = std::find_if(before.cbegin(), before.cend(),
            [](const auto &notice) { return notice.summary == QLatin1String("No global shortcuts on this desktop"); });
        QVERIFY(offer != before.cend());
        QCOMPARE(offer->actions,
            (QStringList {QStringLiteral("add-desktop-shortcut"), QStringLiteral("Add GNOME Shortcut")}));
        for (const QLatin1String works : {QLatin1String("Murmela HUD"), QLatin1String("murmela --toggle-dictation")})
            QVERIFY2(offer->body.contains(works), qPrintable(offer->body));
        gnome.pressNotice(offer - before.cbegin(), QStringLiteral("add-desktop-shortcut"));
        QTRY_VERIFY2_WITH_TIMEOUT(gnome.notices().size() > before.size(), qPrintable(m_rig.log()), 10000);
        const FakeNotificationService::Notification answer = gnome.notices().constLast();
        QCOMPARE(answer.summary, QStringLiteral("GNOME shortcut added"));
        QVERIFY2(answer.body.contains(QLatin1String("Ctrl+Alt+Space")), qPrintable(answer.body));
        QFile keys(keyfile);
        QVERIFY(keys.open(QIODevice::ReadOnly));
        const QString settings = QString::fromUtf8(keys.readAll());
        const QString path
            = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
        for (const QString &line : {QStringLiteral("custom-keybindings=['%1']").arg(path),
                 QStringLiteral("[%1]").arg(path.mid(1).chopped(1)), QStringLiteral("binding='<Control><Alt>space'")})
            QVERIFY2(settings.contains(line), qPrintable(settings));
        // By the program's path here, which the search path does not find.
        static const QRegularExpression command(QStringLiteral("\ncommand=.*/murmela'? --toggle-dictation"));
        QVERIFY2(settings.contains(command), qPrintable(settings));

        // A dictation started by the command GNOME's shortcut runs, with no field to paste into and
        // the desktop's consent to send keys never given: its text stays on the clipboard, where a
        // native Wayland application reads it.
        const qsizetype dictation = m_rig.log().size();
        QCOMPARE(m_rig.runBeside({QStringLiteral("--toggle-dictation")}), std::optional<int>(0));
        QTRY_VERIFY2_WITH_TIMEOUT(m_rig.log().mid(dictation).contains(QLatin1String("] Recording started (hands_free")),
            qPrintable(m_rig.log().mid(dictation)), 15000);
        const QString spoken = m_rig.speak(m_samples);
        QVERIFY2(spoken.isEmpty(), qPrintable(spoken));
        QCOMPARE(m_rig.runBeside({QStringLiteral("--toggle-dictation")}), std::optional<int>(0));
        static const QRegularExpression ended(
            QStringLiteral("\\] (Insert failed |Text delivered to |Text pasted to )"));
        QTRY_VERIFY2_WITH_TIMEOUT(
            m_rig.log().mid(dictation).contains(ended), qPrintable(m_rig.log().mid(dictation)), 60000);
        // GNOME's portal asks the user, who is not there: the wait for it was bounded, once.
        const QString since = m_rig.log().mid(dictation);
        QCOMPARE(since.count(QLatin1String("] Remote desktop: no answer to Start within ")), 1);
        QVERIFY2(since.contains(QStringLiteral("] Insert failed — text on clipboard")), qPrintable(since));
        QVERIFY2(!m_rig.log().contains(QLatin1String("Wayland clipboard: not written")), qPrintable(m_rig.log()));
        QCOMPARE(gnome.waylandClipboard(), kCloudText);

        // At a later start the notice names the GNOME shortcut made, and asks for none again.
        const QString again = m_rig.startAgain();
        QVERIFY2(again.isEmpty(), qPrintable(again));
        QTRY_VERIFY2_WITH_TIMEOUT(told() == 2, qPrintable(m_rig.log() + m_rig.output()), 30000);
        const QList<FakeNotificationService::Notification> later = gnome.notices();
        const auto named = std::find_if(later.crbegin(), later.crend(),
            [](const auto &notice) { return notice.summary == QLatin1String("No global shortcuts on this desktop"); });
        QVERIFY2(named->body.contains(QLatin1String("Ctrl+Alt+Space")), qPrintable(named->body));
        QVERIFY2(named->body.contains(QLatin1String("Murmela HUD")), qPrintable(named->body));
        QVERIFY2(named->actions.isEmpty(), qPrintable(named->actions.join(u' ')));
        // Before its desktop goes.
        m_rig.quit();
    }

private:
    // With MURMELA_SCREENS_DIR naming a folder, `shot` is kept there as `name`.png, and the part
    // around `frame` as `name`-detail.png.
    static void keepScreen(const QString &name, const QImage &shot, const QRect &frame)
    {
        const QString folder = qEnvironmentVariable("MURMELA_SCREENS_DIR");
        if (folder.isEmpty() || shot.isNull())
            return;
        QVERIFY(shot.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
        const QRect detail = frame.adjusted(-240, -160, 240, 40).intersected(shot.rect());
        QVERIFY(shot.copy(detail).save(QDir(folder).filePath(name + QStringLiteral("-detail.png"))));
    }

    // murmela's accessible element named `name`, waited for; none when it did not come.
    std::optional<Element> findInTheHud(const QString &name)
    {
        std::optional<Element> found;
        // An empty answer says it did not come; the caller names what was missing.
        (void)QTest::qWaitFor(
            [&] {
                return bool(found = m_tree.find(m_rig.processId(), [&](const Element &e) { return e.name == name; }));
            },
            kTreeMs);
        return found;
    }

    // Right-clicks the recording HUD (its pill names nothing to AT-SPI: its window is the HUD's)
    // and, in the quick menu that opens, clicks `action`. The reason when either is not there,
    // else empty.
    QString clickInTheHud(const QString &action)
    {
        const auto shown = [&] {
            return describe(m_tree.elements(m_rig.processId())) + QStringLiteral("\nlog:\n")
                + m_rig.logSinceLastPress();
        };
        const std::optional<Element> hud = findInTheHud(QStringLiteral("Murmela HUD"));
        if (!hud)
            return QStringLiteral("no HUD on the accessibility bus:\n") + shown();
        if (!m_rig.click(hud->frame, 3))
            return QStringLiteral("the pointer could not right-click the HUD");
        const std::optional<Element> button = findInTheHud(action);
        if (!button)
            return QStringLiteral("the HUD's quick menu shows no %1:\n").arg(action) + shown();
        QString error;
        keepScreen(QStringLiteral("hud-wayland-quick-menu"), m_rig.screenshot(&error), button->frame);
        if (!m_rig.click(button->frame))
            return QStringLiteral("the pointer could not click %1").arg(action);
        return {};
    }

    void launch(const QJsonObject &config = {})
    {
        const StoredAuthTokens tokens {fakeAccessToken(-60), kRefreshToken, QStringLiteral("e2e@example.org")};
        const QString launched
            = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString(), withEngine(config), tokens);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString healthy = m_rig.waitForServiceHealth();
        QVERIFY2(healthy.isEmpty(), qPrintable(healthy));
    }

    static QJsonObject withEngine(QJsonObject config)
    {
        config.insert(QStringLiteral("engine_mode"), QStringLiteral("cloud"));
        return config;
    }

    // Holds the default key, or `keys` where given, and waits for the text in the field.
    void dictateAndLand(const QList<unsigned long> &keys = {})
    {
        QVERIFY(m_rig.clearField());
        const QString dictated = keys.isEmpty() ? m_rig.dictate(m_samples) : m_rig.recordHeld(m_samples, keys);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        const QString outcome = m_rig.waitForOutcome();
        QVERIFY2(!outcome.isEmpty(), qPrintable(m_rig.logSinceLastPress()));
        // What the field itself holds: the text landed there, whichever way it went.
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.fieldTextByApplication(), kCloudText, 10000);
    }

    DictationRig &m_rig;
    AccessibleTree m_tree;
    std::unique_ptr<FakeService> m_service;
    QByteArray m_samples;
};

MURMELA_DICTATION_RIG_MAIN_ON(TestWaylandDictation, kwinWayland)
#include "tst_waylanddictation.moc"
