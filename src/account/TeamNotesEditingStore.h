#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// What the team-note editor saves through: the notes store's update of one team note, named by
// the id the draft was made for. The notes subsystem implements it; main thread.
class TeamNotesEditingStore
{
public:
    virtual ~TeamNotesEditingStore() = default;
    // Updates the team note `noteID` on the service and answers whether it worked; without a
    // valid access token it records the sign-in error and answers false.
    virtual QCoro::Task<bool> updateTeamNote(QString noteID, QString title, QString body) = 0;
};

} // namespace murmela
