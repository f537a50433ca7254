/*
 * Checks the multipart requests MindClient sends for source files, notebook covers and chat
 * attachments, byte by byte where the layout matters. One group writes the spooled body to disk
 * with a fixed boundary and reads it back. The other sends requests to a local FakeService, then
 * examines what it recorded, taking the boundary from the Content-Type header because it is not
 * known beforehand. Upload checks also look into the cache folder afterwards, since no spooled
 * file may outlive its upload, whether that succeeds, fails or is cancelled.
 */
#include <QtTest>

#include <stop_token>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include "account/UrlError.h"
#include "base/Error.h"
#include "base/Paths.h"
#include "mind/client/MindClient.h"
#include "mind/client/MultipartBody.h"
#include "support/FakeService.h"
#include "support/OptionalTextMetaType.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// The answer for an accepted upload. The "failed source" row swaps the quoted word processing for
// an error, so that word has to stay in here exactly once and in this form.
const QByteArray kUploadedSource
    = R"({"id":"s1","notebook_id":"n1","type":"file","title":"a.txt","status":"processing",)"
      R"("created_at":"c","updated_at":"u"})";

// Has the shape of a real boundary: the 8 characters of "Murmela-" and a 36-character UUID make
// 44, the length the request checks expect.
const QString kBoundary = QStringLiteral("Murmela-00000000-0000-0000-0000-000000000000");

// Returns a null string when the file cannot be opened or takes fewer bytes than given. The QFile
// closes as it goes out of scope, so the content is on disk before the caller uses the path.
QString writeUploadFile(const TempHome &home, const QString &name, const QByteArray &bytes)
{
    const QString path = home.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// The spooled upload files left in the cache folder.
QStringList spooledFiles()
{
    return QDir(Paths::cacheDir()).entryList({QStringLiteral("murmela-mind-*")}, QDir::Files);
}

// The smallest job the checks share; origin and dedup fields stay unset and are added where a
// check needs them. The slash in the notebook id turns up again in the request path that
// uploadOutcomes() expects.
MindClient::FileUpload upload(const QString &path, const QString &filename)
{
    MindClient::FileUpload upload;
    upload.notebookID = QStringLiteral("n/1");
    upload.filePath = path;
    upload.filename = filename;
    upload.mimeType = QStringLiteral("text/plain");
    return upload;
}

// One complete text field, from its delimiter to the line break after the value. Parts can
// therefore simply be joined, but the closing delimiter with its trailing dashes has to be added
// by the caller.
QByteArray textPart(const QByteArray &name, const QByteArray &value, const QByteArray &boundary = kBoundary.toUtf8())
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

} // namespace

