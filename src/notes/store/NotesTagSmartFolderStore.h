#pragma once

#include <tuple>

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include "base/JsonCodec.h"
#include "notes/records/NoteItem.h"

namespace murmela {

class UserDefaults;

// A saved list of the notes of one tag (and the tags nested under it), shown in the sidebar.
struct NotesTagSmartFolder
{
    QUuid id;
    QString name;
    QString tagSlug;

    bool operator==(const NotesTagSmartFolder &) const = default;
};

// The tag smart folders, kept in the user defaults under "notes.tagSmartFolders.v1" as a JSON
// array; one folder is seeded when none is stored. Main thread.
class NotesTagSmartFolderStore final : public QObject
{
    Q_OBJECT
public:
    // The user-defaults key, "notes.tagSmartFolders.v1".
    static QString key();

    // Reads the stored folders (`defaults`: the shared ones when null) and seeds when empty.
    explicit NotesTagSmartFolderStore(UserDefaults *defaults = nullptr, QObject *parent = nullptr);

    static NotesTagSmartFolderStore &shared();

    const QList<NotesTagSmartFolder> &items() const { return m_items; }

    static QByteArray encode(const QList<NotesTagSmartFolder> &folders);
    // None when the data is not, as a whole, a JSON array of folders.
    static std::optional<QList<NotesTagSmartFolder>> decode(const QByteArray &data);

Q_SIGNALS:
    void itemsChanged();

private:
    void reload();
    void seedDefaultsIfNeeded();
    void persist();

    UserDefaults &m_defaults;
    QList<NotesTagSmartFolder> m_items;
};

// The open checklist lines of the notes last changed before a day, for the journal's carry-over.
namespace NotesJournalCarryOver {

struct PreviewItem
{
    // The note's id, "-", and the line's id.
    QString id;
    QString noteTitle;
    // The line's text as stored.
    QString text;

    bool operator==(const PreviewItem &) const = default;
};

// At most 12 unchecked, non-blank lines of the notes updated before the start of `day` (local
// time), in note and line order.
QList<PreviewItem> openTasks(const QList<NoteItem> &notes, const QDate &day);

} // namespace NotesJournalCarryOver

} // namespace murmela
