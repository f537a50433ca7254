#pragma once

class QObject;

// Tells the user, once per run of failures of a file, that settings changes did not reach the disk.
namespace murmela::SettingsWriteNotice {

// Posts the notice for every failure SettingsWriteWatch reports while `context` lives.
void install(const QObject *context);

} // namespace murmela::SettingsWriteNotice
