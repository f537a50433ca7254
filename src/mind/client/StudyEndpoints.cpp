// Research, highlights, study tools and studio artifacts.
#include "base/FutureAwait.h"
#include "mind/client/MindClient.h"
#include "mind/client/MindRequest.h"

#include <cmath>

namespace murmela::MindClient {

using request::under;

namespace {

// `text` with each number too large for a double written as a string: Qt's reader refuses the
// whole text over one such number, where only the artifact holding it cannot be read.
QByteArray withHugeNumbersAsText(const QByteArray &text)
{
    // One flag tells whether the scan is inside a string, so digits in strings are left alone.
    // Example: {"n":1e400,"t":"1e400"} becomes {"n":"out of range","t":"1e400"}.
    QByteArray out;
    out.reserve(text.size());
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            out.append(c);
            // The backslash and the byte after it are copied as a pair, so an escaped quote does
            // not end the string.
            if (c == '\\' && i + 1 < text.size())
                out.append(text.at(++i));
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out.append(c);
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            out.append(c);
            continue;
        }
        // Takes the whole run of number characters, so that 1.5e-3 is judged as one value and not
        // as pieces.
        qsizetype end = i;
        while (end < text.size() && QByteArrayView("+-0123456789.eE").contains(text.at(end)))
            ++end;
        const QByteArray number = text.mid(i, end - i);
        bool ok = false;
        const double value = number.toDouble(&ok);
        // A number that fits is copied in its own spelling, never reformatted, so no digit
        // changes.
        if (ok && std::isfinite(value))
            out.append(number);
        else
            out.append("\"out of range\"");
        // The loop's own increment then lands on the first byte after the number.
        i = end - 1;
    }
    return out;
}

// Audio texts of at least this many bytes are taken out of a list before it is parsed.
constexpr qsizetype kCarvedAudioBytes = 64 * 1024;
constexpr char kCarvedMark = '\x01';

// Takes each long "audio_base64" text out of `text`, leaving in its place "\u0001" and its
// index in the list returned. The parsed document held every such text again (as much as the
// reply itself), beside the reply and the records; taken out, each is held once, and the records
// keep it. From the end backwards, the reply shrinking behind each cut, so that the reply and the
// texts are never held whole together. A text with an escape in it stays in place.
QList<QByteArray> carveAudioTexts(QByteArray &text)
{
    // Offsets of the text between its quotes: `start` is its first byte, `end` the closing quote.
    struct Span
    {
        qsizetype start, end;
    };
    QList<Span> spans;
    const char *data = text.constData();
    const qsizetype size = text.size();
    static constexpr QByteArrayView key = "audio_base64";
    bool afterKey = false; // the last string was the key and a colon followed it
    bool lastWasKey = false;
    // A light scan, not a parser: it steps from string to string and remembers whether the last
    // one was the key and whether a colon followed. Nesting is not tracked, so the key is found at
    // any depth.
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == ':') {
            afterKey = lastWasKey;
            lastWasKey = false;
            continue;
        }
        if (c != '"') {
            // Spaces and line breaks may stand between key, colon and value. Any other byte, such
            // as a comma, a brace or a digit, means the awaited string did not come, so both flags
            // drop.
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
                afterKey = false;
                lastWasKey = false;
            }
            continue;
        }
        const qsizetype start = i + 1;
        qsizetype end = start;
        bool escaped = false;
        while (end < size && data[end] != '"') {
            // Steps over the escaped byte as well, so \" does not pass for the closing quote. This
            // can carry `end` beyond the size, which the check after the loop covers.
            if (data[end] == '\\') {
                escaped = true;
                ++end;
            }
            ++end;
        }
        // An unfinished string ends the scan; the spans found so far still stand, and the parser
        // is left to judge the text.
        if (end >= size)
            break;
        const QByteArrayView content(data + start, end - start);
        if (afterKey && !escaped && content.size() >= kCarvedAudioBytes)
            spans.append({start, end});
        // A string standing as the key's value is not itself taken for a key, even if it spells
        // the same word.
        lastWasKey = !afterKey && content == key;
        afterKey = false;
        i = end;
    }
    QList<QByteArray> carved(spans.size());
    QList<QByteArray> tails(spans.size());
    // Last span first, because cutting there leaves the offsets of the earlier spans valid. Each
    // tail runs from its text's closing quote up to the place of the next cut, or to the end of
    // the reply for the last one.
    for (qsizetype k = spans.size() - 1; k >= 0; --k) {
        const Span &span = spans.at(k);
        carved[k] = text.mid(span.start, span.end - span.start);
        tails[k] = text.mid(span.end);
        text.truncate(span.start);
        // Truncating alone keeps the capacity; this gives the memory back before the next text is
        // copied.
        text.squeeze();
    }
    for (qsizetype k = 0; k < spans.size(); ++k)
        text += "\\u0001" + QByteArray::number(k) + tails.at(k);
    return carved;
}

