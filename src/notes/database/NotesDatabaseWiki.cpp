#include "notes/database/NotesDatabase.h"

#include <QLocale>

#include "notes/database/NotesKnowledgeIndex.h"

namespace murmela {

NotesDatabase::Hooks NotesDatabase::withWikiLinks(Hooks hooks)
{
    hooks.reindexWikiLinks = [](NotesDatabase &db, const NoteItem &note) { db.reindexWikiLinks(note); };
    hooks.rebuildAllWikiLinks = [](NotesDatabase &db) { db.rebuildAllWikiLinks(); };
    hooks.wikiIndexVersion = kWikiIndexVersion;
    return hooks;
}

QString NotesDatabase::wikiTitleRefKey(const QString &title)
{
    const QString key = QLocale().toLower(title.trimmed());
    return key.isEmpty() ? QString() : QStringLiteral("title:") + key;
}

namespace {

// The keys a body's links are found under, each once, sorted.
QStringList wikiRefKeys(const QString &body)
{
    // Most bodies link nowhere: neither expression runs over them.
    if (!body.contains(QLatin1String("[[")) && !body.contains(QLatin1String("murmela://notes/")))
        return {};
    QStringList keys;
    for (const NotesKnowledgeIndex::Link &link : NotesKnowledgeIndex::links(body)) {
        if (link.targetID && !link.targetID->isEmpty())
            keys.append(*link.targetID);
        if (link.targetTitle) {
            if (const QString key = NotesDatabase::wikiTitleRefKey(*link.targetTitle); !key.isEmpty())
                keys.append(key);
        }
    }
    keys.sort();
    keys.removeDuplicates();
    return keys;
}

} // namespace

void NotesDatabase::reindexWikiLinks(const NoteItem &note)
{
    onGate([&] {
        // A save that keeps the note's links as they were writes none of them again.
        const QStringList keys = wikiRefKeys(note.body);
        QStringList stored;
        m_db.query("SELECT ref_key FROM note_wiki_refs WHERE source_note_id = ?;", {note.id},
            [&](const SQLiteRow &row) { stored.append(row.text(0)); });
        stored.sort();
        if (stored != keys)
            writeWikiRefsOnGate(note.id, keys);
    });
}

void NotesDatabase::indexWikiLinksOnGate(const QString &noteID, const QString &body)
{
    writeWikiRefsOnGate(noteID, wikiRefKeys(body));
}

void NotesDatabase::writeWikiRefsOnGate(const QString &noteID, const QStringList &keys)
{
    // The index is derived and rebuilt when out of date: a failed statement only leaves it stale.
    m_db.run("DELETE FROM note_wiki_refs WHERE source_note_id = ?;", {noteID});
    for (const QString &key : keys)
        m_db.run("INSERT OR IGNORE INTO note_wiki_refs (source_note_id, ref_key) VALUES (?, ?);", {noteID, key});
}

void NotesDatabase::rebuildAllWikiLinks()
{
    onGate([&] {
        m_db.run("DELETE FROM note_wiki_refs;");
        // Each note is indexed while the outer query steps on: no copy of every body at once.
        m_db.query("SELECT id, body FROM notes WHERE deleted_at IS NULL;", {},
            [&](const SQLiteRow &row) { indexWikiLinksOnGate(row.text(0), row.text(1)); });
    });
}

QStringList NotesDatabase::backlinkNoteIDs(const NoteItem &note)
{
    QStringList keys {note.id};
    if (const QString titleKey = wikiTitleRefKey(note.title); !titleKey.isEmpty())
        keys.append(titleKey);
    return onGate([&] {
        QStringList sources;
        QSet<QString> seen;
        for (const QString &key : keys) {
            m_db.query("SELECT source_note_id FROM note_wiki_refs WHERE ref_key = ? AND source_note_id != ?;",
                {key, note.id}, [&](const SQLiteRow &row) {
                    // A note linking both by id and by title counts once.
                    const QString source = row.text(0);
                    if (!seen.contains(source)) {
                        seen.insert(source);
                        sources.append(source);
                    }
                });
        }
        return sources;
    });
}

} // namespace murmela
