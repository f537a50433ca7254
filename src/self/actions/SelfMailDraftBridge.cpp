/*
 * Builds a mailto: address and hands it to an opener: insert calls open, open calls mailtoUrl, and
 * the yes or no comes back as a status line.
 */
#include "self/actions/SelfMailDraftBridge.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include "foundation/L10n/UiText.h"

namespace murmela::SelfMailDraftBridge {

namespace {

QByteArray encoded(const QString &value, const QByteArray &keep = {})
{
    // Mail bodies carry CRLF line ends; a lone CR or LF becomes one.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QString text = value;
    // The pattern tries CR LF first, so an existing pair is matched whole and not doubled.
    text.replace(lineEnd, QStringLiteral("\r\n"));
    return QUrl::toPercentEncoding(text, keep);
}

} // namespace

QUrl mailtoUrl(const QString &to, const QString &subject, const QString &body)
{
    // Only the recipient keeps its "@"; an "&" in the subject becomes "%26" and cannot begin
    // another query value.
    const QByteArray address = "mailto:" + encoded(to, "@") + "?subject=" + encoded(subject) + "&body=" + encoded(body);
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

bool open(const QString &to, const QString &subject, const QString &body, const Opener &opener)
{
    const QUrl url = mailtoUrl(to, subject, body);
    // Strict parsing makes a malformed address invalid, and the opener is then not called.
    if (!url.isValid())
        return false;
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

QString insert(const QString &to, const QString &subject, const QString &body, const Opener &opener)
{
    return open(to, subject, body, opener) ? uitext::t(u"self.companion.mailDraftOpened")
                                           : uitext::t(u"self.companion.actionFailed");
}

} // namespace murmela::SelfMailDraftBridge
