#include "mind/MindDictateHighlightBridge.h"

#include <exception>

#include "base/MurmelaLog.h"
#include "mind/MindHost.h"

namespace murmela::MindDictateHighlightBridge {

namespace {

std::optional<QString> existing(const QList<MindClient::Notebook> &notebooks, const std::optional<QString> &id)
{
    if (!id || id->isEmpty())
        return std::nullopt;
    for (const auto &notebook : notebooks) {
        if (notebook.id == *id)
            return notebook.id;
    }
    return std::nullopt;
}

// The first kMaxQuoteLength characters, never splitting a surrogate pair.
QString cutQuote(const QString &text)
{
    if (text.size() <= kMaxQuoteLength)
        return text;
    const bool splitsPair = text.at(kMaxQuoteLength - 1).isHighSurrogate();
    return text.left(splitsPair ? kMaxQuoteLength - 1 : kMaxQuoteLength);
}

QCoro::Task<QString> targetNotebook(
    MindHost *host, QString base, QString token, std::optional<QString> preferred, QString inboxTitle)
{
    const MindClient::ListResponse list = co_await MindClient::listNotebooks(base, token);
    const QList<MindClient::Notebook> notebooks = list.items;
    if (auto id = existing(notebooks, preferred))
        co_return *id;
    if (auto id = existing(notebooks, host->defaultCaptureNotebookID()))
        co_return *id;
    for (const auto &notebook : notebooks) {
        if (notebook.title == inboxTitle)
            co_return notebook.id;
    }
    const MindClient::Notebook created = co_await MindClient::createNotebook(base, token, inboxTitle);
    co_return created.id;
}

} // namespace

QCoro::Task<std::optional<MindClient::Highlight>> saveAsHighlight(
    MindHost *host, QString quote, std::optional<QString> preferredNotebookID, QString inboxTitle)
{
    const QString trimmed = quote.trimmed();
    if (trimmed.isEmpty() || !host)
        co_return std::nullopt;
    try {
        const QString base = host->apiBaseURL();
        const QString token = co_await host->validAccessToken(base);
        const QString notebookID = co_await targetNotebook(host, base, token, preferredNotebookID, inboxTitle);
        MindClient::HighlightCreateBody body;
        body.kind = QStringLiteral("manual");
        body.quote = cutQuote(trimmed);
        body.color = QStringLiteral("blue");
        body.note = QStringLiteral("dictate");
        body.created_from = QStringLiteral("dictate");
        co_return co_await MindClient::createHighlight(base, token, notebookID, body);
    } catch (const std::exception &e) {
        MurmelaLog::info(QStringLiteral("Dictate highlight not saved: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

} // namespace murmela::MindDictateHighlightBridge
