/*
 * Sends the JSON requests of the notes assistance and builds the small pieces that go into them.
 * post turns an invalid address, an exception or a status other than 200 into an empty result, so
 * its callers handle one kind of failure.
 */
#include "notes/services/NotesAssistSupport.h"

#include <QJsonDocument>

#include "account/AccountHttp.h"
#include "base/MurmelaLog.h"

namespace murmela::NotesAssist {

// The parameters are taken by value because the coroutine keeps them across its wait, when the
// caller's originals may be gone.
QCoro::Task<std::optional<QByteArray>> post(
    QString baseURL, QString path, QString token, QJsonObject body, int timeoutMs, QString logPrefix)
{
    const QUrl url = AccountHttp::joined(baseURL, path);
    if (!url.isValid())
        co_return std::nullopt;
    AccountHttp::Request request;
    request.method = "POST";
    request.url = url;
    request.jsonBody = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.bearerToken = token;
    request.timeoutMs = timeoutMs;
    AccountHttp::Reply reply;
    try {
        auto pendingExchange = AccountHttp::exchange(std::move(request));
        reply = co_await std::move(pendingExchange);
    } catch (const std::exception &error) {
        if (!logPrefix.isEmpty())
            logFailure(logPrefix, describe(error));
        co_return std::nullopt;
    }
    // Other success codes, such as 204, count as no answer too.
    if (reply.status != 200)
        co_return std::nullopt;
    co_return reply.body;
}

void logFailure(const QString &prefix, const QString &description)
{
    MurmelaLog::error(prefix + description);
}

QJsonArray folderList(const QList<NoteFolder> &folders)
{
    QJsonArray list;
    for (const NoteFolder &folder : folders)
        list.append(QJsonObject {{QStringLiteral("id"), folder.id}, {QStringLiteral("name"), folder.name}});
    return list;
}

QJsonArray tagList(const QList<NoteTag> &tags)
{
    QJsonArray list;
    for (const NoteTag &tag : tags)
        list.append(QJsonObject {{QStringLiteral("id"), tag.id}, {QStringLiteral("slug"), tag.slug}});
    return list;
}

// Line breaks are kept and also stop the trimming: " a \n" becomes "a \n". For text of blanks
// alone, start reaches end and the result is empty.
QString trimmedSpaces(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start).toString();
}

} // namespace murmela::NotesAssist
