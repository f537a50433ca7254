/*
 * Runs the token storage against a live keyring and a token file, covering plain use of the Secret
 * Service and the moves between the two backends. Writes are queued and return early, so a test
 * must let a later read answer, through load, readKeychain or settle, before it counts items.
 * Items are counted by asking the daemon, independent of the storage's own loading. init empties
 * the keyring before a test, while the home directory stays the same throughout, so tests that
 * leave a token file delete it themselves.
 */
#include <QtTest>

#include <sys/stat.h>

#include "account/AuthTokenStorage.h"
#include "support/DBusSession.h"
#include "support/LoggedText.h"
#include "support/SecretServiceDaemon.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::AuthTokenStorage;
using murmela::StoredAuthTokens;
using murmela::test::runTask;
using Backend = murmela::AuthTokenStorage::Backend;

namespace {

// Matches on the two attributes the storage files its items under, service and account. Counting
// shows duplicates, which reading a value back would hide.
int itemsOf(const char *account)
{
    return murmela::test::SecretServiceDaemon::countItems(
        {{QStringLiteral("server"), QLatin1String(AuthTokenStorage::kService)},
            {QStringLiteral("user"), QLatin1String(account)}});
}

// Secret Service jobs run in order: once a read has answered, every earlier write has landed.
void settle()
{
    // The account name is arbitrary and needs no item; an answer of "nothing found" marks the
    // place in the queue just as well.
    runTask(AuthTokenStorage::readKeychain(QStringLiteral("settle")));
}

int fileModeOf(const QString &path)
{
    // The keyword struct is needed because stat is also the name of a function.
    struct stat info
    {
    };
    // The mask drops the file type bits: a regular file with mode 0100600 gives 0600. A failed
    // stat gives -1, which no masked mode can equal.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

// The token storage against a real gnome-keyring-daemon on a private session bus, unlocked with a
// test password. The bus and the daemon live for the whole program: the Secret Service client
// binds to the first session bus it sees.
class TestSecretServiceStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_bus = std::make_unique<murmela::test::DBusSession>();
        QVERIFY2(m_bus->isValid(), qPrintable(QStringLiteral("private D-Bus: ") + m_bus->errorString()));
        // Asked before the daemon starts: a session bus without a Secret Service means the file
        // backend. The same question after the start must give the other answer, so the order of
        // these steps is part of the test.
        QCOMPARE(AuthTokenStorage::detectBackend(), Backend::File);
        m_keyring = std::make_unique<murmela::test::SecretServiceDaemon>();
        QVERIFY2(m_keyring->isValid(), qPrintable(m_keyring->errorString()));
        QCOMPARE(AuthTokenStorage::detectBackend(), Backend::SecretService);
    }

    void cleanupTestCase()
    {
        // The daemon is a client of the bus, so it goes first.
        m_keyring.reset();
        m_bus.reset();
    }

    void init()
    {
        const AuthTokenStorage storage(Backend::SecretService);
        // clear returns before the items are gone; without the settle that follows, the count
        // could still see those of the previous test.
        storage.clear();
        settle();
        QCOMPARE(itemsOf(AuthTokenStorage::kAccessAccount), 0);
    }

    void roundTripKeepsNoEmail()
    {
        const AuthTokenStorage storage(Backend::SecretService);
        // The e-mail goes in but is not stored with the tokens, so the loaded record has it unset.
        storage.save({QStringLiteral("access-1"), QStringLiteral("refresh-1"), QStringLiteral("a@b.c")});
        const auto loaded = runTask(storage.load());
        QCOMPARE(loaded, std::optional(StoredAuthTokens {QStringLiteral("access-1"), QStringLiteral("refresh-1"), {}}));
        // With a working Secret Service the tokens must not be left in a file as well.
        QVERIFY(!QFileInfo::exists(AuthTokenStorage::filePath()));
    }

    void savingTwiceLeavesOneItem()
    {
        AuthTokenStorage::saveKeychain(QStringLiteral("one"), QLatin1String(AuthTokenStorage::kAccessAccount));
        AuthTokenStorage::saveKeychain(QStringLiteral("two"), QLatin1String(AuthTokenStorage::kAccessAccount));
        // The read queues behind both saves, so it sees the second value, and the count after it
        // needs no settle.
        QCOMPARE(runTask(AuthTokenStorage::readKeychain(QLatin1String(AuthTokenStorage::kAccessAccount))),
            std::optional(QStringLiteral("two")));
        QCOMPARE(itemsOf(AuthTokenStorage::kAccessAccount), 1);
    }