// The texts carveAudioTexts() took out, put back into the records that held them.
void restoreAudioTexts(QList<Artifact> &artifacts, QList<QByteArray> &carved)
{
    for (Artifact &artifact : artifacts) {
        // Artifacts without audio, including the unreadable shells, have nothing to restore.
        if (!artifact.body_json || !artifact.body_json->audio_base64)
            continue;
        const QByteArray &mark = artifact.body_json->audio_base64->base64Text();
        // Audio below the size limit, or with an escape in it, was never taken out and stays as
        // decoded.
        if (!mark.startsWith(kCarvedMark))
            continue;
        bool ok = false;
        const qsizetype index = mark.mid(1).toLongLong(&ok);
        // The index comes out of parsed text, so it is checked against the list before use. A mark
        // reading \x01 and then 2 takes carved[2]; the exchange moves the text out rather than
        // copying it, leaving an empty one behind.
        if (ok && index >= 0 && index < carved.size())
            artifact.body_json->audio_base64 = Base64Audio(std::exchange(carved[index], {}));
    }
}

// Runs on a worker thread and throws nothing of its own decoding: a failure of the whole list goes
// into `failure`, for listArtifacts() to throw again.
request::DecodedItems<Artifact> decodeArtifactList(QByteArray text)
{
    request::DecodedItems<Artifact> result;
    try {
        // Carving comes before both parse attempts, so the second one rewrites a text already rid
        // of its long audio.
        QList<QByteArray> carved = carveAudioTexts(text);
        QJsonValue parsed;
        try {
            parsed = detail::parsedText(text);
        } catch (const DecodingError &) {
            // Tried only after the plain parse fails, since it copies the whole text. If this
            // parse fails too, its error leaves for the outer handler and the whole list fails.
            parsed = detail::parsedText(withHugeNumbersAsText(text));
        }
        text = QByteArray();
        if (!parsed.isObject())
            throw DecodingError(DecodingError::Kind::WrongType, QString(), QStringLiteral("the list is not an object"));
        const QJsonValue items = parsed.toObject().value(QStringLiteral("items"));
        // A list that is absent or null is an empty result, not an error; any other value that is
        // no array is one.
        if (items.isNull() || items.isUndefined())
            return result;
        if (!items.isArray())
            throw DecodingError(DecodingError::Kind::WrongType, QStringLiteral("items"), QStringLiteral("not a list"));
        // One by one: an artifact whose content does not decode is listed as unreadable, and the
        // others show; only one without even an id is left out.
        for (const QJsonValue &item : items.toArray()) {
            // Only a DecodingError is forgiven for a single item; any other exception ends the
            // whole list.
            try {
                result.items.append(decodeRecord<Artifact>(item));
                continue;
            } catch (const DecodingError &) {
            }
            QJsonObject object = item.toObject();
            object.remove(QStringLiteral("body_json"));
            object.remove(QStringLiteral("body_text"));
            Artifact shell;
            // An item that is no object, or whose id is missing or not a string, gives an empty id
            // here and is skipped. The remaining fields are read just as leniently, falling back
            // to empty strings.
            shell.id = object.value(QStringLiteral("id")).toString();
            if (shell.id.isEmpty())
                continue;
            shell.notebook_id = object.value(QStringLiteral("notebook_id")).toString();
            shell.type = object.value(QStringLiteral("type")).toString();
            shell.title = object.value(QStringLiteral("title")).toString();
            shell.created_at = object.value(QStringLiteral("created_at")).toString();
            shell.unreadable = true;
            result.items.append(std::move(shell));
        }
        // Has to follow the decoding, since the marks are looked for in the finished records.
        restoreAudioTexts(result.items, carved);
    } catch (...) {
        result.failure = std::current_exception();
    }
    return result;
}

} // namespace

