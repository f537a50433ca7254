/*
 * Anchors the mail source interface's destructor and supplies the backend whose answer is an empty
 * list, whatever the limit.
 */
#include "platform/MailUnreadSource.h"

namespace murmela {

MailUnreadSource::~MailUnreadSource() = default;

QCoro::Task<QList<MailUnreadMessage>> NoMailUnreadSource::unread(int)
{
    co_return QList<MailUnreadMessage> {};
}

} // namespace murmela
