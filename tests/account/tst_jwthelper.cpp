/*
 * Checks when an access token counts as expired, and how the refresh leeway is set. Tokens are
 * built here around a chosen payload and judged against a fixed time, so the rows give the same
 * result on any day. Broken shapes, unreadable payloads, the edge of the leeway and the Base64url
 * details each have rows of their own.
 */
#include <QtTest>

#include "account/JWTHelper.h"
#include "support/TestMain.h"

using murmela::JWTHelper;
using murmela::RefreshPolicy;

namespace {

const double kNow = 1'700'000'000;

// Only the payload varies; the first and last piece are constants. Like real JWTs, the payload
// uses the URL alphabet without trailing equals signs, so the reader has to restore the padding.
QString tokenWithPayload(const QByteArray &payload, bool base64url = true)
{
    const auto options
        = base64url ? (QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) : QByteArray::Base64Encoding;
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(payload.toBase64(options))
        + QStringLiteral(".c2ln");
}

// The expiry is written as whole seconds: 300 gives an exp of 1700000300.
QString tokenExpiringIn(double seconds)
{
    return tokenWithPayload("{\"exp\":" + QByteArray::number(qint64(kNow + seconds)) + "}");
}

} // namespace

class TestJWTHelper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A token with fewer than two non-empty pieces counts as expired, while one whose payload or
    // exp cannot be read counts as not expired. Otherwise it is expired once exp minus leeway is
    // no later than now: 300 s ahead with a leeway of 300 is expired, 301 s is not.
    void expiry_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<double>("leeway");
        QTest::addColumn<bool>("expired");

        QTest::newRow("no dot") << QStringLiteral("abc") << 300.0 << true;
        QTest::newRow("one non-empty piece") << QStringLiteral("abc..") << 300.0 << true;
        QTest::newRow("payload not base64") << QStringLiteral("a.!!!*.c") << 300.0 << false;
        QTest::newRow("payload not JSON") << tokenWithPayload("not json") << 300.0 << false;
        QTest::newRow("payload an array") << tokenWithPayload("[1]") << 300.0 << false;
        QTest::newRow("no exp") << tokenWithPayload("{\"sub\":\"u\"}") << 300.0 << false;
        QTest::newRow("exp a text") << tokenWithPayload("{\"exp\":\"1\"}") << 300.0 << false;
        QTest::newRow("299 s ahead, default leeway") << tokenExpiringIn(299) << 300.0 << true;
        QTest::newRow("300 s ahead, default leeway") << tokenExpiringIn(300) << 300.0 << true;
        QTest::newRow("301 s ahead, default leeway") << tokenExpiringIn(301) << 300.0 << false;
        QTest::newRow("121 s ahead, leeway 120") << tokenExpiringIn(121) << 120.0 << false;
        QTest::newRow("fractional exp") << tokenWithPayload("{\"exp\":1700000400.5}") << 300.0 << false;
        QTest::newRow("in the past") << tokenExpiringIn(-10) << 0.0 << true;
        // Lengths 2 and 3 modulo 4 need padding; "-" and "_" are Base64url.
        QTest::newRow("padding 2 mod 4") << tokenWithPayload("{\"exp\":12}") << 0.0 << true;
        // The payload's 11 bytes encode to 15 characters, and the 10 bytes of the row before to
        // 14. A payload that failed to decode would count as not expired, so the expected true
        // proves it was read.
        QTest::newRow("padding 3 mod 4") << tokenWithPayload("{\"exp\":123}") << 0.0 << true;
        QTest::newRow("url alphabet") << tokenWithPayload("{\"exp\":1,\"n\":\"?>?\"}") << 0.0 << true;
    }

    void expiry()
    {
        QFETCH(QString, token);
        QFETCH(double, leeway);
        QFETCH(bool, expired);
        QCOMPARE(JWTHelper::isExpiredAt(token, leeway, kNow), expired);
    }

    void urlAlphabetIsReallyUsed()
    {
        // The payload's encoding holds "-" or "_", which plain Base64 would refuse.
        const QString token = tokenWithPayload("{\"exp\":1,\"n\":\"?>?\"}");
        const QString payload = token.split(u'.').at(1);
        QVERIFY(payload.contains(u'-') || payload.contains(u'_'));
        // The 19 bytes encode to 26 characters, so this token needs padding as well as the other
        // alphabet.
        QVERIFY(payload.size() % 4 != 0);
    }

    // The leeway is shared by the whole process. A value of 0.5 is ignored and leaves 300 in
    // force, 120 is taken, and the default is put back at the end so that later code does not
    // inherit 120.
    void leewayIgnoresValuesBelowOne()
    {
        QCOMPARE(RefreshPolicy::accessRefreshLeewaySeconds(), RefreshPolicy::kDefaultLeewaySeconds);
        RefreshPolicy::setAccessRefreshLeewaySeconds(0.5);
        QCOMPARE(RefreshPolicy::accessRefreshLeewaySeconds(), 300.0);
        RefreshPolicy::setAccessRefreshLeewaySeconds(120);
        QCOMPARE(RefreshPolicy::accessRefreshLeewaySeconds(), 120.0);
        RefreshPolicy::setAccessRefreshLeewaySeconds(RefreshPolicy::kDefaultLeewaySeconds);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestJWTHelper)
#include "tst_jwthelper.moc"
