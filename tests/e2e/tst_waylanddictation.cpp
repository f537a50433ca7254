#include <QApplication>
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
        launch();
        const QString focused = m_rig.focus(DictationRig::Target::Terminal);
        QVERIFY2(focused.isEmpty(), qPrintable(focused));
        const QString dictated = m_rig.dictate(m_samples);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        const QString outcome = m_rig.waitForOutcome();
        QVERIFY2(outcome.startsWith(QLatin1String("Text pasted to ")), qPrintable(m_rig.logSinceLastPress()));
        // A Ctrl+V would have reached the program as the character ^V.
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.fieldText().trimmed(), kCloudText, 10000);
    }

    // The desktop keeps the key of the session murmela opened before; a new start gets it again.
    // Neither start tells of a shortcut left unbound: the desktop binds them all, and a shortcut
    // not yet answered for is not one it left.
    void aSecondStartStillBinds()
    {
        const qsizetype noticesBefore = m_rig.notices().size();
        launch();
        dictateAndLand();
        m_rig.quit();
        launch();
        dictateAndLand();
        for (const auto &notice : m_rig.notices().mid(noticesBefore))
            QVERIFY2(notice.summary != QLatin1String("Shortcuts not bound"), qPrintable(notice.body));
    }

    // Plasma binds "Right Ctrl" to either Ctrl, so each copy activates it: a copy in the field is
    // no dictation.
    void ctrlCInAFieldStartsNoDictation_data()
    {
        QTest::addColumn<unsigned long>("control");
        QTest::newRow("Left Ctrl+C") << static_cast<unsigned long>(XK_Control_L);
        QTest::newRow("Right Ctrl+C") << static_cast<unsigned long>(XK_Control_R);
    }

    void ctrlCInAFieldStartsNoDictation()
    {
        QFETCH(unsigned long, control);
        launch();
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
        dictateAndLand();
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
    // costs nothing while it waits. It once spun there at 85 % of a core, 1,400 lines of log in
    // 10 s; over 10 s it now takes a small part of a second.
    void gnomeWithoutShortcutsSaysSoAndDoesNotSpin()
    {
        GnomeDesktop gnome;
        QVERIFY2(gnome.errorString().isEmpty(), qPrintable(gnome.errorString()));
        const QString started
            = m_rig.startOn(gnome.environment(), m_service->baseUrl(QStringLiteral("/v1")).toString(), withEngine({}));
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
        for (const auto &notice : gnome.notices())
            QVERIFY2(notice.summary != QLatin1String("Shortcuts not bound"), qPrintable(notice.body));
        // Before its desktop goes.
        m_rig.quit();
    }

private:
    // Right-clicks the recording HUD (its pill names nothing to AT-SPI: its window is the HUD's)
    // and, in the quick menu that opens, clicks `action`. The reason when either is not there,
    // else empty.
    QString clickInTheHud(const QString &action)
    {
        const auto named = [](const QString &name) { return [name](const Element &e) { return e.name == name; }; };
        const auto shown = [&] {
            return describe(m_tree.elements(m_rig.processId())) + QStringLiteral("\nlog:\n")
                + m_rig.logSinceLastPress();
        };
        std::optional<Element> hud;
        if (!QTest::qWaitFor(
                [&] { return bool(hud = m_tree.find(m_rig.processId(), named(QStringLiteral("Murmela HUD")))); },
                kTreeMs))
            return QStringLiteral("no HUD on the accessibility bus:\n") + shown();
        if (!m_rig.click(hud->frame, 3))
            return QStringLiteral("the pointer could not right-click the HUD");
        std::optional<Element> button;
        if (!QTest::qWaitFor([&] { return bool(button = m_tree.find(m_rig.processId(), named(action))); }, kTreeMs))
            return QStringLiteral("the HUD's quick menu shows no %1:\n").arg(action) + shown();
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
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.log().contains(QLatin1String("] API health ok: ")), 30000);
    }

    static QJsonObject withEngine(QJsonObject config)
    {
        config.insert(QStringLiteral("engine_mode"), QStringLiteral("cloud"));
        return config;
    }

    void dictateAndLand()
    {
        QVERIFY(m_rig.clearField());
        const QString dictated = m_rig.dictate(m_samples);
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