QCoro::Task<CitationPreview> fetchCitationPreview(QString baseURL, QString token, QString notebookID, QString chunkID)
{
    // Both identifiers are encoded as path segments, so a slash within one cannot add a step to
    // the path.
    const QString path
        = under("/mind/notebooks/", notebookID, "/chunks/") + MindHttp::segment(chunkID) + QStringLiteral("/preview");
    return request::fetch<CitationPreview>(baseURL, token, {"GET", path});
}

QCoro::Task<QList<ExtractedActionItem>> extractActions(
    QString baseURL, QString token, QString notebookID, QString text, bool persist)
{
    // The notebook travels in the body here, not in the path. The body's fields are filled by
    // position, and text and notebook are both strings, so swapping them would still compile.
    return request::fetchItems<ExtractedActionItem>(baseURL, token,
        {"POST", QStringLiteral("/mind/extract-actions"), {},
            request::encoded(ExtractActionsBody {text, notebookID, persist})});
}

QCoro::Task<Highlight> createHighlight(QString baseURL, QString token, QString notebookID, HighlightCreateBody body)
{
    return request::fetch<Highlight>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/highlights"), {}, request::encoded(body)});
}

QCoro::Task<SourceActionResult> runSourceAction(
    QString baseURL, QString token, QString notebookID, SourceActionRunBody body)
{
    return request::fetch<SourceActionResult>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/actions"), {}, request::encoded(body)});
}

QCoro::Task<QList<Highlight>> listHighlights(QString baseURL, QString token, QString notebookID)
{
    // This list sits under "highlights" in its reply record, so it is read as a member rather than
    // through fetchItems.
    return request::fetchMember(
        baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/highlights")}, &HighlightsResponse::highlights);
}

QCoro::Task<void> deleteHighlight(QString baseURL, QString token, QString highlightID)
{
    return request::sendOnly(baseURL, token, {"DELETE", under("/mind/highlights/", highlightID)});
}

QCoro::Task<ResearchPlan> researchPlan(QString baseURL, QString token, QString notebookID, QString goal)
{
    return request::fetch<ResearchPlan>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/research/plan"), {},
            request::encoded(ResearchPlanBody {goal})});
}

QCoro::Task<std::optional<ResearchPlan>> fetchLastResearchPlan(QString baseURL, QString token, QString notebookID)
{
    request::Call call("GET", under("/mind/notebooks/", notebookID, "/research/plan"));
    auto pendingSendRaw = request::sendRaw(std::move(baseURL), std::move(token), std::move(call));
    // Sent raw because the standard request would throw on a 404 before it could be told apart.
    // Here 404 means there is no plan yet and gives nullopt; other failure statuses still throw.
    const MindHttp::Reply reply = co_await std::move(pendingSendRaw);
    if (reply.status == 404)
        co_return std::nullopt;
    throwIfError(reply);
    co_return decodeRecord<ResearchPlan>(reply.body);
}

QCoro::Task<CoverageGapReflect> researchCoverageGap(QString baseURL, QString token, QString notebookID, QString goal)
{
    return request::fetch<CoverageGapReflect>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/research/coverage-gap"), {},
            request::encoded(ResearchCoverageGapBody {goal})});
}

QCoro::Task<ResearchSearchResponse> researchSearch(
    QString baseURL, QString token, QString notebookID, QString query, int maxResults)
{
    return request::fetch<ResearchSearchResponse>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/research"), {},
            request::encoded(ResearchSearchBody {query, maxResults})});
}

