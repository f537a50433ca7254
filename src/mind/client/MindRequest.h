#pragma once

#include <exception>
#include <optional>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include "base/FutureAwait.h"
#include "mind/client/MindHttp.h"
#include "mind/records/MindAPIItemList.h"
#include "mind/records/MindCoding.h"

// The standard request of every endpoint, internal to the client's implementation.
namespace murmela::MindClient::request {

struct Call
{
    Call(QByteArray method, QString path, MindHttp::QueryItems query = {}, std::optional<QByteArray> json = {})
        : method(std::move(method))
        , path(std::move(path))
        , query(std::move(query))
        , json(std::move(json))
    {
    }

    QByteArray method;
    QString path; // from "/", identifiers already through MindHttp::segment
    MindHttp::QueryItems query;
    std::optional<QByteArray> json;
    // The longest reply read; a longer one throws UrlError dataLengthExceedsMaximum.
    qint64 maxReplyBytes = MindHttp::kMaxReplyBytes;
};

// The two bytes some endpoints send as their whole body.
inline const QByteArray kEmptyObject = QByteArrayLiteral("{}");

// `prefix`, the identifier as one path segment, then `suffix`: under("/mind/sources/", id, "/body").
inline QString under(const char *prefix, const QString &id, const char *suffix = "")
{
    return QLatin1String(prefix) + MindHttp::segment(id) + QLatin1String(suffix);
}

inline QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// True when `value` is given and not empty.
inline bool given(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

// The exchange with the client's headers and limits, before any status check.
QCoro::Task<MindHttp::Reply> sendRaw(QString baseURL, QString token, Call call);
// The standard request: sends, throws the service error for a failure status, returns the body.
QCoro::Task<QByteArray> send(QString baseURL, QString token, Call call);

// The standard request whose reply body is not read; a body that is no JSON (a page, a record
// cut short) throws UrlError badServerResponse, since what was asked may not have been done.
QCoro::Task<void> sendOnly(QString baseURL, QString token, Call call);

template <json::Record T> QCoro::Task<T> fetch(QString baseURL, QString token, Call call)
{
    auto pendingSend = send(std::move(baseURL), std::move(token), std::move(call));
    const QByteArray body = co_await std::move(pendingSend);
    co_return decodeRecord<T>(body);
}

// The items of the list envelope: none when "items" is absent or null.
template <typename Element> QCoro::Task<QList<Element>> fetchItems(QString baseURL, QString token, Call call)
{
    auto pendingSend = send(std::move(baseURL), std::move(token), std::move(call));
    const QByteArray body = co_await std::move(pendingSend);
    co_return decodeItemList<Element>(body);
}

// A list decoded on a worker thread, or what decoding it threw.
template <typename Element> struct DecodedItems
{
    QList<Element> items;
    std::exception_ptr failure;
};

template <typename Element> DecodedItems<Element> decodeItems(QByteArray text)
{
    DecodedItems<Element> result;
    try {
        const QJsonValue parsed = detail::parsedText(text);
        // The reply's text goes before the records are built, so the two are never held at once.
        text = QByteArray();
        result.items = decodeRecord<MindAPIItemList<Element>>(parsed).itemsOrEmpty();
    } catch (...) {
        result.failure = std::current_exception();
    }
    return result;
}

// The same as fetchItems, decoded on a worker thread: for lists of megabytes (artifacts carrying
// their audio) that would hold the main thread for longer than a frame.
template <typename Element>
QCoro::Task<QList<Element>> fetchItemsOffMainThread(QString baseURL, QString token, Call call)
{
    auto pendingSend = send(std::move(baseURL), std::move(token), std::move(call));
    QByteArray body = co_await std::move(pendingSend);
    QFuture<DecodedItems<Element>> work = QtConcurrent::run(&decodeItems<Element>, std::move(body));
    DecodedItems<Element> decoded = co_await awaitFromLoop(std::move(work));
    if (decoded.failure)
        std::rethrow_exception(decoded.failure);
    co_return std::move(decoded.items);
}

// A record decoded on a worker thread, or what decoding it threw.
template <json::Record T> struct DecodedRecord
{
    std::optional<T> record;
    std::exception_ptr failure;
};

template <json::Record T> DecodedRecord<T> decodeRecordNow(QByteArray text)
{
    DecodedRecord<T> result;
    try {
        const QJsonValue parsed = detail::parsedText(text);
        text = QByteArray();
        result.record = decodeRecord<T>(parsed);
    } catch (...) {
        result.failure = std::current_exception();
    }
    return result;
}

// The same as fetch, decoded on a worker thread: for replies whose decode would take a good
// part of a frame (the library's list of thousands of notebooks).
template <json::Record T> QCoro::Task<T> fetchOffMainThread(QString baseURL, QString token, Call call)
{
    auto pendingSend = send(std::move(baseURL), std::move(token), std::move(call));
    QByteArray body = co_await std::move(pendingSend);
    QFuture<DecodedRecord<T>> work = QtConcurrent::run(&decodeRecordNow<T>, std::move(body));
    DecodedRecord<T> decoded = co_await awaitFromLoop(std::move(work));
    if (decoded.failure)
        std::rethrow_exception(decoded.failure);
    co_return std::move(*decoded.record);
}

// One member of the decoded reply record.
template <json::Record T, typename M>
QCoro::Task<M> fetchMember(QString baseURL, QString token, Call call, M T::*member)
{
    auto pendingSend = send(std::move(baseURL), std::move(token), std::move(call));
    const QByteArray body = co_await std::move(pendingSend);
    co_return decodeRecord<T>(body).*member;
}

template <json::Record T> QByteArray encoded(const T &record)
{
    return encodeRecordText(record);
}

} // namespace murmela::MindClient::request
