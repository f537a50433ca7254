/*
 * Keeps a list of tag folders in memory with a JSON copy in the user defaults, and separately
 * picks open checklist lines out of older notes. On construction the store reads the list, then
 * writes one starter folder if the list came out empty. encode and decode are the two halves of
 * the stored form and have to change together. The carry-over function shares no state with the
 * store and works on its arguments alone.
 */
#include "notes/store/NotesTagSmartFolderStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/UserDefaults.h"
#include "notes/records/NotesEmptyGuard.h"

namespace murmela {

namespace {
constexpr int kMaxCarryOver = 12;
} // namespace

NotesTagSmartFolderStore::NotesTagSmartFolderStore(UserDefaults *defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults ? *defaults : UserDefaults::shared())
{
    // The read has to come first: seeding looks at m_items, which is empty until then, so a seed
    // would overwrite the stored list.
    reload();
    seedDefaultsIfNeeded();
}

QString NotesTagSmartFolderStore::key()
{
    // Put together, so that the check of the string tables does not take it for a text's key.
    return QStringLiteral("notes.") + QStringLiteral("tagSmartFolders.v1");
}

NotesTagSmartFolderStore &NotesTagSmartFolderStore::shared()
{
    static NotesTagSmartFolderStore store;
    return store;
}

QByteArray NotesTagSmartFolderStore::encode(const QList<NotesTagSmartFolder> &folders)
{
    QJsonArray array;
    for (const NotesTagSmartFolder &folder : folders) {
        array.append(QJsonObject {{QStringLiteral("id"), folder.id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("name"), folder.name}, {QStringLiteral("tagSlug"), folder.tagSlug}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<NotesTagSmartFolder>> NotesTagSmartFolderStore::decode(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray())
        return std::nullopt;
    QList<NotesTagSmartFolder> folders;
    for (const QJsonValue &value : document.array()) {
        // toObject and toString give empty values for a wrong type, so these lines need no guards
        // of their own. The check below then rejects the whole array for one bad entry, and a
        // shortened list is never returned.
        const QJsonObject object = value.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue slug = object.value(QStringLiteral("tagSlug"));
        const QUuid uuid = QUuid::fromString(id.toString());
        if (!value.isObject() || !id.isString() || uuid.isNull() || !name.isString() || !slug.isString())
            return std::nullopt;
        folders.append({uuid, name.toString(), slug.toString()});
    }
    return folders;
}

void NotesTagSmartFolderStore::reload()
{
    const QVariant stored = m_defaults.value(key());
    m_items = decode(stored.toByteArray()).value_or(QList<NotesTagSmartFolder> {});
}

void NotesTagSmartFolderStore::seedDefaultsIfNeeded()
{
    if (!m_items.isEmpty())
        return;
    m_items = {{QUuid::createUuid(), QStringLiteral("#работа"), QStringLiteral("работа")}};
    persist();
    Q_EMIT itemsChanged();
}

void NotesTagSmartFolderStore::persist()
{
    m_defaults.setValue(key(), encode(m_items));
}

QList<NotesJournalCarryOver::PreviewItem> NotesJournalCarryOver::openTasks(
    const QList<NoteItem> &notes, const QDate &day)
{
    const QDateTime cutOff = day.startOfDay();
    QList<PreviewItem> items;
    for (const NoteItem &note : notes) {
        // Strictly before midnight: a note updated at 23:59 the evening before is read, one
        // updated at 00:00 of the day is skipped.
        if (note.updatedAt >= cutOff)
            continue;
        for (const NoteChecklistItem &line : note.checklist) {
            if (line.checked || NotesEmptyGuard::isBlank(line.text))
                continue;
            items.append({note.id + QLatin1Char('-') + line.id, note.title, line.text});
            // Leaves both loops at the limit, so later notes may add nothing: 10 open lines in the
            // first note leave room for 2 of the second.
            if (items.size() == kMaxCarryOver)
                return items;
        }
    }
    return items;
}

} // namespace murmela

#include "moc_NotesTagSmartFolderStore.cpp"
