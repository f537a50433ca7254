/*
 * Runs the attachment upload, download and delete calls against a fake HTTP service on the local
 * machine and checks both ends: the request that arrived and the value or error the caller got.
 * init() gives each test a new temporary home and a started service. Tests that need working
 * attachment routes then call serveAttachments(), while others register a single route with a
 * fixed answer. Calls that should succeed go through runTask(), those that should fail through
 * failureOf(), which yields the error's domain, code and message. Where a call must be refused
 * early, the test also counts the requests, since the refusal is right only if nothing was sent.
 */
#include <sys/stat.h>

#include <QtTest>

#include "account/UrlError.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/services/NotesAttachmentsClient.h"
#include "notes/services/NotesAttachmentsStore.h"
#include "support/FakeNotesAttachments.h"
#include "support/FakeService.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/ThrownError.h"

using murmela::AppLanguageStore;
using murmela::NotesAttachmentsClient;
using murmela::NotesAttachmentsError;
using murmela::NotesAttachmentsStore;
using murmela::UrlError;
using murmela::test::failureOf;
using murmela::test::FakeNotesAttachments;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;
using murmela::test::ThrownError;
using Attachment = NotesAttachmentsClient::Attachment;

namespace {

// The leak checks search the whole log for this text, so it has to be something no ordinary log
// line contains.
const QString kToken = QStringLiteral("tok-5ecret-value");
const QString kNoteID = QStringLiteral("01900000-0000-7000-8000-0000000000aa");
const QString kCollection = QStringLiteral("/v1/sync/notes/attachments");

// Encodes a real PNG, because the tests rely on its contents being recognised as image/png and on
// the bytes decoding to an image again.
QByteArray pngBytes(const QSize &size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without the fill the colour check after the download
    // would compare against chance.
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A complete record as the service would answer it. Tests use it whole to show that a good body
// does not excuse a wrong status, or take one key out to get a body that must not decode.
QJsonObject attachmentJson(const QString &id)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("note_id"), kNoteID},
        {QStringLiteral("filename"), QStringLiteral("a.png")},
        {QStringLiteral("content_type"), QStringLiteral("image/png")}, {QStringLiteral("size_bytes"), 3},
        {QStringLiteral("created_at"), QStringLiteral("2026-01-01T00:00:00Z")}};
}

} // namespace

