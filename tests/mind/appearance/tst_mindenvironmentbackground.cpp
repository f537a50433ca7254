/*
 * Tests the local copy of the Mind background picture and its exchange with the account: scaling
 * and storing an import, reading a position, and the rules for upload, download and delete. init()
 * gives each test a fresh home and a fake service. A transfer test first sets the state it starts
 * from (cloud version, pending mark, stored picture), then runs the transfer against kPath. It
 * judges the outcome by what is stored afterwards and by the requests the service recorded.
 */
#include <QtTest>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include "base/Paths.h"
#include "base/UserDefaults.h"
#include "mind/appearance/MindEnvironmentBackground.h"
#include "mind/appearance/MindEnvironmentPreferencesStore.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;
using Pending = MindEnvironmentCloudBackground::Pending;

namespace {

// The whole path as the service sees it, while `m_base` already ends in /v1.
const QString kPath = u"/v1/sync/preferences/mind-environment-background"_s;

// One flat colour compresses so well that even a 4000x3000 PNG stays far below the 12 MiB import
// limit.
QByteArray pictureBytes(QSize size, const char *format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The folder is made first, as opening a file does not create its parents. The file is closed on
// return, so the caller can read the whole content at once.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = Paths::cacheDir() + u'/' + name;
    QDir().mkpath(Paths::cacheDir());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A missing picture reads as empty bytes, so a comparison with the expected content fails plainly.
QByteArray stored()
{
    QFile file(MindEnvironmentLocalImage::storagePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the setting behind cloudVersion(), so a test can start from a chosen version without a
// transfer.
void setVersion(qint64 version)
{
    UserDefaults::shared().setValue(u"mind_env_bg_cloud_version"_s, version);
}

} // namespace

class TestMindEnvironmentBackground : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    QString m_base;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_base = m_service->baseUrl(u"/v1"_s).toString();
    }

    void cleanup()
    {
        // The reverse of init(): the service stops while the home still exists.
        m_service.reset();
        m_home.reset();
    }

    void scaleTable_data()
    {
        QTest::addColumn<QSize>("nominal");
        QTest::addColumn<QSize>("target");
        // The longer side is brought down to 1920 and the other follows: 3000 * 1920 / 4000 =
        // 1440. A smaller picture is not enlarged.
        QTest::newRow("4000x3000") << QSize(4000, 3000) << QSize(1920, 1440);
        QTest::newRow("1000x500 kept") << QSize(1000, 500) << QSize(1000, 500);
        // The short side would come to 1 * 1920 / 3841, about 0.5, and must not vanish to 0.
        QTest::newRow("3841x1 keeps a row") << QSize(3841, 1) << QSize(1920, 1);
        // 1080 * 1920 / 1921 is about 1079.4, so one pixel too many in height costs one in width
        // as well.
        QTest::newRow("portrait") << QSize(1080, 1921) << QSize(1079, 1920);
        QTest::newRow("exactly 1920") << QSize(1920, 1080) << QSize(1920, 1080);
        // QSize() is -1 by -1, so an empty picture must give an invalid size and not 0 by 0.
        QTest::newRow("empty") << QSize(0, 10) << QSize();
    }

    void scaleTable()
    {
        QFETCH(QSize, nominal);
        QFETCH(QSize, target);
        QCOMPARE(MindEnvironmentLocalImage::targetSize(nominal), target);
    }

    // The worker decodes at the stored size and writes a JPEG of it.
    void importScalesAndEncodes()
    {
        const QString path = writeFile(u"big.png"_s, pictureBytes(QSize(4000, 3000)));
        const auto outcome = runTask(MindEnvironmentLocalImage::importFile(path));
        QVERIFY(!outcome.error);
        QImageReader reader(MindEnvironmentLocalImage::storagePath());
        // The input was a PNG, so this shows that the picture was encoded anew and not just
        // copied.
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(1920, 1440));
        QVERIFY(MindEnvironmentLocalImage::exists());
        // Only the bits of group and others are compared; the picture must be neither readable nor
        // writable for them.
        const QFile::Permissions others = QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther;
        QCOMPARE(QFile::permissions(MindEnvironmentLocalImage::storagePath()) & others, QFile::Permissions());
    }

