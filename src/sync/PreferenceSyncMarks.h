#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace murmela {

// The preference domains (and Mind environment members) whose local value the service has not
// confirmed yet. A push marks what it writes before it sends it, and only the service's
// acceptance of the latest mark clears it; a pull leaves alone whatever is marked, or was marked
// after the pull sent its read, so that it never takes back a change still on its way or refused.
// Marks outlive the process (user defaults). Main thread.
class PreferenceSyncMarks final
{
public:
    using Stamp = quint64;

    static PreferenceSyncMarks &shared();
    // Forgets every mark, in memory and stored.
    static void resetShared();

    // Marks `name`; the stamp identifies this mark for confirm().
    Stamp mark(const QString &name);
    // Clears the mark of `name` when `stamp` is still its latest one.
    void confirm(const QString &name, Stamp stamp);

    bool isMarked(const QString &name) const { return m_marked.contains(name); }
    // The marked names starting with `prefix`, sorted.
    QStringList marked(const QString &prefix = {}) const;
    // The stamp a pull takes before it sends its read.
    Stamp now() const { return m_counter; }
    // Whether a pull whose read went out at `since` must leave `name` as it is.
    bool holds(const QString &name, Stamp since) const;

private:
    PreferenceSyncMarks();
    void store() const;

    Stamp m_counter = 0;
    QHash<QString, Stamp> m_latest;
    QSet<QString> m_marked;
};

} // namespace murmela