// Qt Test runs init() and cleanup() around each data row as well as each plain test, so request
// counts start at zero every time and may be compared with exact numbers.
class TestNotesAttachmentsClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The temporary home is set up first and torn down last, so the service and the code under
    // test run entirely within its lifetime.
    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        m_service = std::make_unique<FakeService>();
        // A QVERIFY that fails in init() makes Qt Test skip the test function, so no test runs
        // against a service that did not start.
        QVERIFY(m_service->start());
        // The base ends in a slash while the expected paths hold single slashes, so each test with
        // this base also checks that the client joins the two without doubling one.
        m_base = m_service->baseUrl(QStringLiteral("/v1/")).toString();
    }

    // The attachments object was built from *m_service and therefore goes before it. In tests that
    // did not call serveAttachments() the pointer is null and the reset does nothing.
    void cleanup()
    {
        m_attachments.reset();
        m_service.reset();
        m_home.reset();
    }

    // The editor's road: upload, keep the record, show the image, delete, forget the record.
    void uploadListDownloadDelete()
    {
        serveAttachments();
        // Width and height differ so that swapping them would show, and pixel (2, 1), read back
        // later, is the last one of a 3 by 2 image.
        const QByteArray png = pngBytes(QSize(3, 2), Qt::red);
        const Attachment created = runTask(NotesAttachmentsClient::upload(
            kNoteID, png, QStringLiteral("shot.png"), QStringLiteral("image/png"), m_base, kToken));
        QCOMPARE(created.note_id, kNoteID);
        QCOMPARE(created.filename, QStringLiteral("shot.png"));
        QCOMPARE(created.content_type, QStringLiteral("image/png"));
        QCOMPARE(created.size_bytes, qint64(png.size()));
        // Byte equality matters here because a PNG signature itself contains CR LF: code that
        // treated line ends loosely while framing the part would damage the data.
        QCOMPARE(m_attachments->stored().value(created.id).data, png);

        // value(0) gives a default entry when no request arrived, so the test then fails at a
        // comparison instead of aborting on an index out of range.
        const auto upload = m_service->requests("POST", kCollection).value(0);
        QCOMPARE(upload.header("authorization"), QByteArray("Bearer ") + kToken.toUtf8());
        const QByteArray contentType = upload.header("content-type");
        QVERIFY2(contentType.startsWith("multipart/form-data; boundary=Murmela-"), contentType.constData());
        // "Murmela-" has 8 characters, and what follows must be a UUID without braces: 32 hex
        // digits and 4 hyphens make 36. Comparing it with its own upper-case form rules out
        // lower-case digits.
        const QByteArray uuid = contentType.mid(contentType.indexOf("Murmela-") + 8);
        QCOMPARE(uuid.size(), 36);
        QCOMPARE(uuid, uuid.toUpper());
        // The parts are read by index, so their order is fixed too: the note's id first, the file
        // second.
        const QList<FakeNotesAttachments::Part> parts = m_attachments->lastUploadParts();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).disposition, QByteArray("Content-Disposition: form-data; name=\"note_id\""));
        QCOMPARE(parts.at(0).data, kNoteID.toUtf8());
        QCOMPARE(parts.at(1).contentType, QByteArray("image/png"));

        // add() files the record under the note id it carries, which is why the list is then asked
        // for by kNoteID.
        NotesAttachmentsStore::add(created);
        QCOMPARE(NotesAttachmentsStore::attachments(kNoteID), QList<Attachment> {created});

        const QImage image = runTask(NotesAttachmentsClient::fetchImage(created.id, m_base, kToken));
        QCOMPARE(image.size(), QSize(3, 2));
        QCOMPARE(image.pixelColor(2, 1), QColor(Qt::red));
        // The wildcard matches whatever id the fake service gave the attachment. Downloads must
        // carry the token just as uploads do.
        QCOMPARE(m_service->requests("GET", kCollection + QStringLiteral("/*")).value(0).header("authorization"),
            QByteArray("Bearer ") + kToken.toUtf8());

        // Deleting at the service and forgetting the local record are two calls, each checked
        // right after it is made.
        runTask(NotesAttachmentsClient::remove(created.id, m_base, kToken));
        QVERIFY(m_attachments->stored().isEmpty());
        NotesAttachmentsStore::remove(kNoteID, created.id);
        QVERIFY(NotesAttachmentsStore::attachments(kNoteID).isEmpty());

        const auto gone = failureOf(NotesAttachmentsClient::fetchImage(created.id, m_base, kToken));
        QVERIFY(gone);
        // A download reports a missing attachment with the same code as bytes that are no image,
        // unlike upload and delete, which answer a wrong status with badServerResponse.
        QCOMPARE(gone->code, int(UrlError::Code::cannotDecodeContentData));
        // This comes last so that the log searched covers the whole round trip, the failed
        // download included.
        QVERIFY(!murmela::test::loggedText().contains(kToken));
    }

    // Both uploads send the same bytes, name and type, so a difference between the content-type
    // headers can come only from the boundary.
    void uploadsUseFreshBoundaries()
    {
        serveAttachments();
        const QByteArray png = pngBytes(QSize(1, 1), Qt::blue);
        for (int i = 0; i < 2; ++i)
            runTask(NotesAttachmentsClient::upload(
                kNoteID, png, QStringLiteral("a.png"), QStringLiteral("image/png"), m_base, kToken));
        const auto uploads = m_service->requests("POST", kCollection);
        QCOMPARE(uploads.size(), 2);
        QVERIFY(uploads.at(0).header("content-type") != uploads.at(1).header("content-type"));
    }

    // A Linux file name may hold any byte but "/" and NUL; none may end the header or the part.
    void fileNameInTheHeader_data()
    {
        // The columns follow the name along its way: as it is on disk, as the quoted parameter on
        // the wire, and as the service reads it after undoing the escapes.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("parameter");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("quote") << QStringLiteral("say \"hi\".png") << QByteArray("\"say \\\"hi\\\".png\"")
                               << QStringLiteral("say \"hi\".png");
        QTest::newRow("backslash") << QStringLiteral("a\\b.png") << QByteArray("\"a\\\\b.png\"")
                                   << QStringLiteral("a\\b.png");
        QTest::newRow("backslash at the end")
            << QStringLiteral("shot\\") << QByteArray("\"shot\\\\\"") << QStringLiteral("shot\\");
        // Line breaks are dropped rather than escaped, so the name read back is shorter than the
        // one on disk: 8 characters become 7.
        QTest::newRow("carriage return") << QStringLiteral("a\rb.png") << QByteArray("\"ab.png\"")
                                         << QStringLiteral("ab.png");
        QTest::newRow("line feed") << QStringLiteral("a\nb.png") << QByteArray("\"ab.png\"")
                                   << QStringLiteral("ab.png");
        // Both rules meet here: the quote gets its backslash and the three CR LF pairs vanish,
        // which leaves the would-be header as plain text inside the quoted name.
        QTest::newRow("a header smuggled in")
            << QStringLiteral("x.png\"\r\nContent-Type: evil\r\n\r\n<b>")
            << QByteArray("\"x.png\\\"Content-Type: evil<b>\"") << QStringLiteral("x.png\"Content-Type: evil<b>");
        // The name goes out as raw UTF-8 in the quotes, with no percent escapes and no second,
        // encoded parameter.
        QTest::newRow("non-ASCII") << QStringLiteral("Grüße 日本.png")
                                   << QByteArray("\"") + QStringLiteral("Grüße 日本.png").toUtf8() + "\""
                                   << QStringLiteral("Grüße 日本.png");
    }

    void fileNameInTheHeader()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, parameter);
        QFETCH(QString, readBack);
        serveAttachments();
        QTemporaryDir folder;
        // The file really gets the awkward name, because uploadFile() takes only a path and has to
        // derive the name to send from it.
        QFile file(folder.filePath(name));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        const QByteArray png = pngBytes(QSize(2, 2), Qt::green);
        file.write(png);
        // Closing writes out what QFile still buffers; the client opens the file by its path and
        // could otherwise find it shorter than png.
        file.close();

        // The empty type asks the client to find it out. The name in the row "backslash at the
        // end" has no .png suffix and must still give image/png, so the suffix cannot be the
        // source.
        const Attachment created
            = runTask(NotesAttachmentsClient::uploadFile(kNoteID, file.fileName(), QString(), m_base, kToken));
        const QList<FakeNotesAttachments::Part> parts = m_attachments->lastUploadParts();
        QCOMPARE(parts.size(), 2);
        // The whole line is compared, not a piece of it, which also proves that nothing follows
        // the filename parameter.
        QCOMPARE(parts.at(1).disposition, "Content-Disposition: form-data; name=\"file\"; filename=" + parameter);
        QCOMPARE(parts.at(1).filename, std::optional(readBack));
        // Typed from the contents when the caller names no type.
        QCOMPARE(parts.at(1).contentType, QByteArray("image/png"));
        QCOMPARE(parts.at(1).data, png);
        // The record holds the name as the service read it, so for "a\nb.png" it is "ab.png" and
        // no longer equals the name on disk.
        QCOMPARE(created.filename, readBack);
    }

    // The media type is a header value too: a line break in it cannot start another header.
    void mediaTypeStaysOneLine()
    {
        serveAttachments();
        runTask(NotesAttachmentsClient::upload(kNoteID, pngBytes(QSize(1, 1), Qt::black), QStringLiteral("a.png"),
            QStringLiteral("image/png\r\nX-Extra: 1"), m_base, kToken));
        const QList<FakeNotesAttachments::Part> parts = m_attachments->lastUploadParts();
        QCOMPARE(parts.size(), 2);
        // The CR LF is taken out and the rest stays, so two lines become one odd value; the type
        // is neither cut at the break nor refused.
        QCOMPARE(parts.at(1).contentType, QByteArray("image/pngX-Extra: 1"));
    }

    // Nothing above the limit is read into memory: sparse files of any size are refused at once.
    void sizeCap_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refused");
        // The limit is inclusive: exactly kMaxUploadBytes passes and one byte more is refused.
        QTest::newRow("at the limit") << NotesAttachmentsClient::kMaxUploadBytes << false;
        QTest::newRow("one byte over") << NotesAttachmentsClient::kMaxUploadBytes + 1 << true;
        // Starting with qint64 keeps the product in 64 bits; 8 * 1024 * 1024 * 1024 is 8589934592
        // and overflows a 32-bit int.
        QTest::newRow("eight gigabytes") << qint64(8) * 1024 * 1024 * 1024 << true;
    }

    void sizeCap()
    {
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("big.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize() sets the length without writing contents, so even the largest row needs next to
        // no disk space where the file system supports sparse files.
        QVERIFY(file.resize(size));
        file.close();

        // An address that cannot be formed fails only once the file was taken in: no upload is sent
        // at the limit either, which would cost the fake service minutes.
        const auto failure = failureOf(NotesAttachmentsClient::uploadFile(
            kNoteID, file.fileName(), QStringLiteral("image/png"), QStringLiteral("::"), kToken));
        QVERIFY(failure);
        if (!refused) {
            QCOMPARE(failure->domain, QString::fromLatin1(UrlError::kDomain));
            QCOMPARE(failure->code, int(UrlError::Code::badURL));
            return;
        }
        // The address is unusable in these rows as well, so this domain shows that the size is
        // judged before the address.
        QCOMPARE(failure->domain, QString::fromLatin1(NotesAttachmentsError::kDomain));
        QCOMPARE(failure->code, int(NotesAttachmentsError::Code::fileTooLarge));
        // The number is formatted for the app's current language, not the system's. The 25 is
        // written out here and does not follow kMaxUploadBytes by itself.
        QCOMPARE(failure->message,
            AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"notes.attachmentTooLarge"),
                {QLocale(murmela::toRaw(AppLanguageStore::shared().current())).toString(25)}));
    }

    // The cap holds for bytes handed over directly as well as for files. Address and routes are
    // good here, so nothing but the size can stop the request, and a count of zero proves the
    // check comes before sending.
    void bytesOverTheCapAreNotSent()
    {
        serveAttachments();
        const auto failure = failureOf(
            NotesAttachmentsClient::upload(kNoteID, QByteArray(NotesAttachmentsClient::kMaxUploadBytes + 1, 'x'),
                QStringLiteral("a.png"), QStringLiteral("image/png"), m_base, kToken));
        QVERIFY(failure);
        QCOMPARE(failure->code, int(NotesAttachmentsError::Code::fileTooLarge));
        QCOMPARE(m_service->requests().size(), 0);
    }

    void filesThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("folder") << QStringLiteral("folder");
        // Reading one would wait for a writer for ever.
        QTest::newRow("named pipe") << QStringLiteral("fifo");
    }

    void filesThatCannotBeRead()
    {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        // All kinds share one .png path, so the name gives the client no hint. "missing" takes
        // neither branch below and leaves the path absent.
        const QString path = folder.filePath(QStringLiteral("image.png"));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        // mkfifo() returns 0 on success and is the reason for including sys/stat.h. encodeName()
        // turns the path into the bytes the file system uses.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // With working routes an upload of empty or partial data would succeed, so a client that
        // skipped the check would be caught.
        serveAttachments();
        const auto failure = failureOf(NotesAttachmentsClient::uploadFile(kNoteID, path, QString(), m_base, kToken));
        QVERIFY(failure);
        QCOMPARE(failure->domain, QString::fromLatin1(NotesAttachmentsError::kDomain));
        QCOMPARE(failure->code, int(NotesAttachmentsError::Code::fileUnreadable));
        QCOMPARE(failure->message, AppLanguageStore::shared().t(u"notes.attachmentUnreadable"));
        QCOMPARE(m_service->requests().size(), 0);
    }

    // Each call accepts its one success status; the error names the status and never the body.
    void serviceErrors_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        const QByteArray record = QJsonDocument(attachmentJson(QStringLiteral("a1"))).toJson();
        // "Diary" stands for the user's own words; the test searches the error message and the log
        // for it.
        const QByteArray userText = "{\"error\":\"note 'Diary of M.' is private\"}";
        const int badResponse = int(UrlError::Code::badServerResponse);
        const int undecodable = int(UrlError::Code::cannotDecodeContentData);
        // The body is a valid record, so only the status can cause this failure: upload wants 201,
        // as delete wants 204.
        QTest::newRow("upload 200 with a record") << QByteArray("POST") << 200 << record << badResponse;
        QTest::newRow("upload 500") << QByteArray("POST") << 500 << userText << badResponse;
        QTest::newRow("upload 413") << QByteArray("POST") << 413 << userText << badResponse;
        QTest::newRow("delete 200") << QByteArray("DELETE") << 200 << QByteArray("{}") << badResponse;
        QTest::newRow("delete 403") << QByteArray("DELETE") << 403 << userText << badResponse;
        QTest::newRow("download 404") << QByteArray("GET") << 404 << userText << undecodable;
        // The status is right here and the bytes are not an image, so a download has to check
        // both.
        QTest::newRow("download 200 not an image") << QByteArray("GET") << 200 << userText << undecodable;
    }

    void serviceErrors()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        // Uploads address the collection, the other two calls one attachment below it.
        const QString path = method == "POST" ? kCollection : kCollection + QStringLiteral("/a1");
        m_service->addRoute(method, path, FakeResponse::raw(status, body, "application/json"));
        std::optional<ThrownError> failure;
        if (method == "POST")
            failure = failureOf(NotesAttachmentsClient::upload(
                kNoteID, "png", QStringLiteral("a.png"), QStringLiteral("image/png"), m_base, kToken));
        else if (method == "DELETE")
            failure = failureOf(NotesAttachmentsClient::remove(QStringLiteral("a1"), m_base, kToken));
        else
            failure = failureOf(NotesAttachmentsClient::fetchImage(QStringLiteral("a1"), m_base, kToken));
        QVERIFY(failure);
        QCOMPARE(failure->domain, QString::fromLatin1(UrlError::kDomain));
        QCOMPARE(failure->code, code);
        // Rows with status 200 are left out as a group, among them the one where only the image
        // was bad and the status has nothing to explain.
        if (status != 200)
            QVERIFY2(failure->message.contains(QString::number(status)), qPrintable(failure->message));
        QVERIFY(!failure->message.contains(QStringLiteral("Diary")));
        // Exactly one request means that a failure, even a 500, is not retried.
        QCOMPARE(m_service->count(method, path), 1);
        const QString logged = murmela::test::loggedText();
        QVERIFY(!logged.contains(kToken));
        QVERIFY(!logged.contains(QStringLiteral("Diary")));
    }

    // A 204 answer has no body, so remove() must succeed without trying to decode one.
    void deleteWithAnEmptyBodySucceeds()
    {
        m_service->addRoute("DELETE", kCollection + QStringLiteral("/a1"), FakeResponse::raw(204, {}));
        runTask(NotesAttachmentsClient::remove(QStringLiteral("a1"), m_base, kToken));
        QCOMPARE(m_service->count("DELETE", kCollection + QStringLiteral("/a1")), 1);
    }

    // The status is the right one but size_bytes is absent. The upload must then fail with a
    // decoding error, whose domain is "json", rather than return a record with a size of 0.
    void uploadAnswerThatIsNoRecord()
    {
        QJsonObject noSize = attachmentJson(QStringLiteral("a1"));
        noSize.remove(QStringLiteral("size_bytes"));
        m_service->addRoute("POST", kCollection, FakeResponse::json(201, noSize));
        const auto failure = failureOf(NotesAttachmentsClient::upload(
            kNoteID, "png", QStringLiteral("a.png"), QStringLiteral("image/png"), m_base, kToken));
        QVERIFY(failure);
        QCOMPARE(failure->domain, QStringLiteral("json"));
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << QStringLiteral("/v1") << QStringLiteral("a1") << kCollection + QStringLiteral("/a1");
        // Slashes around the base path are trimmed: "//v1///" with id a1 must give the same path
        // as "/v1".
        QTest::newRow("slashes at both ends")
            << QStringLiteral("//v1///") << QStringLiteral("a1") << kCollection + QStringLiteral("/a1");
        // The id stays one segment of the attachments path.
        QTest::newRow("id with a path in it")
            << QStringLiteral("/v1") << QStringLiteral("../x?y=1") << kCollection + QStringLiteral("/../x?y=1");
    }

    void addresses()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, id);
        QFETCH(QString, path);
        // The wildcard also answers a wrong path below the collection, so such a mistake shows up
        // in the path comparison with both texts printed.
        m_service->addRoute("DELETE", kCollection + QStringLiteral("/*"), FakeResponse::raw(204, {}));
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_service->port()) + prefix;
        runTask(NotesAttachmentsClient::remove(id, base, kToken));
        const auto requests = m_service->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).path, path);
        // The "?" of the id has to arrive as part of the path. Sent unescaped, it would split the
        // address and leave y=1 here.
        QVERIFY(requests.at(0).query.isEmpty());
    }

    void unusableAddressesSendNothing_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("id");
        QTest::newRow("base that does not parse") << QStringLiteral("::") << QStringLiteral("a1");
        // QUrl accepts this text as a relative URL, so checking that the base parses is not
        // enough; the scheme has to be checked as well.
        QTest::newRow("base without a scheme") << QStringLiteral("example.com/v1") << QStringLiteral("a1");
        // Would address the collection instead of one attachment.
        QTest::newRow("empty id") << QString() << QString();
    }

    void unusableAddressesSendNothing()
    {
        QFETCH(QString, base);
        QFETCH(QString, id);
        // Data functions run before init(), when this test's m_base is not set yet. An empty base
        // in the row therefore asks for it here.
        const QString address = base.isEmpty() ? m_base : base;
        const int badURL = int(UrlError::Code::badURL);
        QCOMPARE(failureOf(NotesAttachmentsClient::fetchImage(id, address, kToken))->code, badURL);
        QCOMPARE(failureOf(NotesAttachmentsClient::remove(id, address, kToken))->code, badURL);
        // An upload takes no attachment id, so the row with the empty id has nothing to say about
        // it, and with its good base the request would go out.
        if (!base.isEmpty())
            QCOMPARE(failureOf(NotesAttachmentsClient::upload(kNoteID, "png", QStringLiteral("a.png"),
                                   QStringLiteral("image/png"), address, kToken))
                         ->code,
                badURL);
        QCOMPARE(m_service->requests().size(), 0);
    }

private:
    // Puts the attachment routes on the service and keeps the object, which tests later ask for
    // the stored files and the last upload's parts. Call it before the first request that needs
    // those routes.
    void serveAttachments()
    {
        m_attachments = std::make_unique<FakeNotesAttachments>(*m_service, QStringLiteral("/v1"));
    }

    // Members are destroyed in reverse order of declaration, so this order gives the same teardown
    // as cleanup() does.
    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<FakeNotesAttachments> m_attachments;
    QString m_base;
};

// The Q_OBJECT class is declared in a .cpp file, so its moc file has to be included at the end of
// that same file, or linking fails.
MURMELA_TEST_GUILESS_MAIN(TestNotesAttachmentsClient)
#include "tst_notesattachmentsclient.moc"
