/*
 * Builds a mailto address out of a draft and the mail thread it answers. `buildURL` scans the
 * thread line by line for sender and subject, shortens the draft if needed, then encodes each
 * value on its own before joining them, so no character of a value can act as a separator.
 */
#include "compose/mail/ComposeMailto.h"

#include <QRegularExpression>
#include <QStringList>

#include "base/Graphemes.h"
#include "base/TextLines.h"

namespace murmela::ComposeMailto {

namespace {

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && (text.at(first) == u' ' || text.at(first) == u'\t'))
        ++first;
    while (last > first && (text.at(last - 1) == u' ' || text.at(last - 1) == u'\t'))
        --last;
    return text.mid(first, last - first);
}

// A header value as RFC 6068 lets it travel: unreserved characters and the sub-delimiters it
// allows stay, everything else (space, line breaks, "&", "=", "?", "/", "#", "%") is encoded.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("!$'()*+,;:@")));
}

std::optional<QString> headerValue(const QRegularExpression &pattern, const QString &line)
{
    // The pattern must have a capture group. A header with only blanks after its colon still
    // matches and yields an empty text, so the caller's search goes on.
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return trimSpacesAndTabs(match.captured(1));
}

} // namespace

QString extractEmail(const QString &value)
{
    const QString text = value.trimmed();
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    // Both are the first of their kind; a ">" ahead of the "<" sends the value to the pattern
    // search below.
    const qsizetype close = text.indexOf(QLatin1Char('>'));
    if (open >= 0 && close >= 0 && open < close)
        return trimSpacesAndTabs(text.mid(open + 1, close - open - 1));
    static const QRegularExpression address(
        QStringLiteral("[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,}"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = address.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

std::optional<QUrl> buildURL(const QString &draft, const QString &thread)
{
    QString body = draft.trimmed();
    if (body.isEmpty())
        return std::nullopt;

    static const QRegularExpression from(QStringLiteral("^From:\\s*(.+)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression subjectLine(
        QStringLiteral("^Subject:\\s*(.+)$"), QRegularExpression::CaseInsensitiveOption);
    QString recipient;
    QString subject;
    for (const QString &line : splitAtLineBreaks(thread)) {
        // The first usable value wins. A "From:" line without an address leaves the recipient
        // empty, and the next such line gets its turn.
        if (recipient.isEmpty()) {
            if (const auto value = headerValue(from, line))
                recipient = extractEmail(*value);
        }
        if (subject.isEmpty()) {
            if (const auto value = headerValue(subjectLine, line))
                subject = *value;
        }
    }
    // Compared in lower case, so "RE: Plan" stays as it is while "Plan" becomes "Re: Plan".
    if (!subject.isEmpty() && !subject.toLower().startsWith(QLatin1String("re:")))
        subject.prepend(QStringLiteral("Re: "));
    // Counted and cut in graphemes before encoding, so neither a visible character nor a percent
    // sequence is split; the marker comes on top of the 6000.
    if (graphemeCount(body) > kMaxBodyCharacters)
        body = leadingGraphemes(body, kMaxBodyCharacters) + QLatin1String(kTruncationMarker);

    QStringList items;
    if (!subject.isEmpty())
        items.append(QStringLiteral("subject=") + encoded(subject));
    items.append(QStringLiteral("body=") + encoded(body));
    const QString address = QStringLiteral("mailto:") + encoded(recipient) + QLatin1Char('?') + items.join(u'&');
    // Everything outside ASCII has been percent-encoded by now, so toLatin1 loses nothing.
    const QUrl url = QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace murmela::ComposeMailto
