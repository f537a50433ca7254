/*
 * Turns the service's notebooks and folders into what the library shows: filtered and sorted
 * lists, card texts, icons, cover addresses and folder rows, plus the JSON payload of a dragged
 * notebook. The functions keep no state of their own; they work on the lists passed in and return
 * new ones, while the current time is an argument. Texts come from the shared language store and
 * the system locale. Optional service fields are often absent or empty, and most of the rules here
 * settle what then takes their place.
 */
#include "mind/library/MindLibrary.h"

#include <algorithm>

#include <QCollator>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiCountText.h"

namespace murmela {

namespace MindLibrary {

namespace {

QString activityKey(const MindClient::Notebook &notebook)
{
    return notebook.last_opened_at.value_or(notebook.updated_at);
}

// Cutting at a grapheme boundary keeps an emoji or a letter with combining marks whole, where
// taking one QChar could split a surrogate pair. An empty text has no next boundary and is
// returned as it is.
QString firstGrapheme(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text;
}

} // namespace

QList<MindClient::Notebook> filtered(
    const QList<MindClient::Notebook> &notebooks, MindLibraryTab tab, const QString &query, MindLibrarySort sort)
{
    QList<MindClient::Notebook> shown;
    shown.reserve(notebooks.size());
    // A query of blanks only becomes empty and therefore matches every title.
    const QString needle = query.trimmed().toLower();
    for (const MindClient::Notebook &notebook : notebooks) {
        // An absent team and an empty one both count as the user's own; the other tabs skip this
        // test.
        if (tab == MindLibraryTab::Mine && !notebook.team_id.value_or(QString()).isEmpty())
            continue;
        if (!needle.isEmpty() && !notebook.title.toLower().contains(needle))
            continue;
        shown.append(notebook);
    }
    // Both sorts are stable, so notebooks with equal titles or equal times keep the order they
    // came in.
    if (sort == MindLibrarySort::Title) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(shown.begin(), shown.end(),
            [&collator](const auto &a, const auto &b) { return collator.compare(a.title, b.title) < 0; });
    } else {
        // Plain text order of the service's timestamps: newest first.
        std::stable_sort(
            shown.begin(), shown.end(), [](const auto &a, const auto &b) { return activityKey(b) < activityKey(a); });
    }
    return shown;
}

// Gives an empty text when the timestamp cannot be used.
QString relativeActivity(const QString &iso, const QDateTime &now)
{
    // Internet date-time only: a date without its time of day or zone does not count.
    static const QRegularExpression internet(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    if (!internet.match(iso).hasMatch())
        return {};
    // The pattern checks only the shape, so "2024-02-30T10:00:00Z" passes it and is turned away by
    // the validity test.
    const QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!moment.isValid())
        return {};
    // Calendar days in local time are counted, not spans of 24 hours: 23:50 seen at 00:10 is
    // yesterday after only twenty minutes. A moment on a later day gives a negative number and is
    // shown as a date.
    const qint64 days = moment.toLocalTime().date().daysTo(now.toLocalTime().date());
    if (days == 0)
        return AppLanguageStore::shared().t(u"mind.library.activityToday");
    if (days == 1)
        return AppLanguageStore::shared().t(u"mind.library.activityYesterday");
    return QLocale::system().toString(moment.toLocalTime().date(), QLocale::ShortFormat);
}

QString cardMeta(const MindClient::Notebook &notebook, const QDateTime &now)
{
    QStringList parts {uiCountText(u"mind.library.sourcesCount", notebook.source_count.value_or(0))};
    if (notebook.artifact_count.value_or(0) > 0)
        parts.append(uiCountText(u"mind.library.studioCount", *notebook.artifact_count));
    // An empty opening time counts as never opened, so the update time is used instead.
    const QString opened = notebook.last_opened_at.value_or(QString());
    parts.append(relativeActivity(opened.isEmpty() ? notebook.updated_at : opened, now));
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString displayIcon(const MindClient::Notebook &notebook)
{
    if (notebook.icon && !notebook.icon->isEmpty())
        return *notebook.icon;
    const QString title = notebook.title.trimmed();
    if (!title.isEmpty())
        return firstGrapheme(title);
    return QStringLiteral("\U0001F4D3");
}

// The result lies in 0 up to but not including 1: both 30 and -30 give 30 / 360, about 0.083, and
// 725 gives 5 / 360.
double stubHue(qint64 hash)
{
    // The magnitude in unsigned arithmetic: negating the most negative value would overflow.
    const quint64 magnitude = hash < 0 ? 0 - quint64(hash) : quint64(hash);
    return double(magnitude % 360) / 360.0;
}

double stubHueOfTitle(const QString &title)
{
    // A hash with its top bit set turns negative in this conversion, which stubHue() allows for.
    return stubHue(qint64(qHash(title)));
}

// Strict parsing refuses a malformed address instead of repairing it. A relative one such as
// "/covers/a.png" has no scheme or host and gives none.
std::optional<QUrl> coverURL(const std::optional<QString> &coverUrl)
{
    if (!coverUrl || coverUrl->isEmpty())
        return std::nullopt;
    const QUrl url(*coverUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url;
}

// Case is ignored. With no status at all, neither this nor coverFailed() holds.
bool coverPending(const MindClient::Notebook &notebook)
{
    return notebook.cover_status && notebook.cover_status->toLower() == u"pending";
}

bool coverFailed(const MindClient::Notebook &notebook)
{
    return notebook.cover_status && notebook.cover_status->toLower() == u"failed";
}

// The service may mark a root by leaving the parent out or by sending it empty; both are accepted.
bool isRootFolder(const MindClient::NotebookFolder &folder)
{
    return folder.parent_id.value_or(QString()).isEmpty();
}

QList<MindClient::NotebookFolder> rootFolders(const QList<MindClient::NotebookFolder> &folders)
{
    QList<MindClient::NotebookFolder> roots;
    std::copy_if(folders.begin(), folders.end(), std::back_inserter(roots), isRootFolder);
    return roots;
}

QList<MindClient::NotebookFolder> childFolders(const QList<MindClient::NotebookFolder> &folders, const QString &id)
{
    QList<MindClient::NotebookFolder> children;
    std::copy_if(folders.begin(), folders.end(), std::back_inserter(children),
        [&id](const auto &folder) { return folder.parent_id && *folder.parent_id == id; });
    return children;
}

QList<MindClient::NotebookFolder> stripFolders(
    const QList<MindClient::NotebookFolder> &folders, const std::optional<QString> &activeID)
{
    return activeID ? childFolders(folders, *activeID) : rootFolders(folders);
}

QString folderLabel(const MindClient::NotebookFolder &folder)
{
    const QString icon = folder.icon ? folder.icon->trimmed() : QStringLiteral("\U0001F4C1");
    return icon + QLatin1Char(' ') + folder.name;
}

// The rows hold two levels, each root followed by its direct children. Folders A, B inside A, and
// C give the root label, A, an indented B, then C.
QList<MoveRow> moveRows(const QList<MindClient::NotebookFolder> &folders, const QString &rootLabel)
{
    // Children by parent, in one pass: a library of thousands of folders is not searched once
    // per folder.
    QHash<QString, QList<qsizetype>> children;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        // A folder that is not a root has a parent_id with a value, so the dereference is valid.
        // Indexes are stored instead of folder copies.
        if (!isRootFolder(folders.at(i)))
            children[*folders.at(i).parent_id].append(i);
    }
    // The first row carries no folder id, which tells it apart from the rows of real folders.
    QList<MoveRow> rows {{rootLabel, std::nullopt}};
    rows.reserve(folders.size() + 1);
    for (const MindClient::NotebookFolder &root : folders) {
        if (!isRootFolder(root))
            continue;
        rows.append({folderLabel(root), root.id});
        // value() gives an empty list for a root without children and adds nothing to the hash.
        for (const qsizetype child : children.value(root.id))
            rows.append({QStringLiteral("  ") + folderLabel(folders.at(child)), folders.at(child).id});
    }
    return rows;
}

} // namespace MindLibrary

QByteArray MindNotebookDragPayload::toJson() const
{
    return QJsonDocument(QJsonObject {{QStringLiteral("notebookID"), notebookID}}).toJson(QJsonDocument::Compact);
}

// Dropped data may be anything, so broken JSON, a value that is not an object, and a missing,
// non-text or empty id all give none. Other keys are ignored.
std::optional<MindNotebookDragPayload> MindNotebookDragPayload::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue id = document.object().value(QStringLiteral("notebookID"));
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    return MindNotebookDragPayload {id.toString()};
}

void MindNotebookDragPayload::writeTo(QMimeData &mime) const
{
    mime.setData(QString::fromLatin1(kMimeType), toJson());
}

// The format is tested first, so a drag of another kind gives none without being parsed.
std::optional<MindNotebookDragPayload> MindNotebookDragPayload::readFrom(const QMimeData &mime)
{
    const QString type = QString::fromLatin1(kMimeType);
    return mime.hasFormat(type) ? fromJson(mime.data(type)) : std::nullopt;
}

} // namespace murmela
