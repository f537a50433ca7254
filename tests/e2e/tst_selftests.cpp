#include <QApplication>
#include <QtTest>

#include "support/DictationRig.h"
#include "support/FakeService.h"

using namespace murmela;
using namespace murmela::test;

namespace {

constexpr int kSelfTestMs = 150000;

// The lines of the self-tests in `log`, for failure messages (the whole log is cut short there).
QString selfTestLines(const QString &log)
{
    QStringList lines = log.split(u'\n');
    lines.removeIf([](const QString &line) { return !line.contains(QLatin1String("SELF_TEST")); });
    return lines.join(u'\n');
}

} // namespace

// The diagnostic switches of the real murmela on the rig's desktop, sound server and field: each
// ends by itself with the exit status that says whether it passed.
class TestSelfTests : public QObject
{
    Q_OBJECT

public:
    explicit TestSelfTests(DictationRig &rig)
        : m_rig(rig)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(Speech::amiable().path), "no speech file: install pocketsphinx-testdata");
        QVERIFY(m_garbage.isValid());
        QFile garbage(m_garbage.filePath(QStringLiteral("garbage.wav")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("RIFF, but no sound in it");
        m_service.addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
        QVERIFY(m_service.start());
    }

    void cleanup() { m_rig.quit(); }

    void permissionLine()
    {
        const QString base = m_service.baseUrl(QStringLiteral("/v1")).toString();
        const auto status = m_rig.runToExit(base, {QStringLiteral("--check-perms")}, false, 60000);
        QVERIFY2(status, qPrintable(m_rig.errorString()));
        const QString output = m_rig.output();
        // The rig's accessibility bus is on and its microphone delivers.
        // ... and the on-device engine is Moonshine, from the build's own files.
        QVERIFY2(output.contains(QStringLiteral("axFlag=true ax=true mic=true micStatus=authorized adhoc=false bundle=")
                     + QStringLiteral(MURMELA_EXECUTABLE) + QStringLiteral(" engine=moonshine\n")),
            qPrintable(output));
        QCOMPARE(*status, 0);
        // Nothing else of a launch happened.
        QVERIFY2(!m_rig.log().contains(QRegularExpression(QStringLiteral("\\] Murmela \\S+ started"))),
            qPrintable(m_rig.log()));
    }

    void selfTests_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withField");
        QTest::addColumn<QString>("pulseServer"); // empty: the rig's
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("lastLine"); // a regular expression for the test's last line
        const QString speech = QStringLiteral("--self-test-speech=") + Speech::amiable().path;
        const QString garbage
            = QStringLiteral("--self-test-speech=") + m_garbage.filePath(QStringLiteral("garbage.wav"));

        QTest::newRow("HUD") << QStringList {QStringLiteral("--self-test-hud")} << false << QString() << 0
                             << QStringLiteral("SELF_TEST: hud smoke complete");
        QTest::newRow("HUD without a sound server")
            << QStringList {QStringLiteral("--self-test-hud")} << false << QStringLiteral("unix:/nonexistent") << 1
            << QStringLiteral("SELF_TEST: FAIL hud recording never started");
        QTest::newRow("paste into the field") << QStringList {QStringLiteral("--self-test-paste"),
            QStringLiteral("--self-test-paste-bundle=MurmelaTestField"), speech}
                                              << true << QString() << 0 << QStringLiteral("SELF_TEST_PASTE_\\d+ OK");
        QTest::newRow("paste without a sample")
            << QStringList {QStringLiteral("--self-test-paste"), QStringLiteral("--self-test-speech=/nonexistent.wav")}
            << true << QString() << 1 << QStringLiteral("SELF_TEST_PASTE_\\d+ FAIL missing /nonexistent.wav");
        QTest::newRow("WAV") << QStringList {QStringLiteral("--self-test-transcribe-wav"), speech} << false << QString()
                             << 0 << QStringLiteral("SELF_TEST_WAV ok \\(\\d+ chars\\)");
        QTest::newRow("WAV that is no sound") << QStringList {QStringLiteral("--self-test-transcribe-wav"), garbage}
                                              << false << QString() << 1 << QStringLiteral("SELF_TEST_WAV fail: .+");
    }

    void selfTests()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withField);
        QFETCH(QString, pulseServer);
        QFETCH(int, status);
        QFETCH(QString, lastLine);
        // A run that fails says why in the log; without a sound server murmela tells of the microphone.
        if (status != 0)
            m_rig.expectError(lastLine.section(u' ', 0, 0).remove(QStringLiteral("\\d+")));
        if (!pulseServer.isEmpty()) {
            m_rig.expectNotice(QStringLiteral("Microphone unavailable"));
            for (const char *error : {"No sound server answered", "Recorder start attempt", "Dictation blocked"})
                m_rig.expectError(QString::fromLatin1(error));
        }
        // The HUD's own run asks for the microphone, as a first dictation does.
        m_rig.expectNotice(QStringLiteral("Microphone enabled"));
        QMap<QString, QString> environment;
        if (!pulseServer.isEmpty())
            environment.insert(QStringLiteral("PULSE_SERVER"), pulseServer);
        const QString base = m_service.baseUrl(QStringLiteral("/v1")).toString();

        const auto exit = m_rig.runToExit(base, arguments, withField, kSelfTestMs, environment);
        QVERIFY2(exit, qPrintable(m_rig.errorString() + u'\n' + m_rig.log()));
        const QString log = m_rig.log();
        // The test's verdict, then the shell's own line about the ending.
        const QRegularExpression verdict(QStringLiteral("\\] %1\n").arg(lastLine));
        const QString lines = selfTestLines(log);
        QVERIFY2(verdict.match(log).hasMatch(), qPrintable(lines));
        QVERIFY2(log.contains(QStringLiteral("Self-tests finished with status %1").arg(status)), qPrintable(lines));
        QCOMPARE(*exit, status);
        if (withField && status == 0) {
            QString text;
            QTRY_VERIFY_WITH_TIMEOUT(!(text = m_rig.fieldText()).isEmpty(), 10000);
            // The transcript reached the field and standard output, never the log.
            QVERIFY2(!log.contains(text.left(20)), qPrintable(log));
        }
    }

private:
    DictationRig &m_rig;
    FakeService m_service;
    QTemporaryDir m_garbage;
};

MURMELA_DICTATION_RIG_MAIN(TestSelfTests)
#include "tst_selftests.moc"
