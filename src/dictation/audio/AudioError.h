#pragma once

#include "base/Error.h"

namespace murmela {

// The recorder's errors; callers that reject a recording as too short raise tooShort too.
class AudioError final : public Error
{
public:
    enum class Kind { tooShort = 1, fileCreateFailed, formatUnavailable, soundServerUnreachable };

    static const QString domainName; // "AudioError"

    explicit AudioError(Kind kind);

    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// Errors binding a recording to the chosen input device.
class MicrophoneInputError final : public Error
{
public:
    enum class Kind { deviceNotFound = 1, noInputUnit, coreAudio };

    static const QString domainName; // "MicrophoneInputError"

    static MicrophoneInputError deviceNotFound() { return MicrophoneInputError(Kind::deviceNotFound, 0); }
    static MicrophoneInputError noInputUnit() { return MicrophoneInputError(Kind::noInputUnit, 0); }
    // The sound server refused the device with `status`.
    static MicrophoneInputError coreAudio(int status) { return MicrophoneInputError(Kind::coreAudio, status); }

    Kind kind() const noexcept { return m_kind; }
    int status() const noexcept { return m_status; }

private:
    MicrophoneInputError(Kind kind, int status);

    Kind m_kind;
    int m_status;
};

} // namespace murmela
