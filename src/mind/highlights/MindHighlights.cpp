/*
 * Loads, filters, creates, edits and deletes the highlights of a notebook, and emits changed()
 * when the state should be read again. MindHighlightsSectionModel holds the list and which panel
 * is open; the create and edit models each hold one form and report success by signals that match
 * its created(), saved() and deleted(), which update the list without a new load. The network
 * methods are coroutines that wait for a session before their request. A model may be deleted
 * during a wait, so they hold a QPointer to themselves and check it before using members again.
 */
#include "mind/highlights/MindHighlights.h"

#include <QPointer>

#include "base/Error.h"
#include "base/Graphemes.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/client/MindRequest.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

namespace MindHighlights {

// Qt's text cursors return a selection with U+2029 between paragraphs and U+2028 for line breaks
// within one, not with "\n".
QString plainSelection(QString text)
{
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

QString quoteOf(const QString &text, int limit)
{
    // Trimmed before the cut, so that outer blanks do not use up the limit: with a limit of 3, "
    // Tides " gives "Tid". Blank text gives an empty string, which createBody() and
    // createFromReader() take as nothing to quote.
    return leadingGraphemes(text.trimmed(), limit);
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QList<MindClient::Highlight> filtered(
    const QList<MindClient::Highlight> &highlights, const std::optional<QString> &sourceID, const QString &colorFilter)
{
    QList<MindClient::Highlight> shown;
    // A source id that is set but empty filters nothing, the same as none. When a source and a
    // color are both given, a highlight must match both.
    const bool bySource = sourceID && !sourceID->isEmpty();
    for (const MindClient::Highlight &highlight : highlights) {
        if (bySource && highlight.source_id != sourceID)
            continue;
        if (!colorFilter.isEmpty() && highlight.color != colorFilter)
            continue;
        shown.append(highlight);
    }
    return shown;
}

// The edit model starts from this value and its save() sends it, so a highlight whose color is not
// in the list is saved as yellow unless another is chosen.
QString knownColor(const QString &name)
{
    return MindClient::highlightColors().contains(name) ? name : QStringLiteral("yellow");
}

std::optional<MindClient::HighlightCreateBody> createBody(const std::optional<QString> &sourceID, const QString &kind,
    const QString &quote, const QString &color, const QString &note, const QString &createdFrom)
{
    const QString cut = quoteOf(quote);
    if (cut.isEmpty())
        return std::nullopt;
    MindClient::HighlightCreateBody body;
    body.source_id = sourceID;
    body.kind = kind;
    body.quote = cut;
    body.color = color;
    // A note of blanks only is left unset; any other goes in as typed, outer blanks included.
    if (!isBlank(note))
        body.note = note;
    body.created_from = createdFrom;
    return body;
}

// The strings are taken by value so that they live in the coroutine's frame while it is suspended.
// A failed request comes out as an exception.
QCoro::Task<MindClient::Highlight> patch(
    QString baseURL, QString token, QString highlightID, QString note, QString color)
{
    MindClient::HighlightPatchBody body {std::move(note), std::move(color)};
    // The id goes in as one escaped path segment: an id with "/" or "?" cannot reach another address.
    auto pendingFetch = MindClient::request::fetch<MindClient::Highlight>(std::move(baseURL), std::move(token),
        {"PATCH", MindClient::request::under("/mind/highlights/", highlightID), {},
            MindClient::request::encoded(body)});
    co_return co_await std::move(pendingFetch);
}

// What the action returns is dropped: the caller learns only that the request ended or, by an
// exception, that it failed.
QCoro::Task<void> runSourceAction(
    QString baseURL, QString token, QString notebookID, QString targetType, QString targetID, QString action)
{
    auto pendingRunSourceAction
        = MindClient::runSourceAction(std::move(baseURL), std::move(token), std::move(notebookID),
            MindClient::SourceActionRunBody {std::move(targetType), std::move(targetID), std::move(action), {}});
    co_await std::move(pendingRunSourceAction);
}

} // namespace MindHighlights

MindHighlightsSectionModel::MindHighlightsSectionModel(
    QString notebookID, std::optional<QString> sourceID, std::optional<QString> sourceTitle, QObject *parent)
    : QObject(parent)
    , m_notebookID(std::move(notebookID))
    , m_sourceID(std::move(sourceID))
    , m_sourceTitle(std::move(sourceTitle))
{
}

// Worked out from the full list on each call, so a change of the filter needs no reload.
QList<MindClient::Highlight> MindHighlightsSectionModel::visible() const
{
    return MindHighlights::filtered(m_highlights, m_sourceID, m_colorFilter);
}

void MindHighlightsSectionModel::setColorFilter(const QString &color)
{
    if (m_colorFilter == color)
        return;
    m_colorFilter = color;
    Q_EMIT changed();
}

QCoro::Task<void> MindHighlightsSectionModel::reload()
{
    // Becomes null if the model is deleted during a wait; `this` would then dangle, so `self` is
    // checked before members are touched again.
    QPointer<MindHighlightsSectionModel> self(this);
    m_busy = true;
    Q_EMIT changed();
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    if (!self)
        co_return;
    if (session) {
        try {
            auto pendingListHighlights = MindClient::listHighlights(session->baseURL, session->token, m_notebookID);
            QList<MindClient::Highlight> loaded = co_await std::move(pendingListHighlights);
            if (!self)
                co_return;
            m_highlights = std::move(loaded);
        } catch (const std::exception &) {
            // The list stays as it was; a failed load shows nothing of its own.
        }
        // Needed after a failure as well: the exception may arrive when the model is already gone.
        if (!self)
            co_return;
    }
    // Reached without a session too, so the busy state does not outlast the attempt.
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> MindHighlightsSectionModel::openReader()
{
    if (!m_sourceID)
        co_return;
    QPointer<MindHighlightsSectionModel> self(this);
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    if (!self || !session)
        co_return;
    // Kept in a local until `self` has been checked, since both success and failure arrive after a
    // wait.
    QString body;
    try {
        auto fetching = MindClient::fetchSourceBody(session->baseURL, session->token, *m_sourceID);
        body = (co_await std::move(fetching)).body;
    } catch (const std::exception &) {
        // The reader opens empty: a passage can still be typed or pasted.
    }
    if (!self)
        co_return;
    m_readerBody = body;
    m_showReader = true;
    Q_EMIT changed();
}

void MindHighlightsSectionModel::startCreate()
{
    // Drops a passage left by createFromReader(), so that the form opens empty.
    m_createPrefill.clear();
    const bool fromSource = m_sourceID.has_value();
    m_createKind = fromSource ? QStringLiteral("text_span") : QStringLiteral("manual");
    m_createFrom = fromSource ? QStringLiteral("source_select") : QStringLiteral("manual");
    m_showCreate = true;
    Q_EMIT changed();
}

void MindHighlightsSectionModel::createFromReader(const QString &passage)
{
    const QString quote = MindHighlights::quoteOf(passage);
    // A blank passage leaves the reader open. Otherwise both flags change before the one signal,
    // so listeners see the switch as a single step.
    if (quote.isEmpty())
        return;
    m_createPrefill = quote;
    m_createKind = QStringLiteral("text_span");
    m_createFrom = QStringLiteral("source_select");
    m_showReader = false;
    m_showCreate = true;
    Q_EMIT changed();
}

void MindHighlightsSectionModel::closeCreate()
{
    m_showCreate = false;
    Q_EMIT changed();
}

void MindHighlightsSectionModel::closeReader()
{
    m_showReader = false;
    Q_EMIT changed();
}

void MindHighlightsSectionModel::startEdit(const MindClient::Highlight &highlight)
{
    m_editing = highlight;
    Q_EMIT changed();
}

void MindHighlightsSectionModel::closeEdit()
{
    m_editing.reset();
    Q_EMIT changed();
}

void MindHighlightsSectionModel::created(const MindClient::Highlight &highlight)
{
    // Put at the front, yet shown only if it passes the filters: with "blue" chosen, a new yellow
    // highlight is in the list but not in visible().
    m_highlights.prepend(highlight);
    m_showCreate = false;
    Q_EMIT changed();
}

void MindHighlightsSectionModel::saved(const MindClient::Highlight &highlight)
{
    // Replaced in place, so its position stays. An id that is not in the list changes nothing, and
    // the editor closes either way.
    for (MindClient::Highlight &listed : m_highlights) {
        if (listed.id == highlight.id) {
            listed = highlight;
            break;
        }
    }
    m_editing.reset();
    Q_EMIT changed();
}

void MindHighlightsSectionModel::deleted(const QString &highlightID)
{
    m_highlights.removeIf([&](const MindClient::Highlight &h) { return h.id == highlightID; });
    m_editing.reset();
    Q_EMIT changed();
}

MindHighlightCreateModel::MindHighlightCreateModel(QString notebookID, std::optional<QString> sourceID,
    QString prefillQuote, QString kind, QString createdFrom, QObject *parent)
    : QObject(parent)
    , m_notebookID(std::move(notebookID))
    , m_sourceID(std::move(sourceID))
    , m_kind(std::move(kind))
    , m_createdFrom(std::move(createdFrom))
    , m_quote(std::move(prefillQuote))
{
}

void MindHighlightCreateModel::setQuote(const QString &quote)
{
    m_quote = quote;
    Q_EMIT changed();
}

void MindHighlightCreateModel::setColor(const QString &color)
{
    m_color = color;
    Q_EMIT changed();
}

QCoro::Task<void> MindHighlightCreateModel::save()
{
    // Built before the first wait, so what is sent is the form as it stood at the call, whatever
    // is typed meanwhile. A blank quote gives no body, and nothing is sent.
    const auto body = MindHighlights::createBody(m_sourceID, m_kind, m_quote, m_color, m_note, m_createdFrom);
    if (!body || m_busy)
        co_return;
    QPointer<MindHighlightCreateModel> self(this);
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    if (!self || !session)
        co_return;
    // Set once there is a session, so the early returns above leave no busy state behind.
    m_busy = true;
    Q_EMIT changed();
    try {
        auto pendingCreateHighlight
            = MindClient::createHighlight(session->baseURL, session->token, m_notebookID, *body);
        const MindClient::Highlight made = co_await std::move(pendingCreateHighlight);
        if (!self)
            co_return;
        Q_EMIT created(made);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_errorText = mindFailureText(error, QStringLiteral("Mind highlight"));
    }
    m_busy = false;
    Q_EMIT changed();
}

// The note and color are read from m_highlight, not from the parameter, which has been moved from.
// Members are initialized in the order of their declaration, so m_highlight must be declared
// before both.
MindHighlightEditModel::MindHighlightEditModel(MindClient::Highlight highlight, QObject *parent)
    : QObject(parent)
    , m_highlight(std::move(highlight))
    , m_note(m_highlight.note.value_or(QString()))
    , m_color(MindHighlights::knownColor(m_highlight.color))
{
}

void MindHighlightEditModel::setColor(const QString &color)
{
    m_color = color;
    Q_EMIT changed();
}

// Shared start of save() and remove(). None means that there is no session or the model is gone;
// busy was not set then, so the caller just returns. With a session busy is set, and the caller
// has to end it through finish().
QCoro::Task<std::optional<MindHostSession>> MindHighlightEditModel::begin()
{
    QPointer<MindHighlightEditModel> self(this);
    auto pendingMindHostSession = mindHostSession();
    std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    if (!self || !session)
        co_return std::nullopt;
    m_busy = true;
    Q_EMIT changed();
    co_return session;
}

// Counterpart of begin(). Without an error m_errorText is left as it was.
void MindHighlightEditModel::finish(const std::optional<QString> &error)
{
    if (error)
        m_errorText = error;
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> MindHighlightEditModel::save()
{
    if (m_busy)
        co_return;
    QPointer<MindHighlightEditModel> self(this);
    auto pendingBegin = begin();
    const std::optional<MindHostSession> session = co_await std::move(pendingBegin);
    if (!session)
        co_return;
    // The outcome is held in locals, so that no member is written until the check of `self` below.
    std::optional<MindClient::Highlight> made;
    std::optional<QString> error;
    try {
        auto pendingPatch = MindHighlights::patch(session->baseURL, session->token, m_highlight.id, m_note, m_color);
        made = co_await std::move(pendingPatch);
    } catch (const std::exception &e) {
        error = mindFailureText(e, QStringLiteral("Mind highlight"));
    }
    if (!self)
        co_return;
    if (made)
        Q_EMIT saved(*made);
    finish(error);
}

QCoro::Task<void> MindHighlightEditModel::remove()
{
    QPointer<MindHighlightEditModel> self(this);
    auto pendingBegin = begin();
    const std::optional<MindHostSession> session = co_await std::move(pendingBegin);
    if (!session)
        co_return;
    // Copied before the request, so that the signal below does not depend on m_highlight after the
    // wait.
    const QString id = m_highlight.id;
    std::optional<QString> error;
    try {
        auto pendingDeleteHighlight = MindClient::deleteHighlight(session->baseURL, session->token, id);
        co_await std::move(pendingDeleteHighlight);
    } catch (const std::exception &e) {
        error = mindFailureText(e, QStringLiteral("Mind highlight"));
    }
    if (!self)
        co_return;
    // The section model drops the highlight in deleted(), so the signal is held back when the
    // request failed and the error text is set instead.
    if (!error)
        Q_EMIT deleted(id);
    finish(error);
}

} // namespace murmela

#include "moc_MindHighlights.cpp"
