/*
 * Checks the words that name why a write failed, in two data-driven tests. One feeds errno values
 * and SQLite result codes to WriteFailureReason and compares the answer with exact English text,
 * so it depends on the language set before the first row runs. The other calls no mapping: it
 * reads each language's bundled table directly and looks up a fixed list of keys in it. A cause
 * added to the mapping therefore needs a row in the first test and a key in that list.
 */
#include <QtTest>

#include <cerrno>

#include <sqlite3.h>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/WriteFailureReason.h"
#include "support/TestMain.h"

using murmela::AppLanguage;
using murmela::AppLanguageStore;
namespace WriteFailureReason = murmela::WriteFailureReason;

namespace {

// everyLanguageTellsTheCausesApart checks just these keys, so a cause left out here could lack a
// translation unnoticed.
const QStringList kReasonKeys {QStringLiteral("writeFailure.diskFull"), QStringLiteral("writeFailure.readOnlyDisk"),
    QStringLiteral("writeFailure.notAllowed"), QStringLiteral("writeFailure.diskError"),
    QStringLiteral("writeFailure.damaged"), QStringLiteral("writeFailure.other"),
    QStringLiteral("writeFailure.unknown")};

} // namespace

class TestWriteFailureReason : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test function; the expected reasons below are
    // English literals and would not match under another language.
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    // The words a notice puts in its parentheses, from the errno a file write failed with or the
    // code an SQLite write failed with: only a full disk is called full.
    void eachFailureIsNamedAsWhatItWas_data()
    {
        QTest::addColumn<bool>("sqlite");
        QTest::addColumn<int>("code");
        // Read for SQLite rows only; errno rows carry their errno in code and leave this 0.
        QTest::addColumn<int>("systemErrno");
        QTest::addColumn<QString>("reason");
        const QString full = QStringLiteral("the disk is full");
        const QString diskError = QStringLiteral("the disk reported an error");
        QTest::newRow("ENOSPC") << false << ENOSPC << 0 << full;
        QTest::newRow("EDQUOT, a quota used up") << false << EDQUOT << 0 << full;
        QTest::newRow("EIO") << false << EIO << 0 << diskError;
        QTest::newRow("EROFS") << false << EROFS << 0 << QStringLiteral("the disk is read-only");
        QTest::newRow("EACCES") << false << EACCES << 0 << QStringLiteral("Murmela is not allowed to write there");
        QTest::newRow("EPERM") << false << EPERM << 0 << QStringLiteral("Murmela is not allowed to write there");
        QTest::newRow("ENOMEM, none of the above")
            << false << ENOMEM << 0 << QStringLiteral("the system refused the write");
        // Zero means no cause was recorded, which is worded differently from an errno that is
        // known but has no words of its own, such as ENOMEM above.
        QTest::newRow("no errno kept") << false << 0 << 0 << QStringLiteral("the cause is not known");
        QTest::newRow("SQLite: full") << true << SQLITE_FULL << 0 << full;
        // A refused write of a test's full disk makes no system call: what errno says is older.
        QTest::newRow("SQLite: full, a stale errno") << true << SQLITE_FULL << ENOENT << full;
        // This is an extended result code: SQLITE_IOERR_WRITE is 778, whose low byte is 10,
        // SQLITE_IOERR. A comparison with the primary code alone would miss it.
        QTest::newRow("SQLite: write I/O error, EIO") << true << SQLITE_IOERR_WRITE << EIO << diskError;
        QTest::newRow("SQLite: write I/O error, no errno") << true << SQLITE_IOERR_WRITE << 0 << diskError;
        // SQLite calls a failed fsync an I/O error whatever the disk said.
        QTest::newRow("SQLite: fsync I/O error, ENOSPC") << true << SQLITE_IOERR_FSYNC << ENOSPC << full;
        // The same SQLite code gives two answers: with errno 0 the file is at fault, with EROFS in
        // the next row the disk is.
        QTest::newRow("SQLite: read-only file")
            << true << SQLITE_READONLY << 0 << QStringLiteral("Murmela is not allowed to write there");
        QTest::newRow("SQLite: read-only disk")
            << true << SQLITE_READONLY << EROFS << QStringLiteral("the disk is read-only");
        QTest::newRow("SQLite: damaged") << true << SQLITE_CORRUPT << 0 << QStringLiteral("the file is damaged");
        QTest::newRow("SQLite: not a database") << true << SQLITE_NOTADB << 0 << QStringLiteral("the file is damaged");
        QTest::newRow("SQLite: can't open, EACCES")
            << true << SQLITE_CANTOPEN << EACCES << QStringLiteral("Murmela is not allowed to write there");
        QTest::newRow("SQLite: busy") << true << SQLITE_BUSY << 0 << QStringLiteral("the system refused the write");
    }

    void eachFailureIsNamedAsWhatItWas()
    {
        QFETCH(bool, sqlite);
        QFETCH(int, code);
        QFETCH(int, systemErrno);
        QFETCH(QString, reason);
        QCOMPARE(sqlite ? WriteFailureReason::ofSqlite(code, systemErrno) : WriteFailureReason::ofErrno(code), reason);
    }

    // In every language each cause has words of its own: none of them, the full disk's above all,
    // stands in for another.
    void everyLanguageTellsTheCausesApart_data()
    {
        QTest::addColumn<AppLanguage>("language");
        // Rows come from the enum's own table, so a language added there is tested without a
        // change here.
        for (AppLanguage language : murmela::rawValueTable(AppLanguage {}).all())
            QTest::newRow(qPrintable(murmela::toRaw(language))) << language;
    }

    void everyLanguageTellsTheCausesApart()
    {
        QFETCH(AppLanguage, language);
        const QHash<QString, QString> table
            = AppLanguageStore::readTable(AppLanguageStore::kBundledTables, murmela::toRaw(language));
        // Starts empty for each language, so two languages may share a wording.
        QSet<QString> seen;
        for (const QString &key : kReasonKeys) {
            const QString text = table.value(key);
            // A key missing from the hash yields an empty string, so this catches absent and blank
            // texts alike. It comes before the duplicate check, which would otherwise report a
            // second missing key as a repeated wording.
            QVERIFY2(!text.isEmpty(), qPrintable(key));
            QVERIFY2(!seen.contains(text), qPrintable(key + QStringLiteral(" says what another cause says")));
            seen.insert(text);
        }
    }
};

MURMELA_TEST_GUILESS_MAIN(TestWriteFailureReason)
#include "tst_writefailurereason.moc"
