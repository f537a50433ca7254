#pragma once

#include <onnxruntime_cxx_api.h>

#include <QString>
#include <QStringList>

#include "dictation/engines/OnnxRuntimeEnvironment.h"

namespace murmela {

// ONNX Runtime, opened at run time so that Murmela starts (and falls back to another engine)
// where the library is missing. The first library that opens serves the whole process: the C++
// interface keeps one process-wide table of its functions. Any thread.
namespace OnnxRuntime {

/// Opens the first of `candidates` (paths, or a bare file name for the system's search) that
/// serves the interface version Murmela is built against, unless one is already open, and returns
/// its version ("1.31.1"). Throws Error with what was tried on failure.
QString open(const QStringList &candidates);

/// What the runtime says, as its environment passes it on: to the application's log rather than to
/// standard error, which the desktop's journal keeps; nothing for a run stopped on purpose.
void logMessage(const char *message);

/// The process's one environment (the runtime allows no second); only after open() succeeded.
/// Never destroyed: sessions may outlive any owner on a decode thread.
Ort::Env &environment();

} // namespace OnnxRuntime

} // namespace murmela
