/*
 * Saves a dictated quote as a highlight and turns any failure that is a std::exception into an
 * empty result. saveAsHighlight() takes the address and token from the host, has the notebook
 * settled and then posts the quote. chooseNotebook() is a pure decision over a list already read,
 * while the local resolveNotebookID() does the network calls around it and creates a notebook when
 * that decision yields none.
 */
#include "mind/capture/MindDictateHighlightBridge.h"

#include <exception>

#include <QSet>

#include "base/Graphemes.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "mind/capture/CaptureRouting.h"

namespace murmela::MindDictateHighlightBridge {

namespace {

// Lets errors from its calls through; the try block in saveAsHighlight() is what catches them.
QCoro::Task<QString> resolveNotebookID(QString base, QString token, std::optional<QString> preferred)
{
    auto pendingListNotebooks = MindClient::listNotebooks(base, token);
    const MindClient::ListResponse list = co_await std::move(pendingListNotebooks);
    QString captureDefault;
    QSet<QString> listed;
    for (const MindClient::Notebook &notebook : list.items)
        listed.insert(notebook.id);
    // Trimmed just as chooseNotebook() trims it, so both agree on whether the choice is listed. If
    // they differed, the preferences could go unread and the first notebook would win over the
    // capture default.
    const QString wanted = preferred.value_or(QString()).trimmed();
    // The capture preferences are read only when the caller's choice cannot be used.
    if (wanted.isEmpty() || !listed.contains(wanted)) {
        auto loading = CaptureRouting::loadPrefs(base, token);
        captureDefault = (co_await std::move(loading)).defaultNotebookID;
    }
    // captureDefault is still empty when the preferred id is listed, which does no harm: the
    // preferred id is tested first.
    if (auto id = chooseNotebook(list.items, preferred, captureDefault))
        co_return *id;
    const QString title = AppLanguageStore::shared().t(u"mind.inboxNotebook");
    auto creating = MindClient::createNotebook(base, token, title);
    co_return (co_await std::move(creating)).id;
}

} // namespace

std::optional<QString> chooseNotebook(const QList<MindClient::Notebook> &notebooks,
    const std::optional<QString> &preferred, const QString &captureDefault)
{
    // With notebooks n1 and n2, a preferred " n2 " gives n2; a preferred "n9" with an empty
    // default fails both tests and gives n1.
    auto listed = [&](const QString &id) -> std::optional<QString> {
        if (id.isEmpty())
            return std::nullopt;
        for (const MindClient::Notebook &notebook : notebooks) {
            if (notebook.id == id)
                return id;
        }
        return std::nullopt;
    };
    if (auto id = listed(preferred.value_or(QString()).trimmed()))
        return id;
    if (auto id = listed(captureDefault.trimmed()))
        return id;
    if (!notebooks.isEmpty())
        return notebooks.first().id;
    return std::nullopt;
}

QCoro::Task<std::optional<Result>> saveAsHighlight(
    MindHost *host, QString quote, std::optional<QString> preferredNotebookID)
{
    const QString trimmed = quote.trimmed();
    if (trimmed.isEmpty() || !host)
        co_return std::nullopt;
    // Nothing is logged: a failure's text may carry what was said.
    try {
        const QString base = host->apiBaseURL();
        auto pendingValidAccessToken = host->validAccessToken(base);
        const QString token = co_await std::move(pendingValidAccessToken);
        if (token.isEmpty())
            co_return std::nullopt;
        auto pendingResolveNotebookID = resolveNotebookID(base, token, preferredNotebookID);
        const QString notebookID = co_await std::move(pendingResolveNotebookID);
        MindClient::HighlightCreateBody body;
        body.kind = QStringLiteral("manual");
        // Cut after trimming, so leading white space uses up none of the limit: 4100 characters of
        // speech send the first 4000.
        body.quote = leadingGraphemes(trimmed, kMaxQuoteLength);
        body.color = QStringLiteral("blue");
        body.note = QStringLiteral("dictate");
        body.created_from = QStringLiteral("dictate");
        auto pendingCreateHighlight = MindClient::createHighlight(base, token, notebookID, body);
        const MindClient::Highlight made = co_await std::move(pendingCreateHighlight);
        co_return Result {notebookID, made.id};
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace murmela::MindDictateHighlightBridge
