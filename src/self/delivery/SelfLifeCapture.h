#pragma once

#include <functional>

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

class MindHost;

// A note dictated with the voice-note hotkey taken into the assistant's life log: when the life
// log follows the notes in the cloud, the notes are synced so the note is on the service, then
// the service is asked to take it. Only the log hears of the outcome. Main thread; never throws.
namespace SelfLifeCapture {

struct Environment
{
    MindHost *host = nullptr;
    // One notes sync; throws on failure.
    std::function<QCoro::Task<void>(QString baseURL, QString token)> syncNotes;
};

QCoro::Task<void> capture(QString noteID, Environment environment);

} // namespace SelfLifeCapture

} // namespace murmela
