/*
 * Turns the unread messages of a MailUnreadSource into items with a trimmed subject, and those
 * into ingest records.
 */
#include "self/context/SelfMailService.h"

#include <QUuid>

#include "platform/MailUnreadSource.h"

namespace murmela {

SelfMailService::SelfMailService(MailUnreadSource &source)
    : m_source(source)
{
}

bool SelfMailService::isAvailable() const
{
    return m_source.isAvailable();
}

QCoro::Task<QList<SelfMailService::MailItem>> SelfMailService::unreadSubjects(int limit)
{
    // Needed before the mid() below, where a negative length means the whole rest of the list.
    if (limit <= 0)
        co_return QList<MailItem> {};
    auto reading = m_source.unread(limit);
    const QList<MailUnreadMessage> messages = co_await reading;
    QList<MailItem> items;
    // The cut comes before blank subjects are dropped and nothing is fetched to replace them: with
    // a limit of 10 and two blanks among ten messages, eight items return.
    for (const MailUnreadMessage &message : messages.mid(0, limit)) {
        const QString subject = message.subject.trimmed();
        if (subject.isEmpty())
            continue;
        items.append(
            {QUuid::createUuid().toString(QUuid::WithoutBraces), subject, message.sender, message.dateReceived});
    }
    co_return items;
}

// The id is left out of the request.
QList<SelfClient::ContextMailItem> SelfMailService::toAPI(const QList<MailItem> &items)
{
    QList<SelfClient::ContextMailItem> converted;
    for (const MailItem &item : items)
        converted.append({item.subject, item.sender, item.date});
    return converted;
}

} // namespace murmela
