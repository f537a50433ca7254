#include <QtTest>

#include "faults/FaultWalk.h"
#include "support/TestMain.h"

using namespace murmela::test;

namespace {

// An action on the probe's list file: "before" is there, the action adds "work". The probe is
// the whole application: it runs for the action alone, and its "NOTICE:" lines are its notices.
class ProbeSave final : public FaultAction
{
public:
    explicit ProbeSave(const QString &variant)
        : m_variant(variant)
    {
    }

    QString name() const override { return m_variant; }
    QString start(const QMap<QString, QString> &environment) override
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_environment = environment;
        m_notices.clear();
        m_status = 0;
        return save(QStringLiteral("before"), {}) ? QString() : QStringLiteral("the list could not be made");
    }
    QString perform() override { return save(QStringLiteral("work"), m_environment) ? QString() : m_error; }
    std::optional<int> end() override { return m_status; }
    QString restart() override { return {}; }
    QStringList notices() const override { return m_notices; }
    bool beforeKept() override { return list().contains(QStringLiteral("before")); }
    bool workKept() override { return list().contains(QStringLiteral("work")); }
    QString again() override
    {
        if (!save(QStringLiteral("again"), {}))
            return m_error;
        return list().contains(QStringLiteral("again")) ? QString() : QStringLiteral("not kept");
    }
    QString home() const override { return m_home->path(); }

private:
    QString file() const { return m_home->filePath(QStringLiteral("list.json")); }
    QStringList list() const
    {
        QFile in(file());
        if (!in.open(QIODevice::ReadOnly))
            return {};
        QStringList texts;
        for (const QJsonValue &value : QJsonDocument::fromJson(in.readAll()).array())
            texts.append(value.toString());
        return texts;
    }
    bool save(const QString &text, const QMap<QString, QString> &variables)
    {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home->path());
        for (auto it = variables.begin(); it != variables.end(); ++it)
            environment.insert(it.key(), it.value());
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(MURMELA_FAULT_PROBE), {QStringLiteral("save"), file(), text, m_variant});
        if (!probe.waitForFinished(30000)) {
            m_error = QStringLiteral("the probe did not end");
            return false;
        }
        m_status = probe.exitStatus() == QProcess::NormalExit ? std::optional(probe.exitCode()) : std::nullopt;
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        m_notices += lines.filter(QStringLiteral("NOTICE:"));
        return true;
    }

    const QString m_variant;
    std::unique_ptr<QTemporaryDir> m_home;
    QMap<QString, QString> m_environment;
    QStringList m_notices;
    std::optional<int> m_status;
    QString m_error;
};

// `content` as the file `name` in `folder`; its path.
QString written(const QTemporaryDir &folder, const QString &name, const QByteArray &content)
{
    QFile file(folder.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return file.fileName();
}

// A 16 kHz mono 16-bit WAV: `loudMs` of a tone, then `quietMs` of silence.
QByteArray recording(int loudMs, int quietMs)
{
    constexpr int kRate = 16000;
    QByteArray pcm;
    for (int i = 0; i < kRate * loudMs / 1000; ++i) {
        const qint16 sample = (i % 32) < 16 ? 8000 : -8000;
        pcm.append(char(sample & 0xff)).append(char((sample >> 8) & 0xff));
    }
    pcm.append(QByteArray(kRate * quietMs / 1000 * 2, '\0'));
    QByteArray header("RIFF----WAVEfmt ");
    const auto le = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header.append(char((value >> (8 * i)) & 0xff));
    };
    le(16, 4);
    le(1, 2); // PCM
    le(1, 2); // mono
    le(kRate, 4);
    le(kRate * 2, 4);
    le(2, 2);
    le(16, 2);
    header.append("data");
    le(quint32(pcm.size()), 4);
    return header + pcm;
}

} // namespace

