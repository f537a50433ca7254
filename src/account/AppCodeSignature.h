#pragma once

#include <optional>

#include <QString>

namespace murmela {

// How the running executable is signed. Linux has no code signing: a build is never ad hoc, and
// the code-directory hash is the running executable's build id (the linker's GNU note), or the
// SHA-256 of the file for a build linked without one. Both values are computed once per process,
// on first use, and are safe to read from any thread.
class AppCodeSignature final
{
public:
    AppCodeSignature() = delete;

    // True when the executable carries no publisher identity; always false on Linux.
    static bool isAdHoc();
    // The executable's build identity as lower-case hexadecimal, two digits per byte; absent when unreadable.
    static std::optional<QString> executableCDHash();

    // The SHA-256 of the file at `path`, as executableCDHash() computes it for an executable
    // without a build id.
    static std::optional<QString> hashOfFile(const QString &path);
};

} // namespace murmela
