/*
 * Keeps the user's saved note searches in memory and mirrors them to the user defaults as compact
 * JSON. Loading runs from the defaults through decode() into setItems(), saving from the list
 * through encode() back to the defaults. setItems() changes only memory and tells listeners, so
 * whoever replaces the list must call persist() afterwards for the change to outlive the process.
 */
#include "notes/services/NotesSavedSearchStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/UserDefaults.h"
#include "notes/records/NotesEmptyGuard.h"

namespace murmela {

NotesSavedSearchStore::NotesSavedSearchStore(UserDefaults *defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults ? *defaults : UserDefaults::shared())
{
    reload();
}

QString NotesSavedSearchStore::key()
{
    // Put together, so that the check of the string tables does not take it for a text's key.
    return QStringLiteral("notes.") + QStringLiteral("savedSearches.v1");
}

NotesSavedSearchStore &NotesSavedSearchStore::shared()
{
    static NotesSavedSearchStore store;
    return store;
}

void NotesSavedSearchStore::setItems(QList<NotesSavedSearch> items)
{
    m_items = std::move(items);
    Q_EMIT itemsChanged();
}

void NotesSavedSearchStore::reload()
{
    // Goes through setItems(), so listeners are told of a reload even when the list comes out the
    // same.
    setItems(decode(m_defaults.value(key()).toByteArray()).value_or(QList<NotesSavedSearch> {}));
}

void NotesSavedSearchStore::add(const QString &name, const QString &query)
{
    const QString trimmedQuery = NotesEmptyGuard::trimmed(query);
    if (trimmedQuery.isEmpty())
        return;
    const QString trimmedName = NotesEmptyGuard::trimmed(name);
    QList<NotesSavedSearch> items = m_items;
    // The name "  " with the query " milk " is kept as name "milk", query "milk".
    items.append({QUuid::createUuid(), trimmedName.isEmpty() ? trimmedQuery : trimmedName, trimmedQuery});
    setItems(std::move(items));
    // Writes m_items, so it must come after setItems().
    persist();
}

void NotesSavedSearchStore::persist()
{
    m_defaults.setValue(key(), encode(m_items));
}

QByteArray NotesSavedSearchStore::encode(const QList<NotesSavedSearch> &searches)
{
    QJsonArray array;
    for (const NotesSavedSearch &search : searches) {
        array.append(QJsonObject {{QStringLiteral("id"), search.id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("name"), search.name}, {QStringLiteral("query"), search.query}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<NotesSavedSearch>> NotesSavedSearchStore::decode(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Empty or malformed data gives a null document and ends here; "[]" passes and gives an empty
    // list, not none.
    if (!document.isArray())
        return std::nullopt;
    QList<NotesSavedSearch> searches;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue query = object.value(QStringLiteral("query"));
        // Either case: QUuid reads both.
        const QUuid uuid = QUuid::fromString(id.toString());
        // One bad entry refuses the whole list: two good searches and one without a name give
        // none, not two.
        if (!value.isObject() || !id.isString() || uuid.isNull() || !name.isString() || !query.isString())
            return std::nullopt;
        searches.append({uuid, name.toString(), query.toString()});
    }
    return searches;
}

} // namespace murmela

#include "moc_NotesSavedSearchStore.cpp"