QCoro::Task<ResearchIngestResponse> researchIngest(QString baseURL, QString token, QString notebookID, QStringList urls,
    QMap<QString, QString> titles, bool autoBriefing)
{
    return request::fetch<ResearchIngestResponse>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/research/ingest"), {},
            request::encoded(ResearchIngestBody {urls, titles, autoBriefing})});
}

QCoro::Task<ThinkingBoard> getThinkingBoard(QString baseURL, QString token, QString notebookID)
{
    return request::fetch<ThinkingBoard>(
        baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/thinking-board")});
}

QCoro::Task<QList<TutorSession>> listTutorSessions(QString baseURL, QString token, QString notebookID)
{
    return request::fetchMember(baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/tutor/sessions")},
        &TutorSessionsResponse::items);
}

namespace {

QString jobPath(const QString &notebookID, const QString &jobID, const char *suffix = "")
{
    // Shared by the job requests. With no suffix it names the job itself, with "/cancel" the
    // action on it.
    return under("/mind/notebooks/", notebookID, "/artifacts/jobs/") + MindHttp::segment(jobID) + QLatin1String(suffix);
}

} // namespace

QCoro::Task<ArtifactJob> fetchArtifactJob(QString baseURL, QString token, QString notebookID, QString jobID)
{
    // A finished job carries its artifact, audio and all.
    request::Call call {"GET", jobPath(notebookID, jobID)};
    call.maxReplyBytes = MindHttp::kMaxArtifactReplyBytes;
    return request::fetch<ArtifactJob>(baseURL, token, std::move(call));
}

QCoro::Task<ArtifactJob> cancelArtifactJob(QString baseURL, QString token, QString notebookID, QString jobID)
{
    // Posts without a body, unlike the requests that send "{}".
    return request::fetch<ArtifactJob>(baseURL, token, {"POST", jobPath(notebookID, jobID, "/cancel")});
}

QCoro::Task<Artifact> getArtifact(QString baseURL, QString token, QString artifactID)
{
    request::Call call {"GET", under("/mind/artifacts/", artifactID)};
    // An artifact can carry its audio as base64 text, which calls for the larger reply limit.
    call.maxReplyBytes = MindHttp::kMaxArtifactReplyBytes;
    return request::fetch<Artifact>(baseURL, token, std::move(call));
}

QCoro::Task<QList<Artifact>> listArtifacts(QString baseURL, QString token, QString notebookID)
{
    request::Call call {"GET", under("/mind/notebooks/", notebookID, "/artifacts")};
    call.maxReplyBytes = MindHttp::kMaxArtifactReplyBytes;
    auto pendingSend = request::send(std::move(baseURL), std::move(token), std::move(call));
    QByteArray body = co_await std::move(pendingSend);
    // Handed over whole, not as an argument: the pool keeps its arguments until the call ends, and
    // a body still shared there is copied when the decode cuts it.
    auto held = std::make_shared<QByteArray>(std::move(body));
    // The exchange empties the shared holder as the job starts, leaving decodeArtifactList() the
    // sole owner of the text, so its truncations work in place.
    QFuture<request::DecodedItems<Artifact>> work
        = QtConcurrent::run([held] { return decodeArtifactList(std::exchange(*held, {})); });
    request::DecodedItems<Artifact> decoded = co_await awaitFromLoop(std::move(work));
    // Thrown again here, so a caller awaiting the list sees a decoding failure just like one of
    // the request.
    if (decoded.failure)
        std::rethrow_exception(decoded.failure);
    co_return std::move(decoded.items);
}

QCoro::Task<void> deleteArtifact(QString baseURL, QString token, QString artifactID)
{
    return request::sendOnly(baseURL, token, {"DELETE", under("/mind/artifacts/", artifactID)});
}

QCoro::Task<QString> saveArtifactAsNote(QString baseURL, QString token, QString artifactID)
{
    return request::fetchMember(
        baseURL, token, {"POST", under("/mind/artifacts/", artifactID, "/save-as-note")}, &SaveAsNoteResponse::note_id);
}

QCoro::Task<Artifact> createStudioNote(
    QString baseURL, QString token, QString notebookID, std::optional<QString> title, std::optional<QString> bodyText)
{
    QJsonObject body {{QStringLiteral("type"), QStringLiteral("note")}};
    // An empty title is left out, while an empty body text is still sent: a given "" goes out as
    // "body_text":"".
    if (request::given(title))
        body.insert(QStringLiteral("title"), *title);
    if (bodyText)
        body.insert(QStringLiteral("body_text"), *bodyText);
    return request::fetch<Artifact>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/artifacts"), {}, request::compact(body)});
}

QCoro::Task<Artifact> patchArtifact(QString baseURL, QString token, QString artifactID, ArtifactPatch patch)
{
    return request::fetch<Artifact>(
        baseURL, token, {"PATCH", under("/mind/artifacts/", artifactID), {}, request::encoded(patch)});
}

QCoro::Task<ConvertNoteToSourceResult> convertArtifactToSource(QString baseURL, QString token, QString artifactID)
{
    return request::fetch<ConvertNoteToSourceResult>(
        baseURL, token, {"POST", under("/mind/artifacts/", artifactID, "/convert-to-source")});
}

QCoro::Task<ShareLink> shareArtifact(QString baseURL, QString token, QString artifactID)
{
    return request::fetch<ShareLink>(baseURL, token, {"POST", under("/mind/artifacts/", artifactID, "/share")});
}

QCoro::Task<Artifact> regenVideoAudio(
    QString baseURL, QString token, QString artifactID, std::optional<int> slideIndex, std::optional<QString> chapterID)
{
    QJsonObject body;
    // Tests presence, not value, so slide 0 is sent. With neither a slide nor a chapter the body
    // is "{}".
    if (slideIndex)
        body.insert(QStringLiteral("slide_index"), *slideIndex);
    if (request::given(chapterID))
        body.insert(QStringLiteral("chapter_id"), *chapterID);
    return request::fetch<Artifact>(
        baseURL, token, {"POST", under("/mind/artifacts/", artifactID, "/regen-audio"), {}, request::compact(body)});
}

QCoro::Task<ArtifactJob> startArtifactJob(QString baseURL, QString token, QString notebookID, QByteArray body)
{
    // Posts to the same path as generateArtifact(); async=1 is what makes the reply a job to
    // follow instead of the artifact. The body arrives already encoded as JSON and is passed on
    // unchanged.
    return request::fetch<ArtifactJob>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/artifacts"), {{QStringLiteral("async"), QStringLiteral("1")}},
            body});
}