    void importRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error");
        const QByteArray png = pictureBytes(QSize(8, 8));
        QByteArray atLimit = png;
        // Zero bytes after the end of the PNG leave it decodable, so the size alone separates the
        // two rows: the limit itself passes, one byte more is refused.
        atLimit.resize(MindEnvironmentLocalImage::kMaxBytes, '\0');
        QByteArray overLimit = atLimit + '\0';
        QTest::newRow("12 MiB + 1") << overLimit << int(MindEnvironmentLocalImage::ImportError::tooLarge);
        QTest::newRow("text as .jpg") << QByteArray("just words")
                                      << int(MindEnvironmentLocalImage::ImportError::decodeFailed);
        // -1 stands for no error, as the column holds the error's number.
        QTest::newRow("exactly 12 MiB") << atLimit << -1;
    }

    // A refused picture leaves the previous one in place.
    void importRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        // importData() stores the bytes as given, so a short text can serve as the earlier picture
        // and be recognised later.
        QVERIFY(MindEnvironmentLocalImage::importData("previous"));
        // The name is picked.jpg even when the bytes are a PNG, so the row at the limit also shows
        // that the extension does not decide.
        const auto outcome = MindEnvironmentLocalImage::importFileNow(writeFile(u"picked.jpg"_s, bytes));
        QCOMPARE(outcome.error ? int(*outcome.error) : -1, error);
        if (error >= 0)
            QCOMPARE(stored(), QByteArray("previous"));
        else
            QVERIFY(stored() != QByteArray("previous"));
    }

    void positions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("position");
        QTest::newRow("none") << QString() << false << int(MindEnvironmentImagePosition::center);
        QTest::newRow("empty") << QString() << true << int(MindEnvironmentImagePosition::center);
        QTest::newRow("case name") << u"center"_s << true << int(MindEnvironmentImagePosition::center);
        QTest::newRow("two blanks") << u"50%  50%"_s << true << int(MindEnvironmentImagePosition::center);
        QTest::newRow("right") << u"80% 50%"_s << true << int(MindEnvironmentImagePosition::right);
        QTest::newRow("top") << u"50% 20%"_s << true << int(MindEnvironmentImagePosition::top);
    }

    void positions()
    {
        QFETCH(QString, text);
        QFETCH(bool, present);
        QFETCH(int, position);
        // `present` separates no value from an empty one, which an empty QString in the table
        // could not do alone.
        QCOMPARE(int(MindEnvironmentImagePositions::parse(present ? std::optional(text) : std::nullopt)), position);
    }

    void multipartBytes()
    {
        // Compared byte for byte, since the CRLFs, the leading dashes and the closing "--B--" are
        // part of the format.
        QCOMPARE(MindEnvironmentCloudBackground::multipartBody(u"B"_s, "xyz"),
            QByteArray("--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"mind-env-background.jpg\"\r\n"
                       "Content-Type: image/jpeg\r\n\r\nxyz\r\n--B--\r\n"));
        // A trailing slash on the base must make no difference to the address.
        QCOMPARE(
            MindEnvironmentCloudBackground::address(m_base + u"/"_s), MindEnvironmentCloudBackground::address(m_base));
        QVERIFY(!MindEnvironmentCloudBackground::address(u"not an address"_s).isValid());
    }

    void uploadVersions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<bool>("confirmed");
        // Each row starts from version 3. A 200 confirms the upload even when its version is
        // unusable: the text "7" leaves 3 in place, and -4 is raised to 0.
        QTest::newRow("version 7") << 200 << QByteArray(R"({"version":7})") << qint64(7) << true;
        QTest::newRow("version as text") << 200 << QByteArray(R"({"version":"7"})") << qint64(3) << true;
        QTest::newRow("negative") << 200 << QByteArray(R"({"version":-4})") << qint64(0) << true;
        // Only 200 counts: a 201 leaves both the version and the pending mark as they were, even
        // with a valid version in its body.
        QTest::newRow("201") << 201 << QByteArray(R"({"version":9})") << qint64(3) << false;
        QTest::newRow("500") << 500 << QByteArray() << qint64(3) << false;
    }

    void uploadVersions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(qint64, version);
        QFETCH(bool, confirmed);
        setVersion(3);
        QVERIFY(MindEnvironmentLocalImage::importData("jpeg bytes"));
        // Set beforehand, so that the check below can tell a cleared mark from one that was never
        // there.
        MindEnvironmentCloudBackground::setPending(Pending::upload);
        m_service->addRoute("POST", kPath, FakeResponse::raw(status, answer, "application/json"));
        QCOMPARE(runTask(MindEnvironmentCloudBackground::uploadLocalIfPresent(m_base, u"tok"_s)), confirmed);
        QCOMPARE(MindEnvironmentCloudBackground::cloudVersion(), version);
        QCOMPARE(MindEnvironmentCloudBackground::pending(), confirmed ? Pending::none : Pending::upload);

        const RecordedRequest sent = m_service->requests("POST", kPath).first();
        const QByteArray type = sent.header("content-type");
        QVERIFY(type.startsWith("multipart/form-data; boundary=MurmelaBoundary-"));
        // The boundary differs from upload to upload, so it is taken from the header and used to
        // rebuild the expected body.
        const QString boundary = QString::fromLatin1(type.mid(type.indexOf('=') + 1));
        // 16 characters of "MurmelaBoundary-" and 36 of a UUID without braces.
        QCOMPARE(boundary.size(), 16 + 36);
        // Uppercasing everything and restoring the prefix must change nothing, so the UUID has to
        // be in capitals already.
        QCOMPARE(boundary, boundary.toUpper().replace(u"MURMELABOUNDARY-"_s, u"MurmelaBoundary-"_s));
        QCOMPARE(sent.body, MindEnvironmentCloudBackground::multipartBody(boundary, "jpeg bytes"));
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer tok"));
    }

    void downloadRules_data()
    {
        QTest::addColumn<qint64>("ref");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("replaced");
        const QByteArray jpeg = pictureBytes(QSize(16, 9), "JPEG");
        // The local version is 5, so references 5 and 4 must send no request at all, and 6 must
        // send one.
        QTest::newRow("same version") << qint64(5) << 200 << jpeg << false << false;
        QTest::newRow("older version") << qint64(4) << 200 << jpeg << false << false;
        QTest::newRow("newer version") << qint64(6) << 200 << jpeg << true << true;
        QTest::newRow("empty body") << qint64(6) << 200 << QByteArray() << true << false;
        QTest::newRow("not a picture") << qint64(6) << 200 << QByteArray("<html>") << true << false;
        // Starts with a valid JPEG, so the size is the reason for the refusal.
        QByteArray huge = jpeg;
        huge.resize(MindEnvironmentLocalImage::kMaxBytes + 1, '\0');
        QTest::newRow("over 12 MiB") << qint64(6) << 200 << huge << true << false;
        QTest::newRow("404") << qint64(6) << 404 << jpeg << true << false;
    }

    // Only a newer copy is fetched, and only a whole picture replaces the local one.
    void downloadRules()
    {
        QFETCH(qint64, ref);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, sent);
        QFETCH(bool, replaced);
        setVersion(5);
        QVERIFY(MindEnvironmentLocalImage::importData("previous"));
        m_service->addRoute("GET", kPath, FakeResponse::raw(status, body, "image/jpeg"));
        MindEnvironmentPreferencesStore store;
        runTask(store.downloadBackground(m_base, u"tok"_s, QJsonObject {{u"version"_s, ref}}));
        QCOMPARE(m_service->count("GET", kPath), sent ? 1 : 0);
        // An accepted download is stored byte for byte, unlike an import, which is encoded anew.
        QCOMPARE(stored() == body, replaced);
        QCOMPARE(stored() == QByteArray("previous"), !replaced);
        // The version moves with the picture alone. After a failed download it stays 5, so
        // reference 6 still counts as newer next time.
        QCOMPARE(MindEnvironmentCloudBackground::cloudVersion(), replaced ? 6 : 5);
        QVERIFY(store.hasLocalBackgroundImage());
    }

    void aReferenceWithoutAWholeVersionDoesNothing()
    {
        // From version 0 a 6 would be newer, so a missing version, the text "6" and 6.5 must be
        // refused for their form, before a request is sent.
        setVersion(0);
        for (const QJsonObject &ref :
            {QJsonObject {}, QJsonObject {{u"version"_s, u"6"_s}}, QJsonObject {{u"version"_s, 6.5}}}) {
            QVERIFY(!runTask(MindEnvironmentCloudBackground::downloadIfNeeded(m_base, u"tok"_s, ref)));
        }
        QVERIFY(m_service->requests().isEmpty());
    }

    // A picture chosen here that has not reached the account is not overwritten by the account's.
    void aPendingUploadHoldsTheDownloadBack()
    {
        // Version 9 is newer than 1, so the pending upload is what holds the download back.
        setVersion(1);
        MindEnvironmentCloudBackground::setPending(Pending::upload);
        QVERIFY(!runTask(
            MindEnvironmentCloudBackground::downloadIfNeeded(m_base, u"tok"_s, QJsonObject {{u"version"_s, 9}})));
        QVERIFY(m_service->requests().isEmpty());
    }

    // A refused delete is no success: the version stays and the next pull sends it again.
    void aFailedDeleteIsRetried()
    {
        setVersion(4);
        MindEnvironmentPreferencesStore store;
        // The handler reads this by reference, so changing it turns the same route from failing to
        // succeeding; it must live as long as requests can arrive.
        int status = 500;
        m_service->setHandler("DELETE", kPath,
            [&status](const RecordedRequest &) { return FakeResponse::raw(status, status == 500 ? "down" : ""); });
        MindEnvironmentCloudBackground::setPending(Pending::remove);
        runTask(store.retryBackgroundTransfers(m_base, u"tok"_s));
        QCOMPARE(MindEnvironmentCloudBackground::cloudVersion(), 4);
        QCOMPARE(MindEnvironmentCloudBackground::pending(), Pending::remove);

        status = 204;
        runTask(store.retryBackgroundTransfers(m_base, u"tok"_s));
        QCOMPARE(MindEnvironmentCloudBackground::cloudVersion(), 0);
        QCOMPARE(MindEnvironmentCloudBackground::pending(), Pending::none);
        QCOMPARE(m_service->count("DELETE", kPath), 2);
        // Nothing is pending after the success, so a further retry sends no request and the count
        // stays at 2.
        runTask(store.retryBackgroundTransfers(m_base, u"tok"_s));
        QCOMPARE(m_service->count("DELETE", kPath), 2);
    }

    void aDeleteOfAGoneCopyCounts()
    {
        // A 404 means the account has no copy left, which is what the delete wanted, so the
        // version goes from 2 to 0.
        setVersion(2);
        m_service->addRoute("DELETE", kPath, FakeResponse::raw(404, "{}"));
        QVERIFY(runTask(MindEnvironmentCloudBackground::deleteCloud(m_base, u"tok"_s)));
        QCOMPARE(MindEnvironmentCloudBackground::cloudVersion(), 0);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// declaration.
MURMELA_TEST_GUILESS_MAIN(TestMindEnvironmentBackground)
#include "tst_mindenvironmentbackground.moc"
