#pragma once

#include <optional>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

class MindStoreWriter;

// One chat message for the assistant that was not delivered yet.
struct SelfOutboxEntry
{
    QString id;
    QString text;
    QString mode;
    QString createdAt;
    // Every send begun; the service's refusals among them (an entry written before they were
    // counted apart has only `attempts`, which counted refusals).
    qint64 attempts = 0;
    std::optional<qint64> refusals;
    std::optional<QString> lastError;
    // Set as a send begins and cleared when its failure shows the service never had it: the time
    // of a send that may have reached the service, which is not sent again blindly.
    std::optional<QString> inDoubtSince;
    // Whether the user was told of that doubt.
    std::optional<bool> doubtTold;

    bool operator==(const SelfOutboxEntry &) const = default;
    qint64 refusalCount() const { return refusals.value_or(attempts); }

    static auto jsonFields()
    {
        using namespace json;
        using E = SelfOutboxEntry;
        return std::tuple {field("id", &E::id), field("text", &E::text), field("mode", &E::mode),
            field("createdAt", &E::createdAt), field("attempts", &E::attempts), field("refusals", &E::refusals),
            field("lastError", &E::lastError), field("inDoubtSince", &E::inDoubtSince),
            field("doubtTold", &E::doubtTold)};
    }
};

// The assistant's outbox, oldest first: ~/.murmela/self_outbox.json, read once and kept in memory;
// every change is written whole by the store writer off the main thread. A file that does not
// wholly decode keeps its readable entries and is moved aside ("<file>.corrupt-<time>") before
// anything is written in its place. Every change posts "murmela.selfOutboxChanged". Main thread.
class SelfOutbox final : public QObject
{
    Q_OBJECT

public:
    // At this many refusals an entry is no longer sent by the automatic drains; it stays, shown
    // as failed, until the banner's retry sends it again.
    static constexpr int kMaxAttempts = 8;

    explicit SelfOutbox(QString path, MindStoreWriter *writer = nullptr, QObject *parent = nullptr);

    static SelfOutbox &shared();
    static QString defaultPath();

    QList<SelfOutboxEntry> load();
    int count() { return int(load().size()); }

    struct Enqueued
    {
        // Empty when the text was blank: nothing was added.
        QString id;
        // Whether the entry reached the disk.
        QFuture<bool> written;
    };
    // Appends the text trimmed, in `mode`.
    Enqueued enqueue(const QString &text, const QString &mode);
    void remove(const QString &id);
    // A send of the entry begins: one attempt more, and in doubt from now until its outcome is
    // known. On disk when the future says so, before the request may go.
    QFuture<bool> beginAttempt(const QString &id);
    // Notes `error` on the entry; a refusal (`counted`) adds one to its refusals, while a service
    // that could not be reached or was busy costs nothing. Unless the service may have read the
    // request (`mayHaveArrived`), the entry is no longer in doubt.
    void recordFailure(const QString &id, const QString &error, bool counted = true, bool mayHaveArrived = false);
    // The user was told that the entry may have reached the service.
    void markDoubtTold(const QString &id);
    static bool hasFailed(const SelfOutboxEntry &entry) { return entry.refusalCount() >= kMaxAttempts; }

    // Where a damaged file was moved to in this run, if anywhere.
    QString setAsideCopy() const { return m_setAside; }
    // Drops what is held so that the next use reads the file again.
    void forget() { m_loaded = false; }
    QString path() const { return m_path; }

Q_SIGNALS:
    void changed();

private:
    void ensureLoaded();
    QFuture<bool> save();

    QString m_path;
    MindStoreWriter *m_writer;
    bool m_loaded = false;
    // A damaged file that could not be moved aside: nothing is written over it.
    bool m_blocked = false;
    QList<SelfOutboxEntry> m_entries;
    QString m_setAside;
};

} // namespace murmela
