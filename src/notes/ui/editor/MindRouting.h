#pragma once

#include <memory>

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "notes/records/NoteItem.h"
#include "notes/records/NoteTag.h"

namespace murmela {

// What the note editor asks of the knowledge base's routing: a notebook proposal for a saved
// note (left in MindRoutingPending), and sending a note into the proposed notebook. Main thread.
class MindRouting
{
public:
    virtual ~MindRouting() = default;

    // Asks for a proposal for the note; returns once it is in the pending table or none came.
    virtual QCoro::Task<void> maybeOffer(NoteItem note, QList<NoteTag> tags, QString baseURL, QString token) = 0;
    // Sends the note into the notebook; returns once it was taken (saved, or kept to be sent
    // later) with what to tell the user about it, empty for nothing; throws otherwise.
    virtual QCoro::Task<QString> apply(QString noteID, QString notebookID, QString baseURL, QString token) = 0;

    // The routing in use: the fallback until the application installs the knowledge base's.
    static MindRouting &shared();
    // Makes `routing` the one in use (none: the stand-in again) and hands back the previous one.
    static std::unique_ptr<MindRouting> install(std::unique_ptr<MindRouting> routing);
};

// The routing before the application installs Mind's (and in tests): it proposes nothing, and
// sending a note fails with a message saying Mind was not open, so that nothing claims a note was
// sent.
class MindRoutingUnavailable final : public MindRouting
{
public:
    static constexpr const char *kDomain = "MindRouting";
    enum class Code { unavailable = 1 };

    QCoro::Task<void> maybeOffer(NoteItem note, QList<NoteTag> tags, QString baseURL, QString token) override;
    QCoro::Task<QString> apply(QString noteID, QString notebookID, QString baseURL, QString token) override;
};

} // namespace murmela
