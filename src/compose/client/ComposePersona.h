#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// The bio of the user's assistant persona, read through the assistant's client (GET
// "/self/persona" with its read retry). Throws what the last attempt threw.
QCoro::Task<QString> fetchPersonaBio(QString baseURL, QString token);

} // namespace murmela
