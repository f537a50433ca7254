#pragma once

#include <QString>

namespace murmela::BusSignalFailures {

/// Records a bus signal that a receiver asked for and will never hear (its slot does not match
/// the signal, say): logged, and counted, so that a test program fails on it.
void record(const QString &what);
/// How many were recorded in this process.
int count();
/// Takes back `failures` a test made on purpose.
void forgive(int failures);

} // namespace murmela::BusSignalFailures
