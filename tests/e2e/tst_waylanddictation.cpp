#include <QApplication>
#include <QtTest>

#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;
using namespace murmela::test;

Q_DECLARE_METATYPE(murmela::test::DictationRig::Target)

namespace {

const QString kCloudText = QStringLiteral("Polished by the service, word for word.");
const QString kRefreshToken = QStringLiteral("refresh-wayland");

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
        m_service->addRoute("POST", QStringLiteral("/v1/dictation/transcribe"),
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

    // The desktop keeps the key of the session murmela opened before; a new start gets it again.
    void aSecondStartStillBinds()
    {
        launch();
        dictateAndLand();
        m_rig.quit();
        launch();
        dictateAndLand();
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

private:
    void launch()
    {
        const StoredAuthTokens tokens {fakeAccessToken(-60), kRefreshToken, QStringLiteral("e2e@example.org")};
        const QString launched = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString(),
            QJsonObject {{QStringLiteral("engine_mode"), QStringLiteral("cloud")}}, tokens);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.log().contains(QLatin1String("] API health ok: ")), 30000);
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
    std::unique_ptr<FakeService> m_service;
    QByteArray m_samples;
};

MURMELA_DICTATION_RIG_MAIN_ON(TestWaylandDictation, kwinWayland)
#include "tst_waylanddictation.moc"
