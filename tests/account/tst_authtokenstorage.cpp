/*
 * Tests how sign-in tokens are kept in a JSON file: its modes, its keys, loads that find nothing
 * usable, deletion and refused writes. Each test gets its own temporary home and a 022 umask from
 * init, and cleanup undoes both. Most tests save through the store and then inspect the file
 * directly, or plant raw bytes and load them. The write hook, the umask, the notification center
 * and the environment variable belong to the whole process, so whatever a test sets lasts until it
 * is reset.
 */
#include <QtTest>

#include <cerrno>

#include <sys/stat.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "account/AuthTokenStorage.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/WriteFailureReason.h"
#include "platform/UserNotificationCenter.h"
#include "support/DBusSession.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::AuthTokenStorage;
using murmela::StoredAuthTokens;
using murmela::test::runTask;

namespace {

// Gives -1 when stat fails, which no real mode equals. The mask drops the file type, so a regular
// file of mode 0600 compares as plain 0600.
int modeOf(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Reads the file without the store's own load. A missing file and damaged JSON both give an empty
// object, so a later key check fails by comparison.
QJsonObject fileObject()
{
    QFile file(AuthTokenStorage::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

class NoticeCenter final : public murmela::UserNotificationCenter
{
public:
    QList<murmela::UserNotificationRequest> requests;
    void add(const murmela::UserNotificationRequest &request) override { requests.append(request); }
};

// The folder is made first because open does not create one, and the bytes are flushed as the file
// goes out of scope. A failed QVERIFY leaves only this helper; the calling test runs on.
void writeFile(const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(AuthTokenStorage::filePath()).absolutePath());
    QFile file(AuthTokenStorage::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The file store, as used when no Secret Service answers. A private bus with no Secret Service
// keeps the machine's own keyring out of reach.
class TestAuthTokenStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_bus.isValid(), qPrintable(m_bus.errorString()));
        QCOMPARE(AuthTokenStorage::detectBackend(), AuthTokenStorage::Backend::File);
    }

    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        QVERIFY(m_home->isValid());
        // umask returns the mask it replaces, which cleanup puts back. A 022 mask takes away only
        // write bits, so it cannot turn a wider mode into 0600.
        m_savedUmask = ::umask(022);
    }

    void cleanup()
    {
        // Qt Test calls cleanup after a failed test too. A hook left in place would hold
        // references to locals of a test that has returned.
        AuthTokenStorage::setBeforeWriteHook({});
        ::umask(m_savedUmask);
        m_home.reset();
    }

    void fileIsPrivateFromItsCreation()
    {
        // Under a 022 umask a file created the ordinary way is 0644 until it is changed.
        int modeWhileHeld = -1;
        qint64 sizeWhileHeld = -1;
        QString heldPath;
        // The hook runs while the file exists but is still empty. Size 0 together with mode 0600
        // shows that the mode is narrowed before any token is written. The -1 starting values make
        // the checks fail if the hook never runs.
        AuthTokenStorage::setBeforeWriteHook([&](const QString &path) {
            heldPath = path;
            modeWhileHeld = modeOf(path);
            sizeWhileHeld = QFileInfo(path).size();
        });
        AuthTokenStorage::saveToFile({QStringLiteral("access"), QStringLiteral("refresh"), std::nullopt});

        QVERIFY(!heldPath.isEmpty());
        // The held file shares the final file's folder, so a rename between them stays within one
        // directory. Its absence after the save shows that no second copy of the tokens is left
        // behind.
        QCOMPARE(QFileInfo(heldPath).absolutePath(), QFileInfo(AuthTokenStorage::filePath()).absolutePath());
        QCOMPARE(sizeWhileHeld, 0);
        QCOMPARE(modeWhileHeld, 0600);
        QCOMPARE(modeOf(AuthTokenStorage::filePath()), 0600);
        QCOMPARE(modeOf(m_home->filePath(QStringLiteral(".murmela"))), 0700);
        QVERIFY(!QFileInfo::exists(heldPath));
    }

    void replacingKeepsTheFilePrivate()
    {
        writeFile("{}");
        // These flags make 0644, so the old file is open to group and others. The 0600 expected
        // after the save cannot be inherited from it.
        QFile::setPermissions(AuthTokenStorage::filePath(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
        QDir().mkpath(m_home->filePath(QStringLiteral(".murmela")));
        AuthTokenStorage::saveToFile({QStringLiteral("a2"), std::nullopt, std::nullopt});
        QCOMPARE(modeOf(AuthTokenStorage::filePath()), 0600);
        QCOMPARE(modeOf(m_home->filePath(QStringLiteral(".murmela"))), 0700);
        QCOMPARE(fileObject().value(QLatin1String("accessToken")).toString(), QStringLiteral("a2"));
    }

    void recordKeys_data()
    {
        QTest::addColumn<std::optional<QString>>("refresh");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("access only") << std::optional<QString>() << std::optional<QString>()
                                     << QStringList {QStringLiteral("accessToken")};
        // QJsonObject lists its keys in sorted order, so email comes before refreshToken whatever
        // order they were written in.
        QTest::newRow("all three") << std::optional(QStringLiteral("r")) << std::optional(QStringLiteral("a@b.c"))
                                   << QStringList {QStringLiteral("accessToken"), QStringLiteral("email"),
                                          QStringLiteral("refreshToken")};
    }

    void recordKeys()
    {
        QFETCH(std::optional<QString>, refresh);
        QFETCH(std::optional<QString>, email);
        QFETCH(QStringList, keys);
        const StoredAuthTokens record {QStringLiteral("a"), refresh, email};
        AuthTokenStorage::saveToFile(record);
        QCOMPARE(fileObject().keys(), keys);
        // Compact JSON, one line.
        QFile file(AuthTokenStorage::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains('\n'));
        QCOMPARE(runTask(AuthTokenStorage(AuthTokenStorage::Backend::File).load()), std::optional(record));
    }

    void unusableFileReadsAsNone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty access token") << QByteArray(R"({"accessToken":"","refreshToken":"r"})");
        QTest::newRow("damaged") << QByteArray(R"({"accessToken":)");
        QTest::newRow("wrong type") << QByteArray(R"({"accessToken":5})");
        // Empty content tells the test to write no file at all, not an empty one.
        QTest::newRow("no file") << QByteArray();
    }

    // For rows with content, the last check also shows that a load leaves the unusable file in
    // place.
    void unusableFileReadsAsNone()
    {
        QFETCH(QByteArray, content);
        if (!content.isEmpty())
            writeFile(content);
        QVERIFY(!runTask(AuthTokenStorage(AuthTokenStorage::Backend::File).load()));
        // Nothing is written by a load that finds nothing.
        QCOMPARE(QFileInfo::exists(AuthTokenStorage::filePath()), !content.isEmpty());
    }

    void clearDeletesTheFile()
    {
        const AuthTokenStorage storage(AuthTokenStorage::Backend::File);
        storage.save({QStringLiteral("a"), QStringLiteral("r"), std::nullopt});
        QVERIFY(QFileInfo::exists(AuthTokenStorage::filePath()));
        storage.clear();
        QVERIFY(!QFileInfo::exists(AuthTokenStorage::filePath()));
        storage.clear();
    }

    void failedWriteIsLogged()
    {
        // A plain file where the folder should be.
        QFile blocker(m_home->filePath(QStringLiteral(".murmela")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The folder cannot be made where a plain file has its name, so the save fails. It has to
        // log that and return normally, and the token must stay out of the log.
        AuthTokenStorage::saveToFile({QStringLiteral("secret-access"), std::nullopt, std::nullopt});
        const QString log = murmela::test::loggedText();
        QVERIFY(log.contains(QLatin1String("[ERROR] Auth file save failed: ")));
        QVERIFY(!log.contains(QLatin1String("secret-access")));
    }

    // A sign-in that reaches no store is lost at the next start: the user is told once, until a
    // write keeps it again, and the file keeps the sign-in it held.
    void aSignInNotStoredIsToldOnce()
    {
        const auto center = std::make_shared<NoticeCenter>();
        murmela::MurmelaNotifier::setCenter(center);
        const AuthTokenStorage storage(AuthTokenStorage::Backend::File);
        QVERIFY(storage.save({QStringLiteral("first"), std::nullopt, std::nullopt}));
        // While the variable names this file, saves to it are refused. Five saves follow the
        // course kept, refused and told, refused silently, kept, refused and told again, which
        // makes two notices.
        qputenv("MURMELA_WRITE_FAILS", "auth-tokens.json");
        QVERIFY(!storage.save({QStringLiteral("second"), std::nullopt, std::nullopt}));
        QVERIFY(!storage.save({QStringLiteral("third"), std::nullopt, std::nullopt}));
        QTRY_COMPARE(center->requests.size(), 1);
        QCOMPARE(center->requests.first().title, murmela::AppLanguageStore::shared().t(u"notify.signInNotKept.title"));
        // The refused write is a full disk's, and said to be one.
        QVERIFY2(center->requests.first().body.contains(murmela::WriteFailureReason::ofErrno(ENOSPC)),
            qPrintable(center->requests.first().body));
        QCOMPARE(AuthTokenStorage::readFile()->accessToken, QStringLiteral("first"));
        QVERIFY(murmela::test::loggedText().contains(QLatin1String("[ERROR] Auth: the sign-in could not be stored")));

        qunsetenv("MURMELA_WRITE_FAILS");
        // This kept write re-arms the notice; without it the fifth save would be refused as
        // silently as the third.
        QVERIFY(storage.save({QStringLiteral("fourth"), std::nullopt, std::nullopt}));
        qputenv("MURMELA_WRITE_FAILS", "auth-tokens.json");
        QVERIFY(!storage.save({QStringLiteral("fifth"), std::nullopt, std::nullopt}));
        QTRY_COMPARE(center->requests.size(), 2);
        qunsetenv("MURMELA_WRITE_FAILS");
        murmela::MurmelaNotifier::setCenter(nullptr);
    }

private:
    murmela::test::DBusSession m_bus;
    std::unique_ptr<murmela::test::TempHome> m_home;
    mode_t m_savedUmask = 022;
};

MURMELA_TEST_GUILESS_MAIN(TestAuthTokenStorage)
#include "tst_authtokenstorage.moc"
