/*
 * Turns a note's text into a proposal of folder and tags, then carries it into the database or to
 * the editor. classify() asks the service and falls back to heuristic(), which works only from the
 * lists it is given. The response can go to apply(), to applyAutoCreate(), which turns the create
 * specs into real ids and ends in apply(), or to publishSuggestion(), which changes no note. The
 * database comes from NotesAssistEnvironment::current() and is fetched again after the service
 * call, as the state may change while the coroutine waits.
 */
#include "notes/services/NotesClassifyService.h"

#include "account/AccountHttp.h"
#include "base/NotificationCenter.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/services/NotesAssistSupport.h"
#include "notes/services/NotesClassifyPending.h"
#include "notes/database/NotesDatabase.h"
#include "notes/records/NotesEmptyGuard.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

namespace {

// Searched as plain substrings of lower-cased text, so each word here must be lower case; "client"
// is also found in "clients".
const char16_t *const kWorkWords[] = {u"work", u"office", u"meeting", u"client", u"работа", u"офис", u"встреча"};
const char16_t *const kPersonalWords[] = {u"personal", u"home", u"family", u"личное", u"дом", u"семья"};

template <std::size_t N> bool containsAny(const QString &text, const char16_t *const (&words)[N])
{
    for (const char16_t *word : words)
        if (text.contains(QStringView(word)))
            return true;
    return false;
}

// `name` must be lower case, since only the folder's own name is lowered before comparing. The
// first match in list order wins.
std::optional<QString> folderNamed(const QList<NoteFolder> &folders, QStringView name)
{
    for (const NoteFolder &folder : folders)
        if (folder.name.toLower() == name)
            return folder.id;
    return std::nullopt;
}

bool hasFolder(const QList<NoteFolder> &folders, const QString &id)
{
    return std::any_of(folders.cbegin(), folders.cend(), [&](const NoteFolder &folder) { return folder.id == id; });
}

std::optional<NoteTag> tagWithID(const QList<NoteTag> &tags, const QString &id)
{
    for (const NoteTag &tag : tags)
        if (tag.id == id)
            return tag;
    return std::nullopt;
}

QJsonObject requestBody(const QString &text, const QString &locale, const QString &noteType,
    const QList<NoteFolder> &folders, const QList<NoteTag> &tags)
{
    return QJsonObject {{QStringLiteral("text"), text}, {QStringLiteral("locale"), locale},
        {QStringLiteral("note_type"), noteType}, {QStringLiteral("folders"), NotesAssist::folderList(folders)},
        {QStringLiteral("tags"), NotesAssist::tagList(tags)}};
}

} // namespace

NotesClassifyService::Response NotesClassifyService::heuristic(
    const QString &text, const QList<NoteFolder> &folders, const QList<NoteTag> &tags)
{
    const QString lower = text.toLower();
    Response response;
    for (const NoteFolder &folder : folders) {
        const QString name = folder.name.toLower();
        // Every text contains the empty string, so a nameless folder has to be skipped or it would
        // always win. List order decides, not the longest name: with "Art" before "Art history",
        // the text "art history notes" goes to "Art".
        if (!name.isEmpty() && lower.contains(name)) {
            response.folderID = folder.id;
            break;
        }
    }
    // A work word settles the case even when no folder is called Work: "office at home" then gets
    // no folder, because the personal words are not tried.
    if (!response.folderID) {
        // The work words are asked first and alone: "homework" files under Work.
        if (containsAny(lower, kWorkWords))
            response.folderID = folderNamed(folders, u"work");
        else if (containsAny(lower, kPersonalWords))
            response.folderID = folderNamed(folders, u"personal");
    }
    for (const NoteTag &tag : tags) {
        const QString slug = tag.slug.toLower();
        // A slug found bare is found with its "#" as well.
        if (!slug.isEmpty() && lower.contains(slug))
            response.tagIDs.append(tag.id);
    }
    // Half for a match of either kind, however many there are, and zero for none.
    response.confidence = (response.folderID || !response.tagIDs.isEmpty()) ? 0.5 : 0.0;
    return response;
}

QCoro::Task<NotesClassifyService::Response> NotesClassifyService::classify(
    QString text, QString baseURL, std::optional<QString> token, QString locale, QString noteType)
{
    const QString trimmed = NotesEmptyGuard::trimmed(text);
    // A text that trims to nothing ends here, without a request and without reading the database.
    if (trimmed.isEmpty()) {
        Response empty;
        empty.confidence = 0.0;
        co_return empty;
    }
    const NotesAssistEnvironment &environment = NotesAssistEnvironment::current();
    NotesDatabase *db = environment.notes();
    const QList<NoteFolder> folders = db ? db->folders(false) : QList<NoteFolder> {};
    const QList<NoteTag> tags = db ? db->tags(false) : QList<NoteTag> {};
    // Without a token or a connection, the lists just read serve the heuristic directly.
    if (!token || token->isEmpty() || !environment.online())
        co_return heuristic(trimmed, folders, tags);

    QCoro::Task<std::optional<QByteArray>> posting = NotesAssist::post(baseURL, QLatin1String(kPath), *token,
        requestBody(trimmed, locale, noteType, folders, tags), environment.timeoutMs(kTimeoutMs),
        QLatin1String(kLogPrefix));
    const std::optional<QByteArray> body = co_await std::move(posting);
    if (body) {
        try {
            // A body that does not decode is logged and then handled like a missing one: control
            // falls through to the heuristic below.
            co_return AccountHttp::decodeBody<Response>(*body);
        } catch (const std::exception &error) {
            NotesAssist::logFailure(QLatin1String(kLogPrefix), describe(error));
        }
    }
    // Fresh lists: the folders and tags may have changed while the service was asked.
    NotesDatabase *after = NotesAssistEnvironment::current().notes();
    co_return heuristic(
        trimmed, after ? after->folders(false) : QList<NoteFolder> {}, after ? after->tags(false) : QList<NoteTag> {});
}

