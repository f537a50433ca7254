/*
 * Lets one view model serve several kinds of pair lists: a table of member pointers says which
 * database calls and which fields belong to a kind, and the template follows them. Entries and
 * conflicts are read into local lists, and rows() and conflictRows() turn these into plain text
 * rows for the view. Positions passed in refer to those local lists as last read, not to the
 * database.
 */
#pragma once

#include "storage/LocalDatabase.h"
#include "storage/SyncConflictStore.h"
#include "settings/rules/RuleListViewModel.h"

namespace murmela {

// How one list of pairs is stored: its table calls, its two texts and its conflict list.
template <typename Entry, typename Conflict> struct RuleListBinding
{
    // Pointers to members, called on the database passed to the view model; the template does not
    // test them for null, so a binding has to fill them all.
    QList<Entry> (LocalDatabase::*list)();
    bool (LocalDatabase::*add)(const QString &, const QString &);
    bool (LocalDatabase::*remove)(qint64);
    QString Entry::*first;
    QString Entry::*second;
    QString Conflict::*conflictFirst;
    QString Conflict::*conflictSecond;
    // Read as Latin-1 up to its terminating zero, so it must be a plain literal that lives as long
    // as the view model.
    const char *conflictsKey;
    void (*clearConflicts)();
    const char16_t *emptyErrorKey;
};

// The part of a dictionary-like view model that only differs by its binding.
template <typename Entry, typename Conflict> class BoundRuleListViewModel : public RuleListViewModel
{
public:
    const QList<Entry> &entries() const { return m_entries; }
    const QList<Conflict> &conflicts() const { return m_conflicts; }

    QList<Row> rows() const override
    {
        // An entry with id 7, "teh" and "the" becomes the row {"7", "teh", "the"}. The id goes
        // along as text so that a row can be found again after its position has changed.
        QList<Row> rows;
        for (const Entry &entry : m_entries)
            rows.append({QString::number(entry.id), entry.*m_binding.first, entry.*m_binding.second});
        return rows;
    }

    QList<Row> conflictRows() const override
    {
        QList<Row> rows;
        for (const Conflict &conflict : m_conflicts)
            rows.append({conflict.id, conflict.*m_binding.conflictFirst, conflict.*m_binding.conflictSecond});
        return rows;
    }

protected:
    // Reads the conflicts at once but leaves the entries empty until readEntries runs. The binding
    // must be set before the body, because readConflicts already uses it; called from here, it is
    // this class's version that runs, whatever a subclass overrides.
    BoundRuleListViewModel(LocalDatabase &database, RuleListBinding<Entry, Conflict> binding, QObject *parent)
        : RuleListViewModel(parent)
        , m_database(database)
        , m_binding(binding)
    {
        readConflicts();
        observeConflicts();
    }

    void readEntries() override { m_entries = (m_database.*m_binding.list)(); }
    void readConflicts() override
    {
        m_conflicts = SyncConflictStore::load<Conflict>(QString::fromLatin1(m_binding.conflictsKey));
    }
    bool store(const QString &first, const QString &second) override
    {
        return (m_database.*m_binding.add)(first, second);
    }
    // `position` must be valid in the entries as last read. The local list is left alone, so the
    // other positions keep their meaning until the next readEntries.
    void erase(int position) override { (m_database.*m_binding.remove)(m_entries.at(position).id); }
    void clearStoredConflicts() override { m_binding.clearConflicts(); }
    QString emptyErrorKey() const override { return QString::fromUtf16(m_binding.emptyErrorKey); }

private:
    LocalDatabase &m_database;
    RuleListBinding<Entry, Conflict> m_binding;
    QList<Entry> m_entries;
    QList<Conflict> m_conflicts;
};

} // namespace murmela
