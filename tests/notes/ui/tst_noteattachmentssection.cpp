/*
 * Drives the editor's attachments section against a fake HTTP service and checks what it sends,
 * shows, caches and stores. A fixture holds the service, the session, the editor's blocks and a
 * temporary home, and builds sections whose callbacks write back into it. Tests of timing hold the
 * service's responses, start a coroutine without waiting, look at the state in between, then
 * release the responses and run the coroutine to its end. The assist environment and the
 * attachment list are reached through static calls rather than through the fixture, so the fixture
 * clears the environment when it goes.
 */
#include <sys/stat.h>

#include <QtTest>

#include <QBuffer>
#include <QMimeData>
#include <QProgressBar>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/services/NotesAttachmentsStore.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/ui/editor/NoteAttachmentsSection.h"
#include "notes/ui/editor/NotesRetryRow.h"
#include "support/FakeNotesAttachments.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using murmela::test::FakeNotesAttachments;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;
using Attachment = NotesAttachmentsClient::Attachment;
using IntakeItem = NoteAttachmentsSection::IntakeItem;

namespace {

const QString kNoteID = QStringLiteral("01900000-0000-7000-8000-0000000000aa");
const QString kCollection = QStringLiteral("/v1/sync/notes/attachments");

// One solid colour, so reading the pixel at (0, 0) is enough to tell which picture came back.
QImage picture(QColor color)
{
    QImage image(QSize(8, 6), QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// PNG is lossless, so the colour is exactly the same after an upload and a fetch.
QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The account service with its attachments, a session that may be signed out, the editor's body
// and a thumbnail cache in the temporary home.
struct Rig
{
    Rig()
        : attachments(service, QStringLiteral("/v1"))
    {
        // The service starts before signIn, which asks it for its base URL.
        service.start();
        signIn(true);
    }
    // The installed environment outlives the fixture unless it is replaced, so an empty one is put
    // in its place for the next test.
    ~Rig() { NotesAssistEnvironment::install({}); }

    // `prefix`: where the service is asked; "/v1" is where the attachments live.
    void signIn(bool signedIn, const QString &prefix = QStringLiteral("/v1"))
    {
        NotesAssistEnvironment environment;
        // The URL and the signed-in flag are captured by value, so the installed callbacks do not
        // refer to this fixture. Calling signIn again replaces the whole environment.
        const QString base = service.baseUrl(prefix).toString();
        environment.apiBaseURL = [base] { return base; };
        environment.storedAccessToken = [signedIn]() -> std::optional<QString> {
            if (!signedIn)
                return std::nullopt;
            return QStringLiteral("tok-5ecret");
        };
        NotesAssistEnvironment::install(std::move(environment));
    }

    // Each call builds a new section over the same blocks, cache folder and service, which is how
    // a test plays a later editor. The callbacks capture this fixture, so the section must be
    // destroyed first: tests declare the fixture before it.
    std::unique_ptr<NoteAttachmentsSection> section()
    {
        NoteAttachmentsSection::Host host;
        host.blocksJSON = [this] { return blocks; };
        // Counts writes as well as keeping the text, since a save of unchanged blocks would not
        // show in the text alone.
        host.saveBlocks = [this](const QString &json) {
            blocks = json;
            ++saves;
        };
        NoteAttachmentsSection::Services services;
        // Answers as a chooser the user cancelled, so a retry that opens it ends there and only
        // the count shows that it was opened.
        services.chooseImageFile = [this]() -> std::optional<QString> {
            ++importerOpened;
            return std::nullopt;
        };
        // The folder is the same for every section of one fixture, so a picture stored by one can
        // be found by the next.
        services.thumbnails.emplace(home.filePath(QStringLiteral("thumbnails")));
        return std::make_unique<NoteAttachmentsSection>(kNoteID, std::move(host), std::move(services));
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = home.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        return path;
    }

    // Adds up both places an upload may go: the working collection and the "/down" one that the
    // refusal cases use.
    int posts() const
    {
        return service.count("POST", kCollection)
            + service.count("POST", QStringLiteral("/down/sync/notes/attachments"));
    }

    // Order matters: members are built from top to bottom and destroyed in reverse. The
    // attachments are built on the service, so they must come after it.
    test::TempHome home;
    FakeService service;
    FakeNotesAttachments attachments;
    QString blocks = QStringLiteral("[]");
    int saves = 0;
    int importerOpened = 0;
};

// Uploads come in two kinds, bytes in memory and a chosen file, because their retries differ.
enum class Situation { bytesSignedOut, fileSignedOut, bytesRefused, fileRefused, thumbnailFailed, deleteFailed };

} // namespace

// Lets the enum pass through the test's data table. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Situation)

class TestNoteAttachmentsSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so checks on message text do not depend
    // on the machine's language.
    void init() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    // A picture wins over the files of the same data; only local files are taken, in order.
    void intakeOfDropsAndPastes()
    {
        QMimeData withImage;
        // The data offers a picture and a file URL at once, yet one item must come out, and it
        // must hold the picture.
        withImage.setImageData(picture(Qt::red));
        withImage.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))});
        QList<IntakeItem> items = NoteAttachmentsSection::intakeItems(withImage);
        QCOMPARE(items.size(), 1);
        QVERIFY(!items.first().image.isNull());

        QMimeData files;
        // Of the three URLs the web address is dropped, leaving two. The file b.jpg stays ahead of
        // a.gif, so the order is that of the drop and not of the names.
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/b.jpg")), QUrl(QStringLiteral("https://e.x/c.png")),
            QUrl::fromLocalFile(QStringLiteral("/tmp/a.gif"))});
        items = NoteAttachmentsSection::intakeItems(files);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).filePath, QStringLiteral("/tmp/b.jpg"));
        QCOMPARE(items.at(1).filePath, QStringLiteral("/tmp/a.gif"));

        QMimeData text;
        text.setText(QStringLiteral("words"));
        QVERIFY(!NoteAttachmentsSection::acceptsMimeData(text));
    }

    // Two dropped pictures: the second upload starts only after the first has answered; both go
    // as PNG and their image blocks follow in drop order.
    void droppedItemsUploadOneAfterAnother()
    {
        Rig rig;
        auto section = rig.section();
        // Responses are held before the drop is handled, otherwise the first upload could be
        // answered before the check.
        rig.service.holdResponses();
        // The coroutine runs as soon as it is called, up to its first wait. The task is kept so
        // that it can be finished further down.
        QCoro::Task<void> intake = section->handleDroppedAttachments(
            {IntakeItem {picture(Qt::red), {}}, IntakeItem {picture(Qt::blue), {}}});
        QTRY_COMPARE(rig.service.heldCount(), 1);
        // Two pictures were dropped but one request is out, so the second is waiting for the first
        // answer.
        QCOMPARE(rig.posts(), 1);
        QVERIFY(section->isBusy());
        rig.service.releaseHeld();
        // Holding is switched on again at once, so that the second upload is caught too: 2 posts
        // in all, with 1 response held.
        rig.service.holdResponses();
        QTRY_COMPARE(rig.service.heldCount(), 1);
        QCOMPARE(rig.posts(), 2);
        rig.service.releaseHeld();
        runTask(std::move(intake));

        QCOMPARE(section->attachments().size(), 2);
        const QStringList ids {section->attachments().at(0).id, section->attachments().at(1).id};
        // The ids are compared as ordered lists, so image blocks in the wrong order would fail
        // here.
        QCOMPARE(NotesBlocksCodec::imageAttachmentIDs(rig.blocks), ids);
        QCOMPARE(NotesAttachmentsStore::attachments(kNoteID), section->attachments());
        const auto stored = rig.attachments.stored();
        QCOMPARE(stored.value(ids.at(0)).filename, QStringLiteral("pasted-image.png"));
        QCOMPARE(stored.value(ids.at(0)).contentType, QByteArray("image/png"));
        // The second id must carry the blue picture, which shows that the two uploads were not
        // swapped.
        QCOMPARE(QImage::fromData(stored.value(ids.at(1)).data).pixelColor(0, 0), QColor(Qt::blue));
        // Taken from the uploaded bytes, not fetched.
        QVERIFY(section->attachmentImages().contains(ids.at(0)));
        QCOMPARE(rig.service.count("GET", kCollection + QStringLiteral("/*")), 0);
        // The busy state may clear a little after the coroutine has ended, so this check waits for
        // it.
        QTRY_VERIFY(!section->isBusy());
    }

    // Dismiss while the request is out: busy goes at once, and what the service answers later is
    // not recorded, nor is an image block added.
    void cancellingAnUpload()
    {
        Rig rig;
        auto section = rig.section();
        rig.service.holdResponses();
        QCoro::Task<void> upload
            = section->uploadImageData(pngOf(picture(Qt::red)), QStringLiteral("a.png"), QStringLiteral("image/png"));
        QTRY_COMPARE(rig.service.heldCount(), 1);
        // The request has reached the service but has no answer yet, so the cancel falls in the
        // middle of the upload.
        section->cancelUpload();
        // Checked without waiting, since busy must be gone when cancelUpload returns and not when
        // the answer arrives.
        QVERIFY(!section->isBusy());
        // The answer is let through after the cancel, so the section really has a late result to
        // ignore.
        rig.service.releaseHeld();
        runTask(std::move(upload));
        QVERIFY(section->attachments().isEmpty());
        QVERIFY(NotesAttachmentsStore::attachments(kNoteID).isEmpty());
        QCOMPARE(rig.blocks, QStringLiteral("[]"));
        QCOMPARE(rig.saves, 0);
        // A cancel is the user's choice and must leave no error line.
        QVERIFY(!section->attachmentError());
    }

    void errorLineAndRetry_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<bool>("signInText");
        QTest::addColumn<bool>("hasRetry");
        // The one row without a retry: a signed-out picture upload offers none, while a signed-out
        // file upload can still send the user back to the chooser.
        QTest::newRow("picture, signed out") << Situation::bytesSignedOut << true << false;
        QTest::newRow("file, signed out") << Situation::fileSignedOut << true << true;
        QTest::newRow("picture, refused") << Situation::bytesRefused << false << true;
        QTest::newRow("file, refused") << Situation::fileRefused << false << true;
        QTest::newRow("thumbnail failed") << Situation::thumbnailFailed << false << true;
        QTest::newRow("delete failed") << Situation::deleteFailed << false << true;
    }

    // Each failure names itself on the error line; its retry does what the failed step did.
    void errorLineAndRetry()
    {
        QFETCH(Situation, situation);
        QFETCH(bool, signInText);
        QFETCH(bool, hasRetry);
        Rig rig;
        const QByteArray png = pngOf(picture(Qt::green));
        const Attachment known {QStringLiteral("att-9"), kNoteID, QStringLiteral("x.png"), QStringLiteral("image/png"),
            3, QStringLiteral("2026-01-01T00:00:00Z")};
        // The service has never stored this id, so fetching its picture must fail.
        if (situation == Situation::thumbnailFailed)
            rig.blocks = NotesBlocksCodec::appendImageBlock(rig.blocks, QStringLiteral("missing-1"));
        // The record is put straight into the local list and never uploaded, so the service has
        // nothing to delete for it.
        if (situation == Situation::deleteFailed)
            NotesAttachmentsStore::add(known);
        auto section = rig.section();
        const QString path = rig.writeFile(QStringLiteral("x.png"), png);
        // The session changes after the section was built, so the section has to look up the
        // environment when it uploads, not when it is made.
        if (situation == Situation::bytesSignedOut || situation == Situation::fileSignedOut)
            rig.signIn(false);
        if (situation == Situation::bytesRefused || situation == Situation::fileRefused) {
            // Uploads are pointed at a second prefix whose route answers 500, so they fail
            // although the session is signed in.
            rig.service.addRoute(
                "POST", QStringLiteral("/down/sync/notes/attachments"), FakeResponse::json(500, QJsonObject {}));
            rig.signIn(true, QStringLiteral("/down"));
        }

        // Performs the step that fails and waits for it to end, so the error can be read straight
        // afterwards.
        const auto run = [&] {
            switch (situation) {
            case Situation::bytesSignedOut:
            case Situation::bytesRefused:
                runTask(section->uploadImageData(png, QStringLiteral("p.png"), QStringLiteral("image/png")));
                break;
            case Situation::fileSignedOut:
            case Situation::fileRefused:
                runTask(section->uploadAttachment(path));
                break;
            case Situation::thumbnailFailed:
                runTask(section->loadAttachmentThumbnails());
                break;
            case Situation::deleteFailed:
                runTask(section->deleteAttachment(known));
                break;
            }
        };
        run();
        QVERIFY(section->attachmentError());
        // Compares the result of the comparison with the expected flag: signed-out rows must show
        // the sign-in text, and the other rows must show something else.
        QCOMPARE(*section->attachmentError() == AppLanguageStore::shared().t(u"notes.attachmentSignIn"), signInText);
        QVERIFY(!section->attachmentError()->isEmpty());
        QCOMPARE(section->hasRetryAction(), hasRetry);
        // The visible row is checked against the section's own error, so the two cannot drift
        // apart.
        auto *line = section->findChild<NotesRetryRow *>(QStringLiteral("notes.attachments.error"));
        QVERIFY(line);
        QCOMPARE(line->message(), *section->attachmentError());
        // A failure changes nothing that was there.
        QVERIFY(NotesAttachmentsStore::attachments(kNoteID).size() == (situation == Situation::deleteFailed ? 1 : 0));

        // Waits until the failed step has fully ended before the counts below are taken.
        QTRY_VERIFY(!section->isBusy());
        // The failed step may have sent requests itself, so the retry is measured as a difference:
        // with 1 post before it, a repeated upload must bring the count to 2.
        const int postsBefore = rig.posts();
        const int getsBefore = rig.service.count("GET", kCollection + QStringLiteral("/*"));
        const int deletesBefore = rig.service.count("DELETE", kCollection + QStringLiteral("/*"));
        section->retry();
        switch (situation) {
        case Situation::bytesSignedOut:
            // With no retry on offer, calling it must neither send anything nor open the chooser.
            QCOMPARE(rig.posts(), postsBefore);
            QCOMPARE(rig.importerOpened, 0);
            break;
        case Situation::fileSignedOut:
        case Situation::fileRefused:
            // A file's retry opens the chooser again instead of sending the old path. The fixture
            // cancels there, so the count stops at 1.
            QCOMPARE(rig.importerOpened, 1);
            break;
        case Situation::bytesRefused:
            // The retry returns before its request has arrived, so this check and the two like it
            // below wait for the count to rise.
            QTRY_COMPARE(rig.posts(), postsBefore + 1);
            break;
        case Situation::thumbnailFailed:
            QTRY_COMPARE(rig.service.count("GET", kCollection + QStringLiteral("/*")), getsBefore + 1);
            break;
        case Situation::deleteFailed:
            QTRY_COMPARE(rig.service.count("DELETE", kCollection + QStringLiteral("/*")), deletesBefore + 1);
            break;
        }
        // Lets the retry finish while the fixture it uses still exists.
        QTRY_VERIFY(!section->isBusy());
    }

    // A chosen file goes under its own name, quoted in the part's header, with the type of its
    // extension.
    void chosenFileKeepsItsNameQuoted()
    {
        Rig rig;
        auto section = rig.section();
        // Without the C++ escapes the name is we"ird\name.PNG, with one quote and one backslash,
        // the two characters that a quoted header value must escape.
        const QString name = QStringLiteral("we\"ird\\name.PNG");
        runTask(section->uploadAttachment(rig.writeFile(name, pngOf(picture(Qt::red)))));
        QVERIFY2(!section->attachmentError(), qPrintable(section->attachmentError().value_or(QString())));
        const QList<FakeNotesAttachments::Part> parts = rig.attachments.lastUploadParts();
        QCOMPARE(parts.size(), 2);
        // The parsed name must equal the original again, so the escaping can be undone without
        // loss.
        QCOMPARE(parts.at(1).filename, std::optional<QString>(name));
        // The extension is in capitals, so the lookup of the type must ignore case.
        QCOMPARE(parts.at(1).contentType, QByteArray("image/png"));
        // The raw header is checked as well: the quote and the backslash each have one more
        // backslash in front of them.
        QVERIFY(parts.at(1).disposition.contains("filename=\"we\\\"ird\\\\name.PNG\""));
        // An extension outside the known ones and a name with no extension both fall back to JPEG.
        QCOMPARE(
            NoteAttachmentsSection::mimeTypeForFileName(QStringLiteral("photo.HEIC")), QStringLiteral("image/jpeg"));
        QCOMPARE(
            NoteAttachmentsSection::mimeTypeForFileName(QStringLiteral("noextension")), QStringLiteral("image/jpeg"));
        QCOMPARE(NoteAttachmentsSection::mimeTypeForFileName(QStringLiteral("a.gif")), QStringLiteral("image/gif"));
    }

    // The token the store holds may have expired: the refreshed one goes with each request, and
    // none goes when no valid one can be had.
    void anExpiredTokenIsRefreshedBeforeTheUpload()
    {
        Rig rig;
        // Starts from the environment the fixture installed, which still holds the stored token,
        // and adds a source of valid tokens to it.
        NotesAssistEnvironment environment = NotesAssistEnvironment::current();
        bool refreshes = true;
        // The flag is captured by reference so that the test can turn refreshing off later without
        // installing a new environment. The co_return makes this a coroutine, so the exception
        // reaches whoever awaits the task.
        environment.validAccessToken = [&refreshes](QString) -> QCoro::Task<QString> {
            if (!refreshes)
                throw std::runtime_error("refused");
            co_return QStringLiteral("tok-fresh");
        };
        NotesAssistEnvironment::install(environment);
        auto section = rig.section();
        runTask(section->uploadAttachment(rig.writeFile(QStringLiteral("a.png"), pngOf(picture(Qt::red)))));
        QCOMPARE(rig.posts(), 1);
        // The stored token must not appear here, although the environment could still supply it.
        QCOMPARE(rig.service.requests("POST", kCollection).constFirst().header("authorization"),
            QByteArray("Bearer tok-fresh"));
        refreshes = false;
        runTask(section->uploadAttachment(rig.writeFile(QStringLiteral("b.png"), pngOf(picture(Qt::blue)))));
        // Still 1 after the second file: without a valid token the upload stops before any request
        // and does not fall back to the stored token.
        QCOMPARE(rig.posts(), 1);
        QCOMPARE(section->attachmentError(),
            std::optional<QString>(AppLanguageStore::shared().t(u"notes.attachmentSignIn")));
    }

    // A file above the cap is refused before it is read or sent.
    void fileAboveTheCapIsNotRead()
    {
        Rig rig;
        auto section = rig.section();
        const QString path = rig.home.filePath(QStringLiteral("huge.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Makes the file one byte too large, the smallest size that must be refused, without
        // writing the contents.
        QVERIFY(file.resize(NotesAttachmentsClient::kMaxUploadBytes + 1));
        file.close();
        runTask(section->uploadAttachment(path));
        QCOMPARE(rig.posts(), 0);
        QVERIFY(section->attachmentError());
        // The message has to tell the user the limit, so its number is looked for in the text.
        QVERIFY(section->attachmentError()->contains(QStringLiteral("25")));
        QVERIFY(section->hasRetryAction());
        QVERIFY(section->attachments().isEmpty());
    }

    // An image block the cache does not list shows as a loading placeholder, is fetched once, and
    // comes from the disk for every later editor; the placeholder never reaches the stored list.
    void thumbnailsComeFromTheDiskCache()
    {
        Rig rig;
        // Uploaded through the client and not through a section, so the service knows the picture
        // while the note's local list does not.
        const Attachment created = runTask(NotesAttachmentsClient::upload(kNoteID, pngOf(picture(Qt::red)),
            QStringLiteral("r.png"), QStringLiteral("image/png"), rig.service.baseUrl(QStringLiteral("/v1")).toString(),
            QStringLiteral("tok-5ecret")));
        rig.blocks = NotesBlocksCodec::appendImageBlock(rig.blocks, created.id);
        const QString fetchPath = kCollection + QLatin1Char('/') + created.id;
        {
            // The first section lives in its own scope and is gone before the next one is made, so
            // the second cannot take the picture from its memory.
            auto first = rig.section();
            rig.service.holdResponses();
            QCoro::Task<void> load = first->loadAttachmentThumbnails();
            QTRY_COMPARE(rig.service.heldCount(), 1);
            QCOMPARE(first->attachments().size(), 1);
            QCOMPARE(first->attachments().first().filename, QStringLiteral("image"));
            QVERIFY(!first->attachmentImages().contains(created.id));
            rig.service.releaseHeld();
            runTask(std::move(load));
            QVERIFY(first->attachmentImages().contains(created.id));
            QVERIFY(!first->attachmentError());
        }
        QCOMPARE(rig.service.count("GET", fetchPath), 1);
        // The placeholder was shown by the section but must not have been saved to the list.
        QVERIFY(NotesAttachmentsStore::attachments(kNoteID).isEmpty());
        const QString cached = rig.home.filePath(QStringLiteral("thumbnails/") + created.id + QStringLiteral(".png"));
        // The struct keyword is needed because a function has the same name, and the braces set
        // all fields to zero.
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(cached).constData(), &info), 0);
        // The mask keeps the permission bits and drops the file type. 0600 means that only the
        // owner may read and write the cached picture.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));

        auto again = rig.section();
        runTask(again->loadAttachmentThumbnails());
        // Still 1 and not 2: the second section must have found the picture on disk.
        QCOMPARE(rig.service.count("GET", fetchPath), 1);
        QCOMPARE(again->attachmentImages().value(created.id).pixelColor(0, 0), QColor(Qt::red));
    }

    // A missing picture's busy bars (tile and preview) show while its fetch is out and go when it
    // fails or cannot start: a bar left showing animates for as long as the note is open.
    void busyBarsOnlyWhileAPictureIsFetched_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("fetch failed") << true;
        QTest::newRow("signed out") << false;
    }

    void busyBarsOnlyWhileAPictureIsFetched()
    {
        QFETCH(bool, signedIn);
        Rig rig;
        rig.signIn(signedIn);
        rig.blocks = NotesBlocksCodec::appendImageBlock(rig.blocks, QStringLiteral("missing-1"));
        auto section = rig.section();
        section->show();
        // Opening the preview on the same picture gives it a second bar, hence the 2 expected
        // while the fetch is out.
        section->setPreviewAttachmentID(QStringLiteral("missing-1"));
        // Asks whether a bar would be visible within the section, so the result does not depend on
        // what covers or surrounds the section itself.
        const auto barsShown = [&section] {
            int shown = 0;
            for (const QProgressBar *bar : section->findChildren<QProgressBar *>())
                shown += bar->isVisibleTo(section.get()) ? 1 : 0;
            return shown;
        };
        rig.service.holdResponses();
        QCoro::Task<void> load = section->loadAttachmentThumbnails();
        // Signed out, no request leaves, so there is nothing to wait for or to release.
        if (signedIn) {
            QTRY_COMPARE(rig.service.heldCount(), 1);
            QCOMPARE(barsShown(), 2);
            rig.service.releaseHeld();
        }
        runTask(std::move(load));
        QVERIFY(section->attachmentError());
        QVERIFY(!section->attachmentImages().contains(QStringLiteral("missing-1")));
        // Both rows must end with no bar, whether the fetch failed at the service or never
        // started.
        QCOMPARE(barsShown(), 0);
    }

    // Filled with another note, the section drops what comes back late for the note it left (a
    // picture fetched, an upload) and takes that note's own pictures.
    void aLateAnswerForTheNoteLeftIsDropped_data()
    {
        QTest::addColumn<bool>("uploading");
        QTest::newRow("picture fetched") << false;
        QTest::newRow("upload") << true;
    }

    void aLateAnswerForTheNoteLeftIsDropped()
    {
        QFETCH(bool, uploading);
        Rig rig;
        const QString base = rig.service.baseUrl(QStringLiteral("/v1")).toString();
        // Same form as the first note's id and different only at its end.
        const QString otherNote = QStringLiteral("01900000-0000-7000-8000-0000000000bb");
        // Both pictures are uploaded before responses are held, because runTask would otherwise
        // wait for an answer that nobody releases.
        const Attachment ofLeft = runTask(NotesAttachmentsClient::upload(kNoteID, pngOf(picture(Qt::red)),
            QStringLiteral("r.png"), QStringLiteral("image/png"), base, QStringLiteral("tok-5ecret")));
        const Attachment ofNext = runTask(NotesAttachmentsClient::upload(otherNote, pngOf(picture(Qt::blue)),
            QStringLiteral("b.png"), QStringLiteral("image/png"), base, QStringLiteral("tok-5ecret")));
        rig.blocks = NotesBlocksCodec::appendImageBlock(QStringLiteral("[]"), ofLeft.id);
        auto section = rig.section();
        rig.service.holdResponses();
        // Started but not awaited: this is the work that will finish after the section has moved
        // on.
        QCoro::Task<void> late = uploading
            ? section->uploadImageData(pngOf(picture(Qt::green)), QStringLiteral("g.png"), QStringLiteral("image/png"))
            : section->loadAttachmentThumbnails();
        QTRY_COMPARE(rig.service.heldCount(), 1);

        const QString nextBlocks = NotesBlocksCodec::appendImageBlock(QStringLiteral("[]"), ofNext.id);
        // The blocks are swapped before showNote, so that whatever the section reads through its
        // host already belongs to the new note.
        rig.blocks = nextBlocks;
        section->showNote(otherNote);
        // The old request is still held at this point, so busy must be dropped by the switch
        // itself.
        QVERIFY(!section->isBusy());
        QCoro::Task<void> own = section->loadAttachmentThumbnails();
        // The two held responses are the one for the note left and the one for the new note's
        // picture. They are then released together.
        QTRY_COMPARE(rig.service.heldCount(), 2);
        rig.service.releaseHeld();
        // Both coroutines run to their end, and the events left over are handled, so a late change
        // would have happened before the checks below.
        runTask(std::move(late));
        runTask(std::move(own));
        QCoreApplication::processEvents();

        // Just the new note's picture may be here: neither the red one fetched late nor the green
        // one uploaded late.
        QCOMPARE(section->attachmentImages().keys(), QList<QString> {ofNext.id});
        QCOMPARE(section->attachmentImages().value(ofNext.id).pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(section->attachments().size(), 1);
        // A late upload must not add its image block to the blocks of the note now shown. The save
        // count also rules out a write that left the text the same.
        QCOMPARE(rig.blocks, nextBlocks);
        QCOMPARE(rig.saves, 0);
        QVERIFY(!section->isBusy());
        QVERIFY(!section->attachmentError());
    }

    // An id that is no plain name is never made a path.
    void thumbnailCacheKeepsToItsFolder()
    {
        test::TempHome home;
        const NotesThumbnailCache cache(home.filePath(QStringLiteral("thumbs")));
        // An empty path stands for a refused id. The three ids try a parent folder, a separator
        // and a leading dot.
        QVERIFY(cache.pathFor(QStringLiteral("../escape")).isEmpty());
        QVERIFY(cache.pathFor(QStringLiteral("a/b")).isEmpty());
        QVERIFY(cache.pathFor(QStringLiteral(".hidden")).isEmpty());
        // Storing has to refuse such an id as well, not just the path lookup, while the plain id
        // below is written and read back.
        QVERIFY(!cache.store(QStringLiteral("../escape"), picture(Qt::red)));
        QVERIFY(cache.store(QStringLiteral("att-1"), picture(Qt::red)));
        QVERIFY(cache.image(QStringLiteral("att-1")));
    }

    // Deleting removes the record, the picture, its cached file and the image block.
    void deleteRemovesEverywhere()
    {
        Rig rig;
        auto section = rig.section();
        // A real upload comes first, so that the record, the picture and the image block exist
        // before they are deleted.
        runTask(
            section->uploadImageData(pngOf(picture(Qt::red)), QStringLiteral("a.png"), QStringLiteral("image/png")));
        QCOMPARE(section->attachments().size(), 1);
        const Attachment attachment = section->attachments().first();
        // The preview is open on the attachment while it is deleted, which prepares the check on
        // the preview id at the end.
        section->setPreviewAttachmentID(attachment.id);
        runTask(section->deleteAttachment(attachment));
        QVERIFY(section->attachments().isEmpty());
        QVERIFY(NotesAttachmentsStore::attachments(kNoteID).isEmpty());
        // Read from the host's text, so the section must have saved the blocks after taking the
        // image out.
        QVERIFY(NotesBlocksCodec::imageAttachmentIDs(rig.blocks).isEmpty());
        QVERIFY(
            !QFile::exists(rig.home.filePath(QStringLiteral("thumbnails/") + attachment.id + QStringLiteral(".png"))));
        // The preview stays open on its progress indicator.
        QCOMPARE(section->previewAttachmentID(), std::optional<QString>(attachment.id));
        QVERIFY(!section->isBusy());
    }
};

MURMELA_TEST_MAIN(TestNoteAttachmentsSection)
#include "tst_noteattachmentssection.moc"