    void absentRefreshDeletesItsItem()
    {
        const AuthTokenStorage storage(Backend::SecretService);
        storage.save({QStringLiteral("a"), QStringLiteral("r"), std::nullopt});
        // A missing refresh token means "delete the stored one" and not "leave it": otherwise "r"
        // from the first save would come back paired with "a2".
        storage.save({QStringLiteral("a2"), std::nullopt, std::nullopt});
        QCOMPARE(runTask(storage.load()), std::optional(StoredAuthTokens {QStringLiteral("a2"), {}, {}}));
        QCOMPARE(itemsOf(AuthTokenStorage::kRefreshAccount), 0);
    }

    void clearDeletesBothItems()
    {
        const AuthTokenStorage storage(Backend::SecretService);
        storage.save({QStringLiteral("a"), QStringLiteral("r"), std::nullopt});
        storage.clear();
        settle();
        QCOMPARE(itemsOf(AuthTokenStorage::kAccessAccount), 0);
        QCOMPARE(itemsOf(AuthTokenStorage::kRefreshAccount), 0);
        // With both items gone, load gives an empty optional and not a record of empty strings.
        QVERIFY(!runTask(storage.load()));
    }

    void fileMovesIntoTheSecretService()
    {
        const StoredAuthTokens record {QStringLiteral("fa"), QStringLiteral("fr"), QStringLiteral("me@x.org")};
        // The record is placed in the file directly, as a session with the file backend would
        // leave it; loading through the other backend then triggers the move.
        AuthTokenStorage::saveToFile(record);
        const auto loaded = runTask(AuthTokenStorage(Backend::SecretService).load());
        // This session keeps the file's e-mail; the Secret Service holds the tokens only.
        QCOMPARE(loaded, std::optional(record));
        // The file is deleted once its tokens are taken over, so the next load does not find it
        // and move it again.
        QVERIFY(!QFileInfo::exists(AuthTokenStorage::filePath()));
        QCOMPARE(runTask(AuthTokenStorage::readKeychain(QLatin1String(AuthTokenStorage::kRefreshAccount))),
            std::optional(QStringLiteral("fr")));
        QCOMPARE(murmela::test::loggedText().count(
                     QLatin1String("Migrated auth tokens from ~/.murmela/auth-tokens.json to the Secret Service")),
            1);
    }

    void itemsMoveIntoTheFile()
    {
        // No settle is needed after this save: the load below reads the items through the same
        // queue and so comes after the write.
        AuthTokenStorage(Backend::SecretService).save({QStringLiteral("ka"), QStringLiteral("kr"), std::nullopt});
        const AuthTokenStorage fileStorage(Backend::File);
        const QLatin1String line("Migrated auth tokens from the Secret Service to ~/.murmela/auth-tokens.json");
        // Counted as a difference, so the check holds whatever the log already contains.
        const int linesBefore = int(murmela::test::loggedText().count(line));

        const auto loaded = runTask(fileStorage.load());
        QCOMPARE(loaded, std::optional(StoredAuthTokens {QStringLiteral("ka"), QStringLiteral("kr"), {}}));
        // The file now holds the tokens in plain form, so it must be readable and writable by its
        // owner alone.
        QCOMPARE(fileModeOf(AuthTokenStorage::filePath()), 0600);
        // The move also queues the deletion of the items, which may not have landed when load
        // returns.
        settle();
        QCOMPARE(itemsOf(AuthTokenStorage::kAccessAccount), 0);
        QCOMPARE(itemsOf(AuthTokenStorage::kRefreshAccount), 0);
        // Once moved, the file answers and nothing moves again.
        QCOMPARE(runTask(fileStorage.load()), loaded);
        QCOMPARE(int(murmela::test::loggedText().count(line)), linesBefore + 1);
        // The home outlives this test, and a leftover file would be picked up by a later load.
        AuthTokenStorage::deleteFile();
    }

    void validFileWinsOverItems()
    {
        AuthTokenStorage(Backend::SecretService).save({QStringLiteral("ka"), QStringLiteral("kr"), std::nullopt});
        // The file has no refresh token while the keyring does. The loaded record must equal the
        // file's, so "kr" is not mixed in to fill the gap.
        const StoredAuthTokens record {QStringLiteral("fa"), std::nullopt, QStringLiteral("f@x.org")};
        AuthTokenStorage::saveToFile(record);
        QCOMPARE(runTask(AuthTokenStorage(Backend::File).load()), std::optional(record));
        settle();
        // The items stay where they are: a file that already answers starts no move, and so no
        // deletion.
        QCOMPARE(itemsOf(AuthTokenStorage::kAccessAccount), 1);
        AuthTokenStorage::deleteFile();
    }

private:
    murmela::test::TempHome m_home;
    std::unique_ptr<murmela::test::DBusSession> m_bus;
    std::unique_ptr<murmela::test::SecretServiceDaemon> m_keyring;
};

MURMELA_TEST_GUILESS_MAIN(TestSecretServiceStorage)
#include "tst_secretservicestorage.moc"