QCoro::Task<Artifact> generateArtifact(QString baseURL, QString token, QString notebookID, QByteArray body)
{
    // Without the async parameter the reply is decoded as the artifact itself, so the call lasts
    // until the server has answered with it.
    return request::fetch<Artifact>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/artifacts"), {}, body});
}

QCoro::Task<QByteArray> exportArtifact(QString baseURL, QString token, QString artifactID, QString format, bool music)
{
    MindHttp::QueryItems query;
    // Music is asked for with "mp4" alone, spelled in lower case; for other formats the flag is
    // ignored.
    if (format == u"mp4" && music)
        query.append({QStringLiteral("music"), QStringLiteral("1")});
    // Returns the body as raw bytes, since an export is a file and not a record to decode.
    return request::send(
        baseURL, token, {"GET", under("/mind/artifacts/", artifactID, "/export/") + MindHttp::segment(format), query});
}

QCoro::Task<InteractiveAudioAskResponse> askInteractiveAudio(
    QString baseURL, QString token, QString notebookID, QString question, std::optional<QString> artifactID)
{
    QJsonObject body {{QStringLiteral("question"), question}};
    // An absent or empty artifact is left out, so the question then goes with the notebook alone.
    if (request::given(artifactID))
        body.insert(QStringLiteral("artifact_id"), *artifactID);
    return request::fetch<InteractiveAudioAskResponse>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/interactive-audio/ask"), {}, request::compact(body)});
}

} // namespace murmela::MindClient
