#pragma once

#include <optional>

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "meetings/store/LocalMeetingSession.h"

// A running recording's title and markers are kept beside its segments as they change, so that
// a recording a kill or a crash cut short is found, joined and listed at the next start.
namespace murmela::MeetingRecovery {

// "recording.json" in the recording's segments folder.
QString draftPath(const QString &sessionID);
// Writes what the session knows so far (title, source, markers, start), privately and
// atomically; false when it could not be written.
bool writeDraft(const LocalMeetingSession &draft);
// The draft of a recording; none when there is none or it does not decode.
std::optional<LocalMeetingSession> readDraft(const QString &sessionID);

// Every segments folder of a recording that the index does not list is joined into its WAV
// (headers that still say 0 bytes are read by the files' sizes) and listed, marked recovered,
// with what its draft kept; the folder then goes. A folder the index lists already (a save cut
// short after it listed the meeting) just goes. Call at start, before anything records; main
// thread, the joins run on a worker. The sessions recovered.
QCoro::Task<QList<LocalMeetingSession>> recoverInterrupted();

} // namespace murmela::MeetingRecovery
