#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

namespace murmela {

class UserDefaults;

// A notes search kept under a name, run again from the sidebar.
struct NotesSavedSearch
{
    QUuid id;
    QString name;
    QString query;

    bool operator==(const NotesSavedSearch &) const = default;
};

// The saved searches in the user's order, kept in the user defaults under
// "notes.savedSearches.v1" as one JSON array. Main thread.
class NotesSavedSearchStore final : public QObject
{
    Q_OBJECT
public:
    // The user-defaults key, "notes.savedSearches.v1".
    static QString key();

    // Reads the stored searches (`defaults`: the shared ones when null).
    explicit NotesSavedSearchStore(UserDefaults *defaults = nullptr, QObject *parent = nullptr);

    static NotesSavedSearchStore &shared();

    const QList<NotesSavedSearch> &items() const { return m_items; }
    // Replaces the list (a removal or a new order by the caller); persist() keeps it.
    void setItems(QList<NotesSavedSearch> items);

    // The stored list; empty when nothing is stored or it does not decode. The stored value
    // stays as it is until the next persist().
    void reload();
    // Appends the trimmed query under the trimmed name (the query when the name is blank) and
    // persists; a blank query changes nothing.
    void add(const QString &name, const QString &query);
    // Writes the whole list under key().
    void persist();

    static QByteArray encode(const QList<NotesSavedSearch> &searches);
    // None when the data is not, as a whole, a JSON array of searches with all three keys.
    static std::optional<QList<NotesSavedSearch>> decode(const QByteArray &data);

Q_SIGNALS:
    void itemsChanged();

private:
    UserDefaults &m_defaults;
    QList<NotesSavedSearch> m_items;
};

} // namespace murmela
