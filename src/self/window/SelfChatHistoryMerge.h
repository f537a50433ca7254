#pragma once

#include <QList>
#include <QString>

#include "self/client/SelfChatHistoryMatch.h"
#include "self/client/SelfClient.h"

namespace murmela {

// The prefix of the ids of the user messages made on this device.
inline constexpr const char *kSelfLocalMessagePrefix = "local-u-";

// "local-u-" and `secondsSince1970` as a plain decimal with its fraction: the shortest form
// that reads back to the same number, never an exponent, at least one digit after the point.
QString selfLocalMessageID(double secondsSince1970);

// The fetched history joined with the messages on screen: the server's list in its order, then
// each local message whose id the server does not know, in local order. An empty server list
// leaves the local one as it is. A "local-u-" message is dropped as the server's copy under its
// own id when the server holds a message of the same role and content after the last server
// message the local list had before it (from the start when it had none), each
// server message standing for one local one: an older message of the same text is not this one,
// and a reload never shows a message twice. Pure.
QList<SelfClient::ChatMessage> mergeSelfChatHistory(
    const QList<SelfClient::ChatMessage> &local, const QList<SelfClient::ChatMessage> &server);

} // namespace murmela
