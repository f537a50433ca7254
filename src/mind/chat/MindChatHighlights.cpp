/*
 * Builds highlight records from chat citations and answers and sends them to the service through
 * coroutines. The body builders depend on their arguments alone, while session() obtains the base
 * address and token that a request needs. A failed request ends as a false result or an error
 * status, not as an exception for the caller. The preview model loads its chunk first, and a later
 * save uses whatever preview is held at that moment, or the citation's snippet without one.
 */
#include "mind/chat/MindChatHighlights.h"

#include <QPointer>
#include <QTextBoundaryFinder>

#include "mind/client/MindClient.h"
#include "mind/MindHost.h"

namespace murmela {

namespace {

struct Session
{
    QString baseURL;
    QString token;
};

// The API base and a valid token; none without a host or an account.
QCoro::Task<std::optional<Session>> session()
{
    MindHost *host = MindHost::installed();
    if (!host)
        co_return std::nullopt;
    try {
        auto pendingValidAccessToken = host->validAccessToken(host->apiBaseURL());
        const QString token = co_await std::move(pendingValidAccessToken);
        if (token.isEmpty())
            co_return std::nullopt;
        // The host is looked up a second time because it may have been removed or replaced while
        // the token was awaited. The address is read from the one installed now.
        MindHost *again = MindHost::installed();
        if (!again)
            co_return std::nullopt;
        co_return Session {again->apiBaseURL(), token};
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

QString mindFirstGraphemes(const QString &text, int count)
{
    // Walking cluster boundaries keeps an accented letter or a surrogate pair whole: for "e", a
    // combining accent and "x", a count of 1 stops at position 2. A count of zero or less gives an
    // empty string.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count) {
        // A negative result means the end came before the count was reached, so the whole text
        // fits.
        if (finder.toNextBoundary() < 0)
            return text;
        ++seen;
    }
    return text.left(finder.position());
}

MindClient::HighlightCreateBody mindCitationHighlightBody(
    const MindChatCitation &citation, const std::optional<MindClient::CitationPreview> &preview, const QString &excerpt)
{
    MindClient::HighlightCreateBody body;
    body.source_id = preview ? preview->source_id : citation.sourceID;
    body.kind = QStringLiteral("chat_span");
    body.quote = mindFirstGraphemes(excerpt, 4096);
    if (preview && preview->page && *preview->page >= 1)
        body.page = preview->page;
    body.color = QStringLiteral("yellow");
    body.created_from = QStringLiteral("chat_select");
    return body;
}

MindClient::HighlightCreateBody mindInsightHighlightBody(const MindChatMessage &message)
{
    MindClient::HighlightCreateBody body;
    if (!message.citations.isEmpty())
        body.source_id = message.citations.first().sourceID;
    body.kind = QStringLiteral("chat_span");
    body.quote = mindFirstGraphemes(message.text.trimmed(), 4000);
    body.color = QStringLiteral("green");
    // The first eight chunks that are named; a citation without one takes no place.
    QStringList chunks;
    // With ten citations of which the second has no chunk, the note names the first and the third
    // to ninth.
    for (const MindChatCitation &citation : message.citations) {
        if (!citation.chunkID.isEmpty())
            chunks.append(citation.chunkID);
    }
    if (!chunks.isEmpty())
        body.note = QStringLiteral("citations: ") + chunks.mid(0, 8).join(u',');
    body.created_from = QStringLiteral("insight");
    return body;
}

// Both parameters are taken by value so that the coroutine owns them across its awaits.
QCoro::Task<bool> mindSaveInsight(QString notebookID, MindChatMessage message)
{
    if (message.text.trimmed().isEmpty())
        co_return false;
    const std::optional<Session> account = co_await session();
    if (!account)
        co_return false;
    try {
        co_await MindClient::createHighlight(
            account->baseURL, account->token, notebookID, mindInsightHighlightBody(message));
        co_return true;
    } catch (...) {
        co_return false;
    }
}

MindCitationPreviewModel::MindCitationPreviewModel(QString notebookID, MindChatCitation citation, QObject *parent)
    : QObject(parent)
    , m_notebookID(std::move(notebookID))
    , m_citation(std::move(citation))
{
}

QString MindCitationPreviewModel::excerptText() const
{
    // A loaded preview wins even when its excerpt is empty; the snippet then stays unused and
    // canSave() is false.
    return (m_preview ? m_preview->excerpt : m_citation.snippet).trimmed();
}

std::optional<qint64> MindCitationPreviewModel::page() const
{
    if (m_preview && m_preview->page && *m_preview->page >= 1)
        return m_preview->page;
    return std::nullopt;
}

QCoro::Task<void> MindCitationPreviewModel::load()
{
    QPointer<MindCitationPreviewModel> self(this);
    m_loading = true;
    Q_EMIT changed();
    std::optional<MindClient::CitationPreview> loaded;
    if (!m_citation.chunkID.isEmpty()) {
        const std::optional<Session> account = co_await session();
        if (account) {
            try {
                loaded = co_await MindClient::fetchCitationPreview(
                    account->baseURL, account->token, m_notebookID, m_citation.chunkID);
            } catch (...) {
                loaded.reset();
            }
        }
    }
    // The guard turns null if the model was destroyed during an await; its members and signal must
    // not be touched then.
    if (!self)
        co_return;
    // This is assigned after a failure too, so a failed second load clears the earlier preview.
    m_preview = loaded;
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> MindCitationPreviewModel::saveAsHighlight()
{
    QPointer<MindCitationPreviewModel> self(this);
    // Taken at the press: a save under way still makes the highlight when the sheet closes.
    const MindClient::HighlightCreateBody body = mindCitationHighlightBody(m_citation, m_preview, excerptText());
    const QString notebook = m_notebookID;
    // The flag is set before the first await, so canSave() already refuses a second save while
    // this one runs. Callers ask canSave() themselves.
    m_saveBusy = true;
    Q_EMIT changed();
    bool saved = false;
    const std::optional<Session> account = co_await session();
    if (account) {
        try {
            co_await MindClient::createHighlight(account->baseURL, account->token, notebook, body);
            saved = true;
        } catch (...) {
            saved = false;
        }
    }
    if (!self)
        co_return;
    // Ok keeps canSave() false from here on, as nothing sets the status back to Idle. Err leaves
    // it open for another try.
    m_saveStatus = saved ? SaveStatus::Ok : SaveStatus::Err;
    m_saveBusy = false;
    Q_EMIT changed();
}

} // namespace murmela

#include "moc_MindChatHighlights.cpp"
