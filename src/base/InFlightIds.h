#pragma once

#include <QSet>
#include <QString>

namespace murmela {

// The ids of a queue's entries that a send of their own is sending, so that a drain of the same
// queue leaves them to it instead of posting them a second time. On the queue's thread.
class InFlightIds
{
public:
    // Held for the length of one send, from before its first wait.
    class Claim
    {
    public:
        Claim(InFlightIds &ids, QString id)
            : m_ids(ids)
            , m_id(std::move(id))
        {
            m_ids.m_ids.insert(m_id);
        }
        ~Claim() { m_ids.m_ids.remove(m_id); }
        Q_DISABLE_COPY_MOVE(Claim)

    private:
        InFlightIds &m_ids;
        QString m_id;
    };

    bool contains(const QString &id) const { return m_ids.contains(id); }

private:
    QSet<QString> m_ids;
};

} // namespace murmela