bool NotesClassifyService::apply(
    const Response &response, const QString &noteID, const QList<NoteFolder> &folders, const QList<NoteTag> &tags)
{
    NotesDatabase *db = NotesAssistEnvironment::current().notes();
    if (!db)
        return false;
    // Read and written in one hold of the gate, so no save of the editor falls in between.
    return MurmelaSQLiteGate::sync([&] {
        std::optional<NoteItem> note = db->note(noteID);
        if (!note)
            return false;
        // An id outside the given list is ignored and the note stays in its folder, so a proposal
        // cannot point a note at a folder the caller does not know.
        if (response.folderID && hasFolder(folders, *response.folderID))
            note->folderID = *response.folderID;
        // The test against the note's own tags also sees those appended in earlier rounds, so an
        // id listed twice in the response is added once.
        for (const QString &tagID : response.tagIDs)
            if (tagWithID(tags, tagID) && !note->tagIDs.contains(tagID))
                note->tagIDs.append(tagID);
        // The note is saved even when nothing matched, so true means a successful save and not
        // that the note changed.
        return db->updateNote(*note);
    });
}

bool NotesClassifyService::applyAutoCreate(const Response &response, const QString &noteID)
{
    NotesDatabase *db = NotesAssistEnvironment::current().notes();
    // No folder or tag is made for a note that is gone: nothing would ever use them.
    if (!db || !db->note(noteID))
        return false;
    QList<NoteFolder> folders = db->folders(false);
    QList<NoteTag> tags = db->tags(false);

    // The copy collects the ids of what is created below. apply() drops ids that are not in the
    // lists it gets, so each creation must be followed by a fresh read of its list.
    Response resolved = response;
    // An empty id counts as none, which lets the create spec take effect. A non-empty id wins over
    // the spec, even if no folder has it.
    const bool hasFolderID = response.folderID && !response.folderID->isEmpty();
    if (!hasFolderID && response.createFolder && !NotesAssist::trimmedSpaces(response.createFolder->name).isEmpty()) {
        const QString icon = response.createFolder->icon.value_or(QStringLiteral("folder"));
        // When the creation fails, the folder id stays as it was and the tags are still handled.
        if (const std::optional<NoteFolder> created
            = db->createFolder(response.createFolder->name, std::nullopt, icon)) {
            resolved.folderID = created->id;
            folders = db->folders(false);
        }
    }

    for (const CreateTagSpec &spec : response.createTags.value_or(QList<CreateTagSpec> {})) {
        // Trimmed and lowered, so that " Ideas " reuses a tag stored with the slug "ideas" instead
        // of creating a second one.
        const QString key = NotesAssist::trimmedSpaces(spec.slug).toLower();
        if (key.isEmpty())
            continue;
        const auto known
            = std::find_if(tags.cbegin(), tags.cend(), [&](const NoteTag &tag) { return tag.slug == key; });
        if (known != tags.cend()) {
            if (!resolved.tagIDs.contains(known->id))
                resolved.tagIDs.append(known->id);
            continue;
        }
        if (const std::optional<NoteTag> created = db->createTag(key, spec.displayName.value_or(key))) {
            resolved.tagIDs.append(created->id);
            // Read again so that apply() accepts the new tag and a later spec in this loop can
            // match it.
            tags = db->tags(false);
        }
    }
    return apply(resolved, noteID, folders, tags);
}

void NotesClassifyService::publishSuggestion(
    const Response &response, const QString &noteID, const QList<NoteFolder> &folders, const QList<NoteTag> &tags)
{
    const QList<CreateTagSpec> createTags = response.createTags.value_or(QList<CreateTagSpec> {});
    // Confidence plays no part here: a heuristic answer without a match has none of these four and
    // ends at this point.
    if (!response.folderID && response.tagIDs.isEmpty() && !response.createFolder && createTags.isEmpty())
        return;
    NotesClassifyPending::Suggestion suggestion;
    suggestion.folderID = response.folderID.value_or(QString());
    if (response.createFolder) {
        suggestion.folderName = response.createFolder->name;
    } else if (response.folderID) {
        for (const NoteFolder &folder : folders)
            if (folder.id == *response.folderID) {
                suggestion.folderName = folder.name;
                break;
            }
    }
    suggestion.tagIDs = response.tagIDs;
    // An id that is not among `tags` adds no slug, so the slugs can be fewer than the ids and must
    // not be paired with them by index.
    for (const QString &tagID : response.tagIDs)
        if (const std::optional<NoteTag> tag = tagWithID(tags, tagID))
            suggestion.tagSlugs.append(tag->slug);
    suggestion.createFolder = response.createFolder;
    suggestion.createTags = createTags;
    // Stored before posting, so that a listener that reacts to the notification at once already
    // finds the entry.
    NotesClassifyPending::shared().store(noteID, suggestion);
    NotificationCenter::shared().post(
        QLatin1String(NotesClassifyPending::kSuggestedNotification), {{QStringLiteral("object"), noteID}});
}

} // namespace murmela