// The walker on an action that loses its work on a failed write (the list rewritten in place,
// errors ignored), on the mended one (a copy synced and renamed over, a notice when not) and on
// one whose notice says the work was saved when it was not.
class TestFaultWalk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsThePlantedFaultAndPassesTheMendedOne_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<quint64>("calls");
        // For each point in turn: what the walker finds there (empty: nothing).
        QTest::addColumn<QStringList>("findings");
        // The open fails before the list is cut: only the work is lost, untold. The write fails
        // after: the list is cut to nothing.
        QTest::newRow("planted") << QStringLiteral("planted") << quint64(2)
                                 << QStringList {QStringLiteral("the action's work is lost and no notice said so"),
                                        QStringLiteral("~/list.json is not JSON (illegal value at byte 0 of 0); what "
                                                       "was there before the action is lost; the action's work is "
                                                       "lost and no notice said so")};
        QTest::newRow("mended") << QStringLiteral("mended") << quint64(4)
                                << QStringList {QString(), QString(), QString(), QString()};
        // A notice that says the work was saved when it was not tells nothing.
        const QString boast = QStringLiteral("the action's work is lost and the notices do not say so: NOTICE: saved");
        QTest::newRow("told saved when not")
            << QStringLiteral("boastful") << quint64(4) << QStringList {boast, boast, boast, boast};
    }
    void findsThePlantedFaultAndPassesTheMendedOne()
    {
        QFETCH(QString, variant);
        QFETCH(quint64, calls);
        QFETCH(QStringList, findings);

        ProbeSave action(variant);
        FaultWalk walk(QStringLiteral(MURMELA_FAULTS_LIBRARY));
        const FaultWalkResult result = walk.walk(action);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.calls, calls);
        QStringList found;
        for (const FaultPoint &point : result.points) {
            QVERIFY2(point.reached, qPrintable(QString::number(point.number)));
            found.append(point.findings.join(QStringLiteral("; ")));
        }
        QCOMPARE(found, findings);
        QCOMPARE(result.findings(), findings.size() - findings.count(QString()));
        // The table names each point with a finding by its call and file.
        const QString table = FaultWalk::table({result});
        if (variant == QLatin1String("planted"))
            QVERIFY2(table.contains(QStringLiteral("#2 write ~/list.json: ")), qPrintable(table));
    }

    // Every file kind the walker judges, whole and damaged.
    void judgesTheFilesItKnows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("whole");
        QTest::newRow("JSON") << QStringLiteral("config.json") << QByteArray("{\"a\": 1}") << true;
        QTest::newRow("JSON cut short") << QStringLiteral("config.json") << QByteArray("{\"a\": ") << false;
        QTest::newRow("empty JSON") << QStringLiteral("config.json") << QByteArray() << false;
        QTest::newRow("not a database") << QStringLiteral("murmela.sqlite") << QByteArray(4096, 'x') << false;
        QTest::newRow("another kind") << QStringLiteral("audio.wav") << QByteArray("RIFF") << true;
    }
    void judgesTheFilesItKnows()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, whole);
        QTemporaryDir folder;
        const QString damage = fileDamage(written(folder, name, content));
        QVERIFY2(damage.isEmpty() == whole, qPrintable(damage));
    }

    // A dictation's recording counts as kept only with the whole speech in it: one a failed write
    // cut short, within the speech or in the silence after it, does not.
    void tellsAWholeRecordingFromACutOne_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("whole");
        QTest::newRow("the speech and the silence after it") << recording(800, 500) << true;
        QTest::newRow("cut within the speech") << recording(400, 0) << false;
        QTest::newRow("cut early in the silence after it") << recording(800, 50) << false;
        QTest::newRow("cut before the speech") << recording(0, 300) << false;
        QTest::newRow("the header alone") << recording(0, 0) << false;
        QTest::newRow("not a WAV") << QByteArray(4096, 'x') << false;
    }
    void tellsAWholeRecordingFromACutOne()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, whole);
        QTemporaryDir folder;
        QCOMPARE(holdsWholeSound(written(folder, QStringLiteral("recording.wav"), content), 100), whole);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestFaultWalk)
#include "tst_faultwalk.moc"
