#include <QtTest>

#include "platform/linux/QtFeedbackOutput.h"
#include "support/PulseAudioServer.h"
#include "support/TestMain.h"

using murmela::QtSoundPlayer;

namespace {

// The server's playback streams as `pactl subscribe` reports them: a stream counts from its
// "new" event to its "remove" event, so that even a short sound is seen.
class SinkInputWatch final
{
public:
    SinkInputWatch()
    {
        m_pactl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_pactl, &QProcess::readyReadStandardOutput, [this] {
            while (m_pactl.canReadLine()) {
                const QByteArray line = m_pactl.readLine();
                if (line.contains("on client"))
                    ++clientEvents;
                if (!line.contains("on sink-input"))
                    continue;
                if (line.contains("'new'"))
                    ++opened;
                else if (line.contains("'remove'"))
                    ++closed;
            }
        });
        m_pactl.start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
    }
    ~SinkInputWatch()
    {
        m_pactl.kill();
        m_pactl.waitForFinished(3000);
    }

    bool isRunning() { return m_pactl.waitForStarted(5000); }

    int clientEvents = 0;
    int opened = 0;
    int closed = 0;

private:
    QProcess m_pactl;
};

// The playback streams open now, from the server itself.
int openSinkInputs()
{
    QProcess pactl;
    pactl.start(
        QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0)
        return -1;
    return int(pactl.readAllStandardOutput().count('\n'));
}

} // namespace

// Against a PulseAudio server of its own: a feedback sound holds its effect and playback stream
// only while it plays, so that an idle Murmela lets the sound card suspend. The server's streams
// show what this Qt does with a finished effect; the player's own effects show that nothing is
// left holding an output whatever the backend does with a stopped one.
class TestQtSoundPlayer : public QObject
{
    Q_OBJECT

private:
    murmela::test::PulseAudioServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = m_server.start();
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("the PulseAudio server could not start: ") + failure));
    }

    void noStreamOutlivesItsSound_data()
    {
        QTest::addColumn<QStringList>("sounds");
        QTest::addColumn<bool>("together");
        QTest::newRow("one sound") << QStringList {QStringLiteral("Tink")} << false;
        QTest::newRow("two sounds") << QStringList {QStringLiteral("Tink"), QStringLiteral("Pop")} << false;
        QTest::newRow("one sound twice") << QStringList {QStringLiteral("Pop"), QStringLiteral("Pop")} << false;
        QTest::newRow("two sounds at once") << QStringList {QStringLiteral("Pop"), QStringLiteral("Tink")} << true;
    }

    void noStreamOutlivesItsSound()
    {
        QFETCH(QStringList, sounds);
        QFETCH(bool, together);
        QtSoundPlayer player;
        QCOMPARE(openSinkInputs(), 0);
        const QList<QStringList> rounds = together ? QList<QStringList> {sounds} : [&sounds] {
            QList<QStringList> each;
            for (const QString &sound : sounds)
                each.append(QStringList {sound});
            return each;
        }();
        for (const QStringList &round : rounds) {
            SinkInputWatch watch;
            QVERIFY(watch.isRunning());
            // The subscription is in place once it reports the clients of our own requests.
            QTRY_VERIFY_WITH_TIMEOUT(openSinkInputs() == 0 && watch.clientEvents > 0, 10000);
            for (const QString &sound : round)
                player.play(sound);
            QTRY_VERIFY_WITH_TIMEOUT(watch.opened >= 1, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(watch.closed, watch.opened, 10000);
            QCOMPARE(openSinkInputs(), 0);
            QTRY_COMPARE(player.effectCount(), 0);
        }
    }

    void anUnknownSoundOpensNothing()
    {
        QtSoundPlayer player;
        player.play(QStringLiteral("NoSuchSound"));
        QCOMPARE(player.effectCount(), 0);
        QCOMPARE(openSinkInputs(), 0);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestQtSoundPlayer)
#include "tst_qtsoundplayer.moc"
