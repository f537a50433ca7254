/*
 * Runs NotesObsidianClient against a local FakeService and checks both ends of an archive import:
 * the multipart request that reaches the service, and the result or error that comes back to the
 * caller. readArchive() turns a path into bytes and importVaultZip() sends bytes already in
 * memory, so the size cap is tested on each of them separately. Coroutines expected to finish go
 * through runTask(), those expected to throw through failureOf(). The last test covers a sync
 * runner that throws instead of syncing.
 */
#include <sys/stat.h>

#include <QtTest>

#include "account/UrlError.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/services/NotesObsidianClient.h"
#include "notes/database/NotesSyncRunner.h"
#include "support/FakeNotesAttachments.h"
#include "support/FakeService.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/ThrownError.h"

using murmela::AppLanguageStore;
using murmela::NotesObsidianClient;
using murmela::NotesObsidianError;
using murmela::UrlError;
using murmela::test::failureOf;
using murmela::test::FakeNotesAttachments;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;
using murmela::test::ThrownError;
using ImportResult = NotesObsidianClient::ImportResult;

namespace {

const QString kObsidianToken = QStringLiteral("tok-5ecret-value");
const QString kPath = QStringLiteral("/v1/sync/notes/import/obsidian");

// Takes everything after "boundary=" (nine characters) to the end of the header value. This works
// only while the boundary is the last parameter and is not quoted. A header without one gives an
// empty array.
QByteArray boundaryOf(const QByteArray &contentType)
{
    const qsizetype at = contentType.indexOf("boundary=");
    return at < 0 ? QByteArray() : contentType.mid(at + 9);
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, not just around each test function, so
// routes and recorded requests never carry over from one row to the next. The _data slots run
// before init() and must not touch the members.
class TestNotesObsidianClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failed QVERIFY here makes Qt Test skip the test function, so the tests can use m_service
    // without checking it.
    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_base = m_service->baseUrl(QStringLiteral("/v1/")).toString();
    }

    // Tears down in the reverse order of init(), so the service is gone before the home it was
    // started under.
    void cleanup()
    {
        m_service.reset();
        m_home.reset();
    }

