#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// The bio of the user's assistant persona (GET "/self/persona"), read with the account's retry
// policy; empty when the persona has none. Throws what the last attempt threw.
QCoro::Task<QString> fetchPersonaBio(QString baseURL, QString token);

} // namespace murmela
