#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// The chat message that the one-shot and the streamed chat send. Internal to the client.
namespace murmela::SelfClient {

// `message` and `mode` always, `stream` when asked; `persona_prompt` and `context_block` only when
// given and not empty, and untrimmed: a prompt of one space is the user's.
QByteArray chatBody(const QString &message, const QString &mode, const std::optional<QString> &personaPrompt,
    const std::optional<QString> &contextBlock, bool stream);

} // namespace murmela::SelfClient
