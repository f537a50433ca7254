#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "self/records/SelfContextRecords.h"

namespace murmela {

class MailUnreadSource;

// The subject, sender and date of the user's unread inbox messages, from the desktop's mail
// client where one can be asked. Every problem gives an empty list.
class SelfMailService final
{
public:
    struct MailItem
    {
        // New for each item at each call.
        QString id;
        // Trimmed, never empty.
        QString subject;
        QString sender;
        QString date;

        bool operator==(const MailItem &) const = default;
    };

    // `source` not owned.
    explicit SelfMailService(MailUnreadSource &source);

    // Whether this desktop has a mail client that can be asked.
    bool isAvailable() const;
    // Up to `limit` items; a message whose subject is blank is left out.
    QCoro::Task<QList<MailItem>> unreadSubjects(int limit);
    static QList<SelfClient::ContextMailItem> toAPI(const QList<MailItem> &items);

private:
    MailUnreadSource &m_source;
};

} // namespace murmela
