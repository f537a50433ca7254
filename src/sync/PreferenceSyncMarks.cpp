/*
 * Keeps the set of names whose local change awaits confirmation, and a counter that orders the
 * marks. mark() raises the counter and records it per name, confirm() clears a name only for its
 * latest stamp, and holds() compares that stamp with one a pull took earlier. Only the names are
 * stored; the counter and the stamps start afresh in each process.
 */
#include "sync/PreferenceSyncMarks.h"

#include <algorithm>
#include <memory>

#include "base/UserDefaults.h"

namespace murmela {

namespace {

const QString kMarksKey = QStringLiteral("murmela.sync.preferences.unconfirmed");

std::unique_ptr<PreferenceSyncMarks> &slot()
{
    static std::unique_ptr<PreferenceSyncMarks> marks;
    return marks;
}

} // namespace

PreferenceSyncMarks::PreferenceSyncMarks()
{
    // Marks left by an earlier run hold until a push of this run is accepted.
    const QStringList stored = UserDefaults::shared().value(kMarksKey).toStringList();
    m_marked = QSet<QString>(stored.begin(), stored.end());
}

PreferenceSyncMarks &PreferenceSyncMarks::shared()
{
    std::unique_ptr<PreferenceSyncMarks> &marks = slot();
    if (!marks)
        marks.reset(new PreferenceSyncMarks());
    return *marks;
}

void PreferenceSyncMarks::resetShared()
{
    UserDefaults::shared().remove(kMarksKey);
    slot().reset();
}

PreferenceSyncMarks::Stamp PreferenceSyncMarks::mark(const QString &name)
{
    // The first stamp is 1, so the 0 that m_latest yields for a name not marked in this run
    // matches no real stamp.
    const Stamp stamp = ++m_counter;
    m_latest.insert(name, stamp);
    if (!m_marked.contains(name)) {
        m_marked.insert(name);
        store();
    }
    return stamp;
}

void PreferenceSyncMarks::confirm(const QString &name, Stamp stamp)
{
    // A later mark belongs to a newer change that this acceptance did not carry.
    if (m_latest.value(name) != stamp || !m_marked.remove(name))
        return;
    store();
}

QStringList PreferenceSyncMarks::marked(const QString &prefix) const
{
    QStringList names;
    for (const QString &name : m_marked) {
        if (name.startsWith(prefix))
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool PreferenceSyncMarks::holds(const QString &name, Stamp since) const
{
    // The second test covers a name marked and already confirmed during the read: with `since` 4
    // and a latest stamp of 5 it is still held.
    return m_marked.contains(name) || m_latest.value(name) > since;
}

void PreferenceSyncMarks::store() const
{
    if (m_marked.isEmpty())
        UserDefaults::shared().remove(kMarksKey);
    else
        UserDefaults::shared().setValue(kMarksKey, marked());
}

} // namespace murmela
