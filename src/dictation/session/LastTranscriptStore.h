#pragma once

#include <QString>

namespace murmela {

// The last delivered transcript, for paste-last. In memory only, empty at launch. Main thread.
class LastTranscriptStore final
{
public:
    LastTranscriptStore() = delete;

    static QString text();
    /// Keeps the trimmed text; one that trims to nothing leaves the previous transcript.
    static void update(const QString &text);
};

} // namespace murmela
