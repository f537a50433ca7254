#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// One unread message of the user's inbox as a mail client lists it.
struct MailUnreadMessage
{
    QString subject;
    // As the client writes them; empty when missing.
    QString sender;
    QString dateReceived;

    bool operator==(const MailUnreadMessage &) const = default;
};

// The unread messages of the desktop's mail client. No Linux mail client answers such a question
// from another program, so the one backend here answers nothing and says it is unavailable.
class MailUnreadSource
{
public:
    virtual ~MailUnreadSource();

    /// Whether a mail client can be asked at all on this desktop.
    virtual bool isAvailable() const = 0;
    /// The first `limit` unread inbox messages in the client's order; empty on any failure.
    virtual QCoro::Task<QList<MailUnreadMessage>> unread(int limit) = 0;
};

// Where no mail client can be asked: always empty, never available.
class NoMailUnreadSource final : public MailUnreadSource
{
public:
    bool isAvailable() const override { return false; }
    QCoro::Task<QList<MailUnreadMessage>> unread(int limit) override;
};

} // namespace murmela