    void importsTheArchive_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<bool>("trailingSlash");
        const QByteArray zip("PK\x03\x04 vault bytes\r\n--not-a-boundary\r\n", 40);
        QTest::newRow("200") << 200 << zip << true;
        QTest::newRow("201, base without a slash") << 201 << zip << false;
        // An empty archive is still one complete part.
        QTest::newRow("empty archive") << 200 << QByteArray() << true;
    }

    void importsTheArchive()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, zip);
        QFETCH(bool, trailingSlash);
        m_service->addRoute("POST", kPath,
            FakeResponse::json(status,
                QJsonObject {{QStringLiteral("version"), 42}, {QStringLiteral("imported"), 3},
                    {QStringLiteral("notes_count"), 17}}));
        // m_base ends in "/v1/"; chopping one character gives "/v1". Both forms must reach exactly
        // kPath, because the route and the request lookup below use that path and a doubled or
        // missing slash would match neither.
        const QString base = trailingSlash ? m_base : m_base.chopped(1);
        const ImportResult result
            = runTask(NotesObsidianClient::importVaultZip(base, kObsidianToken, zip, QStringLiteral("Vault.zip")));
        // The fields compare in the order version, imported, notes_count. The extra parentheses
        // keep the preprocessor from splitting the braced list at its commas.
        QCOMPARE(result, (ImportResult {42, 3, 17}));

        const auto requests = m_service->requests("POST", kPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).header("authorization"), QByteArray("Bearer ") + kObsidianToken.toUtf8());
        const QByteArray contentType = requests.at(0).header("content-type");
        // Only the prefix of the boundary is fixed here; the rest is read back from the header, so
        // the client may choose a different ending for each request.
        QVERIFY2(contentType.startsWith("multipart/form-data; boundary=Murmela-"), contentType.constData());
        const auto parts = FakeNotesAttachments::parseMultipart(requests.at(0).body, boundaryOf(contentType));
        // The archive must be the sole part: an additional form field would fail here.
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts.at(0).name, QStringLiteral("file"));
        QCOMPARE(parts.at(0).filename, std::optional(QStringLiteral("Vault.zip")));
        QCOMPARE(parts.at(0).contentType, QByteArray("application/zip"));
        QCOMPARE(parts.at(0).data, zip);
    }

    void fileNameInTheHeader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("parameter");
        // The expected values include the surrounding quotes of the parameter. Inside them a quote
        // becomes backslash-quote and a backslash is doubled, so the name cannot end the quoted
        // string early.
        QTest::newRow("quote") << QStringLiteral("my \"vault\".zip") << QByteArray("\"my \\\"vault\\\".zip\"");
        QTest::newRow("backslash") << QStringLiteral("a\\b.zip") << QByteArray("\"a\\\\b.zip\"");
        QTest::newRow("line breaks") << QStringLiteral("a\r\nb.zip") << QByteArray("\"ab.zip\"");
        // The quote is escaped and all six CR and LF characters are dropped, which leaves the
        // would-be header as plain text inside the file name. If a line break survived, the part
        // would gain a second header line.
        QTest::newRow("a header smuggled in") << QStringLiteral("v.zip\"\r\nContent-Type: text/html\r\n\r\n<b>")
                                              << QByteArray("\"v.zip\\\"Content-Type: text/html<b>\"");
        // Non-ASCII characters are expected as plain UTF-8 bytes, neither percent-encoded nor
        // moved to a separate parameter.
        QTest::newRow("non-ASCII") << QStringLiteral("Notizen Grüße.zip")
                                   << "\"" + QStringLiteral("Notizen Grüße.zip").toUtf8() + "\"";
    }

    void fileNameInTheHeader()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, parameter);
        m_service->addRoute("POST", kPath,
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("version"), 1}, {QStringLiteral("imported"), 0},
                    {QStringLiteral("notes_count"), 0}}));
        runTask(NotesObsidianClient::importVaultZip(m_base, kObsidianToken, "PK", name));
        // value(0) gives a default-constructed request when none arrived, where at(0) would abort
        // the whole run on an out-of-range index.
        const auto request = m_service->requests("POST", kPath).value(0);
        const auto parts
            = FakeNotesAttachments::parseMultipart(request.body, boundaryOf(request.header("content-type")));
        QCOMPARE(parts.size(), 1);
        // Compares the complete header line, so an additional parameter or a different order fails
        // too. The content type is checked next to show that the file name did not replace it.
        QCOMPARE(parts.at(0).disposition, "Content-Disposition: form-data; name=\"file\"; filename=" + parameter);
        QCOMPARE(parts.at(0).contentType, QByteArray("application/zip"));
    }

    // Anything outside 2xx throws; the error names the status, never the body.
    void serviceErrors_data()
    {
        QTest::addColumn<int>("status");
        // 300 is the first status above the accepted range, so a check written as "below 400"
        // would fail on this row.
        QTest::newRow("300") << 300;
        QTest::newRow("400") << 400;
        QTest::newRow("413") << 413;
        QTest::newRow("500") << 500;
    }

    void serviceErrors()
    {
        QFETCH(int, status);
        // The body carries a note-like word, "Diary", so that the check on the message below can
        // tell whether text from the answer leaked into it.
        m_service->addRoute(
            "POST", kPath, FakeResponse::raw(status, "{\"error\":\"vault 'Diary' is broken\"}", "application/json"));
        const auto failure
            = failureOf(NotesObsidianClient::importVaultZip(m_base, kObsidianToken, "PK", QStringLiteral("v.zip")));
        QVERIFY(failure);
        QCOMPARE(failure->domain, QString::fromLatin1(UrlError::kDomain));
        QCOMPARE(failure->code, int(UrlError::Code::badServerResponse));
        QVERIFY2(failure->message.contains(QString::number(status)), qPrintable(failure->message));
        QVERIFY(!failure->message.contains(QStringLiteral("Diary")));
        // The token went out with this request, so this checks that the failure path did not write
        // it to the log.
        QVERIFY(!murmela::test::loggedText().contains(kObsidianToken));
    }

    // A 200 whose JSON lacks imported and notes_count must fail as a decoding error, not come back
    // as a result with zeros filled in.
    void answerThatIsNoResult()
    {
        m_service->addRoute("POST", kPath, FakeResponse::json(200, QJsonObject {{QStringLiteral("version"), 1}}));
        const auto failure
            = failureOf(NotesObsidianClient::importVaultZip(m_base, kObsidianToken, "PK", QStringLiteral("v.zip")));
        QVERIFY(failure);
        QCOMPARE(failure->domain, QStringLiteral("json"));
    }

    // The address has no scheme. It must be turned down before the network is used, which is why
    // the count covers requests to every path and not just kPath.
    void unusableAddressSendsNothing()
    {
        const auto failure = failureOf(NotesObsidianClient::importVaultZip(
            QStringLiteral("example.com/v1"), kObsidianToken, "PK", QStringLiteral("v.zip")));
        QVERIFY(failure);
        QCOMPARE(failure->code, int(UrlError::Code::badURL));
        QCOMPARE(m_service->requests().size(), 0);
    }

    // Calls importVaultZip() directly, without readArchive(), to show that the upload enforces the
    // cap itself. Unlike the sparse files below, these bytes really are allocated.
    void bytesOverTheCapAreNotSent()
    {
        const auto failure = failureOf(NotesObsidianClient::importVaultZip(m_base, kObsidianToken,
            QByteArray(NotesObsidianClient::kMaxArchiveBytes + 1, 'x'), QStringLiteral("v.zip")));
        QVERIFY(failure);
        QCOMPARE(failure->domain, QString::fromLatin1(NotesObsidianError::kDomain));
        QCOMPARE(failure->code, int(NotesObsidianError::Code::fileTooLarge));
        QCOMPARE(m_service->requests().size(), 0);
    }

    // Sparse files: nothing above the cap is read into memory, whatever its size.
    void readingTheArchive_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("code");
        const int tooLarge = int(NotesObsidianError::Code::fileTooLarge);
        const int unreadable = int(NotesObsidianError::Code::fileUnreadable);
        // Code 0 marks a row that should succeed, so the error codes used in this table must
        // differ from 0. A file of exactly kMaxArchiveBytes is still accepted; the limit is
        // inclusive.
        QTest::newRow("at the cap") << QStringLiteral("file") << NotesObsidianClient::kMaxArchiveBytes << 0;
        QTest::newRow("one byte over") << QStringLiteral("file") << NotesObsidianClient::kMaxArchiveBytes + 1
                                       << tooLarge;
        // The qint64 start keeps the product from overflowing int: 8 * 1024 * 1024 * 1024 is
        // 8589934592. It also matches the column type, which Qt Test checks at run time.
        QTest::newRow("eight gigabytes") << QStringLiteral("file") << qint64(8) * 1024 * 1024 * 1024 << tooLarge;
        QTest::newRow("missing") << QStringLiteral("missing") << qint64(0) << unreadable;
        QTest::newRow("folder") << QStringLiteral("folder") << qint64(0) << unreadable;
        QTest::newRow("named pipe") << QStringLiteral("fifo") << qint64(0) << unreadable;
    }

    void readingTheArchive()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        QFETCH(int, code);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("vault.zip"));
        // The "missing" kind takes none of these branches, so the path stays without an entry. The
        // file is closed at the end of its block, before readArchive() opens it.
        if (kind == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("fifo")) {
            // Opening a named pipe for reading normally blocks until a writer appears, and none
            // ever does here. readArchive() therefore has to reject the path without such an open,
            // or the test would hang rather than fail.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        const auto failure = murmela::test::thrownBy([&] { NotesObsidianClient::readArchive(path); });
        if (code == 0) {
            QVERIFY(!failure);
            QCOMPARE(NotesObsidianClient::readArchive(path).size(), size);
            return;
        }
        QVERIFY(failure);
        QCOMPARE(failure->domain, QString::fromLatin1(NotesObsidianError::kDomain));
        QCOMPARE(failure->code, code);
        // The too-large text has the number 25 filled in, formatted for the app's current
        // language. It is a literal here and is not derived from kMaxArchiveBytes, so a change to
        // the figure shown to the user has to be repeated in this line.
        const QString expected = code == int(NotesObsidianError::Code::fileTooLarge)
            ? AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"notes.importTooLarge"),
                {QLocale(murmela::toRaw(AppLanguageStore::shared().current())).toString(25)})
            : AppLanguageStore::shared().t(u"notes.importUnreadable");
        QCOMPARE(failure->message, expected);
    }

    // Until the cloud sync exists, a pass asked for is refused rather than pretended.
    void syncStandInRefuses()
    {
        // The refusal has to arrive as a thrown error with a localized message, and the service
        // must see no request even though a working address and token are passed.
        const auto runner = murmela::NotesSyncUnavailable::make();
        const auto failure = failureOf(runner->syncNotes(m_base, kObsidianToken));
        QVERIFY(failure);
        QCOMPARE(failure->domain, QString::fromLatin1(murmela::NotesSyncUnavailable::kDomain));
        QCOMPARE(failure->message, AppLanguageStore::shared().t(u"notes.syncUnavailable"));
        QCOMPARE(m_service->requests().size(), 0);
    }

private:
    // Declared before m_service so that it is destroyed after it, the same order as in cleanup().
    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    // Base address of the running service, ending in "/"; it is valid only after init().
    QString m_base;
};

MURMELA_TEST_GUILESS_MAIN(TestNotesObsidianClient)
#include "tst_notesobsidianclient.moc"
