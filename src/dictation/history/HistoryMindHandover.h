#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "storage/HistoryEntry.h"

namespace murmela {

// A notebook of the user's Mind that a history row can be handed over to.
struct HistoryNotebook
{
    QString id;
    QString title;
};

// What the history screen needs of Mind for "send to Mind": the notebooks to pick from and the
// two hand-overs. Mind sits above this library: the application installs the one it builds.
class HistoryMindHandover
{
public:
    virtual ~HistoryMindHandover() = default;

    // Whether the application has Mind access at all (false: the user is to sign in).
    virtual bool available() const = 0;
    // A valid access token; throws when signed out.
    virtual QCoro::Task<QString> accessToken() = 0;
    // The user's notebooks; throws when the service cannot list them.
    virtual QCoro::Task<QList<HistoryNotebook>> listNotebooks(QString token) = 0;
    // Files `entry` in the notebook through the service's pipeline, with a note; throws on failure.
    virtual QCoro::Task<void> sendToNotebook(HistoryEntry entry, QString notebookID) = 0;
    // Saves `text` as a highlight of the notebook; false when it was not saved.
    virtual QCoro::Task<bool> saveAsHighlight(QString text, QString notebookID) = 0;

    // The installed hand-over, or nullptr.
    static HistoryMindHandover *installed();
    // Installs `handover` (not owned; nullptr removes it).
    static void install(HistoryMindHandover *handover);
};

} // namespace murmela
