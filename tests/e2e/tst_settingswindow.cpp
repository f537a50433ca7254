#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "support/AccessibleTree.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/FakeServiceRoutes.h"
#include "support/UserSteps.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// Bound of the waits; reached only when something broke.
constexpr int kWaitMs = 30000;

} // namespace

// The settings window of the real murmela: a choice whose write is on its way when murmela is
// killed.
class TestSettingsWindow : public QObject, public UserSteps
{
    Q_OBJECT

public:
    explicit TestSettingsWindow(DictationRig &rig)
        : UserSteps(rig)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        routeSignedInAccount(m_service);
        QVERIFY2(m_tree.isConnected(), "no accessibility bus");
    }

    void cleanup()
    {
        m_rig.quit();
        m_rig.setLaunchEnvironment({});
    }

    // The theme chosen, then murmela killed while that write waits for the disk: the next start
    // has config.json whole with every earlier setting, and tells nothing. The choice itself is
    // lost; nothing said it was saved (a notice would fail the quiet day).
    void aChoiceKilledBeforeItsWriteLeavesTheEarlierSettings()
    {
        QTemporaryDir holds;
        QVERIFY(holds.isValid());
        const QString hold = holds.filePath(QStringLiteral("config-write"));
        m_rig.setLaunchEnvironment({{QStringLiteral("MURMELA_HOLD_AT"), QStringLiteral("config-write")},
            {QStringLiteral("MURMELA_HOLD_FILE"), hold}});
        const QString launched = launchSignedIn(m_service,
            {{QStringLiteral("ui_theme"), QStringLiteral("light")}, {QStringLiteral("auto_polish_enabled"), false}});
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QJsonObject before = storedConfig();
        QCOMPARE(before.value(QStringLiteral("ui_theme")).toString(), QStringLiteral("light"));
        QFile holdFile(hold);
        QVERIFY(holdFile.open(QIODevice::WriteOnly));
        holdFile.close();

        QVERIFY(openFromTray(QStringLiteral("Settings…")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Settings")));
        QVERIFY(clickNamed(QStringLiteral("Appearance")));
        QVERIFY(clickNamed(QStringLiteral("Dark")));
        QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(hold + QStringLiteral(".held")); }, kWaitMs),
            "no settings write came to the disk");
        m_rig.kill();
        QVERIFY(QFile::remove(hold));
        m_rig.setLaunchEnvironment({});

        const QString relaunched = m_rig.relaunch();
        QVERIFY2(relaunched.isEmpty(), qPrintable(relaunched));
        const QJsonObject after = storedConfig();
        QCOMPARE(after.value(QStringLiteral("ui_theme")).toString(), QStringLiteral("light"));
        QCOMPARE(after.value(QStringLiteral("auto_polish_enabled")), QJsonValue(false));
        QCOMPARE(after.value(QStringLiteral("api_base_url")), before.value(QStringLiteral("api_base_url")));
        // The same choice after the start reaches the disk.
        QVERIFY(openFromTray(QStringLiteral("Settings…")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Settings")));
        QVERIFY(clickNamed(QStringLiteral("Appearance")));
        QVERIFY(clickNamed(QStringLiteral("Dark")));
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return storedConfig().value(QStringLiteral("ui_theme")) == QStringLiteral("dark"); }, kWaitMs),
            "the theme chosen after the start was not written");
    }

private:
    QJsonObject storedConfig() const
    {
        QFile file(m_rig.homePath(QStringLiteral(".murmela/config.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
    }

    FakeService m_service;
};

MURMELA_DICTATION_RIG_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
