/*
 * Reads a token's expiry without checking its signature, and keeps the refresh leeway under a
 * mutex; isExpired() takes its leeway as an argument and does not consult the stored one.
 */
#include "account/JWTHelper.h"

#include <mutex>

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace murmela {

namespace {

std::mutex &leewayLock()
{
    static std::mutex lock;
    return lock;
}

double g_leewaySeconds = RefreshPolicy::kDefaultLeewaySeconds;

} // namespace

bool JWTHelper::isExpired(const QString &token, double leewaySeconds)
{
    return isExpiredAt(token, leewaySeconds, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

bool JWTHelper::isExpiredAt(const QString &token, double leewaySeconds, double nowSeconds)
{
    const QStringList pieces = token.split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return true;
    QString payload = pieces.at(1);
    // The payload comes in the URL-safe base64 alphabet without padding; one of 10 characters gets
    // two "=" to reach 12.
    payload.replace(u'-', u'+').replace(u'_', u'/');
    while (payload.size() % 4 != 0)
        payload.append(u'=');
    const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    if (!document.isObject())
        return false;
    const QJsonValue exp = document.object().value(QLatin1String("exp"));
    if (!exp.isDouble())
        return false;
    // With exp 1000 and a leeway of 300 the token counts as expired from second 700 on, that
    // second included.
    return exp.toDouble() - leewaySeconds <= nowSeconds;
}

double RefreshPolicy::accessRefreshLeewaySeconds()
{
    std::lock_guard guard(leewayLock());
    return g_leewaySeconds;
}

void RefreshPolicy::setAccessRefreshLeewaySeconds(double seconds)
{
    // Written as a negation so that NaN, for which the comparison is false, is ignored too.
    if (!(seconds >= 1))
        return;
    std::lock_guard guard(leewayLock());
    g_leewaySeconds = seconds;
}

} // namespace murmela
