/*
 * Checks how recordings left by a killed recorder are judged and recovered. The helpers build WAV
 * files with an empty recording's header and real speech, silence, hiss or a click behind it,
 * under names that carry a process id or none. LeftoverRecordings::recover() then runs on
 * temporary folders, and the tests look at which files moved, vanished or stayed, and at the
 * repaired headers and permissions. Ownership rests on a lock file per process id, which the tests
 * leave unlocked or hold with flock() to play a dead or a running copy.
 */
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <QUuid>

#include "dictation/audio/AudioRecorder.h"
#include "dictation/audio/LeftoverRecordings.h"
#include "dictation/audio/RecordingOwnership.h"
#include "support/TestMain.h"

using murmela::AudioRecorder;
using murmela::LeftoverRecordings;
using murmela::RecordingOwnership;

namespace {

// A process id no process has: above the kernel's largest.
constexpr qint64 kGonePid = 4194305;
// No process has this id either. Its copy counts as running only because the test holds the
// matching lock file.
constexpr qint64 kRunningPid = 4194306;

const QString kSpeechFile = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");

// Reads the file as bare 16-bit samples and scales them; a gain of 0.15 turns 10000 into 1500,
// about -16 dB. Keep the gain at or below 1, since larger values may not fit qint16. The result is
// empty when the file cannot be read, which initTestCase() turns into a skip.
QByteArray speech(double gain = 1.0)
{
    QFile file(kSpeechFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray samples = file.readAll();
    auto *values = reinterpret_cast<qint16 *>(samples.data());
    for (qsizetype i = 0; i < samples.size() / 2; ++i)
        values[i] = qint16(values[i] * gain);
    return samples;
}

QByteArray silence(int ms)
{
    // 16 samples of 2 bytes per millisecond at 16 kHz mono, so 3000 ms is 96000 bytes.
    return QByteArray(qsizetype(ms) * 32, '\0');
}

// Hiss of a quiet room: about -50 dBFS.
QByteArray hiss(int ms)
{
    QByteArray samples = silence(ms);
    auto *values = reinterpret_cast<qint16 *>(samples.data());
    // The upper bound is exclusive, so values run from -180 to 180. Their rms is about 104 of
    // 32768, which gives the -50 dBFS. The noise differs from run to run.
    for (qsizetype i = 0; i < samples.size() / 2; ++i)
        values[i] = qint16(QRandomGenerator::global()->bounded(-180, 181));
    return samples;
}

// A key click: 40 ms at full level amid silence.
QByteArray click()
{
    QByteArray loud(40 * 32, '\0');
    auto *values = reinterpret_cast<qint16 *>(loud.data());
    for (qsizetype i = 0; i < loud.size() / 2; ++i)
        values[i] = qint16(i % 2 ? 20000 : -20000);
    return silence(500) + loud + silence(500);
}

// A `pid` of 0 gives the form without an owner. The fresh UUID keeps several recordings of one
// process apart.
QString recordingName(qint64 pid)
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return pid ? QStringLiteral("murmela-%1-%2.wav").arg(pid).arg(uuid) : QStringLiteral("murmela-%1.wav").arg(uuid);
}

// A recording as a killed recorder leaves it: the header of an empty one, then the samples.
QString writeRecording(const QString &folder, const QString &name, const QByteArray &samples)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The header claims zero bytes of sound whatever follows, so the true length can only come
    // from the file's size.
    file.write(AudioRecorder::wavHeader(0) + samples);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// Moves the modification time back by `seconds`. ReadWrite opens the file without truncating it,
// so the samples survive. A failed QVERIFY leaves only this helper; the calling test goes on,
// marked as failed.
void age(const QString &path, qint64 seconds)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime));
}

// Returns the permission bits with the set-id and sticky bits, or -1 when stat() fails, so a
// missing file matches no expected mode.
int modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// WAV sizes are little-endian. Nothing checks the length: `bytes` must reach at least 4 bytes past
// `offset`.
quint32 sizeAt(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

} // namespace

