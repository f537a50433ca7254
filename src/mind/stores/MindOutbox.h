#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "base/JsonCodec.h"

namespace murmela {

class MindStoreWriter;

// One capture that could not be delivered to the knowledge base.
struct MindOutboxEntry
{
    QString id;
    QString text;
    std::optional<QString> notebookTitle;
    std::optional<QString> notebookID;
    std::optional<QString> ruleID;
    std::optional<QString> sourceTitle;
    std::optional<QString> fallbackNotebookID;
    QString kind = QStringLiteral("save_to_mind");
    QString createdAt;
    qint64 attempts = 0;
    std::optional<QString> lastError;

    bool operator==(const MindOutboxEntry &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using E = MindOutboxEntry;
        return std::tuple {field("id", &E::id), field("text", &E::text), field("notebookTitle", &E::notebookTitle),
            field("notebookID", &E::notebookID), field("ruleID", &E::ruleID), field("sourceTitle", &E::sourceTitle),
            field("fallbackNotebookID", &E::fallbackNotebookID), fieldDefault("kind", &E::kind),
            field("createdAt", &E::createdAt), fieldDefault("attempts", &E::attempts),
            field("lastError", &E::lastError)};
    }
};

// The queue of captures waiting for delivery, oldest first: ~/.murmela/mind_outbox.json, read
// once and kept in memory, every change written through the store writer. Entries are read one
// by one, so one that does not decode costs only itself, and of a file cut short every entry
// before the cut is read. A damaged file is kept aside as "<file>.unreadable" (or, when an older
// different copy has that name, a time-stamped name beside it) at its first reading, and the
// entries that still read are written back in its place, to be sent as any other.
class MindOutbox final : public QObject
{
    Q_OBJECT

public:
    // At this many refusals an entry is no longer sent; it stays, shown as failed, until the
    // user copies or discards it.
    static constexpr int kMaxAttempts = 8;

    explicit MindOutbox(QString path, MindStoreWriter *writer = nullptr, QObject *parent = nullptr);

    static MindOutbox &shared();
    static QString defaultPath();

    QList<MindOutboxEntry> load();
    int count() { return int(load().size()); }
    void append(const MindOutboxEntry &entry);
    // Appends `entry` and writes the file before it returns; false, and nothing appended, when
    // the file could not be written.
    bool appendNow(const MindOutboxEntry &entry);
    void remove(const QString &id);
    // Removes `id` and writes the file before it returns; when that write fails the removal is
    // written later as remove() does, and false is returned.
    bool removeNow(const QString &id);
    // Notes `error` on the entry; a refusal (`counted`) also adds one attempt, while a service
    // that could not be reached or was busy costs nothing.
    void recordFailure(const QString &id, const QString &error, bool counted = true);
    // Notes `error` on an entry the service may have taken (the connection ended, or its answer
    // could not be read): carrying no key the service drops a second copy by, it is not sent again
    // by itself but stays, shown as failed, for the user to look for in Mind and copy or discard.
    void holdForUser(const QString &id, const QString &error);
    static bool hasFailed(const MindOutboxEntry &entry) { return entry.attempts >= kMaxAttempts; }

    // The copies of unreadable files set aside since this store was made, for the banner to
    // name once; acknowledgeSetAside() empties the list.
    QStringList setAsideCopies() const { return m_setAside; }
    // How many entries were read back out of those copies and queued again.
    int recoveredCount() const { return m_recovered; }
    void acknowledgeSetAside();

    // Drops every remembered entry so the next use reads the file again.
    void forget() { m_loaded = false; }
    QString path() const { return m_path; }

Q_SIGNALS:
    void changed();

private:
    void ensureLoaded();
    // False when the unreadable file could not be kept: it must not be written over then.
    bool keepUnreadableAside();
    void saveAndNotify();
    void notify();

    QString m_path;
    MindStoreWriter *m_writer;
    bool m_loaded = false;
    bool m_keepAside = false;
    QList<MindOutboxEntry> m_entries;
    QStringList m_setAside;
    int m_recovered = 0;
};

} // namespace murmela
