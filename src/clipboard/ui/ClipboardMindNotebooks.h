#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// What the clipboard's notebook picker needs of the knowledge base.
class ClipboardMindNotebooks
{
public:
    struct Notebook
    {
        QString id;
        QString title;
        bool operator==(const Notebook &) const = default;
    };

    virtual ~ClipboardMindNotebooks() = default;

    /// False without a knowledge-base client: nothing is listed or sent.
    virtual bool isAvailable() const = 0;
    /// Whether the account is signed in.
    virtual bool isSignedIn() const = 0;
    /// The user's notebooks in the service's order; throws what the token or the service reports.
    virtual QCoro::Task<QList<Notebook>> listNotebooks() = 0;
};

// The picker's source where none is handed in (a view made without Mind): lists nothing, and says so.
class ClipboardMindUnavailable final : public ClipboardMindNotebooks
{
public:
    bool isAvailable() const override { return false; }
    bool isSignedIn() const override { return false; }
    QCoro::Task<QList<Notebook>> listNotebooks() override { co_return QList<Notebook> {}; }
};

} // namespace murmela
