#pragma once

#include <exception>

#include <QString>

namespace murmela {

// What the Mind window tells the user when a call fails: one sentence in the UI language saying
// what happened and what to do (offline, signed out, refused, an answer that could not be read).
// The error's own text, meant for developers, goes to the log under `context`, never to the row;
// only this application's own errors, already worded for the user, keep their text.
QString mindFailureText(const std::exception &error, const QString &context);

// The service answered that it has no such record or address (404, 410).
bool mindIsGone(const std::exception &error);
// What the window says of a record the service answered for as gone, once the call was for that
// record itself (not for an address it may lack): deleted elsewhere.
QString mindGoneText();

} // namespace murmela