class TestMindUpload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spooledBodyIsExact_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("withOrigins");
        // The content holds a line break followed by two dashes, like the start of a delimiter,
        // and must still be copied unchanged.
        QTest::newRow("fixture with origins") << QByteArray("hello\r\n--x") << true;
        QTest::newRow("empty file") << QByteArray() << false;
        // The sizes aim at the edges of the copy loop: a file of exactly one buffer must not lose
        // or repeat data at its end, and 7 bytes more force a second, short read.
        QTest::newRow("one whole copy buffer") << QByteArray(MindClient::kUploadCopyBytes, 'z') << false;
        QTest::newRow("a copy and a bit") << QByteArray(MindClient::kUploadCopyBytes + 7, 'y') << false;
    }

    void spooledBodyIsExact()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, withOrigins);
        TempHome home;
        const QString path = writeUploadFile(home, QStringLiteral("in.bin"), content);
        QVERIFY(!path.isEmpty());
        MindClient::FileUpload job = upload(path, QStringLiteral("a.txt"));
        QByteArray origins;
        // The origin path is left empty on purpose: the expected text has parts for the kind and
        // the URI only, so an empty origin field must be left out rather than sent blank.
        if (withOrigins) {
            job.originKind = QStringLiteral("folder_watch");
            job.originPath = QString();
            job.originURI = QStringLiteral("file:///d/a.txt");
            origins = textPart("origin_kind", "folder_watch") + textPart("origin_uri", "file:///d/a.txt");
        }
        const auto file = MindClient::writeMultipartUploadToTempFile(kBoundary, job, QStringLiteral("file"));
        QVERIFY(file);
        QCOMPARE(QFileInfo(file->fileName()).absolutePath(), QDir(Paths::cacheDir()).absolutePath());
        // The spooled copy holds the user's file, so other accounts must have no read access to
        // it; the masked bits have to be absent altogether.
        QCOMPARE(file->permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
        const QByteArray expected = textPart("type", "file") + textPart("title", "a.txt") + origins + "--"
            + kBoundary.toUtf8()
            + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\nContent-Type: "
              "text/plain\r\n\r\n"
            + content + "\r\n--" + kBoundary.toUtf8() + "--\r\n";
        // Nothing seeks before this read, so the returned file must already stand at its
        // beginning; left at the end after writing, it would yield no bytes.
        QCOMPARE(file->readAll(), expected);
    }

    void filenameCannotBreakThePartHeader()
    {
        // A raw quote would end the filename parameter and a raw line break would start a new
        // header line. They become %22, %0D and %0A, while the colon and the space stay as they
        // are.
        QCOMPARE(MindClient::multipart::filenameParameter(QStringLiteral("a\"b\r\nX: y.pdf")),
            QByteArray("a%22b%0D%0AX: y.pdf"));
        const QByteArray head = MindClient::multipart::fileHead(
            kBoundary, QStringLiteral("pdfs"), QStringLiteral("q\".pdf"), QStringLiteral("application/pdf"));
        QVERIFY(head.contains("filename=\"q%22.pdf\"\r\n"));
    }

    void uploadTypeFollowsTheExtension_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("type");
        QTest::newRow("MP3 in capitals") << QStringLiteral("Talk.MP3") << QStringLiteral("audio");
        // Only the last suffix counts: "a.b.opus" is judged by "opus".
        QTest::newRow("opus") << QStringLiteral("a.b.opus") << QStringLiteral("audio");
        QTest::newRow("no extension") << QStringLiteral("README") << QStringLiteral("file");
        QTest::newRow("pdf") << QStringLiteral("x.pdf") << QStringLiteral("file");
    }

    void uploadTypeFollowsTheExtension()
    {
        QFETCH(QString, filename);
        QFETCH(QString, type);
        QCOMPARE(MindClient::uploadType(filename), type);
    }

    // Success, a failure status, a failed source, a missing file and a cancel all leave no
    // spooled file behind.
    void uploadOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("missingFile");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        // An empty domain and code 0 mean that no error is thrown.
        QTest::newRow("created") << 201 << kUploadedSource << false << QString() << 0;
        QTest::newRow("refused") << 413 << QByteArray(R"({"error":"too big"})") << false << QStringLiteral("MindClient")
                                 << 413;
        // The service answers 201, yet the source it describes has failed. The upload must then
        // throw with code 422 and the source's own message, trimmed from " unreadable " to
        // "unreadable".
        QTest::newRow("failed source")
            << 201
            << QByteArray(kUploadedSource).replace("\"processing\"", "\"error\",\"error_message\":\" unreadable \"")
            << false << QStringLiteral("MindClient") << 422;
        // The missing file is noticed before anything is sent, so the prepared 201 is never used
        // and the error comes from another domain.
        QTest::newRow("file gone") << 201 << kUploadedSource << true << QStringLiteral("Murmela") << 3;
    }

    void uploadOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, missingFile);
        QFETCH(QString, domain);
        QFETCH(int, code);
        TempHome home;
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("POST", QStringLiteral("/*"), FakeResponse::raw(status, reply, "application/json"));
        const QString path = missingFile ? home.filePath(QStringLiteral("gone.txt"))
                                         : writeUploadFile(home, QStringLiteral("a.txt"), "abc");
        MindClient::FileUpload job = upload(path, QStringLiteral("a.txt"));
        job.dedup = QStringLiteral("skip");
        // These keep their initial values when the upload succeeds, which matches the "created"
        // row. Only Error is caught, so any other exception type is not mistaken for an expected
        // failure.
        QString thrownDomain;
        int thrownCode = 0;
        QString thrownMessage;
        try {
            const MindClient::Source source
                = runTask(MindClient::uploadSourceFileFromDisk(service.baseUrl().toString(), QStringLiteral("t"), job));
            QCOMPARE(source.id, QStringLiteral("s1"));
        } catch (const Error &e) {
            thrownDomain = e.domain();
            thrownCode = e.code();
            thrownMessage = e.message();
        }
        QCOMPARE(thrownDomain, domain);
        QCOMPARE(thrownCode, code);
        if (code == 422)
            QCOMPARE(thrownMessage, QStringLiteral("unreadable"));
        QCOMPARE(spooledFiles(), QStringList());
        // Without a file no request may go out. The early return is needed as well, because
        // first() below must not be called on an empty list.
        if (missingFile) {
            QCOMPARE(service.requests().size(), 0);
            return;
        }
        const RecordedRequest request = service.requests().first();
        QCOMPARE(request.path, QStringLiteral("/mind/notebooks/n/1/sources"));
        QCOMPARE(request.query.query(), QStringLiteral("dedup=skip"));
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary=Murmela-"));
        // The text up to and including "boundary=" takes 30 characters and the boundary 44. That
        // is why mid(30) yields the bare boundary, here and in the checks below.
        QCOMPARE(request.header("Content-Type").size(), qsizetype(30 + 44));
        // The body must close with the very boundary its header announces; otherwise the receiver
        // would not find the end of the file part.
        QVERIFY(request.body.endsWith("abc\r\n--" + request.header("Content-Type").mid(30) + "--\r\n"));
    }

    // The cover image is one part "file"; its type comes from the name unless one is given.
    void coverUploadBody_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<std::optional<QString>>("mime");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QByteArray>("sentType");
        QTest::addColumn<QByteArray>("sentName");
        // The byte 0x89 cannot begin a UTF-8 character, so this image would arrive changed if it
        // were ever converted to text on the way.
        QTest::newRow("PNG in capitals") << QStringLiteral("C.PNG") << std::optional<QString>() << QByteArray("\x89PNG")
                                         << QByteArray("image/png") << QByteArray("C.PNG");
        // Only the announced type becomes JPEG; the file name keeps its heic suffix. The empty
        // image also shows that the part is sent when it has no content.
        QTest::newRow("heic is sent as jpeg") << QStringLiteral("c.heic") << std::optional<QString>() << QByteArray()
                                              << QByteArray("image/jpeg") << QByteArray("c.heic");
        // The optional holds a value here, a null string, unlike the empty optionals in the other
        // rows. A value that is present is used as it stands, so the type goes out blank instead
        // of being derived from the png suffix.
        QTest::newRow("given type wins") << QStringLiteral("c.png") << std::optional<QString>(QString())
                                         << QByteArray("x") << QByteArray() << QByteArray("c.png");
        QTest::newRow("quote and line break in the name")
            << QStringLiteral("a\".jpg\r\nX: 1") << std::optional<QString>() << QByteArray("x")
            << QByteArray("image/jpeg") << QByteArray("a%22.jpg%0D%0AX: 1");
    }

    void coverUploadBody()
    {
        QFETCH(QString, filename);
        QFETCH(std::optional<QString>, mime);
        QFETCH(QByteArray, image);
        QFETCH(QByteArray, sentType);
        QFETCH(QByteArray, sentName);
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("POST", QStringLiteral("/*"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("status"), QStringLiteral("ready")}}));
        const auto cover = runTask(MindClient::uploadNotebookCover(
            service.baseUrl().toString(), QStringLiteral("t"), QStringLiteral("n1"), image, filename, mime));
        QCOMPARE(cover.status, QStringLiteral("ready"));
        const RecordedRequest request = service.requests().first();
        QCOMPARE(request.path, QStringLiteral("/mind/notebooks/n1/cover/upload"));
        const QByteArray boundary = request.header("Content-Type").mid(30);
        QCOMPARE(boundary.size(), 44);
        // Comparing the whole body also proves that no other part, such as the type or title of a
        // source upload, is sent along.
        QCOMPARE(request.body,
            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + sentName
                + "\"\r\nContent-Type: " + sentType + "\r\n\r\n" + image + "\r\n--" + boundary + "--\r\n");
    }

    // With an attachment the question goes as multipart: fields in order, an empty scope id left
    // out, images numbered, a PDF's name escaped.
    void chatWithAttachmentsIsMultipart()
    {
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("POST", QStringLiteral("/*"),
            FakeResponse::raw(200, R"({"answer":"a","message_id":"m"})", "application/json"));
        // The null string in third place must leave no trace in the body. Of the three source ids
        // the middle one is empty, so two source_ids parts are expected.
        const MindClient::ChatQuestion question {QStringLiteral("why"), QStringLiteral("p"), QString(), true,
            {QStringLiteral("s1"), QString(), QStringLiteral("s2")}};
        // The name contains a quote and a line feed, so "r"1, line feed, .pdf" must arrive as
        // r%221%0A.pdf; the "p1" appears nowhere in the expected body.
        const MindChatPDFAttachment pdf {QStringLiteral("p1"), QStringLiteral("r\"1\n.pdf"), QByteArray("%PDF")};
        runTask(MindClient::sendChat(service.baseUrl().toString(), QStringLiteral("t"), QStringLiteral("n1"), question,
            {QByteArray("JPEG")}, {pdf}));
        const RecordedRequest request = service.requests().first();
        // The learning flag travels twice: in the query here and as a form field in the body
        // below.
        QCOMPARE(request.query.query(), QStringLiteral("learning=1"));
        const QByteArray boundary = request.header("Content-Type").mid(30);
        QVERIFY(boundary.startsWith("Murmela-"));
        // The expected body fixes the order: text fields, then images, then PDFs. Images carry no
        // name of their own and are numbered from 0, hence image-0.jpg.
        const QByteArray expected = textPart("message", "why", boundary) + textPart("persona_prompt", "p", boundary)
            + textPart("learning", "1", boundary) + textPart("source_ids", "s1", boundary)
            + textPart("source_ids", "s2", boundary) + "--" + boundary
            + "\r\nContent-Disposition: form-data; name=\"images\"; filename=\"image-0.jpg\"\r\n"
              "Content-Type: image/jpeg\r\n\r\nJPEG\r\n--"
            + boundary
            + "\r\nContent-Disposition: form-data; name=\"pdfs\"; filename=\"r%221%0A.pdf\"\r\n"
              "Content-Type: application/pdf\r\n\r\n%PDF\r\n--"
            + boundary + "--\r\n";
        QCOMPARE(request.body, expected);
    }

    // A cookie one upload's answer sets does not ride along with the next upload.
    void uploadsKeepNoCookies()
    {
        TempHome home;
        FakeService service;
        QVERIFY(service.start());
        FakeResponse created = FakeResponse::raw(201, kUploadedSource, "application/json");
        // The path "/" covers the second upload's address too, so a client that kept cookies would
        // have to send this one back.
        created.withHeader("Set-Cookie", "session=abc; Path=/");
        service.addRoute("POST", QStringLiteral("/*"), created);
        const QString path = writeUploadFile(home, QStringLiteral("a.txt"), "abc");
        // Two uploads are needed because the first request can carry no cookie yet; the check
        // below looks at the second, at index 1.
        for (int i = 0; i < 2; ++i) {
            runTask(MindClient::uploadSourceFileFromDisk(
                service.baseUrl().toString(), QStringLiteral("t"), upload(path, QStringLiteral("a.txt"))));
        }
        QCOMPARE(service.requests().size(), 2);
        QVERIFY(service.requests().at(1).header("Cookie").isEmpty());
    }

    void cancelledUploadLeavesNoFile()
    {
        TempHome home;
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("POST", QStringLiteral("/*"), FakeResponse::raw(201, kUploadedSource, "application/json"));
        // Has to be set before the upload starts, or the answer could arrive before the cancel and
        // the upload would simply succeed.
        service.holdResponses();
        const QString path = writeUploadFile(home, QStringLiteral("a.txt"), QByteArray(300000, 'q'));
        std::stop_source stop;
        // The task is started here but not awaited yet; QTRY_COMPARE below runs the event loop,
        // which lets the upload proceed until the service holds its answer.
        auto task = MindClient::uploadSourceFileFromDisk(
            service.baseUrl().toString(), QStringLiteral("t"), upload(path, QStringLiteral("a.txt")), stop.get_token());
        // The whole body has arrived; the answer is kept back while the upload is cancelled.
        QTRY_COMPARE(service.heldCount(), 1);
        // The 395 bytes around the content are the type part (101), the title part (103), the head
        // of the file part (139) and the line break with the closing delimiter (52). A different
        // field, file name or boundary length changes this sum.
        QCOMPARE(service.requests().first().body.size(), qsizetype(300000 + 395));
        stop.request_stop();
        try {
            // The cancel surfaces only when the task is run to its end. It must be a UrlError with
            // the code cancelled, which isRetriable treats as final, so a cancelled upload is not
            // sent again.
            runTask(std::move(task));
            QFAIL("no error");
        } catch (const UrlError &e) {
            QCOMPARE(e.urlCode(), UrlError::Code::cancelled);
        }
        // Checked after the task has ended, because the spooled file is still in use while the
        // request is open.
        QCOMPARE(spooledFiles(), QStringList());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindUpload)
#include "tst_mindupload.moc"
