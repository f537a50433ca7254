/*
 * Checks how UserDefaults puts settings on disk and reads them back, in a temporary home made anew
 * around each case. An earlier launch is played by a helper process that takes the key and the
 * serialised value as arguments; other cases write the file's bytes themselves or run several
 * instances side by side. The later cases hold the disk's write on its own thread, compare what
 * the instance answers with what onDisk() finds in the file, then let the write go. Where a write
 * is to be refused, an environment variable names the file for that stretch and has to be unset
 * before a write is expected to succeed again.
 */
#include <sys/stat.h>

#include <cerrno>
#include <thread>
#include <vector>

#include <QDataStream>
#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QTimeZone>
#include <QUrl>
#include <QFile>
#include <QFuture>
#include <QProcess>
#include <QTest>

#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "base/SettingsWriteWatch.h"
#include "base/UserDefaults.h"
#include "support/HeldDefaultsWrites.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// What the INI-based version wrote through QSettings for these values.
const QByteArray kIniFile = "[General]\n"
                            "Mind%20chat%20draft%20%E9=привет\n"
                            "clipboard.draft.selectedIDs=a, b\n"
                            "murmela.count=5\n"
                            "murmela.hud.originsByScreen=\"@ByteArray({\\\"screen_x\\\":{\\\"x\\\":1,\\\"y\\\":2}})\"\n"
                            "murmela.launchAtLogin=true\n"
                            "murmela.ratio=0.5\n"
                            "murmela.test%252Fslash=7\n"
                            "murmela.window.main=\"{{40, 30}, {640, 500}}\"\n"
                            "nav_rail_collapsed=false\n"
                            "voice.draft.search=\"standup, notes\"\n"
                            "voice.draft.selectedID=only\n";

const QString kKey = u"murmela.test.value"_s;

// The mask keeps the permission bits and drops the file type: a regular file's 0100600 becomes
// 0600. A failed stat gives 0, which equals neither 0600 nor 0700, so a missing file fails the
// comparisons made here.
mode_t fileModeOf(const QString &path)
{
    // The `struct` keyword is needed because a function of the same name hides the type; the empty
    // braces zero the fields.
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Runs a launch before this one in its own process: sets `key` to `value`, or removes it when
// `value` is invalid. This process has not opened the file, so it reads it afresh.
bool setInPreviousLaunch(const QString &key, const QVariant &value)
{
    QStringList arguments {key};
    // With an invalid value the key stays the sole argument. The helper then counts two arguments,
    // its own name and the key, and removes the key instead of setting it.
    if (value.isValid()) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The stream version has to match the one the helper reads with, or the bytes could be
        // decoded differently there. Base64 follows because a command line argument cannot carry
        // NUL bytes.
        out.setVersion(QDataStream::Qt_6_0);
        out << value;
        arguments.append(QString::fromLatin1(bytes.toBase64()));
    }
    QProcess writer;
    writer.start(QStringLiteral(USERDEFAULTS_WRITER_PATH), arguments);
    // False also when the helper did not start or did not end within the default wait. The exit
    // status is asked before the code, as the code means nothing after a crash; the helper returns
    // 2 without a key and 3 for a value it cannot decode.
    return writer.waitForFinished() && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
}

// The typed reader named by `reader`, with a fallback none of the stored values converts to.
QVariant readTyped(const UserDefaults &defaults, const QString &reader, const QString &key)
{
    if (reader == u"bool")
        return defaults.boolValue(key, true);
    if (reader == u"int")
        return defaults.intValue(key, -1);
    if (reader == u"double")
        return defaults.doubleValue(key, -1.5);
    // Any other reader name ends up here, so a misspelt one in a data row would be tested as text.
    return defaults.stringValue(key, u"fallback"_s);
}

using HeldWrites = test::HeldDefaultsWrites;

// What the file holds under `key`, read without an instance of its own.
QVariant onDisk(const QString &key)
{
    // Decodes the file's present bytes, so a change that an instance still holds in memory does
    // not show. An unreadable file and an absent key both give an invalid QVariant.
    QFile file(Paths::userDefaultsFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return UserDefaults::decodeFile(file.readAll()).values.value(key);
}

} // namespace

class TestUserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init() and cleanup() around each data row too, so a row does not find the file
    // of the row before it.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void valuesKeepTheirTypeAcrossARestart_data()
    {
        QTest::addColumn<QVariant>("value"); // invalid: set, then removed
        QTest::newRow("bool true") << QVariant(true);
        QTest::newRow("bool false") << QVariant(false);
        QTest::newRow("int") << QVariant(42);
        QTest::newRow("negative int") << QVariant(-7);
        // This is 2^53 + 1, which a double cannot hold: passing through one, as plain JSON numbers
        // often do, would give back 9007199254740992.
        QTest::newRow("64-bit int") << QVariant(qlonglong(9007199254740993LL));
        QTest::newRow("double") << QVariant(2.5);
        // JSON does not tell 3.0 from 3, so the type has to be stored along with the number.
        QTest::newRow("whole double") << QVariant(3.0);
        QTest::newRow("text with comma") << QVariant(u"standup, notes"_s);
        // A null QString inside a QVariant still makes a valid variant, so the key must exist
        // afterwards, unlike in the "absent" row.
        QTest::newRow("empty text") << QVariant(QString());
        QTest::newRow("text like a bool") << QVariant(u"true"_s);
        QTest::newRow("one-text list") << QVariant(QStringList {u"only"_s});
        QTest::newRow("empty list") << QVariant(QStringList {});
        QTest::newRow("text list") << QVariant(QStringList {u"a"_s, u"b, c"_s, u"ü"_s});
        // The length is given because the text holds a NUL: seven bytes of JSON, the NUL and 0xff
        // make nine. Without it the array would end before the NUL.
        QTest::newRow("bytes") << QVariant(QByteArray("{\"x\":1}\0\xff", 9));
        QTest::newRow("mixed list") << QVariant(QVariantList {u"a"_s, 7, true});
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), QTimeZone::utc()));
        QTest::newRow("point") << QVariant(QPoint(40, -30));
        QTest::newRow("size") << QVariant(QSize(640, 500));
        QTest::newRow("link") << QVariant(QUrl(u"https://a.example/x?y=1"_s));
        // JSON has no number for infinity, so this double needs another form in the file.
        QTest::newRow("endless double") << QVariant(std::numeric_limits<double>::infinity());
        QTest::newRow("absent") << QVariant();
    }
    void valuesKeepTheirTypeAcrossARestart()
    {
        QFETCH(QVariant, value);
        // Puts a value there first, so that the second launch has something to replace or, in the
        // "absent" row, to remove.
        QVERIFY(setInPreviousLaunch(kKey, u"earlier"_s));
        QVERIFY(setInPreviousLaunch(kKey, value));
        UserDefaults next;
        QCOMPARE(next.contains(kKey), value.isValid());
        const QVariant read = next.value(kKey, u"fallback"_s);
        if (!value.isValid()) {
            QCOMPARE(read, QVariant(u"fallback"_s));
            return;
        }
        // The types are compared on their own because QVariant's equality converts between
        // numbers: an int 3 equals a double 3.0 and would pass the next check.
        QCOMPARE(read.metaType(), value.metaType());
        QCOMPARE(read, value);
        QCOMPARE(next.keys(), QStringList {kKey});
    }

    // After a restart as before it: a value of another type reads as the caller's fallback.
    void typedReadersGiveTheFallbackForOtherTypes_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("bool as bool") << QVariant(false) << u"bool"_s << QVariant(false);
        // The bool fallback is true, so a 0 converted to false would show up here.
        QTest::newRow("int as bool") << QVariant(0) << u"bool"_s << QVariant(true);
        QTest::newRow("text as bool") << QVariant(u"false"_s) << u"bool"_s << QVariant(true);
        QTest::newRow("int as int") << QVariant(7) << u"int"_s << QVariant(7);
        QTest::newRow("text as int") << QVariant(u"5"_s) << u"int"_s << QVariant(-1);
        // Even a whole double is not taken as an int, though an int is taken as a double four rows
        // below.
        QTest::newRow("double as int") << QVariant(2.0) << u"int"_s << QVariant(-1);
        QTest::newRow("bool as int") << QVariant(true) << u"int"_s << QVariant(-1);
        // 2^40 is 1099511627776, above the largest int of 2147483647. Cutting it to its low 32
        // bits would give 0, so the expected -1 tells the fallback from a truncation.
        QTest::newRow("int beyond int") << QVariant(qlonglong(1) << 40) << u"int"_s << QVariant(-1);
        QTest::newRow("double as double") << QVariant(0.25) << u"double"_s << QVariant(0.25);
        QTest::newRow("int as double") << QVariant(3) << u"double"_s << QVariant(3.0);
        QTest::newRow("text as double") << QVariant(u"0.5"_s) << u"double"_s << QVariant(-1.5);
        QTest::newRow("text as text") << QVariant(u"x"_s) << u"string"_s << QVariant(u"x"_s);
        QTest::newRow("int as text") << QVariant(5) << u"string"_s << QVariant(u"fallback"_s);
        QTest::newRow("bool as text") << QVariant(true) << u"string"_s << QVariant(u"fallback"_s);
        QTest::newRow("list as text") << QVariant(QStringList {u"x"_s}) << u"string"_s << QVariant(u"fallback"_s);
        QTest::newRow("absent as text") << QVariant() << u"string"_s << QVariant(u"fallback"_s);
    }
    void typedReadersGiveTheFallbackForOtherTypes()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, reader);
        QFETCH(QVariant, expected);
        if (stored.isValid())
            QVERIFY(setInPreviousLaunch(kKey, stored));
        // Made after the helper has ended, so the first comparison rests on what was loaded from
        // the file; the second rests on what this same instance was given.
        UserDefaults next;
        QCOMPARE(readTyped(next, reader, kKey), expected);
        // The same within one launch.
        next.setValue(kKey, stored);
        // Removing the key makes it absent for the second comparison, whatever setValue() does
        // with an invalid value.
        if (!stored.isValid())
            next.remove(kKey);
        QCOMPARE(readTyped(next, reader, kKey), expected);
    }

    void iniFileOfTheEarlierVersionStillReads()
    {
        // Opening a file for writing creates the file but not its folder, so the folder comes
        // first.
        QVERIFY(Paths::ensureDir(Paths::configDir()));
        QFile ini(UserDefaults::legacyIniFile());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(kIniFile);
        ini.close();

        // Taken over at the first launch, read from the new file at the second.
        for (int launch = 1; launch <= 2; ++launch) {
            UserDefaults defaults;
            // Scalars were kept as text; the typed readers convert them as that version did.
            QCOMPARE(defaults.boolValue(u"murmela.launchAtLogin"_s), true);
            // The fallback is true here, so false can come only from the stored text.
            QCOMPARE(defaults.boolValue(u"nav_rail_collapsed"_s, true), false);
            QCOMPARE(defaults.intValue(u"murmela.count"_s), 5);
            QCOMPARE(defaults.doubleValue(u"murmela.ratio"_s), 0.5);
            // The key is escaped twice in the file: %25 stands for "%", which leaves "%2F", and
            // that in turn is the slash.
            QCOMPARE(defaults.intValue(u"murmela.test/slash"_s), 7);
            // The untyped reader shows what was really taken over: the text "7", which intValue()
            // turned into 7 just above.
            QCOMPARE(defaults.value(u"murmela.test/slash"_s), QVariant(u"7"_s));
            QCOMPARE(defaults.stringValue(u"murmela.window.main"_s), u"{{40, 30}, {640, 500}}"_s);
            QCOMPARE(defaults.stringValue(u"Mind chat draft é"_s), u"привет"_s);
            QCOMPARE(defaults.value(u"voice.draft.search"_s), QVariant(u"standup, notes"_s));
            QCOMPARE(defaults.value(u"voice.draft.selectedID"_s), QVariant(u"only"_s));
            // Without quotes the comma separates list items, so "a, b" becomes two texts; the
            // quoted "standup, notes" above stays one.
            QCOMPARE(defaults.value(u"clipboard.draft.selectedIDs"_s), QVariant(QStringList {u"a"_s, u"b"_s}));
            QCOMPARE(defaults.value(u"murmela.hud.originsByScreen"_s),
                QVariant(QByteArray(R"({"screen_x":{"x":1,"y":2}})")));
            // One key for each of the eleven lines below [General], so none was dropped or split.
            QCOMPARE(defaults.keys().size(), 11);
            // The second pass depends on this: the new file must exist before the next instance is
            // made.
            QVERIFY(defaults.flush());
            QVERIFY(QFile::exists(Paths::userDefaultsFile()));
        }
        // A value written since has its type.
        UserDefaults().setValue(u"murmela.count"_s, 6);
        // The instance that wrote the 6 was a temporary, gone at the end of its statement, so this
        // one reads the value from disk. It is an int now, where the INI file gave the text "5".
        QCOMPARE(UserDefaults().value(u"murmela.count"_s), QVariant(6));
        // Also shows that the old file is still there after the takeover, since a missing one
        // would give 0.
        QCOMPARE(fileModeOf(UserDefaults::legacyIniFile()), mode_t(0600));
    }

    void fileAndFolderAreTheOwnersOnly()
    {
        UserDefaults::shared().setValue(kKey, u"my draft"_s);
        // The write has to be done before the modes are read, or there might be no file yet.
        UserDefaults::shared().sync();
        QCOMPARE(fileModeOf(Paths::userDefaultsFile()), mode_t(0600));
        QCOMPARE(fileModeOf(Paths::configDir()), mode_t(0700));
    }

    // A value of a kind this version cannot read (a newer one wrote it) is written back as it was.
    void valuesOfAnUnknownKindAreCarriedThrough()
    {
        // Each key maps to an object whose member name tells the kind of the value. "string" is
        // known; "colour" is not.
        const QByteArray file = R"({"known": {"string": "x"}, "newer": {"colour": [1, 2, 3]}})";
        QVERIFY(Paths::ensureDir(Paths::configDir()));
        QFile out(Paths::userDefaultsFile());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        const UserDefaults::Decoded decoded = UserDefaults::decodeFile(file);
        QCOMPARE(decoded.values.value(u"known"_s), QVariant(u"x"_s));
        QCOMPARE(decoded.undecoded, QStringList {u"newer"_s});
        // An unknown kind is listed as undecoded but does not count as damage to the file.
        QVERIFY(!decoded.damaged);
        {
            UserDefaults defaults;
            // A change to an unrelated key makes the instance write the file again, which is when
            // the unread value could get lost.
            defaults.setValue(kKey, true);
            defaults.sync();
        }
        QFile in(Paths::userDefaultsFile());
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QJsonObject written = QJsonDocument::fromJson(in.readAll()).object();
        QCOMPARE(written.value(u"newer"_s).toObject().value(u"colour"_s).toArray().size(), 3);
        QCOMPARE(UserDefaults().stringValue(u"known"_s), u"x"_s);
    }

    // A QDataStream list reserves the length it states before reading: a few bytes that state
    // a billion texts would take gigabytes. Such a value is left unread and kept as it was.
    void aStreamedValueThatStatesAHugeListIsNotRead_data()
    {
        QTest::addColumn<QByteArray>("stream");
        // Builds the start of a streamed QVariant: the type id, the null flag and the stated
        // count, with no items after it. That is 4 + 1 + 4 = 9 bytes, yet 0x34d34d34 texts of 24
        // bytes each would reserve about 21 GB.
        const auto stated = [](quint32 typeId, quint32 count) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_0);
            out << typeId << quint8(0) << count;
            return bytes;
        };
        QTest::newRow("text list") << stated(QMetaType::QStringList, 0x34d34d34);
        QTest::newRow("mixed list") << stated(QMetaType::QVariantList, 0x7fffffff);
        QTest::newRow("byte list") << stated(QMetaType::QByteArrayList, 0x7fffffff);
        QByteArray hash;
        {
            QDataStream out(&hash, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_0);
            // A hash of one entry, cut off after its key "k". The bytes appended below become that
            // entry's value, so the huge count sits one level down, where a look at the outer type
            // alone would miss it.
            out << quint32(QMetaType::QVariantHash) << quint8(0) << quint32(1) << u"k"_s;
        }
        QTest::newRow("list inside a hash") << hash + stated(QMetaType::QStringList, 0x7fffffff);
    }
    void aStreamedValueThatStatesAHugeListIsNotRead()
    {
        QFETCH(QByteArray, stream);
        // The readable value beside the huge one shows that refusing one entry does not cost the
        // others.
        const QJsonObject file {{u"known"_s, QJsonObject {{u"int"_s, 3}}},
            {u"huge"_s, QJsonObject {{u"variant"_s, QString::fromLatin1(stream.toBase64())}}}};
        const UserDefaults::Decoded decoded = UserDefaults::decodeFile(QJsonDocument(file).toJson());
        QCOMPARE(decoded.values.value(u"known"_s), QVariant(3));
        QVERIFY(!decoded.values.contains(u"huge"_s));
        QCOMPARE(decoded.undecoded, QStringList {u"huge"_s});
    }

    void writesOfTwoInstancesBothSurvive()
    {
        UserDefaults first;
        first.setValue(u"gone"_s, 0);
        first.sync();
        UserDefaults second;
        // `second` has loaded the file by now, before "a" exists; that makes the order of the
        // writes below matter.
        QCOMPARE(second.keys(), QStringList {u"gone"_s});
        first.setValue(u"a"_s, 1);
        second.setValue(u"b"_s, 2);
        second.remove(u"gone"_s);
        first.sync();
        // This write comes last, from an instance that loaded no "a". Writing its own snapshot
        // whole would drop "a", so it may bring in just its own changes: "b" added and "gone"
        // removed.
        second.sync();
        UserDefaults next;
        QCOMPARE(next.keys(), (QStringList {u"a"_s, u"b"_s}));
        QCOMPARE(next.intValue(u"a"_s), 1);
        QCOMPARE(next.intValue(u"b"_s), 2);
    }

    void writesFromSeveralThreadsAllArrive()
    {
        constexpr int kThreads = 8;
        constexpr int kWrites = 150;
        UserDefaults &defaults = UserDefaults::shared();
        std::vector<std::thread> threads;
        // Counted here and compared after the join, since a failing QCOMPARE only returns from the
        // function it stands in, here the thread's lambda.
        std::atomic<int> mismatches = 0;
        for (int t = 0; t < kThreads; ++t) {
            // `t` is captured by value because the loop goes on changing it while the threads run;
            // the rest may be taken by reference as the threads are joined before it ends.
            threads.emplace_back([&, t] {
                for (int i = 0; i < kWrites; ++i) {
                    const QString key = u"thread%1.value%2"_s.arg(t).arg(i);
                    defaults.setValue(key, i);
                    // One key that all the threads fight over. Whose write comes last is open, so
                    // the end of the test checks its type and not its value.
                    defaults.setValue(u"shared.last"_s, t % 2 == 0);
                    if (defaults.intValue(key, -1) != i)
                        ++mismatches;
                    // Runs at i = 0, 50 and 100, so syncs of one thread overlap changes made by
                    // the others.
                    if (i % 50 == 0)
                        defaults.sync();
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(mismatches.load(), 0);
        defaults.sync();

        UserDefaults next;
        // 8 threads with 150 keys each make 1200, and the shared key makes 1201.
        QCOMPARE(next.keys().size(), kThreads * kWrites + 1);
        for (int t = 0; t < kThreads; ++t) {
            for (int i = 0; i < kWrites; ++i)
                QCOMPARE(next.value(u"thread%1.value%2"_s.arg(t).arg(i)), QVariant(i));
        }
        QCOMPARE(next.value(u"shared.last"_s).metaType(), QMetaType::fromType<bool>());
    }

    // The disk's write runs on a thread of its own: a change reads back at once while its write is
    // still held there, and a change made meanwhile lands after it, never under it.
    void aChangeReadsBackWhileItsWriteIsHeld()
    {
        UserDefaults defaults;
        defaults.setValue(kKey, 1);
        // Gets the 1 onto the disk before writes are held, so that the write caught below is the
        // one of 2.
        QVERIFY(defaults.sync());
        HeldWrites held;
        defaults.setValue(kKey, 2);
        QTRY_COMPARE(held.entered(), 1);
        QVERIFY(held.thread() != std::this_thread::get_id());
        QCOMPARE(defaults.intValue(kKey), 2);
        // The file still has the old value while the instance already answers 2, so the read above
        // did not come from the disk.
        QCOMPARE(onDisk(kKey), QVariant(1));
        defaults.setValue(kKey, 3);
        QCOMPARE(defaults.intValue(kKey), 3);
        held.release();
        QVERIFY(defaults.flush());
        QCOMPARE(onDisk(kKey), QVariant(3));
        QCOMPARE(UserDefaults().intValue(kKey), 3);
    }

    // A write the disk refuses after it was held is still told, and its change is kept for the
    // next write.
    void aRefusedWriteHeldAtTheDiskIsStillTold()
    {
        QObject observer;
        QList<QVariantMap> told;
        NotificationCenter::shared().observe(SettingsWriteWatch::kSettingsWriteFailedNotification, &observer,
            [&told](const QVariantMap &userInfo) { told.append(userInfo); });
        UserDefaults defaults;
        HeldWrites held;
        qputenv("MURMELA_WRITE_FAILS", "defaults.json");
        defaults.setValue(kKey, 5);
        QTRY_COMPARE(held.entered(), 1);
        // The write has begun but its outcome is not known yet, so nothing may be told.
        QVERIFY(told.isEmpty());
        held.release();
        QTRY_COMPARE(told.size(), 1);
        // Unset once the failure has been told; sooner, the held write might still have gone
        // through.
        qunsetenv("MURMELA_WRITE_FAILS");
        QCOMPARE(told.first().value(u"file"_s), QVariant(u"defaults.json"_s));
        QCOMPARE(told.first().value(u"error"_s).toInt(), ENOSPC);
        QCOMPARE(defaults.intValue(kKey), 5);
        QVERIFY(!onDisk(kKey).isValid());
        // No new change is made before this sync, so the 5 it writes is the one kept from the
        // refused write.
        QVERIFY(defaults.sync());
        QCOMPARE(onDisk(kKey), QVariant(5));
    }

    // The future of written() answers once the changes made before it are on disk, not before:
    // a held write leaves it open while its caller goes on; a refused one answers false and keeps
    // the change for the next write. With nothing pending it is ready at once.
    void writtenAnswersOnceTheChangeIsOnDisk_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("written") << false;
        QTest::newRow("refused") << true;
    }
    void writtenAnswersOnceTheChangeIsOnDisk()
    {
        QFETCH(bool, refused);
        UserDefaults defaults;
        defaults.setValue(kKey, 1);
        QVERIFY(defaults.sync());
        QFuture<bool> idle = defaults.written();
        QVERIFY(idle.isFinished());
        QVERIFY(idle.result());
        QObject observer;
        int told = 0;
        NotificationCenter::shared().observe(
            SettingsWriteWatch::kSettingsWriteFailedNotification, &observer, [&told](const QVariantMap &) { ++told; });
        HeldWrites held;
        if (refused)
            qputenv("MURMELA_WRITE_FAILS", "defaults.json");
        defaults.setValue(kKey, 2);
        // Asked for after the change, so the future covers the 2; the one taken above had nothing
        // to wait for.
        QFuture<bool> future = defaults.written();
        QTRY_COMPARE(held.entered(), 1);
        QVERIFY(held.thread() != std::this_thread::get_id());
        QVERIFY(!future.isFinished());
        QCOMPARE(onDisk(kKey), QVariant(1));
        held.release();
        future.waitForFinished();
        QCOMPARE(future.result(), !refused);
        // The writes queued behind it end before the disk takes writes again.
        QCOMPARE(defaults.flush(), !refused);
        qunsetenv("MURMELA_WRITE_FAILS");
        // A refused write leaves the file's earlier 1 in place.
        QCOMPARE(onDisk(kKey), QVariant(refused ? 1 : 2));
        if (refused) {
            // Waits with the event loop running, as the notice may arrive after the future has
            // answered.
            QTRY_COMPARE(told, 1);
            QVERIFY(defaults.sync());
            QCOMPARE(onDisk(kKey), QVariant(2));
        } else {
            QCOMPARE(told, 0);
        }
    }

    // The end of an instance (the quit's) waits for the write held at the disk and writes what
    // changed meanwhile; a refused one is told after the instance is gone.
    void theEndWaitsForAHeldWrite_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("written") << false;
        QTest::newRow("refused") << true;
    }
    void theEndWaitsForAHeldWrite()
    {
        QFETCH(bool, refused);
        QObject observer;
        int told = 0;
        NotificationCenter::shared().observe(
            SettingsWriteWatch::kSettingsWriteFailedNotification, &observer, [&told](const QVariantMap &) { ++told; });
        auto defaults = std::make_unique<UserDefaults>();
        defaults->setValue(kKey, 1);
        QVERIFY(defaults->sync());
        HeldWrites held;
        bool waited = false;
        // The release has to come from inside the wait: reset() below blocks this thread, so a
        // release placed after it would not be reached. `waited` then proves that the end did
        // wait.
        UserDefaults::setFlushWaitHookForTesting([&] {
            waited = true;
            held.release();
        });
        if (refused)
            qputenv("MURMELA_WRITE_FAILS", "defaults.json");
        defaults->setValue(kKey, 2);
        QTRY_COMPARE(held.entered(), 1);
        // Made while the write of 2 is held, so it is left for the end of the instance to write.
        defaults->setValue(kKey, 3);
        defaults.reset();
        // Unset only after the instance is gone, so in the refused row the last write fails as
        // well and the disk keeps the 1; in the other row it ends at 3.
        qunsetenv("MURMELA_WRITE_FAILS");
        QVERIFY(waited);
        QCOMPARE(onDisk(kKey), QVariant(refused ? 1 : 3));
        if (refused)
            QTRY_COMPARE(told, 1);
        else
            QCOMPARE(told, 0);
    }

private:
    // Held by pointer so that init() can make a new home and cleanup() can end it within the one
    // test object that serves all cases.
    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
