/*
 * Produces a short summary of a text and can write one into a note. The text is trimmed, then sent
 * to the account service when there is a token and the network is up; whenever that step yields
 * nothing, a local first-sentence heuristic answers instead. Saving is a separate step that the
 * caller starts: it loads the note, puts the marked summary before its body and updates it inside
 * one call on the SQLite gate.
 */
#include "notes/services/NotesSummaryService.h"

#include <QTextBoundaryFinder>

#include "account/AccountHttp.h"
#include "notes/records/NoteTitleHeuristics.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/services/NotesAssistSupport.h"
#include "notes/database/NotesDatabase.h"
#include "notes/records/NotesEmptyGuard.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

namespace {

constexpr int kMinSentenceCharacters = 20;
constexpr int kMaxCharacters = 160;
constexpr int kKeptCharacters = 157;

// Counted as the user sees characters (grapheme clusters), up to `limit`.
int characterCount(const QString &text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Stopping at `limit` keeps the check cheap on long texts: asked about 20, it takes at most 20
    // steps. At the end of the text the finder answers -1, so an empty text counts 0.
    while (count < limit && finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The strings are taken by value so that the coroutine owns them while it is suspended on the
// request.
QCoro::Task<std::optional<QString>> fetchRemote(QString text, QString baseURL, QString token, QString locale)
{
    const QString prefix = QLatin1String(NotesSummaryService::kLogPrefix);
    QCoro::Task<std::optional<QByteArray>> posting
        = NotesAssist::post(baseURL, QLatin1String(NotesSummaryService::kPath), token,
            QJsonObject {{QStringLiteral("text"), text}, {QStringLiteral("locale"), locale}},
            NotesAssistEnvironment::current().timeoutMs(NotesSummaryService::kTimeoutMs), prefix);
    const std::optional<QByteArray> body = co_await std::move(posting);
    if (!body)
        co_return std::nullopt;
    try {
        // An empty summary still comes back as a set optional, which differs from nullopt: the
        // caller shows the first as it is and uses the heuristic only for the second. A body that
        // cannot be decoded throws, is logged below and ends as nullopt.
        co_return NotesEmptyGuard::trimmed(AccountHttp::decodeBody<NotesSummaryService::Response>(*body).summary);
    } catch (const std::exception &error) {
        NotesAssist::logFailure(prefix, describe(error));
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<QString> NotesSummaryService::summarize(
    QString text, QString baseURL, std::optional<QString> token, QString locale)
{
    const QString trimmed = NotesEmptyGuard::trimmed(text);
    if (trimmed.isEmpty())
        co_return QString();
    if (token && !token->isEmpty() && NotesAssistEnvironment::current().online()) {
        QCoro::Task<std::optional<QString>> fetching = fetchRemote(trimmed, baseURL, *token, locale);
        const std::optional<QString> remote = co_await std::move(fetching);
        // Even an empty answer is the service's summary.
        if (remote)
            co_return *remote;
    }
    co_return heuristic(trimmed);
}

QString NotesSummaryService::heuristic(const QString &text)
{
    const QString trimmed = NotesEmptyGuard::trimmed(text);
    // The marks are tried in this order, not by their position in the text. For "Hi. Did the build
    // pass on Linux?" the "." gives "Hi.", 3 characters and too short; "!" is absent; "?" gives
    // the whole text, 32 characters, which is returned.
    for (const QChar mark : {QChar(u'.'), QChar(u'!'), QChar(u'?')}) {
        const qsizetype at = trimmed.indexOf(mark);
        if (at < 0)
            continue;
        const QString candidate = NotesEmptyGuard::trimmed(QStringView(trimmed).left(at + 1));
        if (characterCount(candidate, kMinSentenceCharacters) >= kMinSentenceCharacters)
            return candidate;
    }
    return NoteTitleHeuristics::shortened(trimmed, kMaxCharacters, kKeptCharacters);
}

bool NotesSummaryService::prependSummary(const QString &summary, const QString &noteID)
{
    NotesDatabase *db = NotesAssistEnvironment::current().notes();
    if (summary.isEmpty() || !db)
        return false;
    const QString marker = QString::fromUtf16(kMarker);
    // The load, the marker check and the update share one gate call, so the decision is made on
    // the same body that is then rewritten.
    return MurmelaSQLiteGate::sync([&] {
        std::optional<NoteItem> note = db->note(noteID);
        // One summary per note: asking again does not replace it.
        if (!note || note->body.startsWith(marker))
            return false;
        // The blank line is added only when something follows it: summary "S" over body "B" gives
        // the marker, "S", a blank line and "B", while an empty body gives just the marker and
        // "S".
        note->body = note->body.isEmpty() ? marker + summary : marker + summary + QStringLiteral("\n\n") + note->body;
        return db->updateNote(*note);
    });
}

} // namespace murmela
