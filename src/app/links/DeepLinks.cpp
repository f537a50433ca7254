/*
 * Turns a murmela address into a value saying what to do, and performs nothing itself. Parsing
 * checks the scheme, lets the host choose the section, and for Self, Notes and Mind reads path and
 * query to settle the action. An unfamiliar path under those hosts still opens the section, while
 * a wrong scheme or an unknown host is logged and gives no action. Nothing is remembered between
 * calls, so links can be parsed in any order.
 */
#include "app/links/DeepLinks.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include "base/MurmelaLog.h"

namespace murmela {

namespace {

using Kind = DeepLinkAction::Kind;

// "Present and non-empty" is judged on the text as it arrives; trimming comes after.
std::optional<QString> nonEmpty(const QUrl &url, const QString &name)
{
    std::optional<QString> value = DeepLinks::queryValue(url, name);
    // An item without content counts as absent, so "text=" cannot start a save. "text=%20" does
    // pass, since it holds a space, and becomes an empty text once the caller trims it.
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

std::optional<QString> trimmed(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    return value->trimmed();
}

DeepLinkAction action(Kind kind)
{
    DeepLinkAction result;
    result.kind = kind;
    return result;
}

DeepLinkAction selfLink(const QUrl &url)
{
    const QString path = DeepLinks::trimmedPath(url);
    if (path == QLatin1String("graph"))
        return action(Kind::ShowGraph);
    if (path == QLatin1String("life"))
        return action(Kind::FocusSelfLife);
    const std::optional<QString> text = nonEmpty(url, QStringLiteral("text"));
    if ((path == QLatin1String("ask") || path == QLatin1String("save")) && text) {
        DeepLinkAction ask = action(Kind::AskSelf);
        ask.text = text->trimmed();
        // Not filtered through nonEmpty: "mode=" yields a present but empty mode, distinct from no
        // mode at all.
        ask.mode = trimmed(DeepLinks::queryValue(url, QStringLiteral("mode")));
        return ask;
    }
    return action(Kind::OpenSelf);
}

DeepLinkAction mindLink(const QUrl &url)
{
    const QString path = DeepLinks::trimmedPath(url);
    if (path != QLatin1String("add") && path != QLatin1String("save")) {
        DeepLinkAction open = action(Kind::OpenMind);
        // One encoded segment after "notebook": an id may itself hold an escaped "/".
        const QStringList segments
            = QString::fromLatin1(url.path(QUrl::FullyEncoded).toLatin1()).split(u'/', Qt::SkipEmptyParts);
        // For /notebook/a%2Fb the encoded path splits into two segments and the id decodes to
        // "a/b". Splitting the decoded path would make three segments and lose the id.
        if (segments.size() == 2 && segments.first() == QLatin1String("notebook"))
            open.notebookID = QUrl::fromPercentEncoding(segments.last().toLatin1());
        return open;
    }
    // An address wins over a text.
    std::optional<QString> text = nonEmpty(url, QStringLiteral("url"));
    // Only an empty or missing "url" lets "text" through; a "url" of blanks still wins and is
    // trimmed to nothing.
    if (!text)
        text = nonEmpty(url, QStringLiteral("text"));
    if (!text)
        return action(Kind::OpenMind);
    DeepLinkAction save = action(Kind::SaveToMind);
    save.text = text->trimmed();
    save.notebookTitle = trimmed(DeepLinks::queryValue(url, QStringLiteral("notebook")));
    return save;
}

DeepLinkAction notesLink(const QUrl &url)
{
    const NotesDeepLinkAction notes = NotesDeepLinkAction::resolve(url);
    switch (notes.kind) {
    case NotesDeepLinkAction::Kind::OpenNote: {
        DeepLinkAction open = action(Kind::OpenNote);
        open.noteID = notes.noteID;
        return open;
    }
    case NotesDeepLinkAction::Kind::Save: {
        DeepLinkAction save = action(Kind::SaveNote);
        // The resolver hands the text over as it arrived, so the trimming promised for SaveNote
        // happens here.
        save.text = notes.text.trimmed();
        return save;
    }
    case NotesDeepLinkAction::Kind::Record:
        return action(Kind::RecordVoiceNote);
    case NotesDeepLinkAction::Kind::Open:
        break;
    }
    return action(Kind::OpenNotes);
}

std::optional<DeepLinkAction> refuse(const QUrl &url, const char *why)
{
    // Goes through logged() so that a refused link leaves none of its path or query in the log.
    MurmelaLog::error(QStringLiteral("Deep link refused (%1): %2").arg(QLatin1String(why), DeepLinks::logged(url)));
    return std::nullopt;
}

} // namespace

bool DeepLinkAction::needsConfirmation() const
{
    // A kind missing from this list counts as needing no question, so a new one that records or
    // sends has to be added here.
    return kind == Kind::AskSelf || kind == Kind::SaveToMind || kind == Kind::SaveNote || kind == Kind::RecordVoiceNote;
}

bool NotesDeepLinkAction::isValidNoteID(const QString &text)
{
    // Compiled once and reused. The first character is matched apart from the rest so that "a-1"
    // passes and "-a" does not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9-]{0,127}$"));
    return pattern.match(text).hasMatch();
}

NotesDeepLinkAction NotesDeepLinkAction::resolve(const QUrl &url)
{
    const QString path = DeepLinks::trimmedPath(url);
    const std::optional<QString> text = nonEmpty(url, QStringLiteral("text"));
    if ((path == QLatin1String("save") || path == QLatin1String("add")) && text)
        return {Kind::Save, {}, *text};
    if (path == QLatin1String("record") || path == QLatin1String("voice"))
        return {Kind::Record, {}, {}};
    static const QString reserved[]
        = {QStringLiteral("save"), QStringLiteral("add"), QStringLiteral("record"), QStringLiteral("voice")};
    if (!path.isEmpty() && std::find(std::begin(reserved), std::end(reserved), path) == std::end(reserved)
        && isValidNoteID(path))
        return {Kind::OpenNote, path, {}};
    return {Kind::Open, {}, {}};
}

QString DeepLinks::logged(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePort | QUrl::RemovePath | QUrl::RemoveQuery
        | QUrl::RemoveFragment | QUrl::FullyEncoded);
}

QString DeepLinks::trimmedPath(const QUrl &url)
{
    // Slashes are cut at both ends only: "/notebook/x/" becomes "notebook/x", and "/" becomes
    // empty because the second loop stops at start.
    QString path = url.path(QUrl::FullyDecoded);
    qsizetype start = 0;
    qsizetype end = path.size();
    while (start < end && path.at(start) == u'/')
        ++start;
    while (end > start && path.at(end - 1) == u'/')
        --end;
    return path.mid(start, end - start);
}

std::optional<QString> DeepLinks::queryValue(const QUrl &url, const QString &name)
{
    const QUrlQuery query(url);
    // Asked first because queryItemValue returns an empty string both for a missing item and for
    // an empty one. A "+" in the value stays a plus; only percent escapes are decoded.
    if (!query.hasQueryItem(name))
        return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

std::optional<DeepLinkAction> DeepLinks::parse(const QUrl &url)
{
    if (url.scheme().toLower() != QLatin1String(scheme))
        return refuse(url, "not a murmela address");
    const QString host = url.host().toLower();
    // murmela:notes ends here: without "//" the word is a path, not a host.
    if (host.isEmpty())
        return refuse(url, "no host");
    if (host == QLatin1String("login"))
        return action(Kind::ShowLogin);
    if (host == QLatin1String("self"))
        return selfLink(url);
    if (host == QLatin1String("notes"))
        return notesLink(url);
    if (host == QLatin1String("mind"))
        return mindLink(url);
    if (host == QLatin1String("graph"))
        return action(Kind::ShowGraph);
    if (host == QLatin1String("life"))
        return action(Kind::FocusSelfLife);
    return refuse(url, "unknown host");
}

} // namespace murmela
