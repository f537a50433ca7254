/*
 * Dictated text becomes a highlight in three steps: get a token from the host, settle on a
 * notebook, post the quote. chooseNotebook holds the selection rule without any network access,
 * and resolveNotebookID feeds it with the listed notebooks and creates one when it finds none.
 * Standard exceptions from these steps end in saveAsHighlight, which answers with an empty result.
 */
#include "mind/MindDictateHighlightBridge.h"

#include <exception>

#include <QSet>

#include "base/Graphemes.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "mind/capture/CaptureRouting.h"

namespace murmela::MindDictateHighlightBridge {

namespace {

// Lists the notebooks first, since both the caller's choice and the capture default count only
// when listed. A notebook is created only when chooseNotebook returns nothing, which happens for
// an empty list alone.
QCoro::Task<QString> resolveNotebookID(QString base, QString token, std::optional<QString> preferred)
{
    const MindClient::ListResponse list = co_await MindClient::listNotebooks(base, token);
    QString captureDefault;
    QSet<QString> listed;
    for (const MindClient::Notebook &notebook : list.items)
        listed.insert(notebook.id);
    const QString wanted = preferred.value_or(QString()).trimmed();
    // The capture preferences are read only when the caller's choice cannot be used.
    if (wanted.isEmpty() || !listed.contains(wanted))
        captureDefault = (co_await CaptureRouting::loadPrefs(base, token)).defaultNotebookID;
    if (auto id = chooseNotebook(list.items, preferred, captureDefault))
        co_return *id;
    const QString title = AppLanguageStore::shared().t(u"mind.inboxNotebook");
    co_return (co_await MindClient::createNotebook(base, token, title)).id;
}

} // namespace

// With notebooks a and b, a preferred " b " gives b; a preferred "x" with default "a" gives a; two
// unknown ids give the first notebook, a.
std::optional<QString> chooseNotebook(const QList<MindClient::Notebook> &notebooks,
    const std::optional<QString> &preferred, const QString &captureDefault)
{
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
        // The host is last used here; the later steps work from the base and the token alone.
        const QString token = co_await host->validAccessToken(base);
        if (token.isEmpty())
            co_return std::nullopt;
        const QString notebookID = co_await resolveNotebookID(base, token, preferredNotebookID);
        MindClient::HighlightCreateBody body;
        body.kind = QStringLiteral("manual");
        // The text was trimmed before this cut, so leading blanks do not use up the limit.
        body.quote = leadingGraphemes(trimmed, kMaxQuoteLength);
        body.color = QStringLiteral("blue");
        body.note = QStringLiteral("dictate");
        body.created_from = QStringLiteral("dictate");
        const MindClient::Highlight made = co_await MindClient::createHighlight(base, token, notebookID, body);
        // Holds the notebook actually used, which may differ from the preferred one.
        co_return Result {notebookID, made.id};
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace murmela::MindDictateHighlightBridge
