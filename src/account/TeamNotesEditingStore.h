#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// What the team-note editor saves through: the notes store's update of the selected team note.
// The notes subsystem implements it; main thread.
class TeamNotesEditingStore
{
public:
    virtual ~TeamNotesEditingStore() = default;
    // Updates the selected team note on the service and answers whether it worked; without a
    // selected note or a valid access token it records the sign-in error and answers false.
    virtual QCoro::Task<bool> updateSelectedTeamNote(QString title, QString body) = 0;
};

} // namespace murmela
