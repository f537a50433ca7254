#pragma once

#include <QString>

namespace murmela {

// What the service makes of a recording: the transcript as recognised and its polished text.
struct CloudEngineResult
{
    QString rawText;
    QString polishedText;

    friend bool operator==(const CloudEngineResult &, const CloudEngineResult &) = default;
};

} // namespace murmela
