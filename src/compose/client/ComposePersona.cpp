/*
 * Awaits the persona from `SelfClient` and hands back just its bio; a failure passes through to
 * the caller.
 */
#include "compose/client/ComposePersona.h"

#include "self/client/SelfClient.h"

namespace murmela {

QCoro::Task<QString> fetchPersonaBio(QString baseURL, QString token)
{
    auto task = SelfClient::persona(std::move(baseURL), std::move(token));
    const SelfClient::Persona persona = co_await task;
    co_return persona.bio;
}

} // namespace murmela