class TestLeftoverRecordings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip here skips every test of the class, also those that could do without speech.
        if (speech().isEmpty())
            QSKIP("no speech file: install pocketsphinx-testdata");
    }

    void holdsSpeech_data()
    {
        QTest::addColumn<QByteArray>("samples");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing after the header") << QByteArray() << false;
        QTest::newRow("silence") << silence(3000) << false;
        QTest::newRow("a quiet room's hiss") << hiss(3000) << false;
        // Loud but only 40 ms long: a high peak alone must not pass for speech.
        QTest::newRow("one key click") << click() << false;
        QTest::newRow("speech") << speech() << true;
        QTest::newRow("speech far from the microphone, -16 dB") << speech(0.15) << true;
        // The speech starts 20 s in, so a look at the beginning alone would miss it.
        QTest::newRow("speech after a long silence") << silence(20000) + speech() << true;
    }
    void holdsSpeech()
    {
        QFETCH(QByteArray, samples);
        QFETCH(bool, expected);
        QTemporaryDir folder;
        const QString path = writeRecording(folder.path(), recordingName(kGonePid), samples);
        QCOMPARE(LeftoverRecordings::holdsSpeech(path), expected);
    }

    // Recordings of a copy that is gone are repaired and kept, or removed when silent; those of
    // a running copy, a recent one without an owner, and every file not a recording stay.
    void recoverTakesOnlyWhatNoRunningCopyOwns()
    {
        QTemporaryDir temporary;
        QTemporaryDir home;
        const QString tmp = temporary.path();
        const QString kept = home.filePath(QStringLiteral(".murmela/failed-recordings"));
        const QByteArray spoken = speech();

        // The copy that was killed: its lock file is there, nobody holds it.
        QFile goneLock(RecordingOwnership::lockPath(tmp, kGonePid));
        // Creates the lock file and closes it again without flock(), the state a killed process
        // leaves behind.
        QVERIFY(goneLock.open(QIODevice::WriteOnly));
        goneLock.close();
        const QString killedRecording = writeRecording(tmp, recordingName(kGonePid), silence(300) + spoken);
        const QString killedSilent = writeRecording(tmp, recordingName(kGonePid), silence(800));
        const QString killedShort = writeRecording(tmp, recordingName(kGonePid), {});
        // A copy whose lock was already cleaned up by another start.
        const QString noLock = writeRecording(tmp, recordingName(kGonePid + 10), spoken);
        // An earlier version's recording, untouched for an hour, and one written a minute ago.
        const QString oldUnowned = writeRecording(tmp, recordingName(0), spoken);
        // The two files without an owner differ only in age, 3600 s against 60 s, so the test
        // fixes the age limit only to somewhere between these.
        age(oldUnowned, 3600);
        const QString freshUnowned = writeRecording(tmp, recordingName(0), spoken);
        age(freshUnowned, 60);

        // A copy that runs: it holds its lock.
        const QByteArray runningLock = QFile::encodeName(RecordingOwnership::lockPath(tmp, kRunningPid));
        // flock() belongs to the open file description, so this lock also stands against another
        // open() of the file within this same process. The descriptor has to stay open until
        // recover() has run and the checks are done.
        const int held = ::open(runningLock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);
        const QString running = writeRecording(tmp, recordingName(kRunningPid), spoken);
        // No lock file is made for this process id in the folder, yet the recording of the calling
        // process must stay.
        const QString own = writeRecording(tmp, recordingName(::getpid()), spoken);
        // Files that are not recordings, and one with a recording's name that is something else.
        const QString sample = writeRecording(tmp, QStringLiteral("murmela-test-speech.wav"), spoken);
        const QString converted = writeRecording(tmp, QStringLiteral("murmela-sample-Ab12Cd.wav"), spoken);
        // Name and owner fit a leftover, but the content is 4000 times 'x' with no WAV header, so
        // it must be neither moved nor deleted.
        const QString foreign = QDir(tmp).filePath(recordingName(kGonePid));
        {
            QFile file(foreign);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4000, 'x'));
        }

        const LeftoverRecordings::Outcome outcome = LeftoverRecordings::recover(tmp, kept);
        // Kept are killedRecording, noLock and oldUnowned; removed are killedSilent and
        // killedShort. Files left in place count in neither number.
        QCOMPARE(outcome.kept, 3);
        QCOMPARE(outcome.removed, 2);
        QCOMPARE(outcome.folder, kept);

        for (const QString &gone : {killedRecording, killedSilent, killedShort, noLock, oldUnowned})
            QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
        for (const QString &stays : {freshUnowned, running, own, sample, converted, foreign})
            QVERIFY2(QFileInfo::exists(stays), qPrintable(stays));
        // The dead copy's lock file goes although the foreign file with the same process id stays;
        // the held one must remain.
        QVERIFY(!QFileInfo::exists(RecordingOwnership::lockPath(tmp, kGonePid)));
        QVERIFY(QFileInfo::exists(RecordingOwnership::lockPath(tmp, kRunningPid)));

        // The folder did not exist before, so recover() has to create it, open to its owner only.
        QCOMPARE(modeOf(kept), 0700);
        const QStringList keptFiles = QDir(kept).entryList(QDir::Files);
        QCOMPARE(keptFiles.size(), 3);
        QVERIFY(keptFiles.contains(QFileInfo(killedRecording).fileName()));
        const QString keptKilled = QDir(kept).filePath(QFileInfo(killedRecording).fileName());
        QFile repaired(keptKilled);
        QVERIFY(repaired.open(QIODevice::ReadOnly));
        const QByteArray bytes = repaired.readAll();
        // Everything behind the 44-byte header is sound, and the repaired header must say so. The
        // two size fields are also read directly: offset 40 holds the sound's length and offset 4
        // that length plus 36, the file size less 8.
        const quint32 pcm = quint32(bytes.size() - AudioRecorder::kHeaderSize);
        QCOMPARE(bytes.left(AudioRecorder::kHeaderSize), AudioRecorder::wavHeader(pcm));
        QCOMPARE(sizeAt(bytes, 4), 36 + pcm);
        QCOMPARE(sizeAt(bytes, 40), pcm);
        for (const QString &name : keptFiles)
            QCOMPARE(modeOf(QDir(kept).filePath(name)), 0600);
        ::close(held);
    }

    // Each data folder records into a folder of its own: a copy with another home, which shares
    // the temporary folder, finds none of this one's recordings, and its own recover.
    void aCopyOfAnotherHomeLeavesThisOnesRecordings()
    {
        QTemporaryDir homes;
        const QString ours = homes.filePath(QStringLiteral("ours/.murmela"));
        const QString theirs = homes.filePath(QStringLiteral("theirs/.murmela"));
        const QString ourFolder = RecordingOwnership::folderFor(ours);
        const QString theirFolder = RecordingOwnership::folderFor(theirs);
        QVERIFY(!ourFolder.isEmpty() && !theirFolder.isEmpty());
        // The same data folder must lead to the same recordings folder each time, or a later start
        // would not find what an earlier one left.
        QCOMPARE(RecordingOwnership::folderFor(ours), ourFolder);
        QVERIFY(ourFolder != theirFolder);
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(ourFolder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        QVERIFY(!writeRecording(ourFolder, recordingName(kGonePid), speech()).isEmpty());

        const QString theirKept = homes.filePath(QStringLiteral("theirs/kept"));
        // Recovering the other folder comes first and must find nothing; the next call then proves
        // that the recording was still there to be found.
        QCOMPARE(LeftoverRecordings::recover(theirFolder, theirKept).kept, 0);
        const QString ourKept = homes.filePath(QStringLiteral("ours/kept"));
        QCOMPARE(LeftoverRecordings::recover(ourFolder, ourKept).kept, 1);
        // These folders lie outside `homes`, so its clean-up does not reach them.
        QDir(ourFolder).removeRecursively();
        QDir(theirFolder).removeRecursively();
    }

    // The recorder names its files after its process and holds that process's lock meanwhile.
    void theRecordersNamesCarryALiveOwner()
    {
        QTemporaryDir temporary;
        const QString name = RecordingOwnership::newRecordingName(temporary.path());
        qint64 owner = 0;
        QVERIFY(RecordingOwnership::isRecordingName(name, &owner));
        QCOMPARE(owner, qint64(::getpid()));
        const QByteArray lock = QFile::encodeName(RecordingOwnership::lockPath(temporary.path(), owner));
        // Opened without O_CREAT, so this succeeds only if asking for a name has already created
        // the lock file.
        const int other = ::open(lock.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(other >= 0);
        // LOCK_NB makes flock() return -1 at once while the lock is held; without it the test
        // would hang here. The second open() is what makes the conflict show within one process.
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), -1);
        ::close(other);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestLeftoverRecordings)
#include "tst_leftoverrecordings.moc"
